/*
 * Checks how images enter a project's Assets folder and how site paths lead back to them. The
 * first tests map paths such as "/assets/photo.jpg" to files and refuse those that would leave the
 * folder, directly or through links. The others import identity images under fixed names and
 * content images under names made from their titles, then look at the files on disk. Each test
 * works in temporary folders of its own, so the numbering of names starts afresh.
 */
#include "core/project/ProjectAssetStore.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/support/AtomicFile.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using namespace std::string_literals;
using testing::namesIn;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

// Runs the operation and requires a ProjectAssetStoreError with the unsupportedFile case. An
// exception of another type is not caught here and fails the test through the framework.
template <typename Operation>
void expectUnsupported(Operation operation) {
    try {
        operation();
        ADD_FAILURE() << "no ProjectAssetStoreError thrown";
    } catch (const ProjectAssetStoreError& error) {
        EXPECT_EQ(error.errorCase(), ProjectAssetStoreError::Case::unsupportedFile);
    }
}

TEST(ProjectAssetStore, MapsSitePathsToFilesInsideTheImageFolder) {
    TemporaryFolder project;
    const auto assets = project / "Assets";
    // An optional on both sides lets one table hold the entry without a path as well as the
    // refused ones. The text with a zero byte uses the s suffix, which keeps the characters after
    // that byte; a plain literal would shrink to a valid "/assets/photo.jpg".
    const struct {
        std::optional<std::string> sitePath;
        std::optional<fs::path> expected;
    } rows[] = {
        {"/assets/photo.jpg", assets / "photo.jpg"},
        {"/assets/Harbour at Dusk.JPG", assets / "Harbour at Dusk.JPG"},
        {"/assets/a%2F..%2Fb.png", assets / "a%2F..%2Fb.png"},  // escapes are not decoded
        {"/assets/gallery/photo.jpg", assets / "gallery/photo.jpg"},
        {"/assets/...png", assets / "...png"},
        {"/images/photo.jpg", std::nullopt},
        {"/Assets/photo.jpg", std::nullopt},
        {"assets/photo.jpg", std::nullopt},
        {std::nullopt, std::nullopt},
        {"/assets/", std::nullopt},
        {"/assets//etc/passwd", std::nullopt},
        {"/assets/../site.loomwright.json", std::nullopt},
        {"/assets/a/../../site.loomwright.json", std::nullopt},
        {"/assets/./photo.jpg", std::nullopt},
        {"/assets/gallery/", std::nullopt},
        {"/assets/gallery//photo.jpg", std::nullopt},
        {"/assets/..", std::nullopt},
        {"/assets/..\\site.loomwright.json", std::nullopt},
        {"/assets/photo.jpg\0.png"s, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sitePath.value_or("(none)"));
        // None of these files exist, so a path is accepted or refused by its form and need not
        // lead to a file. Dots are refused only as a whole component: "...png" is a name, while
        // "." and ".." are not.
        EXPECT_EQ(ProjectAssetStore::localURL(row.sitePath, project.path()), row.expected);
    }
    // Without a project folder even a well-formed path leads nowhere.
    EXPECT_EQ(ProjectAssetStore::localURL("/assets/photo.jpg", std::nullopt), std::nullopt);
}

TEST(ProjectAssetStore, RefusesSymbolicLinksThatLeaveTheImageFolder) {
    TemporaryFolder project;
    TemporaryFolder elsewhere;
    const auto assets = project / "Assets";
    // This write must also bring Assets into being, because create_symlink does not make parent
    // folders.
    testing::writeFile(assets / "real.jpg", "jpeg");
    testing::writeFile(elsewhere / "secret.txt", "secret");
    fs::create_symlink(assets / "real.jpg", assets / "alias.jpg");
    fs::create_directories(assets / "gallery");
    // A relative target is resolved from the folder that holds the link, so this one leads from
    // gallery back to Assets/real.jpg and stays inside.
    fs::create_symlink("../real.jpg", assets / "gallery/up.jpg");
    fs::create_symlink(elsewhere / "secret.txt", assets / "secret.jpg");
    // The same ".." one level higher leaves Assets. The target would still be within the project,
    // but the limit is the image folder.
    fs::create_symlink("../site.loomwright.json", assets / "project.jpg");
    fs::create_directory_symlink(elsewhere.path(), assets / "outside");
    // The target is never created, so the link dangles throughout the test.
    fs::create_directory_symlink(elsewhere / "later", assets / "later");
    // The link points to itself, so following it never reaches a file.
    fs::create_symlink("loop.jpg", assets / "loop.jpg");

    const struct {
        const char* sitePath;
        std::optional<fs::path> expected;
    } rows[] = {
        {"/assets/alias.jpg", assets / "alias.jpg"},
        {"/assets/gallery/up.jpg", assets / "gallery/up.jpg"},
        {"/assets/secret.jpg", std::nullopt},
        {"/assets/project.jpg", std::nullopt},
        {"/assets/outside/secret.txt", std::nullopt},
        {"/assets/outside/new.jpg", std::nullopt},
        {"/assets/later/secret.txt", std::nullopt},  // dangling now, outside once created
        {"/assets/loop.jpg", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sitePath);
        // An accepted link comes back under its own path and not as its target: alias.jpg stays
        // alias.jpg.
        EXPECT_EQ(ProjectAssetStore::localURL(row.sitePath, project.path()), row.expected);
    }
}

TEST(ProjectAssetStore, ImportsIdentityImagesUnderFixedNames) {
    TemporaryFolder sources;
    TemporaryFolder project;
    testing::writeFile(sources / "Logo.PNG", "first logo");
    testing::writeFile(sources / "other.png", "second logo");
    testing::writeFile(sources / "logo.jpeg", "jpeg logo");
    testing::writeFile(sources / "favicon.ico", "icon");

    // The project folder New.loomwright does not exist yet; the import has to create it together
    // with Assets. The source's "PNG" becomes "png" in the stored name.
    EXPECT_EQ(ProjectAssetStore::importImage(sources / "Logo.PNG", SiteAssetRole::logo, project / "New.loomwright"),
              "/assets/site-logo.png");
    EXPECT_EQ(testing::readFile(project / "New.loomwright/Assets/site-logo.png"), "first logo");

    EXPECT_EQ(ProjectAssetStore::importImage(sources / "Logo.PNG", SiteAssetRole::logo, project.path()),
              "/assets/site-logo.png");
    // The fixed name depends on the role and extension alone, so a second PNG logo replaces the
    // first.
    EXPECT_EQ(ProjectAssetStore::importImage(sources / "other.png", SiteAssetRole::logo, project.path()),
              "/assets/site-logo.png");
    // Another extension gives another name: the JPEG logo is stored beside the PNG one and does
    // not remove it.
    EXPECT_EQ(ProjectAssetStore::importImage(sources / "logo.jpeg", SiteAssetRole::logo, project.path()),
              "/assets/site-logo.jpeg");
    EXPECT_EQ(ProjectAssetStore::importImage(sources / "favicon.ico", SiteAssetRole::icon, project.path()),
              "/assets/site-icon.ico");

    EXPECT_EQ(testing::readFile(project / "Assets/site-logo.png"), "second logo");
    EXPECT_EQ(namesIn(project / "Assets"),
              (std::set<std::string>{"site-logo.png", "site-logo.jpeg", "site-icon.ico"}));  // no temporary copies
}

TEST(ProjectAssetStore, RefusesUnusableSourcesBeforeWritingAnything) {
    TemporaryFolder sources;
    TemporaryFolder project;
    testing::writeFile(sources / "scan.tiff", "tiff");
    testing::writeFile(sources / "no extension", "png");
    fs::create_directories(sources / "folder.png");

    // Four ways to be unusable: a type that is not supported, no such file, no extension to go by,
    // and a folder whose name looks like an image.
    const fs::path rows[] = {sources / "scan.tiff", sources / "missing.png", sources / "no extension",
                             sources / "folder.png"};
    for (const auto& source : rows) {
        SCOPED_TRACE(source);
        expectUnsupported([&] { ProjectAssetStore::importImage(source, SiteAssetRole::icon, project.path()); });
        expectUnsupported([&] { ProjectAssetStore::importContentImage(source, project.path()); });
    }
    // The overload that takes bytes refuses empty content even when the extension is supported.
    expectUnsupported([&] { ProjectAssetStore::importContentImage("", "Empty", "png", project.path()); });
    expectUnsupported([&] { ProjectAssetStore::importContentImage("bytes", "Scan", "tiff", project.path()); });
    // Not even the folder may appear, so the checks have to come before any directory is created.
    EXPECT_FALSE(fs::exists(project / "Assets"));
}

TEST(ProjectAssetStore, NamesContentImagesAfterTheirTitles) {
    // The default locale belongs to the whole process and can affect how ICU changes case. It is
    // fixed here for predictable names, and the old one is kept so that it can be put back.
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);

    TemporaryFolder project;
    const struct {
        const char* suggestedName;
        const char* extension;
        const char* expected;
    } rows[] = {
        {"Café Menü (2)", "JPG", "/assets/cafe-menu-2.jpg"},
        {"  Harbour at   Dusk  ", "jpeg", "/assets/harbour-at-dusk.jpeg"},
        {"!!! ... ???", "png", "/assets/image.png"},
        {"", "gif", "/assets/image.gif"},
        {"ÅNGSTRÖM_42", "webp", "/assets/angstrom-42.webp"},
        {"Привет, мир", "svg", "/assets/привет-мир.svg"},
        {"港口 照片", "png", "/assets/港口-照片.png"},
        {"unsplash-AbC123", "jpg", "/assets/unsplash-abc123.jpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.suggestedName);
        // Putting the title into the bytes gives every row different content, so no row can be
        // answered with an image stored by an earlier one.
        EXPECT_EQ(ProjectAssetStore::importContentImage("image called " + std::string(row.suggestedName),
                                                        row.suggestedName, row.extension, project.path()),
                  row.expected);
    }
    // Without this, later tests in the same process would run under en_US.
    icu::Locale::setDefault(saved, status);
}

TEST(ProjectAssetStore, ImportsAChosenFileUnderItsOwnName) {
    TemporaryFolder sources;
    TemporaryFolder project;
    testing::writeFile(sources / "Café Menü (2).JPG", "menu");
    // The name comes from the file's own name without its extension, by the same rules as a
    // suggested title: accents and case are folded, and runs of other characters become one
    // hyphen.
    EXPECT_EQ(ProjectAssetStore::importContentImage(sources / "Café Menü (2).JPG", project.path()),
              "/assets/cafe-menu-2.jpg");
    EXPECT_EQ(testing::readFile(project / "Assets/cafe-menu-2.jpg"), "menu");
}

// The build derives longer names from an image's (its scaled copies, their scratch copies):
// a long suggested name is cut so that they all still fit a file system.
TEST(ProjectAssetStore, CutsLongNamesSoTheBuildCanPublishThem) {
    TemporaryFolder project;
    const std::string longName = std::string(230, 'a');
    // The bytes differ between the imports, so the second cannot reuse the first file and needs a
    // number.
    const std::string first = ProjectAssetStore::importContentImage("one", longName, "png", project.path());
    const std::string second = ProjectAssetStore::importContentImage("two", longName, "png", project.path());
    // The accented letter takes two bytes in UTF-8, which makes this suggested name longer in
    // bytes than in characters; the limit is counted in bytes.
    const std::string wide = ProjectAssetStore::importContentImage("three", "\u00E9" + longName, "png", project.path());
    for (const std::string& path : {first, second, wide}) {
        // Takes off the "/assets/" prefix, leaving the bare filename that the limit and the build
        // check apply to.
        const std::string name = path.substr(ProjectAssetStore::sitePathPrefix.size());
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), ProjectAssetStore::maximumImageFilenameBytes);
        EXPECT_TRUE(StaticSiteGenerator::isPublishableImageName(name));
        EXPECT_TRUE(fs::is_regular_file(project / "Assets" / name));
    }
    // The extension counts towards the length: 196 letters and ".png" make 200 bytes.
    EXPECT_EQ(first, "/assets/" + std::string(196, 'a') + ".png");
    // The number takes its room from the title: 194 letters, "-2" and ".png" make 200 again.
    // Adding it after the cut would give 202.
    EXPECT_EQ(second, "/assets/" + std::string(194, 'a') + "-2.png");
}

TEST(ProjectAssetStore, StoresTheSameImageOnceAndNumbersDifferentOnes) {
    TemporaryFolder project;
    const auto assets = project / "Assets";
    fs::create_directories(assets / "boat-4.png");  // a folder is never the same image

    const struct {
        const char* bytes;
        const char* expected;
    } rows[] = {
        {"first", "/assets/boat.png"},  {"first", "/assets/boat.png"}, {"second", "/assets/boat-2.png"},
        {"third", "/assets/boat-3.png"}, {"second", "/assets/boat-2.png"}, {"fourth", "/assets/boat-5.png"},
    };
    // The rows depend on their order, as each sees the files left by those before. The second
    // "first" finds boat.png with equal bytes and returns it; "second" passes it and takes boat-2;
    // the repeated "second" stops there again; "fourth" differs from the first three, cannot use
    // the folder boat-4.png and ends at boat-5.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(ProjectAssetStore::importContentImage(row.bytes, "Boat", "png", project.path()), row.expected);
    }
    EXPECT_EQ(testing::readFile(assets / "boat-2.png"), "second");
    // Six imports leave four files, as the repeated ones add nothing; the fifth name is the
    // folder.
    EXPECT_EQ(namesIn(assets),
              (std::set<std::string>{"boat.png", "boat-2.png", "boat-3.png", "boat-4.png", "boat-5.png"}));
}

TEST(ProjectAssetStore, ListsContentImagesWithoutIdentityImages) {
    TemporaryFolder project;
    // Assets does not exist yet, and listing it gives an empty result, not an error.
    EXPECT_TRUE(ProjectAssetStore::contentImagePaths(project.path()).empty());

    EXPECT_EQ(ProjectAssetStore::importContentImage("plan", "Site plan", "png", project.path()), "/assets/site-plan.png");
    for (const char* name : {"site-logo.png", "b.jpg", "A.png", "notes.txt", ".hidden.GIF", "c.SVG", "noextension"}) {
        testing::writeFile(project / "Assets" / name, "x");
    }
    // The vector fixes the order as well as the names. Extensions count in either case, a leading
    // dot does not hide an image, and files without an image extension are left out.
    EXPECT_EQ(ProjectAssetStore::contentImagePaths(project.path()),
              (std::vector<std::string>{"/assets/.hidden.GIF", "/assets/A.png", "/assets/b.jpg", "/assets/c.SVG"}));
}

}  // namespace
}  // namespace loomwright
