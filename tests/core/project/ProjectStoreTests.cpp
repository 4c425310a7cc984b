/*
 * Pins down how a project is written to and read from its folder: the exact bytes, the swap
 * through a temporary file, permissions, links, size limits, error texts and the migration of
 * older documents. Most tests save or plant a file in a temporary folder, run one operation, and
 * then compare the bytes and the list of names left there, so a stray temporary file is noticed as
 * well as a wrong result. One small site and its expected text are shared as the reference.
 * Failures are caught as values, so that permissions can be put back before anything is asserted.
 */
#include "core/project/ProjectStore.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include "core/model/ModelJSON.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::namesIn;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

// The result is used without a check, so the text must be a well-formed UUID.
UUID uuid(std::string_view text) {
    return *UUID::parse(text);
}

// A site with a date that has a fraction of a second, a site path and a number.
LoomwrightSite tinySite() {
    LoomwrightSite site;
    site.id = uuid("6F1C2A9E-3B4D-4C5E-8F70-1A2B3C4D5E6F");
    site.title = "Harbour Notes";
    site.description = "Tides and boats";
    site.baseURL = "https://example.com/";
    site.locale = "en_GB";
    site.timezone = "Europe/London";
    site.accentColor = "#1473E6";
    site.headingScale = 1.25;
    site.logoURL = "/assets/site-logo.png";
    // The id is given in lower case on purpose: the file must show it in upper case.
    site.navigation = {{uuid("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), "Home", "/"}};
    // The fraction is there to be lost: the file keeps whole seconds, so 08:30:00.750 is written
    // as 08:30:00.
    site.source = {*ISO8601::parse("2025-03-01T08:30:00.750Z"), "Created locally"};
    site.cloudflare.productionBranch = "main";
    return site;
}

// Spells out the format: keys in alphabetical order, two spaces per level, a space on both sides
// of each colon, slashes not escaped, and no newline at the end. Empty lists are written, but
// optional fields that are not set, such as topics and languages, are left out.
constexpr std::string_view tinySiteFile = R"({
  "accentColor" : "#1473E6",
  "analytics" : [],
  "authors" : [],
  "baseURL" : "https://example.com/",
  "cloudflare" : {
    "accountID" : "",
    "customDomain" : "",
    "productionBranch" : "main",
    "projectName" : ""
  },
  "description" : "Tides and boats",
  "entries" : [],
  "headingScale" : 1.25,
  "id" : "6F1C2A9E-3B4D-4C5E-8F70-1A2B3C4D5E6F",
  "locale" : "en_GB",
  "logoURL" : "/assets/site-logo.png",
  "navigation" : [
    {
      "id" : "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
      "label" : "Home",
      "url" : "/"
    }
  ],
  "schemaVersion" : 16,
  "secondaryNavigation" : [],
  "source" : {
    "exportFilename" : "Created locally",
    "importedAt" : "2025-03-01T08:30:00Z"
  },
  "tags" : [],
  "timezone" : "Europe/London",
  "title" : "Harbour Notes"
})";

// Turns the expected error into a value that can be examined later. If nothing is thrown, the test
// is marked as failed and the result is empty, so it has to be checked before use; an error of
// another type passes through and fails the test.
template <typename Operation>
std::optional<ProjectStoreError> failureOf(Operation operation) {
    try {
        operation();
    } catch (const ProjectStoreError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProjectStoreError thrown";
    return std::nullopt;
}

// A compact document of a tiny site, for changing one key at a time.
nlohmann::json documentOf(const LoomwrightSite& site) {
    return encodeJSON(site);
}

// The names are written out because projects already on disk are found by them: a changed project
// filename would leave those projects without a file to open.
TEST(ProjectStore, NamesTheFilesAndFoldersOfAProject) {
    EXPECT_EQ(ProjectStore::projectFilename, "site.loomwright.json");
    EXPECT_EQ(ProjectStore::buildDirectoryName, "Build");
    EXPECT_EQ(ProjectStore::previewDirectoryName, ".Preview");
    EXPECT_EQ(ProjectStore::temporaryProjectFilename, ".site.loomwright.json.tmp");
}

TEST(ProjectStore, WritesTheExactFileForm) {
    TemporaryFolder folder;
    EXPECT_EQ(ProjectStore::data(tinySite()), tinySiteFile);

    ProjectStore::save(tinySite(), folder.path());
    EXPECT_EQ(testing::readFile(folder / "site.loomwright.json"), tinySiteFile);
    // Saving over an existing file must give the same bytes as creating one.
    ProjectStore::save(tinySite(), folder.path());
    EXPECT_EQ(testing::readFile(folder / "site.loomwright.json"), tinySiteFile);
}

// Larger than the buffer a save writes through, so the file is written in many pieces.
TEST(ProjectStore, SavesLargeSitesAsExactlyTheBytesOfData) {
    auto site = tinySite();
    // The repeated line mixes quotes, tabs, slashes and characters of two and four bytes, so
    // escapes and multi-byte characters can fall across the edge of the write buffer. The byte FF
    // added to each entry is never valid in UTF-8.
    std::string body;
    while (body.size() < 3'000'000) body += "<p>A \"quoted\" line,\ttabbed, caf\xC3\xA9 \xF0\x9F\x98\x80 / and a slash.</p>\n";
    for (int index = 0; index < 3; ++index) {
        site.entries.push_back(SiteEntry{.id = "entry-" + std::to_string(index), .title = "Entry", .html = body + "\xFF"});
    }
    site.topics.emplace();

    TemporaryFolder folder;
    ProjectStore::save(site, folder.path());
    // Compared whole, without a diff of megabytes should they differ.
    EXPECT_TRUE(testing::readFile(folder / "site.loomwright.json") == ProjectStore::data(site));
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});

    const auto loaded = ProjectStore::load(folder.path());
    ASSERT_EQ(loaded.entries.size(), 3u);
    EXPECT_TRUE(loaded.entries[0].html == body + "\xEF\xBF\xBD");  // bad UTF-8 is saved as U+FFFD
    EXPECT_EQ(loaded.entries[2].id, "entry-2");
}

TEST(ProjectStore, SortsTheKeysOfTextMaps) {
    auto site = tinySite();
    // Given in reverse order. A fixed key order makes equal sites give equal bytes, which is how
    // the history tells that a save changed nothing.
    site.themeTextOverrides = {{"journal.readMore", "Weiter"}, {"alto.archive", "Archiv"}};
    const auto bytes = ProjectStore::data(site);
    EXPECT_LT(bytes.find("alto.archive"), bytes.find("journal.readMore"));
}

TEST(ProjectStore, SaveCreatesTheFolderAndLeavesOnlyTheProjectFile) {
    TemporaryFolder folder;
    // Neither Sites nor the project folder exists yet, so the save has to create both levels.
    const auto project = folder / "Sites/Harbour Notes.loomwright";

    auto site = tinySite();
    ProjectStore::save(site, project);
    EXPECT_EQ(namesIn(project), std::set<std::string>{"site.loomwright.json"});

    site.title = "Harbour Notes, second edition";
    ProjectStore::save(site, project);
    EXPECT_EQ(namesIn(project), std::set<std::string>{"site.loomwright.json"});
    EXPECT_EQ(ProjectStore::load(project).title, "Harbour Notes, second edition");
}

TEST(ProjectStore, SaveOverwritesATemporaryFileLeftByAnEarlierFailure) {
    TemporaryFolder folder;
    testing::writeFile(folder / ".site.loomwright.json.tmp", "half of an old save");
    // What a save killed while writing leaves behind.
    testing::writeFile(folder / "..site.loomwright.json.tmp.00ff00ff00ff00ff.partial", "half of a killed save");
    ProjectStore::save(tinySite(), folder.path());
    // One save clears both leftovers, the temporary file and the partial one, and takes nothing
    // from their content.
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});
    EXPECT_EQ(testing::readFile(folder / "site.loomwright.json"), tinySiteFile);
}

// A project kept from other eyes stays so through every save, whatever the temporary file
// an earlier failure left; a new project file follows the umask.
TEST(ProjectStore, SavingKeepsTheProjectFilesPermissions) {
    TemporaryFolder folder;
    const auto projectFile = folder / "site.loomwright.json";
    // Masks out the file type and keeps the permission bits, with the set-id and sticky bits, so
    // the result can be compared with a plain mode.
    const auto permissions = [&] {
        struct stat status {};
        ::stat(projectFile.c_str(), &status);
        return status.st_mode & 07777;
    };
    // Fixed so that the mode of a new file is known whatever the caller's setting: 0666 without
    // 022 is 0644. The umask belongs to the whole process, so the old one is put back at the end.
    const mode_t mask = ::umask(022);
    ProjectStore::save(tinySite(), folder.path());
    EXPECT_EQ(permissions(), 0644u);
    // The modes lie on both sides of the default: 0600 and 0640 are tighter than 0644, while 0664
    // is wider than this umask gives a new file, so the save has to set the mode itself.
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(projectFile.c_str(), mode), 0);
        // The leftover is created with the default mode, 0644. Reusing it as it is would open a
        // 0600 project to everyone on the machine.
        testing::writeFile(folder / ".site.loomwright.json.tmp", "half of an old save");
        ProjectStore::save(tinySite(), folder.path());
        EXPECT_EQ(permissions(), mode);
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});
    }
    ::umask(mask);
}

TEST(ProjectStore, FailedSavesKeepThePreviousProjectFile) {
    // The title changes as well as the number, so a save that went through by mistake would show
    // in the file's bytes.
    const auto changedSite = [](double bodyFontSize) {
        auto site = tinySite();
        site.title = "Changed";
        site.bodyFontSize = bodyFontSize;
        return site;
    };
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the rows cannot capture anything and receive
        // the folder as their argument.
        void (*prepare)(const fs::path& project);
        LoomwrightSite site;
        ProjectStoreError::Case expected;
    } rows[] = {
        {"not a number", [](const fs::path&) {}, changedSite(std::numeric_limits<double>::quiet_NaN()),
         ProjectStoreError::Case::cannotEncode},
        {"infinity", [](const fs::path&) {}, changedSite(-std::numeric_limits<double>::infinity()),
         ProjectStoreError::Case::cannotEncode},
        {"temporary name taken by a folder with content",
         [](const fs::path& project) { testing::writeFile(project / ".site.loomwright.json.tmp/keep", "x"); },
         changedSite(16), ProjectStoreError::Case::cannotWrite},
        // The authors come before the size in the file: megabytes are written before the failure.
        {"not finite after megabytes of text", [](const fs::path&) {}, [&] {
             auto site = changedSite(std::numeric_limits<double>::infinity());
             // Three million bytes precede the infinite number, so a good part of the file is
             // already on disk when encoding fails, and the save has to remove what it began.
             site.authors = {SiteAuthor{.id = "a", .name = "Long", .bio = std::string(3'000'000, 'b')}};
             return site;
         }(),
         ProjectStoreError::Case::cannotEncode},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        ProjectStore::save(tinySite(), folder.path());
        row.prepare(folder.path());

        const auto failure = failureOf([&] { ProjectStore::save(row.site, folder.path()); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorCase(), row.expected);
        EXPECT_EQ(testing::readFile(folder / "site.loomwright.json"), tinySiteFile);
        // The remaining row keeps its obstacle, a folder under the temporary name, so its list of
        // names is not checked.
        if (row.expected == ProjectStoreError::Case::cannotEncode) {
            EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});  // no partial file
        }
    }
}

// A project file its owner made read-only, or one in a read-only folder, is not replaced,
// though a rename could (and a superuser could write it): the save fails saying so, and the
// file keeps its bytes and its mode. The test runs the same as root and as anyone else.
TEST(ProjectStore, AReadOnlyProjectFileOrFolderIsNotReplaced) {
    // The file rows leave the folder writable, where a rename would still succeed; the folder row
    // has a writable file. The expected reason tells the user which of the two to change.
    const struct {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
        const char* reason;
    } rows[] = {
        {"file read by all, written by none", 0444, 0755, "The file is read-only."},
        {"file read by its owner only", 0400, 0755, "The file is read-only."},
        {"folder read-only", 0644, 0555, "The folder is read-only."},
    };
    auto changed = tinySite();
    changed.title = "Changed";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const auto projectFile = folder / "site.loomwright.json";
        ProjectStore::save(tinySite(), folder.path());
        ASSERT_EQ(::chmod(projectFile.c_str(), row.fileMode), 0);
        ASSERT_EQ(::chmod(folder.path().c_str(), row.folderMode), 0);

        const auto failure = failureOf([&] { ProjectStore::save(changed, folder.path()); });
        // Saving a site and saving bytes that are already encoded are separate entry points, and
        // both must refuse.
        const auto bytesFailure = failureOf([&] { ProjectStore::save(ProjectStore::data(changed), folder.path()); });
        // Restored before the assertions, since a fatal one leaves the test at once and the folder
        // would stay read-only.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorCase(), ProjectStoreError::Case::cannotWrite);
        // The text is compared whole: what failed, the file's name in curly quotes, then the
        // reason.
        EXPECT_EQ(std::string(failure->what()),
                  std::string("The project file could not be written: could not write \u201Csite.loomwright.json\u201D: ") +
                      row.reason);
        ASSERT_TRUE(bytesFailure);
        EXPECT_EQ(bytesFailure->errorCase(), ProjectStoreError::Case::cannotWrite);
        EXPECT_EQ(testing::readFile(projectFile), tinySiteFile);
        struct stat status {};
        ASSERT_EQ(::stat(projectFile.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, row.fileMode);
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});
    }
}

// A project file that is a symbolic link (to a file in a synced folder, say) is read through
// it, and saved into the file it names, in that file's folder: the link stays a link.
TEST(ProjectStore, AProjectFileThatIsALinkIsSavedIntoTheFileItNames) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // each link, then what it says
        std::string written;
        bool exists;
    } rows[] = {
        {"to a file in another folder", {{"Site/site.loomwright.json", "/Synced/site.loomwright.json"}},
         "Synced/site.loomwright.json", true},
        {"relative", {{"Site/site.loomwright.json", "../Synced/blog.json"}}, "Synced/blog.json", true},
        {"a chain", {{"Site/site.loomwright.json", "../Hop/next.json"}, {"Hop/next.json", "../Synced/blog.json"}},
         "Synced/blog.json", true},
        {"to a missing file, which the save creates", {{"Site/site.loomwright.json", "../Synced/blog.json"}},
         "Synced/blog.json", false},
    };
    auto changed = tinySite();
    changed.title = "Changed";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TemporaryFolder folder;
        for (const char* name : {"Site", "Hop", "Synced"}) fs::create_directories(folder / name);
        const fs::path written = folder / row.written;
        if (row.exists) {
            // Saved elsewhere and then renamed, so the same valid content can stand under any
            // target name, such as blog.json.
            ProjectStore::save(tinySite(), folder / "Original");
            fs::rename(folder / "Original" / "site.loomwright.json", written);
            // Neither the usual default nor fully private, so the check after the save shows that
            // the mode was taken from the linked file.
            ASSERT_EQ(::chmod(written.c_str(), 0640), 0);
        }
        // A link that starts with "/" names its file by its whole path in the test's folder.
        const auto targetOf = [&](const std::string& says) {
            // The leading slash is cut off before joining, because joining a path with an absolute
            // one discards the left side. "/Synced/blog.json" thus becomes an absolute path inside
            // the temporary folder.
            return says.starts_with('/') ? folder.path() / says.substr(1) : fs::path(says);
        };
        for (const auto& [link, says] : row.links) fs::create_symlink(targetOf(says), folder / link);
        if (row.exists) {
            EXPECT_EQ(ProjectStore::load(folder / "Site").title, "Harbour Notes");
        }

        ProjectStore::save(changed, folder / "Site");
        // The second save goes through the overload for bytes, which has to follow the link in the
        // same way.
        ProjectStore::save(ProjectStore::data(changed), folder / "Site");

        EXPECT_EQ(testing::readFile(written), ProjectStore::data(changed));
        EXPECT_EQ(ProjectStore::load(folder / "Site").title, "Changed");
        struct stat status {};
        ASSERT_EQ(::stat(written.c_str(), &status), 0);
        // A file that the save created has no earlier mode to keep, so this row is left out.
        if (row.exists) {
            EXPECT_EQ(status.st_mode & 07777, 0640u);
        }
        // Each link must still say what it said, also in the chain of two: replacing the link with
        // a regular file would cut the project off from the synced one.
        for (const auto& [link, says] : row.links) EXPECT_EQ(fs::read_symlink(folder / link), targetOf(says));
        EXPECT_EQ(namesIn(folder / "Site"), std::set<std::string>{"site.loomwright.json"});
        // The new content was put in place in the target's own folder, and no temporary file may
        // remain there.
        EXPECT_EQ(namesIn(folder / "Synced"), std::set<std::string>{written.filename().string()});
    }
}

// Where the file a project file links to cannot be written, the save says where it leads
// and why, and changes neither the link nor that file.
TEST(ProjectStore, ALinkedProjectFileThatCannotBeWrittenIsLeftAsItWas) {
    // The rows cover a target that cannot be replaced, one whose folder is missing, and a link
    // that names itself and so leads to no file at all.
    const struct {
        const char* name;
        std::string says;  // what the link says
        mode_t fileMode;
        mode_t folderMode;
        std::string reason;  // after "It is a link to “…”"; empty where the system gives it
    } rows[] = {
        {"its folder read-only", "../Synced/blog.json", 0644, 0555, ", whose folder is read-only."},
        {"the file read-only", "../Synced/blog.json", 0444, 0755, ", which is read-only."},
        {"its folder missing", "../Unmounted/blog.json", 0644, 0755, ", whose folder does not exist."},
        {"links in a circle", "site.loomwright.json", 0644, 0755, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TemporaryFolder folder;
        const fs::path synced = folder / "Synced";
        ProjectStore::save(tinySite(), synced);
        // Gives the target a name of its own, so an error text that names it cannot be confused
        // with the link.
        fs::rename(synced / "site.loomwright.json", synced / "blog.json");
        fs::create_directories(folder / "Site");
        const fs::path link = folder / "Site" / "site.loomwright.json";
        fs::create_symlink(row.says, link);
        ASSERT_EQ(::chmod((synced / "blog.json").c_str(), row.fileMode), 0);
        ASSERT_EQ(::chmod(synced.c_str(), row.folderMode), 0);

        auto changed = tinySite();
        changed.title = "Changed";
        const auto failure = failureOf([&] { ProjectStore::save(changed, folder / "Site"); });
        // Made writable again before anything is asserted, so that an early exit does not leave
        // the folder locked.
        ASSERT_EQ(::chmod(synced.c_str(), 0755), 0);

        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorCase(), ProjectStoreError::Case::cannotWrite);
        const std::string start = "The project file could not be written: could not write \u201Csite.loomwright.json\u201D: ";
        // A circle has no end to name, so the system's own text is expected. Otherwise the message
        // gives the resolved target; weakly_canonical works that out even for the row whose folder
        // does not exist, where canonical would throw.
        if (row.reason.empty())
            EXPECT_EQ(std::string(failure->what()), start + "Too many levels of symbolic links.");
        else
            EXPECT_EQ(std::string(failure->what()),
                      start + "It is a link to \u201C" + fs::weakly_canonical(folder / "Site" / row.says).string() +
                          "\u201D" + row.reason);
        EXPECT_EQ(fs::read_symlink(link), row.says);
        EXPECT_EQ(testing::readFile(synced / "blog.json"), tinySiteFile);
        EXPECT_EQ(namesIn(folder / "Site"), std::set<std::string>{"site.loomwright.json"});
        EXPECT_EQ(namesIn(synced), std::set<std::string>{"blog.json"});
    }
}

// The limit follows the machine's memory, and no file is saved that opening would refuse.
TEST(ProjectStore, TheSizeLimitFollowsTheMemoryAndHoldsForSavingAsForOpening) {
    // The expected values follow one rule: an eighth of the memory, but at least 256 million
    // bytes. For 16 gigabytes that is 2; for one gigabyte an eighth is 125 million, so the minimum
    // applies, as it does for a memory size of 0.
    constexpr std::uintmax_t gigabyte = 1'000'000'000;
    EXPECT_EQ(ProjectStore::projectFileSizeLimit(0), 256'000'000u);
    EXPECT_EQ(ProjectStore::projectFileSizeLimit(gigabyte), 256'000'000u);
    EXPECT_EQ(ProjectStore::projectFileSizeLimit(16 * gigabyte), 2 * gigabyte);
    EXPECT_EQ(ProjectStore::projectFileSizeLimit(64 * gigabyte), 8 * gigabyte);
    EXPECT_GE(ProjectStore::maximumProjectFileSize(), 256'000'000u);

    // The size of the reference file serves as the limit, so the boundary is tested to the byte
    // without writing a huge file.
    const std::size_t exactSize = ProjectStore::data(tinySite()).size();
    auto grown = tinySite();
    grown.title = "Harbour Notes, grown past the limit";
    for (const bool asBytes : {false, true}) {
        SCOPED_TRACE(asBytes ? "bytes" : "site");
        TemporaryFolder folder;
        // Sends the same site through either entry point with the same limit: the bytes can be
        // measured up front, while a site is measured as it is encoded.
        const auto save = [&](const LoomwrightSite& site) {
            if (asBytes) return ProjectStore::save(ProjectStore::data(site), folder.path(), exactSize);
            ProjectStore::save(site, folder.path(), exactSize);
        };
        // The limit is inclusive: a file of exactly that size can be saved and opened.
        save(tinySite());  // exactly at the limit
        EXPECT_EQ(ProjectStore::load(folder.path(), exactSize).title, "Harbour Notes");

        const auto failure = failureOf([&] { save(grown); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorCase(), ProjectStoreError::Case::tooLarge);
        // Only the start is compared, because the size that follows depends on the limit.
        EXPECT_EQ(std::string(failure->what()).rfind("The project could not be saved: the project file would be larger than", 0), 0u)
            << failure->what();
        EXPECT_EQ(testing::readFile(folder / "site.loomwright.json"), tinySiteFile);
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});
        // What saving refuses, opening refuses too.
        testing::writeFile(folder / "site.loomwright.json", ProjectStore::data(grown));
        // The file is planted directly, since no save would write it. Opening reports a file it
        // cannot read, where saving reports one that is too large.
        EXPECT_EQ(failureOf([&] { ProjectStore::load(folder.path(), exactSize); })->errorCase(),
                  ProjectStoreError::Case::cannotRead);
    }
}

// What a custom theme adds to the project file, to the byte.
TEST(ProjectStore, CustomThemeSizeIsWhatTheThemeAddsToTheFile) {
    SiteCustomTheme theme;
    theme.id = "theme-1";
    theme.name = "Harbour";
    theme.baseTheme = SiteTheme::journal;
    theme.customCSS = "body { color: red; }";
    theme.textOverrides = {{"latest", "Neueste"}};
    theme.assets = std::vector<SiteThemeAsset>{
        {.id = uuid("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), .filename = "logo.svg", .data = std::string(5000, 'x')}};
    auto site = tinySite();
    site.customThemes = std::vector<SiteCustomTheme>{theme};
    // Measured from one theme to two. The first theme also brings in the key and the brackets of
    // the list, which are not part of a theme's own size.
    const std::size_t withOne = ProjectStore::data(site).size();
    site.customThemes->push_back(theme);
    // The new id is as long as the old one, so both themes take up the same number of bytes.
    site.customThemes->back().id = "theme-2";
    const std::size_t withTwo = ProjectStore::data(site).size();
    EXPECT_EQ(ProjectStore::customThemeSize(site.customThemes->back()), withTwo - withOne);
}

TEST(ProjectStore, EncodingANumberThatIsNotFiniteFails) {
    auto site = tinySite();
    // Encoding alone fails with the same case as a save does, before any folder is involved.
    site.headingScale = std::numeric_limits<double>::infinity();
    const auto failure = failureOf([&] { ProjectStore::data(site); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorCase(), ProjectStoreError::Case::cannotEncode);
    EXPECT_STREQ(failure->what(), "The project could not be saved: a number that is not finite cannot be saved.");
}

TEST(ProjectStore, SaveIntoAFolderThatCannotExistFailsAndWritesNothing) {
    TemporaryFolder folder;
    testing::writeFile(folder / "a file", "not a folder");

    // The path runs through a regular file, so the folder cannot be created, whoever runs the
    // test.
    const auto failure = failureOf([&] { ProjectStore::save(tinySite(), folder / "a file/Site.loomwright"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorCase(), ProjectStoreError::Case::cannotCreateFolder);
    EXPECT_EQ(testing::readFile(folder / "a file"), "not a folder");
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"a file"});
}

TEST(ProjectStore, AFailedSwapLeavesTheTemporaryFileForTheNextSave) {
    TemporaryFolder folder;
    // A folder with content cannot be replaced by renaming a file onto it. The write to the
    // temporary file succeeds, and only the last step, the swap, fails.
    testing::writeFile(folder / "site.loomwright.json/keep", "x");

    const auto failure = failureOf([&] { ProjectStore::save(tinySite(), folder.path()); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorCase(), ProjectStoreError::Case::cannotReplace);
    EXPECT_EQ(testing::readFile(folder / "site.loomwright.json/keep"), "x");
    // The temporary file is complete at this point, so the new version is still on disk. The next
    // save overwrites it.
    EXPECT_EQ(testing::readFile(folder / ".site.loomwright.json.tmp"), tinySiteFile);
}

TEST(ProjectStore, UnreadableProjectFilesGiveOneClearErrorAndChangeNothing) {
    auto badStatus = documentOf(tinySite());
    auto entry = encodeJSON(SiteEntry{});
    // Two entries, with the fault in the second, so the reported path entries[1] shows that the
    // index counts from zero.
    badStatus["entries"] = {entry, entry};
    badStatus["entries"][1]["status"] = "archived";
    auto noVersion = documentOf(tinySite());
    noVersion.erase("schemaVersion");
    auto secondsDate = documentOf(tinySite());
    // A number where text is expected is an error of type, while the date without a time below has
    // the right type but the wrong form.
    secondsDate["source"]["importedAt"] = 1740817800;
    auto dayOnly = documentOf(tinySite());
    dayOnly["source"]["importedAt"] = "2025-03-01";
    auto nullTags = documentOf(tinySite());
    nullTags["tags"] = nullptr;
    auto newerSchema = documentOf(tinySite());
    // One above the current version, 16, so this is the nearest version that must be refused.
    newerSchema["schemaVersion"] = 17;

    const struct {
        const char* name;
        std::string bytes;
        // Where in the document the fault lies. It is empty for text that is not JSON, since no
        // value can be named; the message gives a byte instead. The sample has 10 bytes, so its
        // end is met at byte 11.
        std::string keyPath;
        std::string description;
    } rows[] = {
        {"unknown word", badStatus.dump(), "entries[1].status",
         "The project file could not be read: the value at entries[1].status is not one of the allowed words (archived)."},
        {"no schema version", noVersion.dump(), "schemaVersion",
         "The project file could not be read: the value at schemaVersion is missing."},
        {"date as seconds", secondsDate.dump(), "source.importedAt",
         "The project file could not be read: the value at source.importedAt has the wrong type (expected ISO 8601 text)."},
        {"date without time", dayOnly.dump(), "source.importedAt",
         "The project file could not be read: the value at source.importedAt is not a valid ISO 8601 date "
         "(2025-03-01)."},
        {"null tags", nullTags.dump(), "tags", "The project file could not be read: the value at tags is null."},
        {"newer schema", newerSchema.dump(), "schemaVersion",
         "The project file could not be read: it was written by a newer version of Loomwright (schema 17, this "
         "version reads up to 16)."},
        {"not JSON", "{\"title\": ", "", "The project file could not be read: the file is not valid JSON (at byte 11)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        testing::writeFile(folder / "site.loomwright.json", row.bytes);

        const auto failure = failureOf([&] { ProjectStore::load(folder.path()); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorCase(), ProjectStoreError::Case::cannotDecode);
        EXPECT_EQ(failure->keyPath(), row.keyPath);
        EXPECT_EQ(failure->what(), row.description);
        // A failed load must not repair, rename or replace the file, so the user can still mend it
        // by hand.
        EXPECT_EQ(testing::readFile(folder / "site.loomwright.json"), row.bytes);
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});
    }
}

TEST(ProjectStore, LoadWithoutAReadableFileFails) {
    TemporaryFolder folder;
    testing::writeFile(folder / "Folder.loomwright/site.loomwright.json/keep", "x");
    // One project has no folder at all, and in the other a folder stands where the file should be.
    // Both count as cannotRead; cannotDecode is for a file that was read but not understood.
    const fs::path rows[] = {folder / "Missing.loomwright", folder / "Folder.loomwright"};
    for (const auto& project : rows) {
        SCOPED_TRACE(project);
        const auto failure = failureOf([&] { ProjectStore::load(project); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorCase(), ProjectStoreError::Case::cannotRead);
        EXPECT_TRUE(std::string(failure->what()).starts_with("The project file could not be opened: "));
    }
}

// Sets the default locale to US English for each test and puts the previous one back afterwards.
// The setting is shared by the whole process, so leaving it changed would affect tests that run
// later.
class ProjectStoreMigrations : public ::testing::Test {
protected:
    // Language names come from ICU's default locale.
    void SetUp() override {
        saved_ = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

    // Goes through text, so a document takes the same way as the content of a file, without a
    // folder being needed.
    static LoomwrightSite loaded(const nlohmann::json& document) { return ProjectStore::site(document.dump()); }

private:
    icu::Locale saved_;
};

TEST_F(ProjectStoreMigrations, LoadReturnsTheMigratedSiteWithDatesToWholeSeconds) {
    TemporaryFolder folder;
    ProjectStore::save(tinySite(), folder.path());

    // The saved site has no topics, languages, reusable blocks or global sections. Loading fills
    // in all four, with English derived from en_GB, and the date comes back without its fraction.
    auto expected = tinySite();
    expected.source.importedAt = *ISO8601::parse("2025-03-01T08:30:00Z");
    expected.topics.emplace();
    expected.languages = std::vector<SiteLanguage>{{"en", "English"}};
    expected.reusableBlocks.emplace();
    expected.globalSections.emplace();
    EXPECT_EQ(ProjectStore::load(folder.path()), expected);
}

// Newer versions are refused (see UnreadableProjectFilesGiveOneClearErrorAndChangeNothing).
TEST_F(ProjectStoreMigrations, SetTheCurrentSchemaVersionOnOlderFiles) {
    // A version far back, one in between and the current one all end up as 16.
    for (const std::int64_t version : {0, 3, 16}) {
        SCOPED_TRACE(version);
        auto document = documentOf(tinySite());
        document["schemaVersion"] = version;
        EXPECT_EQ(loaded(document).schemaVersion, 16);
    }
}

TEST_F(ProjectStoreMigrations, MoveTagsIntoTopicsInSitesFromBeforeTopics) {
    auto site = tinySite();
    site.tags = {SiteTag{.id = "A", .name = "Boats"}, SiteTag{.id = "B", .name = "Tides"}};
    // The first entry names topic B although the site has no topics. As its tags become its
    // topics, B is replaced by A and not joined with it.
    site.entries = {SiteEntry{.id = "one", .topicIDs = std::vector<std::string>{"B"}, .tagIDs = {"A"}},
                    SiteEntry{.id = "two", .tagIDs = {"B", "A"}}};

    const auto migrated = loaded(documentOf(site));
    EXPECT_EQ(migrated.topics, site.tags);
    EXPECT_TRUE(migrated.tags.empty());
    EXPECT_EQ(migrated.entries[0].topicIDs, std::vector<std::string>{"A"});
    EXPECT_TRUE(migrated.entries[0].tagIDs.empty());
    // The order of the tags is kept when they become topics, since an entry's list may be in any
    // order.
    EXPECT_EQ(migrated.entries[1].topicIDs, (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(migrated.entries[1].tagIDs.empty());
}

TEST_F(ProjectStoreMigrations, GiveEntriesEmptyTopicsWhenTheSiteHasTopics) {
    auto site = tinySite();
    // One topic is enough to mark the site as already migrated, so its tags stay tags. The first
    // entry, which has no topic list, gets an empty one and keeps tag A.
    site.topics = std::vector<SiteTag>{SiteTag{.id = "T"}};
    site.tags = {SiteTag{.id = "A"}};
    site.entries = {SiteEntry{.id = "one", .tagIDs = {"A"}},
                    SiteEntry{.id = "two", .topicIDs = std::vector<std::string>{"T"}, .tagIDs = {"A"}}};

    const auto migrated = loaded(documentOf(site));
    EXPECT_EQ(migrated.topics, site.topics);
    EXPECT_EQ(migrated.tags, site.tags);
    EXPECT_EQ(migrated.entries[0].topicIDs, std::vector<std::string>{});
    EXPECT_EQ(migrated.entries[0].tagIDs, std::vector<std::string>{"A"});
    EXPECT_EQ(migrated.entries[1].topicIDs, std::vector<std::string>{"T"});
}

TEST_F(ProjectStoreMigrations, DeriveTheLanguageFromTheLocaleWhenLanguagesAreAbsent) {
    // The language is the part before the first hyphen or underscore, in lower case: "de_CH" gives
    // "de" and "FR-ca" gives "fr". If nothing is left, as with an empty locale or "-_-", English
    // is used.
    const struct {
        std::string locale;
        SiteLanguage expected;
    } rows[] = {
        {"de_CH", {"de", "German"}},
        {"en_US", {"en", "English"}},
        {"FR-ca", {"fr", "French"}},
        {"", {"en", "English"}},
        {"-_-", {"en", "English"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        auto site = tinySite();
        site.locale = row.locale;
        EXPECT_EQ(loaded(documentOf(site)).languages, std::vector<SiteLanguage>{row.expected});
    }
}

TEST_F(ProjectStoreMigrations, FillInAbsentListsAndLeavePresentOnesAndOtherFieldsAlone) {
    auto bare = loaded(documentOf(tinySite()));
    EXPECT_EQ(bare.reusableBlocks, std::vector<SiteReusableBlock>{});
    EXPECT_EQ(bare.globalSections, std::vector<SiteGlobalSection>{});
    // These fields stay absent, because for them "not set" is a state of its own that a load has
    // to keep.
    EXPECT_FALSE(bare.contentFolders);
    EXPECT_FALSE(bare.redirects);
    EXPECT_FALSE(bare.discovery);
    EXPECT_FALSE(bare.customThemes);
    EXPECT_FALSE(bare.announcement);
    EXPECT_FALSE(bare.theme);

    auto site = tinySite();
    // Whole seconds, so that the comparison of the entire site is not upset by the fraction lost
    // in saving.
    site.source.importedAt = *ISO8601::parse("2025-03-01T08:30:00Z");
    // Dutch, although the locale is en_GB: a list that is present must not be derived anew.
    site.languages = std::vector<SiteLanguage>{{"nl", "Nederlands"}};
    site.reusableBlocks = std::vector<SiteReusableBlock>{{"b", "Signature", "— M."}};
    site.globalSections = std::vector<SiteGlobalSection>{{"g", "Notice", SiteGlobalSectionPlacement::footer, "Hi", true}};
    site.topics.emplace();
    const auto migrated = loaded(documentOf(site));
    EXPECT_EQ(migrated, site);
}

TEST_F(ProjectStoreMigrations, AcceptAnyJSONLayoutAndIgnoreUnknownKeys) {
    auto document = documentOf(tinySite());
    document["aFieldOfANewerVersion"] = {{"x", 1}};
    const auto fromCompact = ProjectStore::site(document.dump());
    // Indented by eight spaces, unlike the form a save writes, so reading cannot depend on the
    // layout.
    const auto fromIndented = ProjectStore::site(document.dump(8));
    EXPECT_EQ(fromCompact, fromIndented);
    // Unknown keys are accepted but not carried along, so the next save leaves them out.
    EXPECT_EQ(ProjectStore::data(fromCompact).find("aFieldOfANewerVersion"), std::string::npos);
}

}  // namespace
}  // namespace loomwright
