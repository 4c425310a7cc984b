#include "core/publishing/PublicationManifestStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/support/Digest.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;

struct Project {
    TemporaryFolder folder;
    std::filesystem::path build = folder / "Build";
    std::filesystem::path manifest = folder / ".Publication" / "last-successful-publish.json";

    Project() {
        writeFile(build / "index.html", "<h1>Home</h1>");
        writeFile(build / "about" / "index.html", "about");
        writeFile(build / "assets" / "site.css", "body{}");
        writeFile(build / "_headers", "/*\n");
        writeFile(build / ".DS_Store", "hidden");
        writeFile(build / ".cache" / "page.html", "inside a hidden folder");
    }
};

TEST(PublicationManifestStoreTest, ComparesABuildWithTheLastPublication) {
    Project project;
    EXPECT_EQ(PublicationManifestStore::changes(project.build, project.folder.path()), (PublicationChanges{4, 0, 0, 0}));

    PublicationManifestStore::record(project.build, project.folder.path());
    const PublicationChanges same = PublicationManifestStore::changes(project.build, project.folder.path());
    EXPECT_EQ(same, (PublicationChanges{0, 0, 0, 4}));
    EXPECT_FALSE(same.hasChanges());

    writeFile(project.build / "index.html", "<h1>Home</h1>\r\n");                        // changed
    std::filesystem::rename(project.build / "about", project.build / "about-us");         // moved
    writeFile(project.build / ".hidden-new", "never counted");
    writeFile(project.build / ".cache" / "more.html", "never counted");
    const PublicationChanges edited = PublicationManifestStore::changes(project.build, project.folder.path());
    EXPECT_EQ(edited, (PublicationChanges{1, 1, 1, 2}));
    EXPECT_TRUE(edited.hasChanges());

    std::filesystem::remove_all(project.build);
    std::filesystem::create_directories(project.build);
    EXPECT_EQ(PublicationManifestStore::changes(project.build, project.folder.path()), (PublicationChanges{0, 0, 4, 0}));
}

TEST(PublicationManifestStoreTest, RecordsTheDigestOfEveryVisibleFile) {
    Project project;
    PublicationManifestStore::record(project.build, project.folder.path());

    const std::string text = readFile(project.manifest);
    EXPECT_NE(text.find(R"("assets\/site.css":")"), std::string::npos) << text;
    const auto files = nlohmann::json::parse(text).at("files");
    EXPECT_EQ(files.size(), 4u);
    EXPECT_EQ(files.at("assets/site.css"), Digest::sha256Hex("body{}"));
    EXPECT_TRUE(files.contains("_headers"));
    EXPECT_FALSE(files.contains(".DS_Store"));
    // Only the one file: the atomic write leaves no scratch file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(project.manifest.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(PublicationManifestStoreTest, ADamagedRecordCountsAsNoPublicationAndIsReplaced) {
    for (const std::string_view damaged : {"{not json", "", R"({"paths":{}})", R"({"files":{"index.html":3}})",
                                           R"({"files":null})", "[]"}) {
        SCOPED_TRACE(damaged);
        Project project;
        writeFile(project.manifest, damaged);
        EXPECT_EQ(PublicationManifestStore::changes(project.build, project.folder.path()),
                  (PublicationChanges{4, 0, 0, 0}));
        PublicationManifestStore::record(project.build, project.folder.path());
        EXPECT_EQ(PublicationManifestStore::changes(project.build, project.folder.path()),
                  (PublicationChanges{0, 0, 0, 4}));
    }
}

TEST(PublicationManifestStoreTest, ClearForgetsThePublication) {
    Project project;
    PublicationManifestStore::clear(project.folder.path());  // nothing to clear
    EXPECT_FALSE(std::filesystem::exists(project.folder / ".Publication"));

    PublicationManifestStore::record(project.build, project.folder.path());
    PublicationManifestStore::clear(project.folder.path());
    EXPECT_FALSE(std::filesystem::exists(project.manifest));
    EXPECT_TRUE(std::filesystem::is_directory(project.folder / ".Publication"));
    EXPECT_EQ(PublicationManifestStore::changes(project.build, project.folder.path()), (PublicationChanges{4, 0, 0, 0}));
}

}  // namespace
}  // namespace loomwright
