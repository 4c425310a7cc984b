#include "app/model/ProjectFileWorker.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <system_error>

#include <fcntl.h>

#include <QThread>

#include "core/media/MediaLibraryStore.h"
#include "core/project/ProjectLock.h"
#include "core/project/ProjectStore.h"
#include "core/publishing/PublicationManifestStore.h"
#include "core/services/PortableServiceCredentialStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/Cancellation.h"
#include "core/support/UUID.h"

namespace loomwright {

namespace fs = std::filesystem;

namespace {

std::string describe(ProjectCopyErrorCase errorCase) {
    switch (errorCase) {
        case ProjectCopyErrorCase::destinationExists:
            return "The file couldn’t be saved because a file with the same name already exists.";
        case ProjectCopyErrorCase::destinationInsideSource:
            return "The copy couldn’t be saved inside the project it copies.";
    }
    return {};
}

// Whether `inner` is `outer` or lies somewhere below it; both are canonical.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto innerPart = inner.begin();
    for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart) {
        if (outerPart->empty() && std::next(outerPart) == outer.end()) break;  // a trailing separator
        if (innerPart == inner.end() || *innerPart != *outerPart) return false;
    }
    return true;
}

// Scratch of a running or dead build, or the open project's claim: no part of the site.
bool isScratch(const std::string& name) {
    if (name == ProjectLock::filename) return true;
    return name.starts_with('.') && (name.ends_with(".staging") || name.find(".staging-") != std::string::npos ||
                                     name.find(".staging.replaced-") != std::string::npos);
}

// Copies the folder `from` as the new folder `to`, item by item: links are made again as
// links to the same target, never followed, so a link pointing outside the project (or
// back into it) neither drags in foreign files nor loops. Sockets, pipes and devices are
// no part of a project and are left out. At the project's top, the builds' staging folders
// (the spare output a build writes over next, or one a crash left) and the claim of the
// window that has the project open are scratch, not the site.
void copyFolder(const fs::path& from, const fs::path& to, const std::stop_token& stop, bool projectTop = false) {
    std::error_code error;
    fs::create_directory(to, from, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, to, error.message());
    auto items = fs::directory_iterator(from, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, from, error.message());
    for (; items != fs::directory_iterator(); items.increment(error)) {
        throwIfCancelled(stop);
        const fs::path source = items->path();
        const fs::path target = to / source.filename();
        if (projectTop && isScratch(source.filename().string())) continue;
        const fs::file_status status = fs::symlink_status(source, error);
        if (error) throw FileSystemError(FileSystemError::Case::cannotRead, source, error.message());
        switch (status.type()) {
            case fs::file_type::directory: copyFolder(source, target, stop); break;
            case fs::file_type::regular:
                fs::copy_file(source, target, fs::copy_options::none, error);
                if (error) throw FileSystemError(FileSystemError::Case::cannotWrite, target, error.message());
                break;
            case fs::file_type::symlink:
                fs::copy_symlink(source, target, error);
                if (error) throw FileSystemError(FileSystemError::Case::cannotWrite, target, error.message());
                break;
            default: break;
        }
    }
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, from, error.message());
}

// A copy is a project of its own. Writes go through links to the file they name, so where one
// of the files a project rewrites under its own name is a link in the project `from` (a
// project file kept in a synced folder, say), the copy `to` holds that file's content instead:
// through the copied link, the copy would write the original's file. A link that names
// nothing gives no file.
void makeRecordsOwn(const fs::path& from, const fs::path& to) {
    const fs::path records[] = {
        fs::path(ProjectStore::projectFilename),
        fs::path(MediaLibraryStore::filename),
        fs::path(PublicationManifestStore::directoryName) / PublicationManifestStore::filename,
    };
    for (const fs::path& record : records) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(to / record, error))) continue;
        fs::remove(to / record, error);
        if (error) throw FileSystemError(FileSystemError::Case::cannotRemove, to / record, error.message());
        if (!fs::exists(from / record, error)) continue;
        fs::copy_file(from / record, to / record, fs::copy_options::none, error);
        if (error) throw FileSystemError(FileSystemError::Case::cannotWrite, to / record, error.message());
    }
}

}  // namespace

ProjectCopyError::ProjectCopyError(Case errorCase) : CaseError(errorCase, describe(errorCase)) {}

struct ProjectFileWorker::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool closed = false;
};

class ProjectFileWorker::Thread : public QThread {
public:
    explicit Thread(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {
        setObjectName(QStringLiteral("ProjectFileWorker"));
    }

protected:
    void run() override {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(queue_->mutex);
                queue_->changed.wait(lock, [this] { return queue_->closed || !queue_->jobs.empty(); });
                if (queue_->jobs.empty()) return;
                job = std::move(queue_->jobs.front());
                queue_->jobs.pop_front();
            }
            try {
                job();
            } catch (...) {
                // A job that throws keeps nothing; the next one runs.
            }
        }
    }

private:
    std::shared_ptr<Queue> queue_;
};

ProjectFileWorker::ProjectFileWorker()
    : queue_(std::make_shared<Queue>()), thread_(std::make_unique<Thread>(queue_)) {
    thread_->start();
}

ProjectFileWorker::~ProjectFileWorker() {
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
    }
    queue_->changed.notify_all();
    thread_->wait();
}

void ProjectFileWorker::post(std::function<void()> job) {
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
    }
    queue_->changed.notify_one();
}

}  // namespace loomwright

namespace loomwright {

void ProjectFileWorker::copyProject(const fs::path& from, const fs::path& to,
                                    const std::optional<PortableServiceCredentials>& credentials,
                                    const std::optional<std::string>& password, std::stop_token stop) {
    throwIfCancelled(stop);

    fs::path destination = fs::absolute(to).lexically_normal();
    if (!destination.has_filename()) destination = destination.parent_path();
    std::error_code error;
    const fs::path source = fs::weakly_canonical(fs::absolute(from), error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, from, error.message());
    const fs::path resolvedDestination = fs::weakly_canonical(destination, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotWrite, destination, error.message());
    // A dangling link at the destination is something too.
    const bool occupied = fs::symlink_status(destination, error).type() != fs::file_type::not_found;
    if (resolvedDestination == source || occupied) throw ProjectCopyError(ProjectCopyError::Case::destinationExists);
    // A copy into itself would copy its own growing copy without end.
    if (isWithin(resolvedDestination, source)) throw ProjectCopyError(ProjectCopyError::Case::destinationInsideSource);

    // Made under a hidden name beside the destination, so that the destination appears only
    // complete; the rename keeps within one file system.
    const fs::path staging =
        destination.parent_path() / ("." + destination.filename().string() + ".copy-" + UUID::random().uuidString());
    try {
        copyFolder(source, staging, stop, true);
        makeRecordsOwn(source, staging);
        throwIfCancelled(stop);
        // Removed first in either case: a copied link would have the sealed keys written
        // through it into the original's file.
        PortableServiceCredentialStore::remove(staging);
        if (credentials && password)
            PortableServiceCredentialStore::write(*credentials, *password, staging,
                                                  PortableServiceCredentialStore::defaultIterations);
        throwIfCancelled(stop);
        // Never over something that appeared at the destination meanwhile.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
            const int reason = errno;
            if (reason == EEXIST || reason == ENOTEMPTY) throw ProjectCopyError(ProjectCopyError::Case::destinationExists);
            throw FileSystemError(FileSystemError::Case::cannotWrite, destination,
                                  std::generic_category().message(reason));
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
}

}  // namespace loomwright
