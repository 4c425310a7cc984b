/*
 * Exercises MediaLibraryStore on real temporary project folders, each with an optional Assets
 * folder of image files and an optional media.json. Reading merges the stored records with default
 * records for images that have none, and recording rewrites media.json. The tests fix the exact
 * file form, the merge order and the rule that a library file which cannot be decoded stops both
 * operations and keeps its bytes.
 */
#include "core/media/MediaLibraryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/support/AtomicFile.h"
#include "core/support/ISO8601.h"
#include "core/support/JSONCoding.h"
#include "support/TestSupport.h"

namespace loomwright {

namespace fs = std::filesystem;

namespace {

// The parse result is dereferenced unchecked, so pass only text that ISO8601 accepts. A fraction
// such as .750Z is accepted here, while the same form inside media.json is refused.
Date date(std::string_view text) { return *ISO8601::parse(text); }

// The content is plain text, not a picture, so the store has to find images by file name and not
// by decoding them. Creating the folder again does no harm if it already exists.
void addImages(const testing::TemporaryFolder& project, std::initializer_list<std::string_view> names) {
    fs::create_directories(project / "Assets");
    for (const auto name : names) testing::writeFile(project.path() / "Assets" / name, "image bytes");
}

// Keeps the order of the records, so comparing the result also checks how the store sorted them.
std::vector<std::string> sitePaths(const std::vector<MediaAssetRecord>& records) {
    std::vector<std::string> paths;
    for (const auto& record : records) paths.push_back(record.sitePath);
    return paths;
}

}  // namespace

// Of the seven files four come back: notes.txt, site-logo.png and site-banner.jpg are passed over.
// The alternative text is the name without its last extension and with hyphens turned into spaces;
// underscores and inner dots stay, so a.b.png gives "a.b" and IMG_2041.JPG gives "IMG_2041".
// Upper-case extensions count too.
TEST(MediaLibraryStoreTest, ImagesWithoutRecordsGetDefaultRecordsAndNothingIsWritten) {
    const testing::TemporaryFolder project;
    addImages(project, {"sea-view-2.jpg", "IMG_2041.JPG", "a.b.png", "Photo-Of-The-Day.PNG", "notes.txt",
                        "site-logo.png", "site-banner.jpg"});
    // Default records are stamped with the current time, which cannot be known exactly. Taking the
    // time on both sides of the call gives the range that importedAt must fall in.
    const Date before = currentDate();

    auto records = MediaLibraryStore::assets(project.path());

    const Date after = currentDate();
    // Sorting by path makes the comparison independent of the order in which defaults arrive. The
    // comparison is bytewise, so capitals come before small letters and "IMG" and "Photo" stand
    // ahead of "a.b".
    std::sort(records.begin(), records.end(),
              [](const auto& left, const auto& right) { return left.sitePath < right.sitePath; });
    const struct {
        std::string sitePath, altText;
    } expected[] = {
        {"/assets/IMG_2041.JPG", "IMG_2041"},
        {"/assets/Photo-Of-The-Day.PNG", "Photo Of The Day"},
        {"/assets/a.b.png", "a.b"},
        {"/assets/sea-view-2.jpg", "sea view 2"},
    };
    // Stops the test on a wrong count, since the loop would otherwise index past the end of the
    // expected rows.
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t index = 0; index < records.size(); ++index) {
        SCOPED_TRACE(expected[index].sitePath);
        EXPECT_EQ(records[index].sitePath, expected[index].sitePath);
        EXPECT_EQ(records[index].altText, expected[index].altText);
        EXPECT_EQ(records[index].credit, std::nullopt);
        EXPECT_EQ(records[index].sourceURL, std::nullopt);
        EXPECT_GE(records[index].importedAt, before);
        EXPECT_LE(records[index].importedAt, after);
    }
    EXPECT_EQ(records[3].filename(), "sea-view-2.jpg");
    EXPECT_FALSE(fs::exists(project / "media.json"));
    // The temporary folder lives until the whole expression ends, so it still exists while it is
    // read. It has neither Assets nor media.json, which counts as an empty library and not as an
    // error.
    EXPECT_TRUE(MediaLibraryStore::assets(testing::TemporaryFolder().path()).empty());
}

// Keys are sorted, slashes escaped and colons set between spaces. An absent optional leaves its
// key out, as with the credit of the sea, but an empty string is written, as with the credit of
// the hill.
TEST(MediaLibraryStoreTest, RecordAppendsOrReplacesInPlaceAndWritesTheExactForm) {
    const testing::TemporaryFolder project;
    const MediaAssetRecord sea{.sitePath = "/assets/sea.jpg", .altText = "Sea", .importedAt = date("2026-03-01T09:30:12.750Z")};
    const MediaAssetRecord hill{.sitePath = "/assets/hill.jpg",
                                .altText = "",
                                .credit = "",
                                .creditURL = "https://unsplash.example/@ada?utm_source=x",
                                .sourceName = "Unsplash",
                                .sourceURL = "https://unsplash.example/photos/1",
                                .importedAt = date("2026-03-02T10:00:00Z")};
    // Shares its sitePath with the first record, so recording it last must overwrite the first
    // entry and not append a third. Its date is now older than the hill's, which makes file order
    // and the order returned by assets differ.
    MediaAssetRecord replacedSea = sea;
    replacedSea.altText = "Calm sea";
    replacedSea.importedAt = date("2026-01-01T00:00:00Z");

    MediaLibraryStore::record(sea, project.path());
    MediaLibraryStore::record(hill, project.path());
    MediaLibraryStore::record(replacedSea, project.path());

    EXPECT_EQ(testing::readFile(project / "media.json"), R"([
  {
    "altText" : "Calm sea",
    "importedAt" : "2026-01-01T00:00:00Z",
    "sitePath" : "\/assets\/sea.jpg"
  },
  {
    "altText" : "",
    "credit" : "",
    "creditURL" : "https:\/\/unsplash.example\/@ada?utm_source=x",
    "importedAt" : "2026-03-02T10:00:00Z",
    "sitePath" : "\/assets\/hill.jpg",
    "sourceName" : "Unsplash",
    "sourceURL" : "https:\/\/unsplash.example\/photos\/1"
  }
])");
    // Newest first; the sea's image file is gone, its record stays.
    EXPECT_EQ(MediaLibraryStore::assets(project.path()), (std::vector<MediaAssetRecord>{hill, replacedSea}));
}

// The photo without a record gets the current time and so comes first. For the path listed twice
// the first entry wins: the 2030 date of the second would otherwise lift old.png above
// deleted.jpg. A null credit reads as absent, and the unknown rating key is passed over.
TEST(MediaLibraryStoreTest, RecordsAndDefaultsMergeNewestFirstWithTimesCutToWholeSeconds) {
    const testing::TemporaryFolder project;
    addImages(project, {"new-photo.jpg", "old.png"});
    testing::writeFile(project / "media.json", R"([
        {"sitePath": "/assets/old.png", "altText": "Old", "importedAt": "2020-05-05T08:00:00Z", "credit": null,
         "rating": 5},
        {"sitePath": "/assets/deleted.jpg", "altText": "Gone", "importedAt": "2021-05-05T08:00:00+02:00"},
        {"sitePath": "/assets/old.png", "altText": "Duplicate", "importedAt": "2030-01-01T00:00:00Z"}
    ])");

    const auto records = MediaLibraryStore::assets(project.path());

    EXPECT_EQ(sitePaths(records),
              (std::vector<std::string>{"/assets/new-photo.jpg", "/assets/deleted.jpg", "/assets/old.png"}));
    EXPECT_EQ(records[0].altText, "new photo");
    // The offset is applied while reading: 08:00 at +02:00 is 06:00 in UTC.
    EXPECT_EQ(records[1].importedAt, date("2021-05-05T06:00:00Z"));
    EXPECT_EQ(records[2].altText, "Old");
    EXPECT_EQ(records[2].credit, std::nullopt);

    // The time goes in with 750 milliseconds and comes back as 09:30:12, cut and not rounded up to
    // 13.
    MediaLibraryStore::record({.sitePath = "/assets/x.jpg", .altText = "", .importedAt = date("2026-03-01T09:30:12.750Z")},
                              project.path());
    const auto reread = MediaLibraryStore::assets(project.path());
    const auto added = std::find_if(reread.begin(), reread.end(), [](const auto& r) { return r.sitePath == "/assets/x.jpg"; });
    ASSERT_NE(added, reread.end());
    EXPECT_EQ(added->importedAt, date("2026-03-01T09:30:12Z"));
}

// One bad record fails the whole file instead of being skipped. Since record has to decode the
// existing list before it can add to it, it fails with the same error and leaves the file as it
// was.
TEST(MediaLibraryStoreTest, DamagedLibraryFileFailsBothOperationsAndIsNeverReplaced) {
    const struct {
        std::string name, content;
    } rows[] = {
        {"an object, not an array", "{}"},
        {"not JSON", "[{\"sitePath\": "},
        {"record without alternative text", R"([{"sitePath": "/assets/a.jpg", "importedAt": "2026-03-01T09:30:12Z"}])"},
        {"time with a fraction", R"([{"sitePath": "/assets/a.jpg", "altText": "", "importedAt": "2026-03-01T09:30:12.5Z"}])"},
        {"time without a zone", R"([{"sitePath": "/assets/a.jpg", "altText": "", "importedAt": "2026-03-01T09:30:12"}])"},
        {"site path of the wrong type", R"([{"sitePath": 7, "altText": "", "importedAt": "2026-03-01T09:30:12Z"}])"},
        {"null alternative text", R"([{"sitePath": "/assets/a.jpg", "altText": null, "importedAt": "2026-03-01T09:30:12Z"}])"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const testing::TemporaryFolder project;
        // With a real image present, a fallback to default records would return something instead
        // of throwing.
        addImages(project, {"a.jpg"});
        testing::writeFile(project / "media.json", row.content);

        EXPECT_THROW(MediaLibraryStore::assets(project.path()), JSONDecodingError);
        EXPECT_THROW(MediaLibraryStore::record({.sitePath = "/assets/a.jpg", .altText = "A"}, project.path()),
                     JSONDecodingError);

        EXPECT_EQ(testing::readFile(project / "media.json"), row.content);
        EXPECT_EQ(testing::readFile(project / "Assets" / "a.jpg"), "image bytes");
    }
}

TEST(MediaLibraryStoreTest, FailedWritesAndUnreadableFilesThrowFileErrors) {
    const testing::TemporaryFolder parent;
    // The project folder itself has to exist already; record reports the failure and does not
    // create the folder.
    EXPECT_THROW(MediaLibraryStore::record({.sitePath = "/assets/a.jpg", .altText = "A"}, parent / "missing project"),
                 FileSystemError);

    const testing::TemporaryFolder project;
    // A folder in the place of media.json exists but cannot be read as a file. It must not pass
    // for a missing library, which would quietly yield defaults.
    fs::create_directories(project / "media.json");
    EXPECT_THROW(MediaLibraryStore::assets(project.path()), FileSystemError);
}

}  // namespace loomwright
