#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "core/services/PortableServiceCredentials.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

// What a job on the worker gave back: its value, or the exception it threw.
template <typename T>
struct JobOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    // The value; rethrows the job's exception.
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }

    // The text a person reads for the job's exception.
    std::string errorDescription() const {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            return failure.what();
        } catch (...) {
            return "An unknown error occurred.";
        }
    }
};

enum class ProjectCopyErrorCase { destinationExists, destinationInsideSource };

// A copy refused before anything was written.
class ProjectCopyError : public CaseError<ProjectCopyErrorCase> {
public:
    explicit ProjectCopyError(Case errorCase);
};

// A window's file work, off the main thread and in single file: one thread that runs the
// jobs handed to it strictly one after the other, in the order given. A job gets copies
// of what it needs and never touches the model; its result comes back to the main thread
// through a queued call, which is dropped when the receiver (the model) has gone.
class ProjectFileWorker {
public:
    ProjectFileWorker();
    // Waits for the jobs already handed over, so that no file write is cut short; their
    // results are then dropped with their receiver.
    ~ProjectFileWorker();

    ProjectFileWorker(const ProjectFileWorker&) = delete;
    ProjectFileWorker& operator=(const ProjectFileWorker&) = delete;

    // Runs `job` after the jobs before it, then calls `done` with its outcome on the main
    // thread, unless `receiver` is gone by then. `done` decides whether the result is
    // still wanted (the staleness checks are the caller's).
    template <typename Result>
    void run(std::function<Result()> job, QObject* receiver, std::function<void(JobOutcome<Result>)> done) {
        post([job = std::move(job), receiver = QPointer<QObject>(receiver), done = std::move(done)] {
            auto outcome = std::make_shared<JobOutcome<Result>>();
            try {
                outcome->value.emplace(job());
            } catch (...) {
                outcome->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [receiver, done, outcome] {
                    if (receiver) done(std::move(*outcome));
                },
                Qt::QueuedConnection);
        });
    }

    // Runs `job` after the jobs before it; nothing comes back.
    void post(std::function<void()> job);

    // Copies the project folder `from` to `to`, which must not exist yet nor lie inside
    // `from`. Links are copied as links, never followed. The copy is made beside `to` under
    // a hidden name and renamed into place only when complete, so a failure or a
    // cancellation leaves nothing at `to`. With credentials and a password, the copy gets
    // the password-sealed credential file; otherwise a credential file the source held is
    // left out. Runs on the worker; throws ProjectCopyError, FileSystemError,
    // PortableServiceCredentialsError and CancellationError.
    static void copyProject(const std::filesystem::path& from, const std::filesystem::path& to,
                            const std::optional<PortableServiceCredentials>& credentials,
                            const std::optional<std::string>& password, std::stop_token stop = {});

private:
    struct Queue;
    class Thread;

    std::shared_ptr<Queue> queue_;
    std::unique_ptr<Thread> thread_;
};

}  // namespace loomwright
