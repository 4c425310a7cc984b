#include "core/importers/GhostImporter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/support/AtomicFile.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::TemporaryFolder;

TEST(GhostAnalyticsTest, ReadsTheFixtureRowsInOrder) {
    const auto rows = GhostImporter::importAnalytics(testing::fixturePath("ghost/members-analytics.csv"));
    const std::vector<SiteAnalytics> expected{
        {"6650a1", "Tide tables, \"revised\"", "https://harbour.example/tide-tables/", 1204, 87},
        {"6650a2", "Members’ logbook", "https://harbour.example/members-logbook/", -3, std::nullopt},
        {"6650a3", "Autumn schedule", "https://harbour.example/autumn/", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(rows, expected);
}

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

TEST(GhostAnalyticsTest, UnreadableFilesThrowTheFileError) {
    TemporaryFolder folder;
    EXPECT_THROW(GhostImporter::importAnalytics(folder / "missing.csv"), FileSystemError);
    testing::writeFile(folder / "latin1.csv", "id,title\n1,Caf\xE9\n");
    EXPECT_THROW(GhostImporter::importAnalytics(folder / "latin1.csv"), FileSystemError);

    // Inside an export import the same error ends the whole import.
    testing::writeFile(folder / "export.json", R"({"db":[{"data":{}}]})");
    EXPECT_THROW(GhostImporter::importExport(folder / "export.json", folder / "missing.csv"), FileSystemError);
}

}  // namespace
}  // namespace loomwright
