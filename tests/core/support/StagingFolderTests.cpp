#include "core/support/StagingFolder.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/support/AtomicFile.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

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

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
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

TEST(SupportStagingFolder, ADeferredCommitLeavesTheOldOutputForTheNextRunToClear) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    const fs::path stagingPath = folder / ".Output.staging";
    writeOldOutput(output);
    const auto old = snapshot(output);
    {
        StagingFolder staging(output, stagingPath);
        testing::writeFile(staging.path() / "index.html", "<p>new</p>");
        staging.commit(ReplacedOutput::leftAtStagingPath);
    }
    EXPECT_EQ(snapshot(output), (std::map<std::string, std::string>{{"index.html", "<p>new</p>"}}));
    EXPECT_EQ(snapshot(stagingPath), old);

    // The next run starts from an empty staging folder; without a commit it leaves nothing.
    {
        StagingFolder staging(output, stagingPath);
        EXPECT_TRUE(fs::is_directory(stagingPath));
        EXPECT_TRUE(fs::is_empty(stagingPath));
    }
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});

    // A commit into a missing destination leaves nothing behind either.
    fs::remove_all(output);
    StagingFolder staging(output, stagingPath);
    staging.commit(ReplacedOutput::leftAtStagingPath);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});
}

TEST(SupportStagingFolder, RemovingALeftoverRemovesALinkButNotWhatItPointsTo) {
    TemporaryFolder folder;
    const fs::path stagingPath = folder / ".Output.staging";
    writeOldOutput(stagingPath);
    StagingFolder::removeLeftover(stagingPath);
    EXPECT_FALSE(fs::exists(fs::symlink_status(stagingPath)));
    StagingFolder::removeLeftover(stagingPath);  // nothing there: no error

    const fs::path elsewhere = folder / "Elsewhere";
    writeOldOutput(elsewhere);
    const auto kept = snapshot(elsewhere);
    fs::create_directory_symlink(elsewhere, stagingPath);
    StagingFolder::removeLeftover(stagingPath);
    EXPECT_FALSE(fs::exists(fs::symlink_status(stagingPath)));
    EXPECT_EQ(snapshot(elsewhere), kept);

    // The same for a link the next run finds at its staging path.
    fs::create_directory_symlink(elsewhere, stagingPath);
    { StagingFolder staging(folder / "Output", stagingPath); }
    EXPECT_EQ(snapshot(elsewhere), kept);
}

TEST(SupportStagingFolder, LeftoversGoWhileTheRunWorksOrStayToBeWrittenOver) {
    TemporaryFolder folder;
    const fs::path output = folder / "Output";
    const fs::path stagingPath = folder / ".Output.staging";
    // A replaced output, and one a run set aside and was stopped from removing.
    writeOldOutput(stagingPath);
    writeOldOutput(folder / ".Output.staging.replaced-0123");
    {
        StagingFolder staging(output, stagingPath);
        EXPECT_TRUE(fs::is_empty(stagingPath));
        EXPECT_FALSE(staging.recycled());
    }
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{});

    writeOldOutput(stagingPath);
    const auto old = snapshot(stagingPath);
    writeOldOutput(folder / ".Output.staging.replaced-4567");
    {
        StagingFolder staging(output, stagingPath, StagingFolder::Preparation::recycled);
        EXPECT_TRUE(staging.recycled());
        EXPECT_EQ(snapshot(stagingPath), old);
        staging.commit();
    }
    EXPECT_EQ(snapshot(output), old);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});

    // Nothing to write over: an empty folder, as ever.
    {
        StagingFolder staging(output, stagingPath, StagingFolder::Preparation::recycled);
        EXPECT_FALSE(staging.recycled());
        EXPECT_TRUE(fs::is_empty(stagingPath));
    }

    writeOldOutput(folder / ".Output.staging.replaced-89ab");
    StagingFolder::removeLeftover(stagingPath);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Output"});
}

}  // namespace
}  // namespace loomwright
