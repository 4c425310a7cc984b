#include "model/ProjectFileWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <QThread>

namespace loomwright {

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
