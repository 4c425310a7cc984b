/*
 * Drives the history store against real throwaway project folders: a test saves, records, restores
 * or trims, then compares what the calls return with what lies on disk. The facts it rests on are
 * the bytes and mode of the project file, the names in its history folder, and modification dates,
 * which set both the order of snapshots and which of them are trimmed. Where age matters, dates
 * are therefore set by hand instead of waiting for the clock. The failure tests provoke a real
 * filesystem or encoding error, then check that the project file and the history are as they were.
 */
#include "core/project/ProjectHistoryStore.h"

#include <chrono>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/model/ModelJSON.h"
#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::namesIn;
using testing::TemporaryFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Versions differ by title alone, so a title is enough to tell which one a file holds. The topics
// list is present but empty, which marks the site as one that already has topics: loading then
// leaves its tags where they are.
LoomwrightSite siteTitled(std::string title) {
    LoomwrightSite site;
    site.title = std::move(title);
    site.locale = "en_US";
    site.accentColor = "#1473E6";
    site.topics.emplace();
    return site;
}

// The name is written out here, so the tests that expect snapshots fail if the store puts them in
// another folder.
fs::path historyOf(const TemporaryFolder& project) {
    return project / ".History";
}

// A missing folder counts as empty, because directory_iterator would throw for it and a project
// has no history folder before its first snapshot. The order of the result is unspecified, so
// callers use an index only when there is a single file.
std::vector<fs::path> snapshotFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) return files;
    for (const auto& item : fs::directory_iterator(folder)) files.push_back(item.path());
    return files;
}

// Gives a file a modification date `age` before now.
void makeOlder(const fs::path& path, fs::file_time_type::duration age) {
    // The date is counted on the filesystem's own clock, the one last_write_time works with, so it
    // can be compared directly with the dates of files just written.
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Three saves in a row: to no file, with the same bytes, then with other bytes. The third alone
// leaves a snapshot, so saving again without an edit does not use up places in the history.
TEST(ProjectHistoryStore, SnapshotsOnlyAProjectFileThatChanges) {
    TemporaryFolder project;
    const auto first = siteTitled("First");

    ProjectHistoryStore::save(first, project.path());  // a new project: nothing to keep
    EXPECT_TRUE(snapshotFilesIn(historyOf(project)).empty());

    const auto projectFile = project / "site.loomwright.json";
    // Without the backdating, the rewrite below could land in the same clock tick as the first
    // save, and its later date would not show.
    makeOlder(projectFile, 24h);
    const auto before = fs::last_write_time(projectFile);
    ProjectHistoryStore::save(first, project.path());  // same bytes: rewritten, no snapshot
    EXPECT_TRUE(snapshotFilesIn(historyOf(project)).empty());
    EXPECT_GT(fs::last_write_time(projectFile), before);

    // Read before the save replaces the file: these are the bytes that the one snapshot must hold.
    const auto firstBytes = testing::readFile(projectFile);
    ProjectHistoryStore::save(siteTitled("Second"), project.path());
    const auto files = snapshotFilesIn(historyOf(project));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testing::readFile(files[0]), firstBytes);
    // The whole name must match: a number without a leading zero, then an upper-case UUID in its
    // 8-4-4-4-12 groups, as in snapshot-17-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.json. The UUID
    // keeps two snapshots apart when their numbers are equal.
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(snapshot-[1-9][0-9]*-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\.json)")));
    EXPECT_EQ(ProjectStore::load(project.path()).title, "Second");
}

// A project file that links to a file elsewhere: the snapshot holds that file's earlier
// version, the file gets the new one, and the link stays.
TEST(ProjectHistoryStore, ALinkedProjectFileIsKeptAndSavedThroughTheLink) {
    const TemporaryFolder folder;
    // ProjectStore saves without history, so the linked file starts out alone in its folder.
    ProjectStore::save(siteTitled("First"), folder / "Synced");
    fs::create_directories(folder / "Site");
    // A relative target is resolved from the folder the link is in, so this leads from Site to its
    // sibling Synced.
    fs::create_symlink("../Synced/site.loomwright.json", folder / "Site" / "site.loomwright.json");
    const auto firstBytes = testing::readFile(folder / "Synced" / "site.loomwright.json");

    ProjectHistoryStore::save(siteTitled("Second"), folder / "Site");
    EXPECT_EQ(fs::read_symlink(folder / "Site" / "site.loomwright.json"), "../Synced/site.loomwright.json");
    EXPECT_EQ(ProjectStore::siteInFile(folder / "Synced" / "site.loomwright.json").title, "Second");
    // The history belongs to the project folder that holds the link. The folder of the linked file
    // gets neither a snapshot nor a leftover temporary file, which the last check confirms.
    const auto files = snapshotFilesIn(folder / "Site" / ".History");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testing::readFile(files[0]), firstBytes);
    EXPECT_EQ(namesIn(folder / "Synced"), std::set<std::string>{"site.loomwright.json"});
}

// The snapshot of a changed project file keeps its bytes through later saves and is dated
// when it was taken, also when the file had another name that must keep its own date.
TEST(ProjectHistoryStore, ASnapshotKeepsItsBytesAndIsDatedWhenTaken) {
    // A second name is a hard link: both names lead to one file with one set of bytes and one
    // date. Giving the old file a new date and moving it into the history would change what
    // backup.json shows as well.
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "with a second name" : "plain file");
        TemporaryFolder project;
        const auto projectFile = project / "site.loomwright.json";
        ProjectHistoryStore::save(siteTitled("First"), project.path());
        // A day back, so a snapshot that simply carried the old date along would fall far short of
        // takenFrom.
        makeOlder(projectFile, 24h);
        const auto firstBytes = testing::readFile(projectFile);
        const auto firstDate = fs::last_write_time(projectFile);
        const auto backup = project / "backup.json";
        if (secondName) fs::create_hard_link(projectFile, backup);

        // The minute of slack allows for a filesystem that rounds dates down, and is still nowhere
        // near the day-old date.
        const auto takenFrom = fs::file_time_type::clock::now() - 1min;
        ProjectHistoryStore::save(siteTitled("Second"), project.path());
        // A further save puts a second snapshot on top, so the first is examined after the history
        // has moved on. The list is newest first: index 0 is Second, index 1 is First, and Third
        // is in the project file.
        ProjectHistoryStore::save(siteTitled("Third"), project.path());

        const std::vector<ProjectSnapshot> snapshots = ProjectHistoryStore::snapshots(project.path());
        ASSERT_EQ(snapshots.size(), 2u);
        EXPECT_EQ(snapshots[1].title, "First");
        EXPECT_EQ(testing::readFile(snapshots[1].fileURL), firstBytes);
        EXPECT_GT(fs::last_write_time(snapshots[1].fileURL), takenFrom);
        EXPECT_EQ(snapshots[0].title, "Second");
        EXPECT_EQ(ProjectStore::load(project.path()).title, "Third");
        if (!secondName) continue;
        // The old bytes survive under the other name only if the save put a new file in place of
        // the old one; writing into the shared file would have changed both names.
        EXPECT_EQ(testing::readFile(backup), firstBytes);
        EXPECT_EQ(fs::last_write_time(backup), firstDate);
    }
}

// Snapshots hold what the project file holds, so none is more readable than it was, whether
// it keeps the old file's bytes or copies them (a file with a second name is copied).
TEST(ProjectHistoryStore, SnapshotsAreNoMoreReadableThanTheProjectFile) {
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "with a second name" : "plain file");
        TemporaryFolder project;
        const auto projectFile = project / "site.loomwright.json";
        ProjectHistoryStore::save(siteTitled("First"), project.path());
        // Tighter than a new file usually gets: under a umask of 022 that would be 0644, so a
        // snapshot created with default permissions would be caught here.
        ASSERT_EQ(::chmod(projectFile.c_str(), 0600), 0);
        if (secondName) fs::create_hard_link(projectFile, project / "backup.json");

        ProjectHistoryStore::save(siteTitled("Second"), project.path());
        // This snapshot is written from a site in memory, not from the old file, yet it must take
        // on the project file's mode all the same.
        ProjectHistoryStore::record(siteTitled("Recorded"), project.path());

        EXPECT_EQ(fs::status(projectFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        const std::vector<fs::path> snapshots = snapshotFilesIn(historyOf(project));
        // One snapshot comes from the save, which kept First, and one from the record.
        ASSERT_EQ(snapshots.size(), 2u);
        for (const fs::path& snapshot : snapshots)
            EXPECT_EQ(fs::status(snapshot).permissions(), fs::perms::owner_read | fs::perms::owner_write) << snapshot;
    }
}

TEST(ProjectHistoryStore, AProjectFileThatExistsButCannotBeReadStopsTheSave) {
    TemporaryFolder project;
    // A folder under the project file's name exists but cannot be read as a file. Unlike a
    // permission bit, this also stops a superuser.
    testing::writeFile(project / "site.loomwright.json/keep", "x");

    // Treating an unreadable file as an absent one would let the save go on without a snapshot, so
    // the error has to come out. It comes before the history folder is even created.
    EXPECT_THROW(ProjectHistoryStore::save(siteTitled("New"), project.path()), FileSystemError);
    EXPECT_FALSE(fs::exists(historyOf(project)));
    EXPECT_EQ(testing::readFile(project / "site.loomwright.json/keep"), "x");
}

// A save that will not replace a read-only project file keeps no snapshot of it as if it
// had: the history holds what it held before, and the file its bytes and its mode.
TEST(ProjectHistoryStore, AReadOnlyProjectFileIsNeitherReplacedNorKeptAsASnapshot) {
    // In the first row the folder still allows a rename over the file; in the second the file
    // itself is writable but its folder takes no new names. Both must be refused.
    const struct {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
    } rows[] = {
        {"read-only file", 0444, 0755},
        {"read-only folder", 0644, 0555},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        const auto projectFile = project / "site.loomwright.json";
        ProjectHistoryStore::save(siteTitled("First"), project.path());
        // The second save leaves one snapshot, of First, so there is a history to compare with.
        // Its folder keeps its own mode when the project folder turns read-only, so that mode
        // alone would not keep a stray snapshot out.
        ProjectHistoryStore::save(siteTitled("Second"), project.path());
        const auto historyBefore = namesIn(historyOf(project));
        ASSERT_EQ(historyBefore.size(), 1u);
        const auto secondBytes = testing::readFile(projectFile);
        ASSERT_EQ(::chmod(projectFile.c_str(), row.fileMode), 0);
        ASSERT_EQ(::chmod(project.path().c_str(), row.folderMode), 0);

        // The refusal must come as a ProjectStoreError, whose case is then checked. An error of an
        // unrelated type would pass this handler and fail the test.
        try {
            ProjectHistoryStore::save(siteTitled("Third"), project.path());
            ADD_FAILURE() << "saved over a read-only project";
        } catch (const ProjectStoreError& failure) {
            EXPECT_EQ(failure.errorCase(), ProjectStoreError::Case::cannotWrite);
        }
        // Removing files needs write permission on their folder, so it is given back before the
        // temporary folder goes out of scope.
        ASSERT_EQ(::chmod(project.path().c_str(), 0755), 0);

        EXPECT_EQ(namesIn(historyOf(project)), historyBefore);
        EXPECT_EQ(testing::readFile(projectFile), secondBytes);
        EXPECT_EQ(fs::status(projectFile).permissions(), static_cast<fs::perms>(row.fileMode));
    }
}

TEST(ProjectHistoryStore, AFailedSnapshotLeavesTheProjectFileUntouched) {
    TemporaryFolder project;
    ProjectHistoryStore::save(siteTitled("First"), project.path());
    const auto firstBytes = testing::readFile(project / "site.loomwright.json");
    // A plain file under the history folder's name makes it impossible to create that folder, for
    // any user.
    testing::writeFile(historyOf(project), "a file where the history folder belongs");

    // The snapshot has to succeed before the project file is touched. In the other order, First
    // would already be overwritten with no copy of it kept.
    EXPECT_THROW(ProjectHistoryStore::save(siteTitled("Second"), project.path()), FileSystemError);
    EXPECT_EQ(testing::readFile(project / "site.loomwright.json"), firstBytes);
}

TEST(ProjectHistoryStore, AnEncodingFailureWritesNothing) {
    TemporaryFolder project;
    ProjectHistoryStore::save(siteTitled("First"), project.path());
    const auto firstBytes = testing::readFile(project / "site.loomwright.json");

    auto broken = siteTitled("Second");
    // JSON has no form for NaN, so the site cannot be encoded. Encoding comes before any write,
    // which is why not even the history folder appears.
    broken.headingScale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(ProjectHistoryStore::save(broken, project.path()), ProjectStoreError);
    EXPECT_THROW(ProjectHistoryStore::record(broken, project.path()), ProjectStoreError);
    EXPECT_EQ(testing::readFile(project / "site.loomwright.json"), firstBytes);
    EXPECT_FALSE(fs::exists(historyOf(project)));
}

// A restore keeps the current version before it writes the restored project file, and takes
// back all it wrote when either write fails. An attempt that follows one whose version was
// edited since first puts that version back where the restored file stands (or drops it, when
// something else was saved there since), so that History keeps the newest version once. The
// history is trimmed only when told.
TEST(ProjectHistoryStore, ARestoreKeepsTheCurrentVersionFirstAndTakesBackWhatItWroteWhenItFails) {
    TemporaryFolder project;
    const auto projectFile = project / "site.loomwright.json";
    ProjectStore::save(siteTitled("Saved"), project.path());
    const fs::path history = historyOf(project);
    fs::create_directories(history);
    // Fills the history exactly to its limit, so if a restore trimmed on its own, one of these
    // names would go missing.
    for (std::size_t index = 0; index < ProjectHistoryStore::maximumSnapshots; ++index)
        testing::writeFile(history / ("snapshot-" + std::to_string(1000 + index) + ".json"),
                           ProjectStore::data(siteTitled("Version " + std::to_string(index))));
    const std::set<std::string> earlier = namesIn(history);
    const std::string restored = ProjectStore::data(siteTitled("Restored"));
    // The names expected after a successful restore: everything that was there, plus the one
    // snapshot it took.
    const auto keptOnly = [&](const fs::path& kept) {
        std::set<std::string> names = earlier;
        names.insert(kept.filename().string());
        return names;
    };

    // What is kept is the site passed in, Typed, which is ahead of the file on disk, Saved. The
    // returned path names its snapshot, and a later attempt hands that path back.
    const fs::path first = ProjectHistoryStore::restore(restored, siteTitled("Typed"), project.path());
    EXPECT_EQ(ProjectHistoryStore::site(first).title, "Typed");
    EXPECT_EQ(testing::readFile(projectFile), restored);
    EXPECT_EQ(namesIn(history), keptOnly(first));

    // The file still holds the restored bytes, so this counts as a second attempt: the snapshot of
    // Typed gives way to that of Typed on, and the history grows by one in total, not by two.
    const fs::path second =
        ProjectHistoryStore::restore(restored, siteTitled("Typed on"), project.path(), first);
    EXPECT_EQ(ProjectHistoryStore::site(second).title, "Typed on");
    EXPECT_EQ(testing::readFile(projectFile), restored);
    EXPECT_EQ(namesIn(history), keptOnly(second));

    // Now the file no longer holds the restored bytes. The snapshot of the last attempt is dropped
    // without being put back, since that would overwrite a newer save.
    ProjectStore::save(siteTitled("Saved over"), project.path());
    const fs::path third = ProjectHistoryStore::restore(restored, siteTitled("Saved over"), project.path(), second);
    EXPECT_EQ(testing::readFile(projectFile), restored);
    EXPECT_EQ(namesIn(history), keptOnly(third));

    // The disk takes no file as long as a long version's.
    std::string longText;
    while (longText.size() < 64 * 1024) longText += "Typed at length. ";
    // Lies between the short sites, which fit, and the text of at least 64 KiB, which does not, so
    // each attempt below fails at the one file that is long.
    constexpr rlim_t roomForAFile = 32 * 1024;
    {
        const testing::FileSizeLimit fullDisk(roomForAFile);
        // The version to keep is the long one, so the attempt fails at the snapshot, with the
        // history's own error type.
        EXPECT_THROW(ProjectHistoryStore::restore(restored, siteTitled(longText), project.path(), third),
                     FileSystemError);
    }
    // Saved over is the version that the third snapshot held. It went back into the project file,
    // and its snapshot left the history, before the long version was tried.
    EXPECT_EQ(ProjectHistoryStore::site(projectFile).title, "Saved over");
    EXPECT_EQ(namesIn(history), earlier);

    const std::string longRestored = ProjectStore::data(siteTitled(longText));
    {
        const testing::FileSizeLimit fullDisk(roomForAFile);
        // Here the snapshot of Typed fits and the project file does not, so the error is the
        // project store's, and the snapshot just written has to be removed again.
        EXPECT_THROW(ProjectHistoryStore::restore(longRestored, siteTitled("Typed"), project.path()),
                     ProjectStoreError);
    }
    EXPECT_EQ(ProjectHistoryStore::site(projectFile).title, "Saved over");
    EXPECT_EQ(namesIn(history), earlier);
    EXPECT_FALSE(fs::exists(project / ProjectStore::temporaryProjectFilename));

    ProjectHistoryStore::restore(restored, siteTitled("Typed"), project.path());
    // A restore may leave one item over the limit; the separate trim brings the count back.
    EXPECT_EQ(namesIn(history).size(), ProjectHistoryStore::maximumSnapshots + 1);
    ProjectHistoryStore::trim(project.path());
    EXPECT_EQ(namesIn(history).size(), ProjectHistoryStore::maximumSnapshots);
}

TEST(ProjectHistoryStore, TrimsToTheNewestFiftyItemsDeletingOnlyFiles) {
    // 49 older snapshots plus a folder: the new snapshot makes 51 visible items.
    const struct {
        const char* name;
        std::chrono::hours folderAge;
        std::set<std::string> deleted;
    } rows[] = {
        {"a folder among the newest counts", 25h, {"old-49.json"}},
        {"the oldest item is a folder, which stays", 1000h, {}},
    };
    // By age, a folder of 25 hours is among the newest fifty, which pushes old-49.json out to
    // place 51. A folder of 1000 hours is itself in place 51, and as folders are not deleted, all
    // 51 visible items stay.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        const auto history = historyOf(project);
        std::set<std::string> expected;
        for (int hours = 1; hours <= 49; ++hours) {
            const auto name = "old-" + std::to_string(hours) + ".json";
            // The content cannot be parsed, so trimming has to go by dates and file types and not
            // by what the files hold.
            testing::writeFile(history / name, "not a project file");
            makeOlder(history / name, std::chrono::hours(hours));
            expected.insert(name);
        }
        fs::create_directories(history / "folder");
        testing::writeFile(history / "folder/inside.json", "x");
        // Dated after its file is written, because adding a file to a folder renews the folder's
        // own date.
        makeOlder(history / "folder", row.folderAge);
        testing::writeFile(history / ".hidden", "x");
        // Older than everything else, so it would be the first to go if hidden items were counted.
        makeOlder(history / ".hidden", 5000h);
        expected.insert({"folder", ".hidden"});

        ProjectHistoryStore::record(siteTitled("Newest"), project.path());

        for (const auto& name : row.deleted) expected.erase(name);
        auto names = namesIn(history);
        // The one extra is the new snapshot, whose name is not known beforehand. In the first row
        // that makes 50 + 1 = 51 names, in the second 51 + 1 = 52.
        ASSERT_EQ(names.size(), expected.size() + 1);
        for (const auto& name : expected) EXPECT_TRUE(names.contains(name)) << name;
        EXPECT_TRUE(fs::exists(history / "folder/inside.json"));
    }
}

TEST(ProjectHistoryStore, KeepsAtMostFiftySnapshotsNewestFirst) {
    TemporaryFolder project;
    for (int number = 1; number <= 55; ++number) {
        ProjectHistoryStore::record(siteTitled("Version " + std::to_string(number)), project.path());
        // Spread the dates so that the order does not rest on the clock's resolution.
        for (const auto& file : snapshotFilesIn(historyOf(project))) {
            // Every round ages all files by a minute, so after round 55 Version 55 is about one
            // minute old and Version 6 about fifty.
            fs::last_write_time(file, fs::last_write_time(file) - 1min);
        }
    }
    const auto snapshots = ProjectHistoryStore::snapshots(project.path());
    ASSERT_EQ(snapshots.size(), 50u);
    EXPECT_EQ(snapshots.front().title, "Version 55");
    // Of 55 versions the newest fifty stay, which are 6 to 55.
    EXPECT_EQ(snapshots.back().title, "Version 6");
    EXPECT_EQ(snapshotFilesIn(historyOf(project)).size(), 50u);
}

TEST(ProjectHistoryStore, ListsReadableSnapshotsWithTheirCounts) {
    TemporaryFolder project;
    const auto history = historyOf(project);

    auto counted = siteTitled("Counted");
    // One entry of each status, so the total (3) and the published count (1) cannot be mistaken
    // for each other.
    counted.entries = {SiteEntry{.status = SiteEntryStatus::published}, SiteEntry{.status = SiteEntryStatus::scheduled},
                       SiteEntry{.status = SiteEntryStatus::draft}};
    testing::writeFile(history / "counted.json", ProjectStore::data(counted));
    makeOlder(history / "counted.json", 1h);

    // An older program's file: no topics, no languages, schema version 3.
    auto older = encodeJSON(siteTitled("Older"));
    older["schemaVersion"] = 3;
    older.erase("topics");
    // With the topics key gone, loading moves these tags into topics, which the restored site
    // shows below.
    older["tags"] = {{{"id", "A"}, {"name", "Boats"}, {"slug", "boats"}, {"description", ""}}};
    testing::writeFile(history / "older.json", older.dump());
    makeOlder(history / "older.json", 2h);

    // Together with the next three lines this gives four items that must not be listed: cut-off
    // JSON, valid JSON that is not an object, a readable site under a hidden name, and a folder
    // with a fitting name.
    testing::writeFile(history / "broken.json", "{\"title\": ");
    testing::writeFile(history / "wrong-type.json", "[1, 2]");
    testing::writeFile(history / ".hidden.json", ProjectStore::data(siteTitled("Hidden")));
    fs::create_directories(history / "folder.json");

    const auto snapshots = ProjectHistoryStore::snapshots(project.path());
    ASSERT_EQ(snapshots.size(), 2u);
    // The date is taken from the result itself, since its exact value is not known here; the order
    // of the two dates is checked separately.
    EXPECT_EQ(snapshots[0],
              (ProjectSnapshot{history / "counted.json", snapshots[0].createdAt, counted}));
    EXPECT_EQ(snapshots[0].entryCount, 3);
    EXPECT_EQ(snapshots[0].publishedCount, 1);
    EXPECT_EQ(snapshots[0].id(), "counted.json");
    EXPECT_GT(snapshots[0].createdAt, snapshots[1].createdAt);
    EXPECT_EQ(snapshots[1].title, "Older");

    const auto restored = ProjectHistoryStore::site(snapshots[1].fileURL);
    // Reading a snapshot migrates it as opening a project does: version 3 becomes 16, the tag
    // turns into a topic, and languages are filled in.
    EXPECT_EQ(restored.schemaVersion, 16);
    ASSERT_TRUE(restored.topics);
    EXPECT_EQ(restored.topics->at(0).name, "Boats");
    EXPECT_TRUE(restored.languages);

    EXPECT_TRUE(fs::exists(history / "broken.json"));  // left on disk, just not listed
}

TEST(ProjectHistoryStore, ListingWithoutAHistoryFolderIsEmpty) {
    TemporaryFolder project;
    EXPECT_TRUE(ProjectHistoryStore::snapshots(project.path()).empty());
    // A project folder that does not exist also means no history, and is no error.
    EXPECT_TRUE(ProjectHistoryStore::snapshots(project / "does not exist").empty());

    testing::writeFile(historyOf(project), "not a folder");
    // Something that stands in the folder's place but cannot be listed is reported, so it does not
    // pass for an empty history.
    EXPECT_THROW(ProjectHistoryStore::snapshots(project.path()), FileSystemError);
}

// Listing skips a file it cannot use, but asking for one by its path reports why: a missing file
// fails in the filesystem, and a JSON array fails in decoding.
TEST(ProjectHistoryStore, ReadingASnapshotThrowsItsErrors) {
    TemporaryFolder project;
    testing::writeFile(project / "broken.json", "[]");
    EXPECT_THROW(ProjectHistoryStore::site(project / "missing.json"), FileSystemError);
    EXPECT_THROW(ProjectHistoryStore::site(project / "broken.json"), ProjectStoreError);
}

}  // namespace
}  // namespace loomwright
