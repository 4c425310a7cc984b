#include "core/generator/SiteBuildCache.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/model/LoomwrightSite.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using StaticSiteGenerator::SiteBuildReport;
using testing::readFile;
using testing::replaceKeepingTimes;
using testing::TemporaryFolder;
using testing::writeFile;

const Date buildDate = *ISO8601::parse("2025-06-01T12:00:00Z");

SiteEntry post(std::string slug) {
    SiteEntry entry;
    entry.id = "id-" + slug;
    entry.title = "Title of " + slug;
    entry.slug = std::move(slug);
    entry.status = SiteEntryStatus::published;
    entry.visibility = "public";
    entry.markdown = "Some words about " + entry.slug + ".";
    entry.publishedAt = "2025-01-10T09:00:00Z";
    return entry;
}

LoomwrightSite site() {
    LoomwrightSite site;
    site.title = "Test Site";
    site.baseURL = "https://example.com";
    site.locale = "en_US";
    site.timezone = "UTC";
    site.entries = {post("first"), post("second")};
    return site;
}

ino_t inodeOf(const fs::path& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

SiteBuildReport buildWith(SiteBuildCache& cache, const LoomwrightSite& site, const fs::path& project, Date at) {
    return StaticSiteGenerator::build(site, project, at, {}, {}, 2, cache);
}

TEST(SiteBuildCacheTest, AnUnchangedSiteIsNotBuiltAgainAndAnyChangeBuildsAfresh) {
    const struct {
        const char* name;
        std::function<void(LoomwrightSite&, Date&, const fs::path& project)> change;
        bool rebuilds;
    } rows[] = {
        {"nothing changed", [](LoomwrightSite&, Date&, const fs::path&) {}, false},
        {"an entry's title", [](LoomwrightSite& site, Date&, const fs::path&) { site.entries[0].title = "New"; }, true},
        {"a later day of the same year", [](LoomwrightSite&, Date& at, const fs::path&) { at += std::chrono::hours(48); },
         false},
        {"a new year for the footer",
         [](LoomwrightSite&, Date& at, const fs::path&) { at = *ISO8601::parse("2026-01-02T00:00:00Z"); }, true},
        {"a post scheduled for later",
         [](LoomwrightSite& site, Date&, const fs::path&) { site.entries[1].publishedAt = "2025-12-01T00:00:00Z"; }, true},
        {"a page edited by hand",
         [](LoomwrightSite&, Date&, const fs::path& project) { writeFile(project / "Build/first/index.html", "mine"); },
         true},
        {"a file added by hand",
         [](LoomwrightSite&, Date&, const fs::path& project) { writeFile(project / "Build/extra.txt", "mine"); }, true},
        {"a new project image",
         [](LoomwrightSite&, Date&, const fs::path& project) { writeFile(project / "Assets/note.txt", "text"); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        SiteBuildCache cache;
        LoomwrightSite changed = site();
        const SiteBuildReport first = buildWith(cache, changed, project.path(), buildDate);
        const ino_t homePage = inodeOf(project / "Build/index.html");

        Date at = buildDate;
        row.change(changed, at, project.path());
        const SiteBuildReport second = buildWith(cache, changed, project.path(), at);

        // A build that writes puts a new home page in place (unchanged pages may be the old
        // files again); a reused one leaves it as it was.
        EXPECT_EQ(inodeOf(project / "Build/index.html") != homePage, row.rebuilds);
        EXPECT_FALSE(fs::exists(project / "Build/extra.txt"));
        if (!row.rebuilds) {
            EXPECT_EQ(second, first);
        }

        TemporaryFolder fresh;
        StaticSiteGenerator::build(changed, fresh.path(), at);
        EXPECT_EQ(readFile(project / "Build/first/index.html"), readFile(fresh / "Build/first/index.html"));
    }
}

// Writing a file of a folder of Assets in place leaves the folder's own time as it was, and
// a file copied over another with its times kept (`cp -p`, an archive restored) leaves the
// file's size, times and inode as they were: the build must still see the change, since it
// copies that file.
TEST(SiteBuildCacheTest, AFileOfAssetsChangedBuildsAfresh) {
    const struct {
        const char* name;
        std::function<void(const fs::path& file)> change;
    } rows[] = {
        {"written in place",
         [](const fs::path& file) { std::ofstream(file, std::ios::trunc | std::ios::binary) << "two"; }},
        {"replaced keeping its size and times", [](const fs::path& file) { replaceKeepingTimes(file, "two"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        writeFile(project / "Assets/photos/note.txt", "one");
        const LoomwrightSite built = site();
        SiteBuildCache cache;
        buildWith(cache, built, project.path(), buildDate);
        // As in the window: the preview follows each build, sharing its files, and the next
        // build of an unchanged project is the one before.
        StaticSiteGenerator::previewFromBuild(built, project.path());
        const ino_t homePage = inodeOf(project / "Build/index.html");
        buildWith(cache, built, project.path(), buildDate);
        EXPECT_EQ(inodeOf(project / "Build/index.html"), homePage);
        row.change(project / "Assets/photos/note.txt");

        buildWith(cache, built, project.path(), buildDate);
        EXPECT_EQ(readFile(project / "Build/assets/photos/note.txt"), "two");
    }
}

TEST(SiteBuildCacheTest, AReusedBuildStillReportsItsFilesAsProgress) {
    TemporaryFolder project;
    SiteBuildCache cache;
    const LoomwrightSite built = site();
    const SiteBuildReport first = buildWith(cache, built, project.path(), buildDate);
    std::vector<std::int64_t> progress;
    const SiteBuildReport second = StaticSiteGenerator::build(
        built, project.path(), buildDate, [&](std::int64_t files) { progress.push_back(files); }, {}, 2, cache);
    EXPECT_EQ(second, first);
    EXPECT_EQ(progress, std::vector<std::int64_t>{first.filesWritten});

    // Another project folder never takes this one's build.
    TemporaryFolder other;
    buildWith(cache, built, other.path(), buildDate);
    EXPECT_TRUE(fs::exists(other / "Build/index.html"));
}

}  // namespace
}  // namespace loomwright
