/*
 * Checks that a project folder has one holder at a time, using locks in this process and helper
 * processes that take the same lock. A helper reports over its output whether it got the lock, and
 * a test waits for that line before it acts. The same claim is then tried while the lock is held,
 * after it is released and after its holder was killed.
 */
#include "core/project/ProjectLock.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/project/ProjectStore.h"
#include "core/project/SiteProjectFactory.h"
#include "core/support/ISO8601.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::ChildProcess;
using testing::namesIn;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

constexpr std::string_view openElsewhere =
    "This project is open in another Loomwright window or process. Close it there first.";

// A successful claim is dropped again on return, when the local lock goes out of scope, so asking
// leaves a free project free.
std::optional<ProjectLockError::Case> refusalOf(const fs::path& folder) {
    try {
        ProjectLock lock(folder);
        return std::nullopt;
    } catch (const ProjectLockError& error) {
        return error.errorCase();
    }
}

// Another process that holds `folder` once its first line has come.
struct Holder {
    explicit Holder(const fs::path& folder) : process({LOOMWRIGHT_HOLD_PROJECT_LOCK, folder.string()}) {
        EXPECT_TRUE(process.started());
        // Blocks until the helper has written a line, so the outcome is settled before the test
        // goes on: "held" if it got the lock, otherwise the refusal text.
        firstLine = process.readLine();
    }
    ChildProcess process;
    std::string firstLine;
};

TEST(ProjectLock, OneHolderAtATimeAcrossWindowsAndProcesses) {
    TemporaryFolder project;
    {
        ProjectLock window(project.path());
        // A second window of the same process opens the file anew, and is refused too.
        EXPECT_EQ(refusalOf(project.path()), ProjectLockError::Case::openElsewhere);
        Holder other(project.path());
        EXPECT_EQ(other.firstLine, openElsewhere);
        EXPECT_EQ(other.process.finish(), 1);
    }
    // Let go, nothing is left in the folder, and a new holder is welcome.
    EXPECT_EQ(namesIn(project.path()), std::set<std::string>{});
    Holder other(project.path());
    ASSERT_EQ(other.firstLine, "held");
    try {
        ProjectLock refused(project.path());
        ADD_FAILURE() << "a project held by another process was claimed";
    } catch (const ProjectLockError& error) {
        EXPECT_EQ(error.errorCase(), ProjectLockError::Case::openElsewhere);
        EXPECT_EQ(std::string(error.what()), openElsewhere);
    }
    // A holder that ends of itself lets go too.
    EXPECT_EQ(other.process.finish(), 0);
    EXPECT_EQ(refusalOf(project.path()), std::nullopt);
}

TEST(ProjectLock, AHolderThatDiesLeavesTheProjectFree) {
    TemporaryFolder project;
    Holder crashed(project.path());
    ASSERT_EQ(crashed.firstLine, "held");
    // A killed process runs no clean-up of its own, so the lock file is still there; the next
    // claim must succeed in spite of it.
    crashed.process.kill();
    // Its file stays behind, naming it, and counts for nothing.
    ASSERT_TRUE(fs::exists(project / ProjectLock::filename));
    EXPECT_NE(testing::readFile(project / ProjectLock::filename).find("process "), std::string::npos);
    {
        ProjectLock lock(project.path());
        EXPECT_TRUE(lock.holds(project.path()));
        // The same folder spelled differently still counts as held, so comparing the paths as
        // plain text would not do.
        EXPECT_TRUE(lock.holds(project.path() / "."));
        TemporaryFolder other;
        EXPECT_FALSE(lock.holds(other.path()));
    }
    // The new holder took over the file left behind and removed it on release, as it would its
    // own.
    EXPECT_EQ(namesIn(project.path()), std::set<std::string>{});
}

TEST(ProjectLock, TheCommandLineBuildIsRefusedWhileTheProjectIsHeldAndWritesNothing) {
    TemporaryFolder scratch;
    const fs::path project = scratch / "Held.loomwright";
    const LoomwrightSite site = SiteProjectFactory::newSite("Held", "", "https://example.com/", "en", "UTC",
                                                            SiteTheme::alto, *ISO8601::parse("2025-06-01T12:00:00Z"));
    ProjectStore::save(site, project);
    std::string said;
    {
        ProjectLock window(project);
        // Taken while the lock is held, so the lock file is among these names and the refused
        // build must leave it there too.
        const std::set<std::string> before = namesIn(project);
        ChildProcess build({LOOMWRIGHT_BUILD_SITE, project.string()});
        EXPECT_EQ(build.finish(&said), 1);
        EXPECT_NE(said.find(openElsewhere), std::string::npos) << said;
        EXPECT_EQ(namesIn(project), before);
    }
    // The same command now succeeds, which shows that the lock alone stood in its way.
    ChildProcess build({LOOMWRIGHT_BUILD_SITE, project.string()});
    EXPECT_EQ(build.finish(&said), 0) << said;
    EXPECT_TRUE(fs::exists(project / "Build" / "index.html"));
    EXPECT_EQ(namesIn(project), (std::set<std::string>{"Build", "site.loomwright.json"}));
}

}  // namespace
}  // namespace loomwright
