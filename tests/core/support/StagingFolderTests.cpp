#include "core/support/StagingFolder.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/support/AtomicFile.h"
#include "core/support/FolderRemoval.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::namesIn;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

// Every file and folder below `root`, by relative path, with the bytes of the files.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> contents;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(item.path(), root).string();
        contents[name] = item.is_directory() ? "<folder>" : testing::readFile(item.path());
    }
    return contents;
}

void writeOldOutput(const fs::path& output) {
    testing::writeFile(output / "index.html", "<p>old</p>");
    testing::writeFile(output / "posts" / "hello" / "index.html", "old post");
    testing::writeFile(output / "stale.css", "body{}");
}

TEST(SupportStagingFolder, CreatesAnEmptyHiddenFolderBesideTheDestination) {
    TemporaryFolder folder;
    const fs::path output = folder / "Sites" / "Output";
    StagingFolder staging(output);
    EXPECT_EQ(staging.destination(), output);
    EXPECT_EQ(staging.path().parent_path(), output.parent_path());
    EXPECT_EQ(staging.path().filename().string().rfind(".Output.staging-", 0), 0u);
    EXPECT_TRUE(fs::is_directory(staging.path()));
    EXPECT_TRUE(fs::is_empty(staging.path()));
    EXPECT_FALSE(fs::exists(output));

    StagingFolder another(output);
    EXPECT_NE(another.path(), staging.path());
}

TEST(SupportStagingFolder, CommitMovesTheFolderIntoAMissingDestination) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    {
        StagingFolder staging(output);
        testing::writeFile(staging.path() / "index.html", "<p>new</p>");
        staging.commit();
        EXPECT_FALSE(fs::exists(staging.path()));
    }
    EXPECT_EQ(snapshot(output), (std::map<std::string, std::string>{{"index.html", "<p>new</p>"}}));
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});
}

TEST(SupportStagingFolder, CommitReplacesAnExistingOutputWholly) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    writeOldOutput(output);
    {
        StagingFolder staging(output);
        testing::writeFile(staging.path() / "index.html", "<p>new</p>");
        testing::writeFile(staging.path() / "posts" / "other" / "index.html", "new post");
        staging.commit();
        EXPECT_FALSE(fs::exists(staging.path()));
    }
    EXPECT_EQ(snapshot(output), (std::map<std::string, std::string>{
                                    {"index.html", "<p>new</p>"},
                                    {"posts", "<folder>"},
                                    {"posts/other", "<folder>"},
                                    {"posts/other/index.html", "new post"},
                                }));
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});
}

TEST(SupportStagingFolder, WithoutCommitTheDestinationStaysAsItWas) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    writeOldOutput(output);
    const auto before = snapshot(output);
    {
        StagingFolder staging(output);
        testing::writeFile(staging.path() / "index.html", "<p>half done</p>");
        testing::writeFile(staging.path() / "posts" / "hello" / "index.html", "half");
    }
    EXPECT_EQ(snapshot(output), before);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});
}

TEST(SupportStagingFolder, FailedSwapLeavesTheDestinationUnchanged) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    writeOldOutput(output);
    const auto before = snapshot(output);

    StagingFolder staging(output);
    // The staging folder vanishing under the generation is a swap that cannot happen.
    fs::remove_all(staging.path());
    try {
        staging.commit();
        ADD_FAILURE() << "no error thrown";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.errorCase(), FileSystemError::Case::cannotReplace);
    }
    EXPECT_EQ(snapshot(output), before);
}

TEST(SupportStagingFolder, ABackgroundCommitTakesTheOldOutputAwayOnlyAfterTheRun) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    writeOldOutput(output);
    const auto old = snapshot(output);
    {
        StagingFolder staging(output);
        testing::writeFile(staging.path() / "index.html", "<p>new</p>");
        staging.commit(ReplacedOutput::removedInBackground);
        // While a run lives, the old output waits under a hidden name, whole, beside the
        // run's marker.
        std::set<std::string> names = namesIn(folder.path());
        EXPECT_EQ(names.erase("Output"), 1u);
        EXPECT_EQ(names.erase(staging.path().filename().string() + ".lock"), 1u);
        ASSERT_EQ(names.size(), 1u);
        const std::string aside = *names.begin();
        EXPECT_TRUE(aside.starts_with(staging.path().filename().string() + ".replaced-")) << aside;
        EXPECT_EQ(snapshot(folder / aside), old);
    }
    FolderRemoval::waitUntilDone();
    EXPECT_EQ(snapshot(output), (std::map<std::string, std::string>{{"index.html", "<p>new</p>"}}));
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});

    // A commit into a missing destination leaves nothing behind either.
    fs::remove_all(output);
    {
        StagingFolder staging(output);
        staging.commit(ReplacedOutput::removedInBackground);
    }
    FolderRemoval::waitUntilDone();
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});
}

TEST(SupportStagingFolder, LeftoversOfRunsThatDiedGoAfterTheNextRun) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    // Runs of earlier versions at the fixed name, and an old output whose removal the
    // process's end cut short.
    writeOldOutput(folder / ".Output.staging");
    writeOldOutput(folder / ".Output.staging.replaced-0123");
    // Runs that died: with their marker free, without one, and a marker alone.
    writeOldOutput(folder / ".Output.staging-00aa");
    testing::writeFile(folder / ".Output.staging-00aa.lock", "process 1\n");
    writeOldOutput(folder / ".Output.staging-00bb");
    writeOldOutput(folder / ".Output.staging-00bb.replaced-44");
    testing::writeFile(folder / ".Output.staging-00cc.lock", "");
    // Another output's are not this run's business.
    writeOldOutput(folder / ".Other.staging-00dd");
    {
        StagingFolder staging(output);
        EXPECT_TRUE(fs::is_empty(staging.path()));
    }
    FolderRemoval::waitUntilDone();
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{".Other.staging-00dd"});
}

TEST(SupportStagingFolder, RunsForOneOutputEachHaveTheirOwnAndNeverClearALiveOne) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    StagingFolder first(output);
    testing::writeFile(first.path() / "index.html", "<p>first</p>");
    {
        StagingFolder second(output, StagingFolder::Preparation::clearedOnly);
        EXPECT_NE(second.path(), first.path());
        EXPECT_FALSE(fs::exists(second.path()));
    }
    {
        StagingFolder third(output);
        testing::writeFile(third.path() / "index.html", "<p>third</p>");
        third.commit();
    }
    FolderRemoval::waitUntilDone();
    EXPECT_EQ(testing::readFile(first.path() / "index.html"), "<p>first</p>");
    first.commit();
    EXPECT_EQ(testing::readFile(output / "index.html"), "<p>first</p>");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"Output", first.path().filename().string() + ".lock"}));
}

TEST(SupportStagingFolder, ALinkLeftAtTheStagingPathGoesButNotWhatItPointsTo) {
    TemporaryFolder folder;
    const fs::path elsewhere = folder / "Elsewhere";
    writeOldOutput(elsewhere);
    const auto kept = snapshot(elsewhere);
    fs::create_directory_symlink(elsewhere, folder / ".Output.staging");
    fs::create_directory_symlink(elsewhere, folder / ".Output.staging-00ee");
    { StagingFolder staging(folder / "Output"); }
    FolderRemoval::waitUntilDone();
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Elsewhere"});
    EXPECT_EQ(snapshot(elsewhere), kept);

    // Inside a tree taken away in the background as well.
    writeOldOutput(folder / "Old");
    fs::create_directory_symlink(elsewhere, folder / "Old" / "posts" / "linked");
    FolderRemoval::removeInBackground(folder / "Old");
    FolderRemoval::waitUntilDone();
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Elsewhere"});
    EXPECT_EQ(snapshot(elsewhere), kept);
}

}  // namespace
}  // namespace loomwright
