#include "core/support/FolderRemoval.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace loomwright::FolderRemoval {

namespace {

namespace fs = std::filesystem;

// A folder itself, not a link to one.
bool isFolder(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<fs::path> itemsOf(const fs::path& folder) {
    std::vector<fs::path> items;
    std::error_code error;
    for (auto item = fs::directory_iterator(folder, error); !error && item != fs::directory_iterator();
         item.increment(error))
        items.push_back(item->path());
    return items;
}

// The one thread of the process that removes trees handed over, holding off while a
// generation runs. Made on first use; at the process's end it stops between two files.
class BackgroundRemover {
public:
    static BackgroundRemover& shared() {
        static BackgroundRemover remover;
        return remover;
    }

    ~BackgroundRemover() {
        // The thread, declared last, is asked to stop and joined before anything else goes.
        thread_.request_stop();
    }

    void add(fs::path path) {
        std::unique_lock lock(lock_);
        if (std::find(queue_.begin(), queue_.end(), path) != queue_.end()) return;
        if (!thread_.joinable()) {
            try {
                thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
            } catch (const std::system_error&) {
                lock.unlock();
                removeNow(path, 1);  // no thread to spare: removed here, as it would have been
                return;
            }
        }
        queue_.push_back(std::move(path));
        changed_.notify_all();
    }

    void waitUntilDone() {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [this] { return queue_.empty() && !removing_; });
    }

    // Without the lock, so that a pause never fails to take hold: a rise can wake no one.
    void hold() noexcept { pauses_.fetch_add(1); }

    void release() {
        pauses_.fetch_sub(1);
        // Taking the lock once orders the fall after any waiter's last look at it.
        { const std::lock_guard lock(lock_); }
        changed_.notify_all();
    }

private:
    BackgroundRemover() = default;

    void run(const std::stop_token& stop) {
        std::unique_lock lock(lock_);
        while (changed_.wait(lock, stop, [this] { return !queue_.empty(); })) {
            const fs::path next = std::move(queue_.front());
            queue_.pop_front();
            removing_ = true;
            lock.unlock();
            try {
                removeItem(next, stop);
            } catch (...) {
                // Only an allocation failure gets here; what is left stays under its name.
            }
            lock.lock();
            removing_ = false;
            changed_.notify_all();
        }
    }

    // False once the thread is to stop.
    bool waitWhileHeld(const std::stop_token& stop) {
        if (pauses_.load() == 0) return !stop.stop_requested();
        std::unique_lock lock(lock_);
        return changed_.wait(lock, stop, [this] { return pauses_.load() == 0; });
    }

    // Depth first, one file or folder at a time, so that a pause or the process's end takes
    // effect at once. False once the thread is to stop.
    bool removeItem(const fs::path& path, const std::stop_token& stop) {
        if (!waitWhileHeld(stop)) return false;
        if (!isFolder(path)) {
            ::unlink(path.c_str());
            return true;
        }
        for (const fs::path& item : itemsOf(path))
            if (!removeItem(item, stop)) return false;
        ::rmdir(path.c_str());
        return true;
    }

    std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<fs::path> queue_;
    bool removing_ = false;
    // Read without the lock between two files.
    std::atomic<int> pauses_{0};
    std::jthread thread_;
};

}  // namespace

void removeNow(const fs::path& path, unsigned maximumThreads) noexcept {
    try {
        std::error_code ignored;
        // A link at the path itself is removed as a link: its target's contents stay.
        if (!isFolder(path)) {
            fs::remove(path, ignored);
            return;
        }
        const std::vector<fs::path> items = itemsOf(path);
        const std::size_t threadCount = std::min<std::size_t>(items.size() / 64 + 1, std::max(1u, maximumThreads));
        std::atomic<std::size_t> next{0};
        const auto removeItems = [&] {
            std::error_code error;
            for (std::size_t index = next++; index < items.size(); index = next++) fs::remove_all(items[index], error);
        };
        std::vector<std::jthread> helpers;
        for (std::size_t helper = 1; helper < threadCount; ++helper) helpers.emplace_back(removeItems);
        removeItems();
        helpers.clear();
        fs::remove_all(path, ignored);
    } catch (...) {
        // Only an allocation failure or a thread that cannot start gets here; what is left
        // stays where it is.
    }
}

void removeInBackground(fs::path path) noexcept {
    try {
        BackgroundRemover::shared().add(std::move(path));
    } catch (...) {
        // Only an allocation failure gets here; the tree stays under its name.
    }
}

void waitUntilDone() noexcept {
    try {
        BackgroundRemover::shared().waitUntilDone();
    } catch (...) {
        // A lock that cannot be taken: nothing to wait for that could end.
    }
}

Pause::Pause() noexcept {
    BackgroundRemover::shared().hold();
}

Pause::~Pause() {
    try {
        BackgroundRemover::shared().release();
    } catch (...) {
        // The lock could not be taken: the removal wakes at its next hand-over instead.
    }
}

}  // namespace loomwright::FolderRemoval
