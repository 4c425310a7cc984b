/*
 * Checks how GhostImporter turns a CSV file of post analytics into rows: which columns and counts
 * it accepts, how much memory a file of commas costs, when the rows are too many for a project
 * file, and which files are refused with a FileSystemError. Apart from the fixture, each test
 * writes its own file into a temporary folder and reads it back through the importer.
 */
#include "core/importers/GhostImporter.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/support/AtomicFile.h"
#include "support/PeakMemory.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::TemporaryFolder;

// A negative count is kept as it is, while std::nullopt stands for a count that is absent, which
// is not the same as 0.
TEST(GhostAnalyticsTest, ReadsTheFixtureRowsInOrder) {
    const auto rows = GhostImporter::importAnalytics(testing::fixturePath("ghost/members-analytics.csv"));
    const std::vector<SiteAnalytics> expected{
        {"6650a1", "Tide tables, \"revised\"", "https://harbour.example/tide-tables/", 1204, 87},
        {"6650a2", "Members’ logbook", "https://harbour.example/members-logbook/", -3, std::nullopt},
        {"6650a3", "Autumn schedule", "https://harbour.example/autumn/", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(rows, expected);
}

// Header names must match exactly, and without an "id" column there are no rows. A count that is
// not a whole 64-bit number becomes std::nullopt: 9223372036854775807 is kept, one more is neither
// wrapped nor clamped, and "1.0" is not cut to 1.
TEST(GhostAnalyticsTest, ColumnsAndCounts) {
    const struct {
        const char* name;
        std::string_view text;
        std::vector<SiteAnalytics> expected;
    } rows[] = {
        {"header in capitals does not match", "ID,title\n1,x\n", {}},
        {"header with a leading space does not match", " id,title\n1,x\n", {}},
        {"only a header", "id,title,url,opens,clicks\n", {}},
        {"columns in any order, others ignored", "clicks,extra,id\n7,zzz,p1\n", {{"p1", "", "", std::nullopt, 7}}},
        {"short row", "id,title,url,opens\np1\n", {{"p1", "", "", std::nullopt, std::nullopt}}},
        {"limits of a 64-bit count", "id,opens,clicks\np1,9223372036854775807,-9223372036854775808\n",
         {{"p1", "", "", INT64_MAX, INT64_MIN}}},
        {"beyond the limits", "id,opens,clicks\np1,9223372036854775808,-9223372036854775809\n",
         {{"p1", "", "", std::nullopt, std::nullopt}}},
        {"signs alone and decimals", "id,opens,clicks\np1,+,1.0\n", {{"p1", "", "", std::nullopt, std::nullopt}}},
        {"repeated header: the first column is read", "id,opens,opens\np1,1,2\n", {{"p1", "", "", 1, std::nullopt}}},
        {"line ends with carriage returns", "id,title\r\np1,Tides\r\n", {{"p1", "Tides", "", std::nullopt, std::nullopt}}},
    };
    TemporaryFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::writeFile(folder / "analytics.csv", row.text);
        EXPECT_EQ(GhostImporter::importAnalytics(folder / "analytics.csv"), row.expected);
    }
}

using testing::freedMemoryIsHeldBack;
using testing::peakResidentKilobytes;

// Forty megabytes of commas once took gigabytes (a string per empty field): the memory read
// takes follows the rows kept, not the fields of the file.
TEST(GhostAnalyticsTest, AFileOfMillionsOfEmptyFieldsIsReadInLittleMemory) {
    TemporaryFolder folder;
    const auto path = folder / "commas.csv";
    {
        std::ofstream out(path, std::ios::binary);
        out << "id,title\np1,Tides";
        const std::string commas(1 << 20, ',');
        // Forty times 1,048,576 commas put 41,943,040 empty fields behind p1, all in one row. The
        // last line is a row of empty fields alone, which must not become a result.
        for (int index = 0; index < 40; ++index) out << commas;
        out << "\np2,Moon\n" << commas << "\n";
    }
    // Taken after the file is written, so the memory for writing it is already part of the peak
    // and the difference belongs to the import.
    const long before = peakResidentKilobytes();
    const auto rows = GhostImporter::importAnalytics(path);
    const long grownKilobytes = peakResidentKilobytes() - before;
    EXPECT_EQ(rows, (std::vector<SiteAnalytics>{{"p1", "Tides", "", std::nullopt, std::nullopt},
                                                {"p2", "Moon", "", std::nullopt, std::nullopt}}));
    // The bound of 32 MB lies below the file's size of about 41 MB, so holding the whole file in
    // memory would already break it. The rows are compared in either case.
    if (!freedMemoryIsHeldBack) {
        EXPECT_LT(grownKilobytes, 32 * 1024);
    }
}

// Rows that could not be saved in a project file that opens again are refused whole.
TEST(GhostAnalyticsTest, RowsMoreThanAProjectFileHoldsAreRefused) {
    TemporaryFolder folder;
    std::string text = "id,title\n";
    // The text comes to 288,899 bytes, well under both limits below. The refusal at 1,000,000
    // therefore measures the rows as the project file would hold them, not the CSV.
    for (int index = 0; index < 20'000; ++index) text += "p" + std::to_string(index) + ",A title\n";
    testing::writeFile(folder / "analytics.csv", text);
    EXPECT_EQ(GhostImporter::importAnalytics(folder / "analytics.csv", 2'000'000).size(), 20'000u);
    // Caught by hand because EXPECT_THROW would not show the case and the reason; ADD_FAILURE
    // covers the run that throws nothing.
    try {
        GhostImporter::importAnalytics(folder / "analytics.csv", 1'000'000);
        ADD_FAILURE() << "read without error";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.errorCase(), FileSystemError::Case::refused);
        EXPECT_EQ(error.reason(), "Its rows would make the project file larger than 1 MB.");
    }
}

TEST(GhostAnalyticsTest, UnreadableFilesThrowTheFileError) {
    TemporaryFolder folder;
    EXPECT_THROW(GhostImporter::importAnalytics(folder / "missing.csv"), FileSystemError);
    // \xE9 is an accented e in Latin-1, but in UTF-8 it opens a sequence of three bytes that a
    // line feed cannot continue, so the text is not valid UTF-8.
    testing::writeFile(folder / "latin1.csv", "id,title\n1,Caf\xE9\n");
    EXPECT_THROW(GhostImporter::importAnalytics(folder / "latin1.csv"), FileSystemError);

    // Inside an export import the same error ends the whole import.
    testing::writeFile(folder / "export.json", R"({"db":[{"data":{}}]})");
    EXPECT_THROW(GhostImporter::importExport(folder / "export.json", folder / "missing.csv"), FileSystemError);
}

}  // namespace
}  // namespace loomwright
