/*
 * Exercises a worker that runs queued jobs away from the caller and hands their outcomes to a
 * callback tied to a receiver object. A job goes in through run, which delivers a result or an
 * error, or through post, which delivers nothing. The tests share variables with the jobs by
 * reference and wait on them, so those variables must outlive the jobs. Together they pin down
 * order, error passing, a vanished receiver and the worker's destruction.
 */
#include "app/model/ProjectFileWorker.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <numeric>
#include <memory>
#include <mutex>
#include <vector>

#include <QObject>
#include <gtest/gtest.h>

#include "app/support/ScriptedServices.h"
#include "core/project/ProjectStore.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::waitUntil;

TEST(ProjectFileWorker, RunsJobsOneAtATimeInTheOrderGiven) {
    ProjectFileWorker worker;
    QObject receiver;
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    std::mutex mutex;
    std::vector<int> started;
    std::vector<int> delivered;
    for (int job = 0; job < 20; ++job) {
        worker.run<int>(
            [&, job] {
                // The count goes up before the work and down after it, so two overlapping jobs
                // would bring it to 2 and the maximum would keep that.
                mostAtOnce = std::max(mostAtOnce.load(), ++running);
                {
                    const std::lock_guard lock(mutex);
                    started.push_back(job);
                }
                // A little file work, so that overlapping jobs would show.
                testing::TemporaryFolder scratch;
                testing::writeFile(scratch / "file", std::string(100'000, 'x'));
                --running;
                return job;
            },
            &receiver, [&](JobOutcome<int> outcome) { delivered.push_back(outcome.take()); });
    }
    // The list of deliveries is read here without a lock, so the test relies on the callbacks
    // running on this thread, unlike the jobs, which lock before they touch their list.
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 20; }));
    EXPECT_EQ(mostAtOnce.load(), 1);
    std::vector<int> inOrder(20);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(started, inOrder);
    EXPECT_EQ(delivered, inOrder);
}

TEST(ProjectFileWorker, AJobsErrorReachesTheCallerUnchangedAndTheNextJobRuns) {
    ProjectFileWorker worker;
    QObject receiver;
    testing::TemporaryFolder folder;
    std::optional<std::string> failure;
    std::optional<int> next;
    // The folder holds no project, so load throws inside the job. The exception is kept in the
    // outcome and thrown again by take, still with its own type.
    worker.run<LoomwrightSite>([path = folder.path()] { return ProjectStore::load(path); }, &receiver,
                               [&](JobOutcome<LoomwrightSite> outcome) {
                                   try {
                                       outcome.take();
                                   } catch (const ProjectStoreError& error) {
                                       failure = error.what();
                                   }
                               });
    worker.run<int>([] { return 7; }, &receiver, [&](JobOutcome<int> outcome) { next = outcome.take(); });
    // Waiting for the second outcome is enough: outcomes arrive in job order, so the failure must
    // be set by then.
    ASSERT_TRUE(waitUntil([&] { return next.has_value(); }));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("The project file could not be opened"));
    EXPECT_EQ(next, 7);
}

TEST(ProjectFileWorker, AResultForAReceiverThatHasGoneIsDropped) {
    ProjectFileWorker worker;
    testing::TemporaryFolder folder;
    auto receiver = std::make_unique<QObject>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool delivered = false;
    std::atomic<bool> ran = false;
    // Holds up the queue until the promise is set. Jobs run one at a time, so the receiver is
    // certain to be gone before the next job starts.
    worker.post([released] { released.wait(); });
    worker.run<int>(
        [&, path = folder / "written"] {
            testing::writeFile(path, "done");
            ran = true;
            return 1;
        },
        receiver.get(), [&](JobOutcome<int>) { delivered = true; });
    receiver.reset();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    // The flag is set before the job returns, and a delivery would come through the event loop.
    // These turns give a wrong delivery the chance to show itself.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
    // Only the result is dropped; the job itself still ran and its file stays.
    EXPECT_EQ(testing::readFile(folder / "written"), "done");
}

TEST(ProjectFileWorker, GoingAwayLetsTheQueuedJobsFinish) {
    testing::TemporaryFolder folder;
    {
        // The worker is destroyed at the end of this block and the files are read straight after,
        // with no wait, so its destructor has to finish the queue before it returns.
        ProjectFileWorker worker;
        for (int job = 0; job < 5; ++job)
            worker.post([path = folder / std::to_string(job)] { testing::writeFile(path, "written"); });
    }
    for (int job = 0; job < 5; ++job) EXPECT_EQ(testing::readFile(folder / std::to_string(job)), "written");
}

}  // namespace
}  // namespace loomwright
