#include "core/generator/StaticSiteGenerator+Driver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <expat.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vips/vips8>

#include "CorpusGenerator.h"
#include "core/content/SiteEntryText.h"
#include "core/generator/SiteBuildCache.h"
#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/generator/StaticSiteGenerator+Images.h"
#include "core/generator/StaticSiteGenerator+Stylesheet.h"
#include "core/markdown/MarkdownRenderer.h"

#include "core/model/LoomwrightSite.h"
#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/Cancellation.h"
#include "core/support/FolderRemoval.h"
#include "core/support/HTMLDocument.h"
#include "core/support/ISO8601.h"
#include "support/LibraryHTML.h"
#include "support/TestSupport.h"
#include "core/support/URL.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using StaticSiteGenerator::build;
using StaticSiteGenerator::ExistingSiteBuild;
using StaticSiteGenerator::inspectExistingBuild;
using StaticSiteGenerator::preview;
using StaticSiteGenerator::previewEntry;
using StaticSiteGenerator::previewFromBuild;
using StaticSiteGenerator::SiteBuildReport;
using StaticSiteGenerator::SiteBuildValidationError;
using testing::readFile;
using testing::namesIn;
using testing::replaceKeepingTimes;
using testing::TemporaryFolder;
using testing::writeFile;

const Date buildDate = *ISO8601::parse("2025-06-01T12:00:00Z");

// ---- Fixtures --------------------------------------------------------------------------

SiteEntry makeEntry(std::string slug, SiteEntryKind kind = SiteEntryKind::post,
                    std::string publishedAt = "2025-01-10T09:00:00Z") {
    SiteEntry entry;
    entry.id = "id-" + slug;
    entry.title = "Title of " + slug;
    entry.slug = std::move(slug);
    entry.kind = kind;
    entry.status = SiteEntryStatus::published;
    entry.visibility = "public";
    entry.markdown = "Some words about " + entry.slug + ".";
    entry.publishedAt = std::move(publishedAt);
    return entry;
}

LoomwrightSite makeSite(std::vector<SiteEntry> entries = {}) {
    LoomwrightSite site;
    site.title = "Test Site";
    site.description = "A site for tests.";
    site.baseURL = "https://example.com";
    site.locale = "en_US";
    site.timezone = "UTC";
    site.accentColor = "#1473E6";
    site.entries = std::move(entries);
    return site;
}

// Every file and folder below `folder`, by relative path: a file's bytes, "<folder>" for a
// folder, "-> target" for a link.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> result;
    if (!fs::exists(folder)) return result;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const std::string name = item.path().lexically_relative(folder).generic_string();
        if (item.is_symlink())
            result[name] = "-> " + fs::read_symlink(item.path()).string();
        else if (item.is_directory())
            result[name] = "<folder>";
        else
            result[name] = readFile(item.path());
    }
    return result;
}

std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& [name, content] : snapshot(folder))
        if (content != "<folder>") names.insert(name);
    return names;
}

// A staging folder, its marker or an old output set aside, of any run.
bool hasStagingFolder(const fs::path& project) {
    for (const std::string& name : namesIn(project))
        if (name.find(".staging") != std::string::npos) return true;
    return false;
}

// A grey PNG of the given size, with stored (uncompressed) deflate blocks: enough for the
// image library to read it and make scaled copies.
std::string pngImage(std::uint32_t width, std::uint32_t height) {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t index = 0; index < 256; ++index) {
        std::uint32_t value = index;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[index] = value;
    }
    const auto crc = [&](std::string_view bytes) {
        std::uint32_t value = 0xFFFFFFFFu;
        for (const unsigned char byte : bytes) value = table[(value ^ byte) & 0xFF] ^ (value >> 8);
        return value ^ 0xFFFFFFFFu;
    };
    const auto bigEndian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                           static_cast<char>(value)};
    };
    const auto chunk = [&](std::string_view type, const std::string& data) {
        const std::string typed = std::string(type) + data;
        return bigEndian(static_cast<std::uint32_t>(data.size())) + typed + bigEndian(crc(typed));
    };

    std::string raw;
    for (std::uint32_t row = 0; row < height; ++row) {
        raw.push_back('\0');  // no filter
        for (std::uint32_t column = 0; column < width; ++column) raw.push_back(static_cast<char>((row * 31 + column) % 256));
    }
    std::string deflated = "\x78\x01";
    for (std::size_t start = 0; start < raw.size(); start += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - start);
        deflated.push_back(start + length == raw.size() ? '\x01' : '\x00');
        deflated.push_back(static_cast<char>(length & 0xFF));
        deflated.push_back(static_cast<char>(length >> 8));
        deflated.push_back(static_cast<char>(~length & 0xFF));
        deflated.push_back(static_cast<char>((~length >> 8) & 0xFF));
        deflated.append(raw, start, length);
    }
    std::uint32_t a = 1, b = 0;
    for (const unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    deflated.append(bigEndian((b << 16) | a));

    const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) + chunk("IEND", "");
}

bool isWellFormedXML(const std::string& text) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool wellFormed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return wellFormed;
}

// ---- Whole builds ----------------------------------------------------------------------

TEST(StaticSiteGeneratorDriverTests, EmptySiteGetsTheFixedFiles) {
    TemporaryFolder project;
    const SiteBuildReport report = build(makeSite(), project.path(), buildDate);

    const std::set<std::string> expected{"assets/site.css", "index.html",  "archive/index.html", "404.html",
                                         "search/index.html", "search-index.json", "sitemap.xml", "rss.xml",
                                         "robots.txt",        "llms.txt",   "_headers"};
    EXPECT_EQ(filesBelow(project / "Build"), expected);
    EXPECT_EQ(report, (SiteBuildReport{.outputDirectory = project / "Build",
                                       .filesWritten = static_cast<std::int64_t>(expected.size()),
                                       .publishedEntries = 0,
                                       .warnings = {}}));
    EXPECT_EQ(nlohmann::json::parse(readFile(project / "Build/search-index.json")), nlohmann::json::array());
    EXPECT_FALSE(hasStagingFolder(project.path()));
}

TEST(StaticSiteGeneratorDriverTests, OptionalFilesFollowTheSiteSettings) {
    const auto discovery = [](bool text, bool full) {
        SiteDiscoverySettings settings;
        settings.searchIndexing = true;
        settings.generatesLLMSText = text;
        settings.generatesLLMSFullText = full;
        return settings;
    };
    const struct {
        const char* name;
        std::optional<SiteDiscoverySettings> discovery;
        bool hasRedirects;
        bool llms, llmsFull, redirects;
    } rows[] = {
        {"no discovery settings", std::nullopt, false, true, false, false},
        {"short llms text only", discovery(true, false), false, true, false, false},
        {"both llms files", discovery(true, true), false, true, true, false},
        {"full text without short text", discovery(false, true), false, false, false, false},
        {"redirects", std::nullopt, true, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        LoomwrightSite site = makeSite({makeEntry("hello")});
        site.discovery = row.discovery;
        if (row.hasRedirects) site.redirects = std::vector<SiteRedirect>{{.from = "/old/", .to = "/hello/"}};

        const SiteBuildReport report = build(site, project.path(), buildDate);
        const std::set<std::string> files = filesBelow(project / "Build");
        EXPECT_EQ(files.contains("llms.txt"), row.llms);
        EXPECT_EQ(files.contains("llms-full.txt"), row.llmsFull);
        EXPECT_EQ(files.contains("_redirects"), row.redirects);
        EXPECT_EQ(report.filesWritten, static_cast<std::int64_t>(files.size()));
    }
}

TEST(StaticSiteGeneratorDriverTests, BuildPagesThePublicEntriesAndWarnsOfBlankTitles) {
    TemporaryFolder project;
    SiteEntry older = makeEntry("older", SiteEntryKind::post, "2024-01-01T00:00:00Z");
    older.title = " \n ";
    SiteEntry newer = makeEntry("newer", SiteEntryKind::post, "2025-02-01T00:00:00Z");
    newer.title = "\u00A0";
    SiteEntry page = makeEntry("blank-page", SiteEntryKind::page);
    page.title = "";
    SiteEntry draft = makeEntry("draft");
    draft.status = SiteEntryStatus::draft;
    SiteEntry due = makeEntry("due", SiteEntryKind::post, "2025-05-01T00:00:00Z");
    due.status = SiteEntryStatus::scheduled;
    SiteEntry future = makeEntry("future", SiteEntryKind::post, "2025-07-01T00:00:00Z");
    future.status = SiteEntryStatus::scheduled;
    SiteEntry members = makeEntry("members");
    members.visibility = "members";

    const SiteBuildReport report =
        build(makeSite({page, older, draft, due, future, members, newer}), project.path(), buildDate);

    const std::set<std::string> files = filesBelow(project / "Build");
    for (const char* shown : {"older/index.html", "newer/index.html", "blank-page/index.html", "due/index.html"})
        EXPECT_TRUE(files.contains(shown)) << shown;
    for (const char* hidden : {"draft/index.html", "future/index.html", "members/index.html"})
        EXPECT_FALSE(files.contains(hidden)) << hidden;
    EXPECT_EQ(report.publishedEntries, 4);
    // Posts newest first, then pages.
    EXPECT_EQ(report.warnings, (std::vector<std::string>{"An entry at /newer/ has no title.",
                                                         "An entry at /older/ has no title.",
                                                         "An entry at /blank-page/ has no title."}));
    EXPECT_EQ(report.warningEntryIDs, (std::vector<std::string>{newer.id, older.id, page.id}));
}

// A body that keeps the library busy for minutes (emphasis around links, repeated in one
// paragraph) is built from the renderer's fallback, and the build names its entry.
TEST(StaticSiteGeneratorDriverTests, WarnsOfEntriesTooCostlyToRenderAsWritten) {
    TemporaryFolder project;
    SiteEntry costly = makeEntry("costly", SiteEntryKind::post, "2024-01-01T00:00:00Z");
    std::string markdown;
    for (int use = 0; use < 30'000; ++use) markdown += "*[a](#b)* ";
    costly.markdown = markdown;
    SiteEntry ordinary = makeEntry("ordinary", SiteEntryKind::post, "2024-02-01T00:00:00Z");

    const SiteBuildReport report = build(makeSite({costly, ordinary}), project.path(), buildDate);

    EXPECT_EQ(report.warnings, (std::vector<std::string>{"An entry at /costly/ is too costly to render as written: "
                                                         "parts of its Markdown are shown as plain text."}));
    EXPECT_EQ(report.warningEntryIDs, std::vector<std::string>{costly.id});
    EXPECT_NE(readFile(project / "Build" / "costly" / "index.html").find("*[a](#b)* *[a](#b)*"), std::string::npos);
}

// A page shows such a file in the preview, and lacks it once published.
TEST(StaticSiteGeneratorDriverTests, WarnsOfEveryFileThePagesUseThatTheUploadLeavesOut) {
    TemporaryFolder project;
    writeFile(project / "Assets/.dot.png", pngImage(700, 2));
    writeFile(project / "Assets/not.hidden.png", pngImage(700, 2));
    writeFile(project / "Assets/.guide.pdf", "pdf");
    writeFile(project / "Assets/.unused.txt", "no page shows it");
    SiteEntry post = makeEntry("post");
    post.markdown = "![Dot](/assets/.dot.png) ![Fine](/assets/not.hidden.png)";
    post.featureImage = "/assets/.dot.png";
    LoomwrightSite site = makeSite({post});
    site.navigation = {{.label = "Guide", .url = "/assets/.guide.pdf"}};

    const SiteBuildReport report = build(site, project.path(), buildDate);

    const std::string page = readFile(project / "Build/post/index.html");
    EXPECT_NE(page.find("src=\"../assets/.dot.png\""), std::string::npos);
    EXPECT_NE(page.find("../assets/.dot-640.png 640w"), std::string::npos);
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{
                  "\u201Cassets/.dot.png\u201D is used by /post/ and 3 other pages but is never published: the "
                  "upload leaves out names that begin with a dot.",
                  "\u201Cassets/.guide.pdf\u201D is used by / and 4 other pages but is never published: the upload "
                  "leaves out names that begin with a dot.",
              }));
    // The entry's own image is its entry's; what the navigation shows on every page is no one's.
    EXPECT_EQ(report.warningEntryIDs, (std::vector<std::string>{post.id, ""}));
}

// The site path of a page of the output: "post/index.html" is /post/index.html.
std::string pageAddress(const fs::path& output, const fs::path& page) {
    return "https://example.com/" + page.lexically_relative(output).generic_string();
}

// The addresses of every image a page shows: each src and each candidate of a srcset.
std::vector<std::string> imageAddresses(const std::string& html) {
    std::vector<std::string> addresses;
    const HTMLDocument document = HTMLDocument::parse(html);
    for (const HTMLNode& image : document.root().select("img")) {
        if (const auto source = image.attribute("src")) addresses.emplace_back(*source);
        const auto candidates = image.attribute("srcset");
        if (!candidates) continue;
        for (std::size_t start = 0; start < candidates->size();) {
            const std::size_t end = std::min(candidates->find(',', start), candidates->size());
            std::string_view candidate = candidates->substr(start, end - start);
            while (candidate.starts_with(' ')) candidate.remove_prefix(1);
            addresses.emplace_back(candidate.substr(0, candidate.find(' ')));
            start = end + 1;
        }
    }
    return addresses;
}

// People keep their images in folders: every image address of every page answers from the
// build as a static host answers it, and an image in a folder the upload leaves out is
// named, with the folder to rename.
TEST(StaticSiteGeneratorDriverTests, PublishesTheFilesOfFoldersOfAssetsThatPagesShow) {
    TemporaryFolder project;
    writeFile(project / "Assets/top.png", pngImage(700, 2));
    writeFile(project / "Assets/photos/sub.png", pngImage(1400, 2));
    writeFile(project / "Assets/photos/2024/harbour at dusk.png", pngImage(700, 2));
    writeFile(project / "Assets/photos/notes.txt", "not an image");
    writeFile(project / "Assets/.hidden/in.png", pngImage(700, 2));
    SiteEntry post = makeEntry("post");
    post.markdown = "![Top](/assets/top.png) ![Sub](/assets/photos/sub.png) "
                    "![Dusk](</assets/photos/2024/harbour at dusk.png>) ![In](/assets/.hidden/in.png)";
    post.featureImage = "/assets/photos/sub.png";
    const fs::path output = project / "Build";

    const SiteBuildReport report = build(makeSite({post}), project.path(), buildDate);

    std::set<std::string> shown;
    for (const auto& item : fs::recursive_directory_iterator(output)) {
        if (item.path().extension() != ".html") continue;
        const std::string base = pageAddress(output, item.path());
        for (const std::string& address : imageAddresses(readFile(item.path()))) {
            const auto resolved = URL::resolve(address, base);
            ASSERT_TRUE(resolved) << address << " on " << base;
            const std::string path = percentDecoded(resolved->path).value_or(resolved->path);
            EXPECT_TRUE(fs::is_regular_file(output / path.substr(1))) << address << " on " << base;
            shown.insert(path);
        }
    }
    for (const char* path : {"/assets/top.png", "/assets/photos/sub.png", "/assets/photos/sub-640.png",
                             "/assets/photos/sub-1280.png", "/assets/photos/2024/harbour at dusk-640.png",
                             "/assets/.hidden/in.png"})
        EXPECT_TRUE(shown.contains(path)) << path;
    EXPECT_EQ(readFile(output / "assets/photos/notes.txt"), "not an image");
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{"\u201Cassets/.hidden/in.png\u201D is used by /post/ and 1 other page but is "
                                        "never published: the upload leaves out the folder \u201C" "assets/.hidden\u201D, "
                                        "whose name begins with a dot."}));
}

// A folder "theme" of Assets lands where the active theme's files go: of two files of one
// name, the theme's is published on every build, whichever copy is done first.
TEST(StaticSiteGeneratorDriverTests, TheThemesFilesWinOverAFolderOfAssetsInTheirPlace) {
    TemporaryFolder project;
    writeFile(project / "Assets/theme/brand.woff2", "the project's");
    writeFile(project / "Assets/theme/photo.txt", "kept");
    LoomwrightSite site = makeSite();
    SiteCustomTheme theme;
    theme.id = "theme";
    theme.name = "Own";
    theme.assets = std::vector<SiteThemeAsset>{{.filename = "brand.woff2", .data = "the theme's"}};
    site.customThemes = std::vector<SiteCustomTheme>{theme};
    site.activeCustomThemeID = "theme";

    for (int run = 0; run < 5; ++run) {
        build(site, project.path(), buildDate);
        EXPECT_EQ(readFile(project / "Build/assets/theme/brand.woff2"), "the theme's");
        EXPECT_EQ(readFile(project / "Build/assets/theme/photo.txt"), "kept");
    }
}

// A PNG of one colour: a scaled copy keeps the colour of the picture it was made from.
// Stored without compression, two of the same pixel size have the same number of bytes,
// whatever their colours.
enum class PNGCompression { usual, none };
std::string colouredPNG(int width, int height, double red, double green, double blue,
                        PNGCompression compression = PNGCompression::usual) {
    EXPECT_EQ(VIPS_INIT("loomwright-tests"), 0);
    const vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                                   .linear({0.0, 0.0, 0.0}, {red, green, blue})
                                   .cast(VIPS_FORMAT_UCHAR);
    void* bytes = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(compression == PNGCompression::none ? ".png[compression=0]" : ".png", &bytes, &size);
    std::string encoded(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return encoded;
}

struct Picture {
    int width = 0;
    std::vector<long> colour;  // the mean of each band

    bool operator==(const Picture&) const = default;
};

Picture pictureIn(const fs::path& file) {
    const std::string bytes = readFile(file);
    const vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
    Picture picture{.width = image.width()};
    for (int band = 0; band < image.bands(); ++band) picture.colour.push_back(std::lround(image.extract_band(band).avg()));
    return picture;
}

// Each candidate of each srcset of a built page is the picture its src shows, at the width
// it claims, read from the files their addresses name in the build. Returns the number of
// candidates.
int expectCandidatesShowTheirSource(const fs::path& output, const fs::path& page) {
    const std::string base = pageAddress(output, page);
    const auto fileAt = [&](std::string_view address) {
        const auto resolved = URL::resolve(address, base);
        EXPECT_TRUE(resolved) << address;
        const std::string path = resolved ? percentDecoded(resolved->path).value_or(resolved->path) : "/";
        return output / path.substr(1);
    };
    int count = 0;
    const HTMLDocument document = HTMLDocument::parse(readFile(page));
    for (const HTMLNode& image : document.root().select("img")) {
        const auto source = image.attribute("src");
        const auto candidates = image.attribute("srcset");
        if (!source || !candidates) continue;
        const Picture shown = pictureIn(fileAt(*source));
        for (std::size_t start = 0; start < candidates->size();) {
            const std::size_t end = std::min(candidates->find(',', start), candidates->size());
            std::string_view candidate = candidates->substr(start, end - start);
            start = end + 1;
            while (candidate.starts_with(' ')) candidate.remove_prefix(1);
            SCOPED_TRACE(std::string(candidate) + " of " + std::string(*source));
            const std::size_t blank = candidate.find(' ');
            if (blank == std::string_view::npos) {
                ADD_FAILURE() << "a candidate without its width";
                continue;
            }
            const Picture offered = pictureIn(fileAt(candidate.substr(0, blank)));
            EXPECT_EQ(offered.colour, shown.colour);
            EXPECT_EQ(std::to_string(offered.width) + "w", candidate.substr(blank + 1));
            ++count;
        }
    }
    return count;
}

// Owners keep smaller versions made by hand beside an image, under the very names its scaled
// copies take: the owner's file is published as it is, and the image goes without that copy.
TEST(StaticSiteGeneratorDriverTests, AScaledCopyNeverTakesTheNameOfTheOwnersOwnFile) {
    TemporaryFolder project;
    const std::string ownSmall = colouredPNG(700, 300, 30, 30, 200);
    writeFile(project / "Assets/clash/Pic.png", colouredPNG(1600, 400, 200, 30, 30));
    writeFile(project / "Assets/clash/Pic-640.png", ownSmall);
    SiteEntry post = makeEntry("post");
    post.markdown = "![Big](/assets/clash/Pic.png) ![Small](/assets/clash/Pic-640.png)";
    const fs::path output = project / "Build";

    // The second build takes the first one's copies again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const SiteBuildReport report = build(makeSite({post}), project.path(), buildDate);

        // Compared as a whole: a picture's bytes make a long failure message.
        EXPECT_TRUE(readFile(output / "assets/clash/Pic-640.png") == ownSmall);
        EXPECT_EQ(expectCandidatesShowTheirSource(output, output / "post/index.html"), 4);
        const std::string page = readFile(output / "post/index.html");
        EXPECT_NE(page.find(R"(srcset="../assets/clash/Pic.png 1600w, ../assets/clash/Pic-1280.png 1280w")"),
                  std::string::npos);
        EXPECT_NE(page.find(R"(srcset="../assets/clash/Pic-640.png 700w, ../assets/clash/Pic-640-640.png 640w")"),
                  std::string::npos);
        EXPECT_EQ(report.warnings, std::vector<std::string>{"The image \u201Cclash/Pic.png\u201D has no copy 640 pixels "
                                                            "wide: \u201Cclash/Pic-640.png\u201D in Assets is a file of "
                                                            "its own, which keeps its name."});
    }
}

// The theme's files take their names in "assets/theme" before the project's folder "theme":
// a page that shows one of those addresses is offered the theme's picture alone, and the
// project's file that loses its place is named.
TEST(StaticSiteGeneratorDriverTests, EveryCandidateOfAnImageWhereTheThemesFilesGoIsThePictureItShows) {
    TemporaryFolder project;
    writeFile(project / "Assets/theme/logo.png", colouredPNG(1000, 200, 200, 30, 30));
    writeFile(project / "Assets/theme/photo.png", colouredPNG(1400, 200, 200, 30, 30));
    const std::string themeLogo = colouredPNG(800, 200, 30, 30, 200);
    const std::string themeSmall = colouredPNG(640, 100, 30, 200, 30);
    LoomwrightSite site = makeSite();
    SiteCustomTheme theme;
    theme.id = "theme";
    theme.name = "Own";
    theme.assets = std::vector<SiteThemeAsset>{{.filename = "logo.png", .data = themeLogo},
                                               {.filename = "images/photo-640.png", .data = themeSmall}};
    site.customThemes = std::vector<SiteCustomTheme>{theme};
    site.activeCustomThemeID = "theme";
    SiteEntry post = makeEntry("post");
    post.markdown = "![Logo](/assets/theme/logo.png) ![Photo](/assets/theme/photo.png)";
    site.entries = {post};
    const fs::path output = project / "Build";

    const SiteBuildReport report = build(site, project.path(), buildDate);

    EXPECT_TRUE(readFile(output / "assets/theme/logo.png") == themeLogo);
    EXPECT_TRUE(readFile(output / "assets/theme/photo-640.png") == themeSmall);
    EXPECT_EQ(expectCandidatesShowTheirSource(output, output / "post/index.html"), 2);
    const std::string page = readFile(output / "post/index.html");
    EXPECT_NE(page.find(R"(srcset="../assets/theme/photo.png 1400w, ../assets/theme/photo-1280.png 1280w")"),
              std::string::npos);
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{
                  "\u201Ctheme/logo.png\u201D was not copied: the theme\u2019s own file of that name is published in "
                  "its place.",
                  "The image \u201Ctheme/photo.png\u201D has no copy 640 pixels wide: the theme\u2019s own file "
                  "\u201Cphoto-640.png\u201D is published under that name."}));

    // The preview of one entry copies what the page shows beside the theme's files alike.
    preview(site, project.path());
    const fs::path previewFolder = project / ".Preview";
    const fs::path previewPage = previewEntry(post.id, site, project.path());
    EXPECT_TRUE(readFile(previewFolder / "assets/theme/logo.png") == themeLogo);
    EXPECT_TRUE(readFile(previewFolder / "assets/theme/photo-640.png") == themeSmall);
    EXPECT_EQ(expectCandidatesShowTheirSource(previewFolder, previewPage), 2);
}

// The build does not follow a link: the image a link in Assets leads to, or one in a linked
// folder, is missing once published, and the warning is about the entry that shows it.
TEST(StaticSiteGeneratorDriverTests, WarnsOfLinkedImagesUnderTheEntriesThatShowThem) {
    TemporaryFolder project;
    TemporaryFolder outside;
    writeFile(outside / "linked.png", pngImage(700, 2));
    writeFile(outside / "folder/secret.png", pngImage(700, 2));
    fs::create_directories(project / "Assets");
    fs::create_symlink(outside / "linked.png", project / "Assets/linked.png");
    fs::create_symlink(outside / "folder", project / "Assets/linkdir");
    SiteEntry post = makeEntry("post");
    post.markdown = "![Linked](/assets/linked.png) ![Secret](/assets/linkdir/secret.png)";

    const SiteBuildReport report = build(makeSite({post}), project.path(), buildDate);

    EXPECT_FALSE(fs::exists(project / "Build/assets/linked.png"));
    EXPECT_FALSE(fs::exists(project / "Build/assets/linkdir"));
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{
                  "\u201Clinkdir\u201D was not copied: it is a link or not a regular file.",
                  "\u201Clinked.png\u201D was not copied: it is a link or not a regular file.",
                  "\u201Cassets/linkdir/secret.png\u201D is used by /post/ and 1 other page but is never published: "
                  "the folder "
                  "\u201Cassets/linkdir\u201D is a link, which the build does not follow.",
                  "\u201Cassets/linked.png\u201D is used by /post/ and 1 other page but is never published: it is a "
                  "link, which the build does not follow."}));
    EXPECT_EQ(report.warningEntryIDs, (std::vector<std::string>{"", "", post.id, post.id}));
}

// A theme of one file, "logo.png", for the tests of names the generator's files take.
LoomwrightSite withThemeFile(LoomwrightSite site, std::string bytes) {
    SiteCustomTheme theme;
    theme.id = "theme";
    theme.name = "Own";
    theme.assets = std::vector<SiteThemeAsset>{{.filename = "logo.png", .data = std::move(bytes)}};
    site.customThemes = std::vector<SiteCustomTheme>{theme};
    site.activeCustomThemeID = "theme";
    return site;
}

// The stylesheet and the theme's folder are the generator's own in "assets": a file of
// Assets of either name is left out with a word on every build and preview, and never
// races the generated file to its place or stops the build.
TEST(StaticSiteGeneratorDriverTests, FilesOfAssetsNeverTakeThePlaceOfTheGeneratorsOwn) {
    TemporaryFolder project;
    writeFile(project / "Assets/site.css", "body{background:red}");
    writeFile(project / "Assets/theme", "a file, not a folder");
    SiteEntry post = makeEntry("post");
    post.markdown = "![Sheet](/assets/site.css) ![Theme](/assets/theme)";
    const LoomwrightSite site = withThemeFile(makeSite({post}), "the theme's");
    const std::string stylesheet = StaticSiteGenerator::styles(site);
    const std::vector<std::string> warnings{
        "\u201Csite.css\u201D was not copied: the site\u2019s own stylesheet is published in its place.",
        "\u201Ctheme\u201D was not copied: the theme\u2019s own files are published in a folder of that name."};

    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        const SiteBuildReport report = build(site, project.path(), buildDate);
        EXPECT_TRUE(readFile(project / "Build/assets/site.css") == stylesheet);
        EXPECT_EQ(readFile(project / "Build/assets/theme/logo.png"), "the theme's");
        EXPECT_EQ(report.warnings, warnings);
    }

    preview(site, project.path());
    EXPECT_TRUE(readFile(project / ".Preview/assets/site.css") == stylesheet);
    previewEntry(post.id, site, project.path());
    EXPECT_TRUE(readFile(project / ".Preview/assets/site.css") == stylesheet);
    EXPECT_EQ(readFile(project / ".Preview/assets/theme/logo.png"), "the theme's");

    // Without files of the theme's, "theme" is the owner's file like any other.
    const SiteBuildReport plain = build(makeSite({post}), project.path(), buildDate);
    EXPECT_EQ(readFile(project / "Build/assets/theme"), "a file, not a folder");
    EXPECT_EQ(plain.warnings, std::vector<std::string>{warnings[0]});
}

// A build, or a preview, takes a scaled copy of the output it replaces only where that is
// the image's own: the owner's file that held its name there, deleted since, is not it.
TEST(StaticSiteGeneratorDriverTests, AScaledCopyOfAnEarlierOutputIsTakenAgainOnlyWhereItIsTheImagesOwn) {
    for (const bool previewing : {false, true}) {
        SCOPED_TRACE(previewing ? "preview" : "build");
        TemporaryFolder project;
        const std::string magenta = colouredPNG(2400, 600, 200, 30, 200);
        writeFile(project / "Assets/r/Pic.png", magenta);
        SiteEntry post = makeEntry("post");
        post.markdown = "![Pic](/assets/r/Pic.png)";
        const LoomwrightSite site = makeSite({post});
        const fs::path output = project / (previewing ? ".Preview" : "Build");
        const auto generate = [&] {
            if (previewing) return (preview(site, project.path()), std::vector<std::string>{});
            return build(site, project.path(), buildDate).warnings;
        };
        const Picture ownCopy{.width = 640, .colour = pictureIn(project / "Assets/r/Pic.png").colour};

        generate();
        const std::string yellow = colouredPNG(700, 300, 220, 220, 30);
        writeFile(project / "Assets/r/Pic-640.png", yellow);
        generate();
        EXPECT_TRUE(readFile(output / "assets/r/Pic-640.png") == yellow);

        fs::remove(project / "Assets/r/Pic-640.png");
        if (previewing) {
            // The preview of one entry updates the images it shows in place.
            previewEntry(post.id, site, project.path());
            EXPECT_EQ(pictureIn(output / "assets/r/Pic-640.png"), ownCopy);
            EXPECT_EQ(expectCandidatesShowTheirSource(output, output / "post/index.html"), 4);
        }
        EXPECT_EQ(generate(), std::vector<std::string>{});
        EXPECT_EQ(pictureIn(output / "assets/r/Pic-640.png"), ownCopy);
        EXPECT_EQ(expectCandidatesShowTheirSource(output, output / "post/index.html"), 4);
    }
}

// A picture put in another's place with the old one's size and times (copied with its times
// kept, or restored from an archive) is published with copies of its own: the build, the
// whole preview and the preview of one entry each tell it from the picture before.
TEST(StaticSiteGeneratorDriverTests, APictureReplacedByOneOfTheSameSizeAndTimeIsPublishedWithItsOwnCopies) {
    const std::string magenta = colouredPNG(1400, 100, 200, 30, 200, PNGCompression::none);
    const std::string green = colouredPNG(1400, 100, 30, 200, 30, PNGCompression::none);
    ASSERT_EQ(magenta.size(), green.size());
    SiteEntry post = makeEntry("post");
    post.markdown = "![Pic](/assets/r/Pic.png)";
    const LoomwrightSite site = makeSite({post});
    const struct {
        const char* name;
        const char* output;
        std::function<void(const fs::path& project)> generate;
    } rows[] = {
        {"build", "Build",
         [&](const fs::path& project) { EXPECT_TRUE(build(site, project, buildDate).warnings.empty()); }},
        {"whole preview", ".Preview", [&](const fs::path& project) { preview(site, project); }},
        {"preview of one entry", ".Preview", [&](const fs::path& project) { previewEntry(post.id, site, project); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        writeFile(project / "Assets/r/Pic.png", magenta);
        fs::last_write_time(project / "Assets/r/Pic.png", fs::file_time_type::clock::now() - std::chrono::hours(24));
        const fs::path output = project / row.output;
        preview(site, project.path());
        row.generate(project.path());
        replaceKeepingTimes(project / "Assets/r/Pic.png", green);

        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            row.generate(project.path());
            EXPECT_EQ(pictureIn(output / "assets/r/Pic.png").colour, pictureIn(project / "Assets/r/Pic.png").colour);
            EXPECT_EQ(expectCandidatesShowTheirSource(output, output / "post/index.html"), 3);
        }
    }
}

// The preview of one entry, and the first pages of a preview, update ".Preview" in place:
// where an earlier preview left a folder and a file now goes (the theme's folder, with the
// theme switched off since; a folder of Assets of a scaled copy's name), or a file where a
// folder now goes, what the page shows takes its place.
TEST(StaticSiteGeneratorDriverTests, APreviewReplacesWhateverAnEarlierPreviewLeftInItsFolder) {
    SiteEntry post = makeEntry("post");
    post.markdown = "![Theme](/assets/theme) ![Sub](/assets/photos/a.png) ![Pic](/assets/r/Pic.png)";
    const struct {
        const char* name;
        std::function<fs::path(const LoomwrightSite&, const fs::path& project)> update;
    } rows[] = {
        {"preview of one entry",
         [&](const LoomwrightSite& site, const fs::path& project) { return previewEntry(post.id, site, project); }},
        {"first pages",
         [&](const LoomwrightSite& site, const fs::path& project) {
             return StaticSiteGenerator::previewFirstPages(site, project, post.id).files.back();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        const fs::path assets = project / "Assets";
        writeFile(assets / "photos", "a file, where a folder goes later");
        writeFile(assets / "r/Pic.png", colouredPNG(1000, 100, 200, 30, 200));
        writeFile(assets / "r/Pic-640.png/notes.txt", "a folder of a scaled copy's name");
        preview(withThemeFile(makeSite({post}), "the theme's"), project.path());
        const fs::path previewFolder = project / ".Preview";
        ASSERT_TRUE(fs::is_directory(previewFolder / "assets/theme"));
        ASSERT_TRUE(fs::is_regular_file(previewFolder / "assets/photos"));
        ASSERT_TRUE(fs::is_directory(previewFolder / "assets/r/Pic-640.png"));

        // The theme switched off, and the files of Assets in other places.
        writeFile(assets / "theme", "the owner's file");
        fs::remove(assets / "photos");
        writeFile(assets / "photos/a.png", colouredPNG(700, 100, 30, 200, 30));
        fs::remove_all(assets / "r/Pic-640.png");
        const fs::path page = row.update(makeSite({post}), project.path());

        EXPECT_EQ(page, previewFolder / "post/index.html");
        EXPECT_EQ(readFile(previewFolder / "assets/theme"), "the owner's file");
        EXPECT_EQ(expectCandidatesShowTheirSource(previewFolder, page), 4);
    }
}

// "Pic" and "Pic." name their scaled copies alike: the one without the dot keeps them on
// every build and preview, and the other goes without, with a word.
TEST(StaticSiteGeneratorDriverTests, TwoImagesNeverShareAScaledCopy) {
    TemporaryFolder project;
    writeFile(project / "Assets/noext/Pic", colouredPNG(2400, 600, 200, 30, 200));
    writeFile(project / "Assets/noext/Pic.", colouredPNG(2400, 600, 30, 200, 30));
    SiteEntry post = makeEntry("post");
    post.markdown = "![A](/assets/noext/Pic) ![B](/assets/noext/Pic.)";
    SiteEntry other = makeEntry("other");
    other.markdown = "![B](/assets/noext/Pic.)";
    const LoomwrightSite site = makeSite({post, other});
    const Picture magenta = pictureIn(project / "Assets/noext/Pic");
    const fs::path output = project / "Build";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const SiteBuildReport report = build(site, project.path(), buildDate);
        EXPECT_EQ(expectCandidatesShowTheirSource(output, output / "post/index.html"), 4);
        EXPECT_EQ(pictureIn(output / "assets/noext/Pic-640.").colour, magenta.colour);
        std::vector<std::string> expected;
        for (const char* width : {"640", "1280", "1920"}) {
            expected.push_back("The image \u201Cnoext/Pic.\u201D has no copy " + std::string(width) +
                               " pixels wide: \u201Cnoext/Pic-" + width +
                               ".\u201D is the copy of \u201Cnoext/Pic\u201D, which keeps that name.");
        }
        EXPECT_EQ(report.warnings, expected);
    }

    // The preview of the entry that shows only "Pic." leaves the copies of "Pic" as they are.
    const fs::path previewFolder = project / ".Preview";
    preview(site, project.path());
    previewEntry(other.id, site, project.path());
    EXPECT_EQ(pictureIn(previewFolder / "assets/noext/Pic-640.").colour, magenta.colour);
    EXPECT_EQ(expectCandidatesShowTheirSource(previewFolder, previewFolder / "post/index.html"), 4);
}

// A linked Assets folder is copied from nowhere: each image a page shows from it is named
// under the entry that shows it.
TEST(StaticSiteGeneratorDriverTests, ALinkedAssetsFolderIsNamedUnderTheEntriesThatShowItsImages) {
    TemporaryFolder project;
    TemporaryFolder outside;
    writeFile(outside / "ext.png", pngImage(700, 2));
    fs::create_symlink(outside.path(), project / "Assets");
    SiteEntry post = makeEntry("post");
    post.markdown = "![Ext](/assets/ext.png)";

    const SiteBuildReport report = build(makeSite({post}), project.path(), buildDate);

    EXPECT_FALSE(fs::exists(project / "Build/assets/ext.png"));
    EXPECT_EQ(report.warnings,
              (std::vector<std::string>{"The folder \u201CAssets\u201D is a link; its files were not copied.",
                                        "\u201Cassets/ext.png\u201D is used by /post/ and 1 other page but is never "
                                        "published: the project\u2019s folder \u201CAssets\u201D is a link, which the "
                                        "build does not follow."}));
    EXPECT_EQ(report.warningEntryIDs, (std::vector<std::string>{"", post.id}));
}

// What a file published under "assets" must hold: the owner's file of its path byte for
// byte, the generator's own file, or else a scaled copy of the image it is named after (of
// "Pic" and "Pic.", the one without the dot), at its width. Checks every file of the output
// and returns the number checked.
int expectAssetsHoldWhatTheirAddressesPromise(const fs::path& project, const fs::path& output,
                                              const LoomwrightSite& site) {
    const fs::path assets = project / "Assets";
    const std::string stylesheet = StaticSiteGenerator::styles(site);
    int count = 0;
    for (const auto& item : fs::recursive_directory_iterator(output / "assets")) {
        if (!item.is_regular_file()) continue;
        const std::string path = item.path().lexically_relative(output / "assets").generic_string();
        SCOPED_TRACE(path);
        ++count;
        const std::string bytes = readFile(item.path());
        if (path == "site.css") {
            EXPECT_TRUE(bytes == stylesheet);
            continue;
        }
        if (path.starts_with("theme/") && site.activeCustomTheme()) {
            const auto& themeFiles = *site.activeCustomTheme()->assets;
            const auto own = std::ranges::find_if(
                themeFiles, [&](const SiteThemeAsset& file) { return "theme/" + file.filename == path; });
            if (own != themeFiles.end()) {
                EXPECT_TRUE(bytes == own->data);
                continue;
            }
        }
        if (fs::is_regular_file(fs::symlink_status(assets / path))) {
            EXPECT_TRUE(bytes == readFile(assets / path)) << "not the owner's file";
            continue;
        }
        // A scaled copy: "<stem>-<width>.<extension>".
        const std::string name = item.path().filename().string();
        const std::size_t dot = name.rfind('.');
        const std::size_t dash = dot == std::string::npos ? std::string::npos : name.rfind('-', dot);
        std::optional<fs::path> image;
        int width = 0;
        if (dash != std::string::npos) {
            width = std::atoi(name.substr(dash + 1, dot - dash - 1).c_str());
            const std::string stem = name.substr(0, dash);
            const std::string extension = name.substr(dot);
            for (const std::string& candidate :
                 extension == "." ? std::vector<std::string>{stem, stem + "."} : std::vector{stem + extension}) {
                const fs::path file = item.path().parent_path().lexically_relative(output / "assets") / candidate;
                if (fs::is_regular_file(fs::symlink_status(assets / file)) &&
                    pictureIn(assets / file).width > width) {
                    image = assets / file;
                    break;
                }
            }
        }
        if (!image) {
            ADD_FAILURE() << "no image of the project's is named so";
            continue;
        }
        EXPECT_EQ(pictureIn(item.path()), (Picture{.width = width, .colour = pictureIn(*image).colour})) << *image;
    }
    return count;
}

// An owner adds, removes and renames files whose names the scaled copies, the stylesheet or
// the theme's files take, with a build after each change: every build publishes at each
// address what it promises, whatever the builds before it published there, and names each
// file it leaves out.
TEST(StaticSiteGeneratorDriverTests, EveryAddressHoldsWhatItPromisesBuildAfterBuildAsTheOwnerRenamesFiles) {
    TemporaryFolder project;
    const fs::path assets = project / "Assets";
    writeFile(assets / "r/Pic.png", colouredPNG(2400, 600, 200, 30, 200));
    writeFile(assets / "Top.png", colouredPNG(1000, 300, 200, 120, 30));
    SiteEntry post = makeEntry("post");
    post.markdown = "![a](/assets/r/Pic.png) ![b](/assets/r/Pic-640.png) ![c](/assets/r/Pic-1280.png) "
                    "![d](/assets/r/Pic-1920.png) ![e](/assets/r/Other.png) ![f](/assets/noext/Pic) "
                    "![g](/assets/noext/Pic.) ![h](/assets/Top.png) ![i](/assets/theme/logo.png) "
                    "![j](/assets/theme/photo.png)";
    SiteEntry page = makeEntry("about", SiteEntryKind::page);
    page.markdown = "![a](/assets/r/Pic.png) ![h](/assets/Top.png)";
    const LoomwrightSite site = withThemeFile(makeSite({post, page}), colouredPNG(800, 200, 30, 30, 200));

    const auto rename = [&](const char* from, const char* to) { fs::rename(assets / from, assets / to); };
    const struct {
        const char* change;
        std::function<void()> make;
        std::vector<std::string> warned;  // a part of a warning each
    } steps[] = {
        {"the first build", [] {}, {}},
        {"an owner's file of a copy's name",
         [&] { writeFile(assets / "r/Pic-640.png", colouredPNG(700, 300, 220, 220, 30)); },
         {"\u201Cr/Pic-640.png\u201D in Assets is a file of its own"}},
        {"that file deleted", [&] { fs::remove(assets / "r/Pic-640.png"); }, {}},
        {"a wide one of another copy's name",
         [&] { writeFile(assets / "r/Pic-1280.png", colouredPNG(1500, 300, 30, 200, 200)); },
         {"\u201Cr/Pic-1280.png\u201D in Assets is a file of its own"}},
        {"renamed to the next copy's name", [&] { rename("r/Pic-1280.png", "r/Pic-1920.png"); },
         {"\u201Cr/Pic-1920.png\u201D in Assets is a file of its own"}},
        {"renamed to the first copy's name", [&] { rename("r/Pic-1920.png", "r/Pic-640.png"); },
         {"\u201Cr/Pic-640.png\u201D in Assets is a file of its own"}},
        {"renamed to a name of its own", [&] { rename("r/Pic-640.png", "r/Other.png"); }, {}},
        {"two images of one copy name",
         [&] {
             writeFile(assets / "noext/Pic", colouredPNG(2400, 600, 200, 30, 200));
             writeFile(assets / "noext/Pic.", colouredPNG(2000, 500, 30, 200, 30));
         },
         {"\u201Cnoext/Pic-640.\u201D is the copy of \u201Cnoext/Pic\u201D"}},
        {"the one with the copies deleted", [&] { fs::remove(assets / "noext/Pic"); }, {}},
        {"and back", [&] { writeFile(assets / "noext/Pic", colouredPNG(2400, 600, 200, 30, 200)); },
         {"\u201Cnoext/Pic-1280.\u201D is the copy of \u201Cnoext/Pic\u201D"}},
        {"the stylesheet's and the theme's names",
         [&] {
             writeFile(assets / "site.css", "body{background:red}");
             writeFile(assets / "theme", "a file");
         },
         {"\u201Csite.css\u201D was not copied", "\u201Ctheme\u201D was not copied"}},
        {"a folder theme in their place",
         [&] {
             fs::remove(assets / "site.css");
             fs::remove(assets / "theme");
             writeFile(assets / "theme/logo.png", colouredPNG(1000, 200, 200, 30, 30));
             writeFile(assets / "theme/photo.png", colouredPNG(1400, 200, 200, 30, 30));
         },
         {"\u201Ctheme/logo.png\u201D was not copied"}},
        {"another picture under an earlier image's name",
         [&] {
             fs::remove(assets / "r/Pic.png");
             rename("r/Other.png", "r/Pic.png");
         },
         {}},
    };
    const fs::path output = project / "Build";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        const SiteBuildReport report = build(site, project.path(), buildDate);
        EXPECT_GT(expectAssetsHoldWhatTheirAddressesPromise(project.path(), output, site), 0);
        int candidates = 0;
        for (const auto& item : fs::recursive_directory_iterator(output)) {
            if (item.path().extension() == ".html") candidates += expectCandidatesShowTheirSource(output, item.path());
        }
        EXPECT_GT(candidates, 0);
        for (const std::string& warned : step.warned) {
            EXPECT_TRUE(std::ranges::any_of(report.warnings, [&](const std::string& warning) {
                return warning.find(warned) != std::string::npos;
            })) << warned;
        }
    }
}

TEST(StaticSiteGeneratorDriverTests, CustomThemeStylesheetFollowsTheGeneratedOne) {
    TemporaryFolder project;
    LoomwrightSite site = makeSite();
    SiteCustomTheme theme;
    theme.id = "theme";
    theme.name = "Quiet */ p {";
    theme.customCSS = "\n  body { color: red; }\n\n";
    site.customThemes = std::vector<SiteCustomTheme>{theme};
    site.activeCustomThemeID = "theme";

    build(site, project.path(), buildDate);
    const std::string css = readFile(project / "Build/assets/site.css");
    // The name cannot close the comment early.
    const std::string block = "\n\n/* Custom theme: Quiet * / p { */\nbody { color: red; }\n";
    ASSERT_GE(css.size(), block.size());
    EXPECT_EQ(css.substr(css.size() - block.size()), block);
    EXPECT_EQ(css.substr(0, css.size() - block.size()).find("Custom theme"), std::string::npos);
}

TEST(StaticSiteGeneratorDriverTests, OtherLanguagesGetAHomePageOnlyWithListedEntries) {
    TemporaryFolder project;
    LoomwrightSite site = makeSite();
    site.languages = std::vector<SiteLanguage>{{.code = "en", .name = "English"},
                                               {.code = "de", .name = "German"},
                                               {.code = "fr", .name = "French"},
                                               {.code = "EN_gb", .name = "British"}};
    SiteEntry german = makeEntry("hallo");
    german.languageCode = "de";
    SiteEntry frenchDraft = makeEntry("bonjour");
    frenchDraft.languageCode = "fr";
    frenchDraft.status = SiteEntryStatus::draft;
    site.entries = {makeEntry("hello"), german, frenchDraft};

    build(site, project.path(), buildDate);
    const std::set<std::string> files = filesBelow(project / "Build");
    EXPECT_TRUE(files.contains("index.html"));
    EXPECT_TRUE(files.contains("de/index.html"));
    EXPECT_TRUE(files.contains("de/hallo/index.html"));
    EXPECT_FALSE(files.contains("fr/index.html"));
    EXPECT_FALSE(files.contains("en/index.html"));
}

TEST(StaticSiteGeneratorDriverTests, CollectionsExistOnlyForListedPosts) {
    const auto tag = [](std::string slug) {
        return SiteTag{.id = "id-" + slug, .name = "Name " + slug, .slug = slug, .description = "About " + slug};
    };
    LoomwrightSite site = makeSite();
    site.topics = std::vector<SiteTag>{tag("carried"), tag("pages-only"), tag("drafts-only")};
    site.tags = {tag("tagged"), tag("untagged")};
    site.authors = {SiteAuthor{.id = "writer", .name = "Writer", .slug = "writer"},
                    SiteAuthor{.id = "editor", .name = "Editor", .slug = "editor"}};
    SiteEntry post = makeEntry("post");
    post.topicIDs = std::vector<std::string>{"id-carried", "id-carried"};
    post.tagIDs = {"id-tagged"};
    post.authorIDs = {"writer"};
    SiteEntry page = makeEntry("page", SiteEntryKind::page);
    page.topicIDs = std::vector<std::string>{"id-pages-only"};
    page.authorIDs = {"editor"};
    SiteEntry draft = makeEntry("draft");
    draft.status = SiteEntryStatus::draft;
    draft.topicIDs = std::vector<std::string>{"id-drafts-only"};
    draft.tagIDs = {"id-untagged"};
    site.entries = {post, page, draft};

    TemporaryFolder project;
    build(site, project.path(), buildDate);
    const std::set<std::string> files = filesBelow(project / "Build");
    for (const char* present : {"topic/carried/index.html", "tag/tagged/index.html", "author/writer/index.html"})
        EXPECT_TRUE(files.contains(present)) << present;
    for (const char* absent : {"topic/pages-only/index.html", "topic/drafts-only/index.html",
                               "tag/untagged/index.html", "author/editor/index.html"})
        EXPECT_FALSE(files.contains(absent)) << absent;
    const std::string sitemap = readFile(project / "Build/sitemap.xml");
    EXPECT_NE(sitemap.find("https://example.com/topic/carried/"), std::string::npos);
    EXPECT_NE(sitemap.find("https://example.com/search/"), std::string::npos);

    // A site from before topics: its tags are the topics, and there are no tag pages.
    site.topics.reset();
    site.entries[0].topicIDs.reset();
    TemporaryFolder older;
    build(site, older.path(), buildDate);
    const std::set<std::string> olderFiles = filesBelow(older / "Build");
    EXPECT_TRUE(olderFiles.contains("topic/tagged/index.html"));
    EXPECT_FALSE(std::any_of(olderFiles.begin(), olderFiles.end(),
                             [](const std::string& name) { return name.starts_with("tag/"); }));
}

// ---- Links to collections ----------------------------------------------------------------

// A listed post whose topic, tag and author have pages, and a page and a draft that each
// carry a topic, a tag and an author of their own, which no listed post carries. The page
// carries the post's topic too.
LoomwrightSite siteWithCollectionsOffTheLists() {
    const auto tag = [](std::string slug, std::string name) {
        return SiteTag{.id = "id-" + slug, .name = std::move(name), .slug = slug};
    };
    LoomwrightSite site = makeSite();
    site.topics = std::vector<SiteTag>{tag("travel", "Travel"), tag("colophon", "Colophon"), tag("drafting", "Drafting")};
    site.tags = {tag("listed", "Listed"), tag("only-on-a-page", "Only On A Page"), tag("sketches", "Drafts & Sketches")};
    site.authors = {SiteAuthor{.id = "writer", .name = "Writer", .slug = "writer"},
                    SiteAuthor{.id = "keeper", .name = "Page Keeper", .slug = "page-keeper"},
                    SiteAuthor{.id = "hand", .name = "Draft Hand", .slug = "draft-hand"}};
    SiteEntry post = makeEntry("post");
    post.topicIDs = std::vector<std::string>{"id-travel"};
    post.tagIDs = {"id-listed"};
    post.authorIDs = {"writer"};
    SiteEntry about = makeEntry("about", SiteEntryKind::page);
    about.topicIDs = std::vector<std::string>{"id-colophon", "id-travel"};
    about.tagIDs = {"id-only-on-a-page"};
    about.authorIDs = {"keeper"};
    SiteEntry draft = makeEntry("draft");
    draft.status = SiteEntryStatus::draft;
    draft.topicIDs = std::vector<std::string>{"id-drafting"};
    draft.tagIDs = {"id-sketches"};
    draft.authorIDs = {"hand", "writer"};
    site.entries = {post, about, draft};
    return site;
}

// The details lines of the page and the draft of that site at their own pages.
constexpr std::string_view aboutDetails =
    "<p class=\"publication-details\"><span>By Page Keeper</span><span aria-hidden=\"true\">\u00B7</span>"
    "<span><a href=\"../topic/travel/index.html\">Travel</a>, Colophon</span><span aria-hidden=\"true\">\u00B7</span>"
    "<span>Tagged Only On A Page</span></p>";
constexpr std::string_view draftDetails =
    "<p class=\"publication-details\"><span>By <a href=\"../author/writer/index.html\">Writer</a>, Draft Hand</span>"
    "<span aria-hidden=\"true\">\u00B7</span><span>Drafting</span><span aria-hidden=\"true\">\u00B7</span>"
    "<span>Tagged Drafts &amp; Sketches</span></p>";

// Every link of every page of the output that leads below "topic/", "tag/" or "author/"
// leads to a file of the output. Returns how many such links there are.
int expectCollectionLinksLeadToPages(const fs::path& output) {
    int links = 0;
    for (const auto& item : fs::recursive_directory_iterator(output)) {
        if (!item.is_regular_file() || item.path().extension() != ".html") continue;
        const std::string page = item.path().lexically_relative(output).generic_string();
        const HTMLDocument document = HTMLDocument::parse(readFile(item.path()));
        for (const HTMLNode& link : document.select("a[href]")) {
            const auto target =
                URL::resolve(*link.attribute("href"), "https://example.com/" + percentEncoded(page, "/"));
            if (!target || target->host != "example.com") continue;
            std::string path(trimmingSlashes(percentDecoded(target->path).value_or(target->path)));
            if (!path.starts_with("topic/") && !path.starts_with("tag/") && !path.starts_with("author/")) continue;
            if (target->path.ends_with('/')) path += "/index.html";
            ++links;
            EXPECT_TRUE(fs::is_regular_file(output / path)) << page << " links " << *link.attribute("href");
        }
    }
    return links;
}

TEST(StaticSiteGeneratorDriverTests, EveryTopicTagAndAuthorLinkLeadsToAPageOfTheSameOutput) {
    for (const SiteTheme theme : {SiteTheme::alto, SiteTheme::collections, SiteTheme::headline, SiteTheme::issues,
                                  SiteTheme::journal, SiteTheme::research}) {
        for (const bool isPreview : {false, true}) {
            SCOPED_TRACE(std::string(rawValue(theme)) + (isPreview ? " preview" : " build"));
            LoomwrightSite site = siteWithCollectionsOffTheLists();
            site.theme = theme;
            TemporaryFolder project;
            const fs::path output =
                isPreview ? preview(site, project.path()) : build(site, project.path(), buildDate).outputDirectory;
            EXPECT_GT(expectCollectionLinksLeadToPages(output), 0);
            // Those without a page are named as their links would have read.
            EXPECT_NE(readFile(output / "about/index.html").find(aboutDetails), std::string::npos);
            EXPECT_EQ(fs::exists(output / "draft/index.html"), isPreview);
            if (isPreview) {
                EXPECT_NE(readFile(output / "draft/index.html").find(draftDetails), std::string::npos);
                continue;
            }
            // A page whose collections all have pages is the page it always was.
            EXPECT_EQ(readFile(output / "post/index.html"),
                      StaticSiteGenerator::enhancingImages(
                          StaticSiteGenerator::entryPage(SiteEntryText::resolvingPlainText(site.entries[0], site), site,
                                                         buildDate),
                          {}));
        }
    }

    // The page chosen as the home page shows its details line there too.
    LoomwrightSite site = siteWithCollectionsOffTheLists();
    site.homepagePageID = "id-about";
    TemporaryFolder project;
    build(site, project.path(), buildDate);
    EXPECT_GT(expectCollectionLinksLeadToPages(project / "Build"), 0);
    EXPECT_NE(readFile(project / "Build/index.html").find("<span>By Page Keeper</span>"), std::string::npos);
}

TEST(StaticSiteGeneratorDriverTests, EntriesExcludedFromIndexStayOffSearchAndDiscoveryFiles) {
    TemporaryFolder project;
    SiteEntry hidden = makeEntry("unindexed");
    hidden.excludeFromIndex = true;
    build(makeSite({makeEntry("indexed"), hidden}), project.path(), buildDate);

    EXPECT_TRUE(fs::exists(project / "Build/unindexed/index.html"));
    for (const char* file : {"search-index.json", "sitemap.xml", "llms.txt", "search/index.html"}) {
        SCOPED_TRACE(file);
        const std::string text = readFile(project / "Build" / file);
        EXPECT_NE(text.find("indexed/"), std::string::npos);
        EXPECT_EQ(text.find("unindexed"), std::string::npos);
    }
    EXPECT_NE(readFile(project / "Build/rss.xml").find("unindexed"), std::string::npos);
    EXPECT_NE(readFile(project / "Build/archive/index.html").find("unindexed"), std::string::npos);
}

TEST(StaticSiteGeneratorDriverTests, ValidationErrorListsEveryProblem) {
    const SiteBuildValidationError error({"First problem.", "Second problem."});
    EXPECT_STREQ(error.what(), "The site cannot be built yet:\n\n\u2022 First problem.\n\u2022 Second problem.");
    EXPECT_EQ(error, SiteBuildValidationError({"First problem.", "Second problem."}));

    TemporaryFolder project;
    try {
        build(makeSite({makeEntry("same"), makeEntry("Same"), makeEntry("assets")}), project.path(), buildDate);
        FAIL() << "the build went ahead";
    } catch (const SiteBuildValidationError& refused) {
        EXPECT_EQ(refused.problems().size(), 2u);
    }
    EXPECT_TRUE(fs::is_empty(project.path()));
}

// A page where the build writes a file of its own, or where another page needs a folder,
// used to stop the build halfway with the file system's sentence about "index.html".
TEST(StaticSiteGeneratorDriverTests, AnEntryInThePlaceOfAFileIsRefusedByNameBeforeAnythingIsWritten) {
    std::vector<SiteEntry> manyPages;
    for (int index = 0; index < 50'000; ++index) manyPages.push_back(makeEntry("p-" + std::to_string(index), SiteEntryKind::page));
    const struct {
        const char* name;
        std::vector<SiteEntry> entries;
        std::string problem;
    } rows[] = {
        {"a folder through another entry's page",
         {makeEntry("news"), makeEntry("news/index.html")},
         "The URL slug \u201Cnews/index.html\u201D of \u201CTitle of news/index.html\u201D collides with the page of "
         "\u201CTitle of news\u201D."},
        {"a file of the split sitemap",
         [&] {
             std::vector<SiteEntry> entries = manyPages;
             entries.push_back(makeEntry("sitemap-1.xml"));
             return entries;
         }(),
         "The URL slug \u201Csitemap-1.xml\u201D of \u201CTitle of sitemap-1.xml\u201D uses the reserved route "
         "\u201Csitemap-1.xml\u201D."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        const LoomwrightSite site = makeSite(row.entries);
        try {
            build(site, project.path(), buildDate);
            FAIL() << "the build went ahead";
        } catch (const SiteBuildValidationError& refused) {
            EXPECT_EQ(refused.problems(), std::vector<std::string>{row.problem});
        }
        EXPECT_TRUE(fs::is_empty(project.path()));
        EXPECT_THROW(preview(site, project.path()), SiteBuildValidationError);
        EXPECT_TRUE(fs::is_empty(project.path()));
    }
}

// ---- Failures and cancellation ---------------------------------------------------------

TEST(StaticSiteGeneratorDriverTests, FailedOrCancelledBuildLeavesThePreviousBuildAsItWas) {
    // The new site differs from the first, so that a half-swapped folder would show.
    LoomwrightSite first = makeSite({makeEntry("first"), makeEntry("about", SiteEntryKind::page)});
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 12; ++index) entries.push_back(makeEntry("post-" + std::to_string(index)));
    const LoomwrightSite second = makeSite(entries);
    // A page whose path is longer than the file system takes, below a project folder nested
    // deep: the route itself is sound.
    LoomwrightSite overlong = second;
    std::string longSlug;
    for (int segment = 0; segment < 10; ++segment) longSlug += std::string(200, 'x') + "/";
    overlong.entries.push_back(makeEntry(longSlug, SiteEntryKind::page));

    TemporaryFolder reference;
    const std::int64_t totalFiles = build(second, reference.path(), buildDate).filesWritten;

    const struct {
        const char* name;
        const LoomwrightSite& site;
        std::int64_t stopAfterFiles;  // 0: stop before the build starts; -1: never
    } rows[] = {
        {"stop requested before", second, 0},
        {"stop after the first pages", second, 4},
        {"stop after the last file", second, totalFiles},
        {"a file that cannot be written", overlong, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        fs::path project = folder.path();
        if (row.stopAfterFiles < 0)
            for (int level = 0; level < 9; ++level) project /= std::string(240, 'd');
        fs::create_directories(project);
        build(first, project, buildDate);
        writeFile(project / "Build/kept-by-hand.txt", "mine");
        const auto before = snapshot(project / "Build");

        std::stop_source source;
        if (row.stopAfterFiles == 0) source.request_stop();
        const StaticSiteGenerator::SiteBuildProgress progress = [&](std::int64_t filesWritten) {
            if (row.stopAfterFiles > 0 && filesWritten >= row.stopAfterFiles) source.request_stop();
        };
        if (row.stopAfterFiles >= 0)
            EXPECT_THROW(build(row.site, project, buildDate, progress, source.get_token()), CancellationError);
        else
            EXPECT_THROW(build(row.site, project, buildDate, progress, source.get_token()), FileSystemError);

        EXPECT_EQ(snapshot(project / "Build"), before);
        EXPECT_FALSE(hasStagingFolder(project));
    }
}

TEST(StaticSiteGeneratorDriverTests, NewBuildReplacesTheOldOneWholeAndClearsLeftovers) {
    TemporaryFolder project;
    build(makeSite({makeEntry("gone")}), project.path(), buildDate);
    writeFile(project / ".Build.staging/left-over.html", "from a crash");

    build(makeSite({makeEntry("new")}), project.path(), buildDate);
    EXPECT_FALSE(fs::exists(project / "Build/gone"));
    EXPECT_TRUE(fs::exists(project / "Build/new/index.html"));
    // The leftover goes in the background, after the run.
    FolderRemoval::waitUntilDone();
    EXPECT_FALSE(hasStagingFolder(project.path()));

    TemporaryFolder fresh;
    build(makeSite({makeEntry("new")}), fresh.path(), buildDate);
    EXPECT_EQ(snapshot(project / "Build"), snapshot(fresh / "Build"));
}

TEST(StaticSiteGeneratorDriverTests, TheReplacedOutputsGoInTheBackgroundAndNothingHiddenStays) {
    TemporaryFolder project;
    SiteEntry draft = makeEntry("draft-post");
    draft.status = SiteEntryStatus::draft;
    build(makeSite({makeEntry("gone"), makeEntry("kept"), draft}), project.path(), buildDate);
    previewFromBuild(makeSite({makeEntry("gone"), makeEntry("kept"), draft}), project.path());

    const LoomwrightSite site = makeSite({makeEntry("new"), makeEntry("kept"), draft});
    SiteBuildCache cache;
    build(site, project.path(), buildDate, {}, {}, 2, cache, ReplacedOutput::removedInBackground);
    previewFromBuild(site, project.path(), {}, ReplacedOutput::removedInBackground);
    FolderRemoval::waitUntilDone();
    EXPECT_EQ(namesIn(project.path()), (std::set<std::string>{".Preview", "Build"}));

    TemporaryFolder fresh;
    build(site, fresh.path(), buildDate);
    previewFromBuild(site, fresh.path());
    EXPECT_EQ(snapshot(project / "Build"), snapshot(fresh / "Build"));
    EXPECT_EQ(snapshot(project / ".Preview"), snapshot(fresh / ".Preview"));
}

TEST(StaticSiteGeneratorDriverTests, ABuildBesideWhatACrashOrAHandLeftComesOutAsABuildFromNothing) {
    TemporaryFolder outside;
    writeFile(outside / "secret.html", "outside");
    writeFile(outside / "shared.html", "shared");
    const LoomwrightSite old = makeSite({makeEntry("gone"), makeEntry("kept"), makeEntry("changed")});
    LoomwrightSite site = makeSite({makeEntry("kept"), makeEntry("changed"), makeEntry("new"), makeEntry("linked")});
    site.entries[1].markdown = "Other words.";

    TemporaryFolder fresh;
    const SiteBuildReport freshReport = build(site, fresh.path(), buildDate, {}, {}, 1);

    TemporaryFolder project;
    writeFile(project / "site.loomwright.json", "{}");
    build(old, project.path(), buildDate);
    // A run cut short leaves its staging folder, and one cut short while taking an old
    // output away leaves that under its hidden name.
    writeFile(project / ".Build.staging/gone/index.html", "half");
    writeFile(project / ".Build.staging.replaced-0123/kept/index.html", "old");
    // What a hand can do to the build the new one reuses files of: a link at a page's
    // folder, a folder at a file's place, a file at a folder's place, a stray image, and a
    // page that shares its bytes with a file elsewhere.
    const fs::path previous = project / "Build";
    fs::create_directory_symlink(outside.path(), previous / "linked");
    fs::remove(previous / "sitemap.xml");
    writeFile(previous / "sitemap.xml/index.html", "a folder");
    writeFile(previous / "new", "a file");
    writeFile(previous / "assets/stray.png", "stray");
    fs::remove(previous / "changed/index.html");
    fs::create_hard_link(outside / "shared.html", previous / "changed/index.html");
    // A home page that comes out the same must still tell the new build's time.
    writeFile(previous / "index.html", readFile(fresh / "Build/index.html"));
    fs::last_write_time(previous / "index.html", fs::file_time_type::clock::now() - std::chrono::hours(48));
    fs::last_write_time(project / "site.loomwright.json", fs::file_time_type::clock::now() - std::chrono::hours(1));

    const SiteBuildReport report = build(site, project.path(), buildDate, {}, {}, 4);
    EXPECT_EQ(snapshot(project / "Build"), snapshot(fresh / "Build"));
    EXPECT_EQ(report.filesWritten, freshReport.filesWritten);
    EXPECT_EQ(snapshot(outside.path()),
              (std::map<std::string, std::string>{{"secret.html", "outside"}, {"shared.html", "shared"}}));
    FolderRemoval::waitUntilDone();
    EXPECT_EQ(namesIn(project.path()), (std::set<std::string>{"Build", "site.loomwright.json"}));
    const auto inspected = inspectExistingBuild(site, project.path(), buildDate);
    ASSERT_TRUE(inspected.has_value());
    EXPECT_FALSE(inspected->needsUpdate);
}

// Two builds of one project at once (a window's and the command line's, say): each has a
// staging folder of its own, both succeed, and "Build" is the whole of the one that swapped
// in last, never pages of both.
TEST(StaticSiteGeneratorDriverTests, TwoBuildsAtOnceLeaveOneWholeVersion) {
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 240; ++index) entries.push_back(makeEntry("post-" + std::to_string(index)));
    const LoomwrightSite first = makeSite(entries);
    LoomwrightSite second = first;
    for (std::size_t index = 0; index < second.entries.size(); index += 3) second.entries[index].markdown = "Revised.";
    second.entries.push_back(makeEntry("only-in-the-second"));
    const LoomwrightSite* versions[] = {&first, &second};

    std::map<std::string, std::string> expected[2];
    for (int index = 0; index < 2; ++index) {
        TemporaryFolder reference;
        build(*versions[index], reference.path(), buildDate);
        expected[index] = snapshot(reference / "Build");
    }

    TemporaryFolder project;
    build(first, project.path(), buildDate);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::string failures[2];
        std::atomic<int> ready{0};
        auto run = [&](int index) {
            ready.fetch_add(1);
            while (ready.load() < 2) std::this_thread::yield();
            try {
                SiteBuildCache cache;
                build(*versions[(index + round) % 2], project.path(), buildDate, {}, {}, 2, cache,
                      round % 2 ? ReplacedOutput::removedInBackground : ReplacedOutput::removed);
            } catch (const std::exception& error) {
                failures[index] = error.what();
            }
        };
        std::thread one(run, 0);
        std::thread other(run, 1);
        one.join();
        other.join();
        EXPECT_EQ(failures[0], "");
        EXPECT_EQ(failures[1], "");
        const auto built = snapshot(project / "Build");
        EXPECT_TRUE(built == expected[0] || built == expected[1]);
        FolderRemoval::waitUntilDone();
        EXPECT_EQ(namesIn(project.path()), std::set<std::string>{"Build"});
    }
}

// An unchanged page of the new build is the old build's file again, never a copy; a page
// that changed is a file of its own, and the old build's file keeps its bytes.
TEST(StaticSiteGeneratorDriverTests, UnchangedPagesAreTheReplacedBuildsFilesAgain) {
    TemporaryFolder project;
    LoomwrightSite site = makeSite({makeEntry("kept"), makeEntry("changed")});
    build(site, project.path(), buildDate);
    const std::string oldChanged = readFile(project / "Build/changed/index.html");
    const fs::path keptAside = project / "kept-before";
    fs::create_hard_link(project / "Build/kept/index.html", keptAside);
    const fs::path changedAside = project / "changed-before";
    fs::create_hard_link(project / "Build/changed/index.html", changedAside);

    site.entries[1].markdown = "Other words.";
    build(site, project.path(), buildDate);
    EXPECT_TRUE(fs::equivalent(project / "Build/kept/index.html", keptAside));
    EXPECT_FALSE(fs::equivalent(project / "Build/changed/index.html", changedAside));
    EXPECT_EQ(readFile(changedAside), oldChanged);
}

// An output folder that is a link to a folder elsewhere is refused as a linked "Assets" is:
// nothing there is read, linked into the output or changed, and the link stays.
TEST(StaticSiteGeneratorDriverTests, AnOutputFolderThatIsALinkIsRefusedAndLeftStanding) {
    const LoomwrightSite site = makeSite({makeEntry("post")});
    TemporaryFolder fresh;
    build(site, fresh.path(), buildDate);
    using Operation = void (*)(const LoomwrightSite&, const fs::path&);
    const struct {
        const char* linked;
        bool withBuild;  // a build of the project's own stands beside the link
        Operation operation;
    } rows[] = {
        {"Build", false, [](const LoomwrightSite& site, const fs::path& project) { build(site, project, buildDate); }},
        {".Preview", false, [](const LoomwrightSite& site, const fs::path& project) { preview(site, project); }},
        {".Preview", false,
         [](const LoomwrightSite& site, const fs::path& project) { previewEntry(site.entries[0].id, site, project); }},
        {".Preview", false,
         [](const LoomwrightSite& site, const fs::path& project) {
             StaticSiteGenerator::previewFirstPages(site, project, site.entries[0].id);
         }},
        {"Build", false, [](const LoomwrightSite& site, const fs::path& project) { previewFromBuild(site, project); }},
        {".Preview", true, [](const LoomwrightSite& site, const fs::path& project) { previewFromBuild(site, project); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.linked) + (row.withBuild ? " beside a build" : ""));
        TemporaryFolder outside;
        // The very files this build would write, so that any of them could be reused.
        fs::copy(fresh / "Build", outside.path(), fs::copy_options::recursive);
        const auto before = snapshot(outside.path());
        TemporaryFolder project;
        writeFile(project / "site.loomwright.json", "{}");
        if (row.withBuild) build(site, project.path(), buildDate);
        fs::create_directory_symlink(outside.path(), project / row.linked);

        try {
            row.operation(site, project.path());
            ADD_FAILURE() << "not refused";
        } catch (const SiteBuildValidationError& refused) {
            EXPECT_EQ(refused.problems(), std::vector<std::string>{"The folder \u201C" + std::string(row.linked) +
                                                                   "\u201D is a link; nothing was written into it."});
        }
        EXPECT_TRUE(fs::is_symlink(project / row.linked));
        EXPECT_EQ(fs::read_symlink(project / row.linked), outside.path());
        EXPECT_EQ(snapshot(outside.path()), before);
        for (const auto& item : fs::recursive_directory_iterator(outside.path())) {
            if (item.is_regular_file()) {
                EXPECT_EQ(item.hard_link_count(), 1u) << item.path();
            }
        }
        FolderRemoval::waitUntilDone();
        EXPECT_FALSE(hasStagingFolder(project.path()));
    }

    // Nor is a linked "Build" taken for the project's build.
    TemporaryFolder project;
    writeFile(project / "site.loomwright.json", "{}");
    fs::create_directory_symlink(fresh / "Build", project / "Build");
    EXPECT_FALSE(inspectExistingBuild(site, project.path(), buildDate).has_value());
}

// A link anywhere inside the previous "Build" (a topic's folder, a folder of pages, the
// images') is never followed, though what it leads to holds the very files the build
// writes: nothing there is read, or linked into the new build or a preview made from it.
TEST(StaticSiteGeneratorDriverTests, LinksInsideThePreviousBuildAreNeverFollowed) {
    LoomwrightSite site = makeSite({makeEntry("post"), makeEntry("notes/first", SiteEntryKind::page)});
    site.topics = std::vector<SiteTag>{SiteTag{.id = "id-tools", .name = "Tools", .slug = "tools"}};
    site.entries[0].topicIDs = std::vector<std::string>{"id-tools"};
    site.entries[0].markdown = "![A photo](/assets/photo.png)";
    TemporaryFolder fresh;
    TemporaryFolder project;
    for (const fs::path& folder : {fresh.path(), project.path()}) {
        writeFile(folder / "site.loomwright.json", "{}");
        writeFile(folder / "Assets/photo.png", pngImage(700, 2));
    }
    build(site, fresh.path(), buildDate);
    previewFromBuild(site, fresh.path());
    build(site, project.path(), buildDate);

    TemporaryFolder outside;
    const fs::path previous = project / "Build";
    for (const char* linked : {"topic/tools", "notes", "assets"}) {
        const fs::path moved = outside.path() / fs::path(linked).filename();
        fs::rename(previous / linked, moved);
        fs::create_directory_symlink(moved, previous / linked);
    }
    // Taken as the scaled copy of an unchanged image, were the linked folder followed.
    writeFile(outside / "assets/photo-640.png", "outside");
    auto outsideBefore = snapshot(outside.path());
    const auto expectNothingOutsideTaken = [&] {
        EXPECT_EQ(snapshot(outside.path()), outsideBefore);
        for (const auto& item : fs::recursive_directory_iterator(outside.path())) {
            if (item.is_regular_file()) {
                EXPECT_EQ(item.hard_link_count(), 1u) << item.path();
            }
        }
    };

    build(site, project.path(), buildDate);
    EXPECT_EQ(snapshot(project / "Build"), snapshot(fresh / "Build"));
    expectNothingOutsideTaken();

    // A preview made from the build shares its files, but not what links in it lead to.
    writeFile(outside / "secret.html", "outside");
    fs::create_symlink(outside / "secret.html", previous / "topic/secret.html");
    fs::create_directory_symlink(outside / "notes", previous / "notes/elsewhere");
    outsideBefore = snapshot(outside.path());
    previewFromBuild(site, project.path());
    EXPECT_EQ(snapshot(project / ".Preview"), snapshot(fresh / ".Preview"));
    expectNothingOutsideTaken();
}

// ---- Previews ------------------------------------------------------------------------

TEST(StaticSiteGeneratorDriverTests, PreviewPagesShownDraftsButListsOnlyPublicEntries) {
    TemporaryFolder project;
    SiteEntry draft = makeEntry("draft-post");
    draft.status = SiteEntryStatus::draft;
    SiteEntry members = makeEntry("members-post");
    members.visibility = "members";

    const fs::path folder = preview(makeSite({makeEntry("public-post"), draft, members}), project.path());
    EXPECT_EQ(folder, project / ".Preview");
    EXPECT_TRUE(fs::exists(folder / "public-post/index.html"));
    EXPECT_TRUE(fs::exists(folder / "draft-post/index.html"));
    EXPECT_FALSE(fs::exists(folder / "members-post"));
    for (const char* list : {"index.html", "archive/index.html", "search-index.json", "sitemap.xml", "rss.xml"}) {
        SCOPED_TRACE(list);
        const std::string text = readFile(folder / list);
        EXPECT_NE(text.find("public-post"), std::string::npos);
        EXPECT_EQ(text.find("draft-post"), std::string::npos);
    }
    EXPECT_FALSE(hasStagingFolder(project.path()));
}

TEST(StaticSiteGeneratorDriverTests, PreviewEntryRewritesOnlyThatPage) {
    TemporaryFolder project;
    SiteEntry entry = makeEntry("story");
    LoomwrightSite site = makeSite({entry, makeEntry("other")});

    // Without a preview it renders the whole preview.
    EXPECT_EQ(previewEntry("id-story", site, project.path()), project / ".Preview");
    EXPECT_TRUE(fs::exists(project / ".Preview/other/index.html"));
    const auto before = snapshot(project / ".Preview");

    EXPECT_EQ(previewEntry("no-such-entry", site, project.path()), project / ".Preview");
    EXPECT_EQ(snapshot(project / ".Preview"), before);

    fs::create_directories(project / "Assets");
    writeFile(project / "Assets/photo.png", pngImage(700, 2));
    site.entries[0].title = "A new title";
    site.entries[0].markdown = "![A photo](/assets/photo.png)";
    EXPECT_EQ(previewEntry("id-story", site, project.path()), project / ".Preview/story/index.html");

    const auto after = snapshot(project / ".Preview");
    EXPECT_NE(after.at("story/index.html").find("A new title"), std::string::npos);
    EXPECT_NE(after.at("story/index.html").find("srcset="), std::string::npos);
    EXPECT_TRUE(after.contains("assets/photo.png"));
    for (const auto& [name, content] : before) {
        if (name == "story/index.html") continue;
        EXPECT_EQ(after.at(name), content) << name;
    }

    site.entries.push_back(makeEntry("Story"));
    EXPECT_THROW(previewEntry("id-story", site, project.path()), SiteBuildValidationError);
}

TEST(StaticSiteGeneratorDriverTests, PreviewEntryRemovesOnlyAHiddenEntrysOwnPage) {
    TemporaryFolder project;
    SiteEntry gone = makeEntry("gone");
    SiteEntry guides = makeEntry("guides", SiteEntryKind::page);
    LoomwrightSite site = makeSite({gone, guides, makeEntry("guides/setup", SiteEntryKind::page)});
    preview(site, project.path());
    writeFile(project / ".Preview/gone/notes.txt", "stays");

    site.entries[0].visibility = "members";
    site.entries[1].status = SiteEntryStatus::draft;
    site.entries[1].visibility = "paid";
    previewEntry("id-gone", site, project.path());
    previewEntry("id-guides", site, project.path());

    EXPECT_FALSE(fs::exists(project / ".Preview/gone/index.html"));
    EXPECT_TRUE(fs::exists(project / ".Preview/gone/notes.txt"));
    EXPECT_FALSE(fs::exists(project / ".Preview/guides/index.html"));
    EXPECT_TRUE(fs::exists(project / ".Preview/guides/setup/index.html"));

    std::filesystem::remove(project / ".Preview/gone/notes.txt");
    previewEntry("id-gone", site, project.path());
    EXPECT_FALSE(fs::exists(project / ".Preview/gone"));
}

TEST(StaticSiteGeneratorDriverTests, HiddenEntryCanNeverRemoveAnythingElse) {
    const struct {
        const char* name;
        std::string slug;
        std::optional<std::string> languageCode;
    } rows[] = {
        {"the project folder above", "..", std::nullopt},
        {"a folder beside the preview", "../outside", std::nullopt},
        {"a reserved folder", "assets", std::nullopt},
        {"the archive", "archive", std::nullopt},
        {"a shown entry's page", "about", std::nullopt},
        {"a shown entry's page in other letter case", "ABOUT", std::nullopt},
        {"a language's home page", "de", std::nullopt},
        {"a language's home page by language", "", std::string("de")},
        {"a link out of the preview", "linked", std::nullopt},
        {"the home page through a shown folder", "about/..", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        SiteEntry german = makeEntry("hallo");
        german.languageCode = "de";
        LoomwrightSite site = makeSite({makeEntry("about", SiteEntryKind::page), german});
        site.languages = std::vector<SiteLanguage>{{.code = "en", .name = "English"}, {.code = "de", .name = "German"}};
        preview(site, project.path());
        writeFile(project / "index.html", "beside the preview");
        writeFile(project / "outside/index.html", "beside the preview");
        writeFile(project / ".Preview/assets/index.html", "an asset");
        fs::create_directory_symlink(project / "outside", project / ".Preview/linked");

        SiteEntry hidden = makeEntry(row.slug);
        hidden.id = "hidden";
        hidden.visibility = "members";
        hidden.languageCode = row.languageCode;
        site.entries.push_back(hidden);
        const auto before = snapshot(project.path());

        EXPECT_EQ(previewEntry("hidden", site, project.path()), project / ".Preview");
        EXPECT_EQ(snapshot(project.path()), before);
    }
}

TEST(StaticSiteGeneratorDriverTests, PreviewFromBuildCopiesTheBuildAndAddsShownDrafts) {
    TemporaryFolder project;
    SiteEntry draft = makeEntry("draft-post");
    draft.status = SiteEntryStatus::draft;
    const LoomwrightSite site = makeSite({makeEntry("public-post"), draft});

    // Without a build it is a whole preview.
    EXPECT_EQ(previewFromBuild(site, project.path()), project / ".Preview");
    EXPECT_TRUE(fs::exists(project / ".Preview/draft-post/index.html"));
    EXPECT_FALSE(fs::exists(project / "Build"));

    build(site, project.path(), buildDate);
    writeFile(project / "Build/extra.txt", "copied too");
    EXPECT_EQ(previewFromBuild(site, project.path()), project / ".Preview");
    auto previewFiles = snapshot(project / ".Preview");
    EXPECT_TRUE(previewFiles.contains("draft-post/index.html"));
    previewFiles.erase("draft-post/index.html");
    previewFiles.erase("draft-post");
    EXPECT_EQ(previewFiles, snapshot(project / "Build"));
    EXPECT_FALSE(hasStagingFolder(project.path()));

    const auto before = snapshot(project / ".Preview");
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(previewFromBuild(site, project.path(), source.get_token()), CancellationError);
    EXPECT_EQ(snapshot(project / ".Preview"), before);
    EXPECT_FALSE(hasStagingFolder(project.path()));
}

TEST(StaticSiteGeneratorDriverTests, APreviewFromTheBuildNeverWritesThroughToTheBuild) {
    TemporaryFolder project;
    LoomwrightSite site = makeSite({makeEntry("public-post")});
    build(site, project.path(), buildDate);
    previewFromBuild(site, project.path());
    const auto built = snapshot(project / "Build");
    const std::string page = readFile(project / "Build/public-post/index.html");

    // The live preview rewrites the entry's page and the home page; the build keeps its own.
    site.entries[0].title = "Changed in the editor";
    previewEntry(site.entries[0].id, site, project.path());
    EXPECT_NE(readFile(project / ".Preview/public-post/index.html").find("Changed in the editor"), std::string::npos);
    EXPECT_EQ(readFile(project / "Build/public-post/index.html"), page);
    EXPECT_EQ(snapshot(project / "Build"), built);
}

// The pages the live preview adds to an output made before, on top of a build's copy, one
// at a time or ahead of a whole preview, link only the collections that output has pages for.
TEST(StaticSiteGeneratorDriverTests, PagesAddedToAnEarlierOutputLinkOnlyItsCollectionPages) {
    LoomwrightSite site = siteWithCollectionsOffTheLists();
    TemporaryFolder project;
    const fs::path output = project / ".Preview";
    build(site, project.path(), buildDate);
    previewFromBuild(site, project.path());
    EXPECT_GT(expectCollectionLinksLeadToPages(output), 0);
    EXPECT_NE(readFile(output / "draft/index.html").find(draftDetails), std::string::npos);

    site.entries[1].title = "About us";
    site.entries[2].title = "Draft, again";
    previewEntry("id-about", site, project.path());
    previewEntry("id-draft", site, project.path());
    EXPECT_NE(readFile(output / "about/index.html").find("About us"), std::string::npos);
    EXPECT_NE(readFile(output / "draft/index.html").find("Draft, again"), std::string::npos);
    EXPECT_GT(expectCollectionLinksLeadToPages(output), 0);
    EXPECT_NE(readFile(output / "about/index.html").find(aboutDetails), std::string::npos);
    EXPECT_NE(readFile(output / "draft/index.html").find(draftDetails), std::string::npos);

    site.homepagePageID = "id-about";
    site.entries[2].title = "Draft, once more";
    StaticSiteGenerator::previewFirstPages(site, project.path(), "id-draft");
    EXPECT_NE(readFile(output / "draft/index.html").find("Draft, once more"), std::string::npos);
    EXPECT_NE(readFile(output / "index.html").find("<span>By Page Keeper</span>"), std::string::npos);
    EXPECT_GT(expectCollectionLinksLeadToPages(output), 0);
}

// ---- Existing builds -------------------------------------------------------------------

TEST(StaticSiteGeneratorDriverTests, InspectExistingBuildTellsWhenItIsOutOfDate) {
    const fs::file_time_type builtAt = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const auto iso = [&](std::chrono::hours offset) {
        return ISO8601::format(std::chrono::floor<std::chrono::milliseconds>(fs::file_time_type::clock::to_sys(builtAt + offset)));
    };
    const Date now = currentDate();
    const struct {
        const char* name;
        std::chrono::hours projectOffset;  // of the project file against "Build/index.html"
        std::optional<std::string> scheduledAt;
        bool needsUpdate;
        std::int64_t publishedEntries;
    } rows[] = {
        {"nothing changed", std::chrono::hours(-1), std::nullopt, false, 1},
        {"project file newer", std::chrono::hours(1), std::nullopt, true, 1},
        {"scheduled entry came due", std::chrono::hours(-1), iso(std::chrono::hours(2)), true, 2},
        {"scheduled entry due before the build", std::chrono::hours(-1), iso(std::chrono::hours(-2)), false, 2},
        {"scheduled entry still ahead", std::chrono::hours(-1), iso(std::chrono::hours(48)), false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder project;
        LoomwrightSite site = makeSite({makeEntry("hello")});
        if (row.scheduledAt) {
            SiteEntry scheduled = makeEntry("later", SiteEntryKind::post, *row.scheduledAt);
            scheduled.status = SiteEntryStatus::scheduled;
            site.entries.push_back(scheduled);
        }
        EXPECT_EQ(inspectExistingBuild(site, project.path(), now), std::nullopt);

        writeFile(project / "site.loomwright.json", "{}");
        build(makeSite({makeEntry("hello")}), project.path(), buildDate);
        fs::last_write_time(project / "Build/index.html", builtAt);
        fs::last_write_time(project / "site.loomwright.json", builtAt + row.projectOffset);

        const auto inspected = inspectExistingBuild(site, project.path(), now);
        ASSERT_TRUE(inspected.has_value());
        EXPECT_EQ(inspected->needsUpdate, row.needsUpdate);
        EXPECT_EQ(inspected->report.outputDirectory, project / "Build");
        EXPECT_EQ(inspected->report.filesWritten, static_cast<std::int64_t>(filesBelow(project / "Build").size()));
        EXPECT_EQ(inspected->report.publishedEntries, row.publishedEntries);
        EXPECT_TRUE(inspected->report.warnings.empty());
    }

    TemporaryFolder withoutProjectFile;
    build(makeSite(), withoutProjectFile.path(), buildDate);
    EXPECT_ANY_THROW(inspectExistingBuild(makeSite(), withoutProjectFile.path(), now));
}

// ---- A realistic site ----------------------------------------------------------------

// About two hundred entries the way people write them: posts and pages, drafts, members-
// only and scheduled entries, German versions, topics, tags, authors, images in Assets
// and links between the public entries.
LoomwrightSite corpusLikeSite() {
    LoomwrightSite site = makeSite();
    site.baseURL = "https://example.com/field-notes";  // published in a folder of its host
    site.locale = "en_US";
    site.timezone = "Europe/Berlin";
    site.languages = std::vector<SiteLanguage>{{.code = "en", .name = "English"}, {.code = "de", .name = "German"}};
    site.archivePageSize = 10;
    site.homepageEntryLimit = 12;
    site.logoURL = "/assets/narrow.png";
    site.announcement = SiteAnnouncement{.enabled = true, .message = "Spring letter", .linkText = "Read",
                                         .linkURL = "/newsletter/"};
    site.navigation = {SiteNavigationItem{.label = "Home", .url = "/"},
                       SiteNavigationItem{.label = "About", .url = "/about/"},
                       SiteNavigationItem{.label = "Archive", .url = "/archive/"}};
    site.secondaryNavigation = {SiteNavigationItem{.label = "Feed", .url = "/rss.xml"}};
    site.globalSections = std::vector<SiteGlobalSection>{{.id = "footer",
                                                          .name = "Footer",
                                                          .placement = SiteGlobalSectionPlacement::footer,
                                                          .markdown = "![The harbour](/assets/wide.png) [Write](/about/)",
                                                          .isEnabled = true}};
    site.customFooterCode = "<script src=\"/assets/counter.js\" defer></script>";
    site.discovery = SiteDiscoverySettings{.searchIndexing = true, .aiAnswers = true, .generatesLLMSText = true,
                                           .generatesLLMSFullText = true};
    site.redirects = std::vector<SiteRedirect>{{.from = "/blog/", .to = "/archive/"}};
    site.topics = std::vector<SiteTag>{};
    for (int index = 0; index < 6; ++index)
        site.topics->push_back({.id = "topic-" + std::to_string(index), .name = "Topic & " + std::to_string(index),
                                .slug = "topic-" + std::to_string(index), .description = "About <" + std::to_string(index) + ">"});
    for (int index = 0; index < 10; ++index)
        site.tags.push_back({.id = "tag-" + std::to_string(index), .name = "Tag " + std::to_string(index),
                             .slug = "tag-" + std::to_string(index)});
    for (const char* name : {"ada", "grace", "edsger"})
        site.authors.push_back({.id = name, .name = name, .slug = name, .bio = "Writes \"things\"."});

    std::vector<SiteEntry> entries;
    entries.push_back(makeEntry("about", SiteEntryKind::page));
    entries.push_back(makeEntry("newsletter", SiteEntryKind::page));
    for (int index = 0; entries.size() < 200; ++index) {
        const std::string number = std::to_string(index);
        const bool isPage = index % 12 == 11;
        char day[32];
        std::snprintf(day, sizeof day, "202%d-%02d-%02dT%02d:00:00Z", index % 4, index % 12 + 1, index % 28 + 1, index % 24);
        SiteEntry entry = makeEntry((isPage ? "page-" : "post-") + number, isPage ? SiteEntryKind::page : SiteEntryKind::post, day);
        // Markup characters, and a control character that XML cannot hold, as imports bring them.
        entry.title = "Entry " + number + (index % 9 == 0 ? " with <angle> & \"quotes\"\x0B" : "");
        if (index % 17 == 5) entry.status = SiteEntryStatus::draft;
        if (index % 23 == 7) entry.visibility = "members";
        if (index % 31 == 3) {
            entry.status = SiteEntryStatus::scheduled;
            entry.publishedAt = "2031-01-01T00:00:00Z";
        }
        if (index % 29 == 2) entry.excludeFromIndex = true;
        if (index % 5 == 0) entry.featureImage = index % 10 == 0 ? "/assets/wide.png" : "/assets/big.png";
        if (!isPage) {
            entry.topicIDs = std::vector<std::string>{"topic-" + std::to_string(index % 6)};
            entry.tagIDs = {"tag-" + std::to_string(index % 10), "tag-" + std::to_string((index + 3) % 10)};
            entry.authorIDs = {site.authors[static_cast<std::size_t>(index % 3)].id};
        }
        entries.push_back(entry);
        if (!isPage && index % 10 == 4) {
            entries.back().translationGroupID = "group-" + number;
            entries.back().languageCode = "en";
            SiteEntry german = entries.back();
            german.id = "id-de-" + number;
            german.title = "Eintrag " + number;
            german.slug = "beitrag-" + number;  // one slug is one address, whatever the language
            german.languageCode = "de";
            entries.push_back(german);
        }
    }

    std::vector<std::string> publicRoutes;
    for (const SiteEntry& entry : entries) {
        if (entry.status != SiteEntryStatus::published || entry.visibility != "public") continue;
        publicRoutes.push_back(entry.languageCode == "de" ? "/de/" + entry.slug + "/" : "/" + entry.slug + "/");
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::string& first = publicRoutes[(index * 7) % publicRoutes.size()];
        const std::string& second = publicRoutes[(index * 13 + 5) % publicRoutes.size()];
        entries[index].markdown = "## A heading\n\nA paragraph with [a link](" + first + ") and [another](" + second +
                                  "#part) and [a feed](/rss.xml).\n\n- one\n- two\n\n> A quote.\n\n```\ncode < here\n```\n\n"
                                  "![A wide photo](/assets/wide.png)\n\n![A small one](/assets/narrow.png)\n";
    }
    site.entries = std::move(entries);
    return site;
}

void writeCorpusAssets(const fs::path& project) {
    fs::create_directories(project / "Assets");
    writeFile(project / "Assets/wide.png", pngImage(1000, 3));
    writeFile(project / "Assets/narrow.png", pngImage(300, 3));
    writeFile(project / "Assets/big.png", pngImage(2000, 2));
    writeFile(project / "Assets/counter.js", "window.counted = true;\n");
}

// Every address a page loads or links to inside the site: href and src of links, images and
// scripts, and each candidate of a srcset.
std::vector<std::string> localAddresses(const HTMLDocument& document) {
    std::vector<std::string> addresses;
    for (const auto& [selector, attribute] : std::vector<std::pair<const char*, const char*>>{
             {"a[href]", "href"}, {"link[href]", "href"}, {"img[src]", "src"}, {"script[src]", "src"},
             {"img[srcset]", "srcset"}, {"source[srcset]", "srcset"}}) {
        for (const HTMLNode& node : document.select(selector)) {
            const std::string value(*node.attribute(attribute));
            if (std::string_view(attribute) != "srcset") {
                addresses.push_back(value);
                continue;
            }
            std::size_t start = 0;
            while (start < value.size()) {
                const std::size_t comma = value.find(", ", start);
                const std::string candidate = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                addresses.push_back(candidate.substr(0, candidate.find(' ')));
                if (comma == std::string::npos) break;
                start = comma + 2;
            }
        }
    }
    return addresses;
}

// Where a stale link lands after a move: an address two folders deep that names nothing,
// which a host answers with "404.html".
constexpr std::string_view missingAddress = "2019/05/old-post/";

// Every XML file is well-formed, every JSON file parses, and every address of every page
// that leads into the site resolves to a file of the output folder, the site served at its
// base address. "404.html" is read where a host serves it, at a missing address. Returns
// the page count.
int expectCompleteAndWellFormed(const fs::path& output, const LoomwrightSite& site) {
    const std::string siteAddress = std::string(trimmingSlashes(site.baseURL)) + "/";
    const URL served = URL::parse(siteAddress).value();
    int pages = 0;
    for (const auto& item : fs::recursive_directory_iterator(output)) {
        if (!item.is_regular_file()) continue;
        const fs::path path = item.path();
        const std::string relative = path.lexically_relative(output).generic_string();
        SCOPED_TRACE(relative);
        const std::string text = readFile(path);
        if (path.extension() == ".xml") {
            EXPECT_TRUE(isWellFormedXML(text));
        }
        if (path.extension() == ".json") {
            EXPECT_TRUE(nlohmann::json::accept(text));
        }
        if (path.extension() != ".html") continue;
        ++pages;
        const URL page =
            URL::parse(siteAddress + (relative == "404.html" ? std::string(missingAddress) : percentEncoded(relative, "/")))
                .value();
        for (const std::string& address : localAddresses(HTMLDocument::parse(text))) {
            const auto parsed = URL::parse(address);
            // Outside addresses only (the web-font stylesheet joins its families with "|").
            EXPECT_TRUE(parsed || address.starts_with("https://")) << address;
            if (!parsed || address.starts_with("#") || address.empty()) continue;
            const URL target = parsed->resolved(page);
            if (target.host != served.host) continue;  // another site's
            std::string sitePath = percentDecoded(target.path).value_or("");
            EXPECT_TRUE(sitePath.starts_with(served.path)) << address;
            if (!sitePath.starts_with(served.path)) continue;
            sitePath.erase(0, served.path.size());
            if (sitePath.empty() || sitePath.ends_with("/")) sitePath += "index.html";
            EXPECT_TRUE(fs::is_regular_file(output / sitePath)) << address << " -> " << sitePath;
        }
    }
    return pages;
}

TEST(StaticSiteGeneratorDriverTests, RealisticSiteIsCompleteWellFormedAndRepeatable) {
    TemporaryFolder project;
    writeCorpusAssets(project.path());
    const LoomwrightSite site = corpusLikeSite();
    const SiteBuildReport report = build(site, project.path(), buildDate);
    const fs::path output = project / "Build";
    EXPECT_EQ(report.filesWritten, static_cast<std::int64_t>(filesBelow(output).size()));
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_TRUE(fs::exists(output / "assets/wide-640.png"));
    EXPECT_TRUE(fs::exists(output / "archive/page/2/index.html"));
    EXPECT_TRUE(fs::exists(output / "de/index.html"));
    EXPECT_GT(expectCompleteAndWellFormed(output, site), 200);

    // The same site and moment give the same bytes, even with the previous build to reuse.
    const auto first = snapshot(output);
    EXPECT_EQ(build(site, project.path(), buildDate), report);
    EXPECT_EQ(snapshot(output), first);
}

// A page's content rendered with the entry's text, or with the page where the page shows
// more than the entry's Markdown, comes out as the page made on its own.
TEST(StaticSiteGeneratorDriverTests, EntryPagesAreThePagesOfTheirEntriesAlone) {
    const std::string_view bodies[] = {
        "# Heading\n\nWords with *emphasis*, a [link](/about/) and ![a picture](https://example.com/a.png).",
        "Raw <span class=\"x\">HTML</span> and a block:\n\n<div>kept</div>",
        "Math \\(x^2\\) and \\[y\\] here.",
        "A control \x01 character, a table:\n\n| a | b |\n|---|---|\n| 1 | 2 |",
        "Names a block: {{block:note}}",
        "",
    };
    LoomwrightSite site = makeSite();
    for (std::size_t index = 0; index < std::size(bodies); ++index) {
        site.entries.push_back(makeEntry("entry-" + std::to_string(index)));
        site.entries.back().markdown = std::string(bodies[index]);
    }
    site.reusableBlocks = {{.id = "note", .name = "Note", .markdown = "> A *note*."}};
    SiteGlobalSection after{.id = "after", .name = "After", .placement = SiteGlobalSectionPlacement::afterEntry,
                            .markdown = "**Thanks** for reading.", .isEnabled = false};
    for (const bool sectionShown : {false, true}) {
        SCOPED_TRACE(sectionShown ? "with a section after entries" : "entries alone");
        after.isEnabled = sectionShown;
        site.globalSections = std::vector<SiteGlobalSection>{after};
        TemporaryFolder project;
        build(site, project.path(), buildDate, {}, {}, 2);
        for (const SiteEntry& entry : site.entries) {
            SCOPED_TRACE(entry.slug);
            const std::string page =
                StaticSiteGenerator::entryPage(SiteEntryText::resolvingPlainText(entry, site), site, buildDate);
            EXPECT_EQ(readFile(project / "Build" / entry.slug / "index.html"), StaticSiteGenerator::enhancingImages(page, {}));
        }
    }
}

// ---- Reusable blocks in what summarises an entry -------------------------------------

// A site of a post whose body ends with the "Sign-off" block, a post whose marker names no
// block and a draft that ends with the block, with a shared section before every entry and
// both llms files.
LoomwrightSite signedSite() {
    SiteEntry signedPost = makeEntry("signed", SiteEntryKind::post, "2025-01-12T09:00:00Z");
    signedPost.title = "Signed post";
    signedPost.markdown = "Body words.\n\n{{block:sign-off}}";
    SiteEntry unsignedPost = makeEntry("unsigned", SiteEntryKind::post, "2025-01-11T09:00:00Z");
    unsignedPost.title = "Unsigned post";
    unsignedPost.markdown = "Other words.\n\n{{block:gone}}";
    SiteEntry draft = makeEntry("draft");
    draft.status = SiteEntryStatus::draft;
    draft.publishedAt.reset();
    draft.markdown = "Draft words. {{block:sign-off}}";
    LoomwrightSite site = makeSite({signedPost, unsignedPost, draft});
    site.reusableBlocks =
        std::vector<SiteReusableBlock>{{.id = "sign-off", .name = "Sign-off", .markdown = "Signed, the editors."}};
    site.globalSections = std::vector<SiteGlobalSection>{{.id = "intro",
                                                          .name = "Intro",
                                                          .placement = SiteGlobalSectionPlacement::beforeEntry,
                                                          .markdown = "Shared words.",
                                                          .isEnabled = true}};
    site.discovery = SiteDiscoverySettings{.searchIndexing = true, .generatesLLMSText = true,
                                           .generatesLLMSFullText = true};
    return site;
}

// What a page tells search engines and link previews of its entry: its description, its
// Open Graph and Twitter descriptions, and the description of its structured data.
std::vector<std::string> descriptionsOf(const fs::path& page) {
    const HTMLDocument document = HTMLDocument::parse(readFile(page));
    std::vector<std::string> descriptions;
    for (const char* selector :
         {"meta[name=description]", "meta[property=\"og:description\"]", "meta[name=\"twitter:description\"]"}) {
        const HTMLNode meta = document.selectFirst(selector);
        descriptions.emplace_back(meta ? meta.attribute("content").value_or("(none)") : "(no meta)");
    }
    const HTMLNode data = document.selectFirst("script[type=\"application/ld+json\"]");
    descriptions.push_back(data ? nlohmann::json::parse(data.innerHTML()).value("description", "(none)")
                                : "(no structured data)");
    return descriptions;
}

std::vector<std::string> fourTimes(const std::string& text) {
    return {text, text, text, text};
}

// The text of every card of a listing page.
std::vector<std::string> cardTexts(const fs::path& page) {
    const HTMLDocument document = HTMLDocument::parse(readFile(page));
    std::vector<std::string> texts;
    for (const HTMLNode& card : document.select("main article")) texts.push_back(card.textContent());
    return texts;
}

bool anyHolds(const std::vector<std::string>& texts, std::string_view part) {
    return std::ranges::any_of(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

// The character data of every element named `name` in an XML document, in document order;
// nothing when the document is not well formed.
std::vector<std::string> elementTexts(const std::string& xml, const std::string& name) {
    struct Reading {
        const std::string& name;
        std::vector<std::string> texts;
        bool inside = false;
    } reading{name};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* element, const XML_Char**) {
            auto& state = *static_cast<Reading*>(data);
            state.inside = state.name == element;
            if (state.inside) state.texts.emplace_back();
        },
        [](void* data, const XML_Char*) { static_cast<Reading*>(data)->inside = false; });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto& state = *static_cast<Reading*>(data);
        if (state.inside) state.texts.back().append(text, static_cast<std::size_t>(length));
    });
    const bool wellFormed = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return wellFormed ? reading.texts : std::vector<std::string>{};
}

void expectNoBlockMarkerBelow(const fs::path& folder) {
    for (const auto& [name, content] : snapshot(folder))
        EXPECT_EQ(content.find("{{block:"), std::string::npos) << name << " shows a block marker";
}

// An entry's descriptions, cards, feed item, llms lines and search record say what its page
// shows: the block's words where its marker stands, nothing for a marker naming no block,
// and never the shared sections placed around every entry.
TEST(StaticSiteGeneratorDriverTests, ABlocksWordsAreInEverySummaryOfTheEntryAndNoMarkerIsPublished) {
    const std::string signedText = "Body words. Signed, the editors.";
    for (const bool isPreview : {false, true}) {
        SCOPED_TRACE(isPreview ? "whole preview" : "build");
        TemporaryFolder project;
        const LoomwrightSite site = signedSite();
        if (isPreview)
            preview(site, project.path());
        else
            build(site, project.path(), buildDate);
        const fs::path output = project / (isPreview ? ".Preview" : "Build");
        expectNoBlockMarkerBelow(output);

        for (const char* listing : {"index.html", "archive/index.html"}) {
            SCOPED_TRACE(listing);
            const std::vector<std::string> cards = cardTexts(output / listing);
            EXPECT_TRUE(anyHolds(cards, signedText)) << ::testing::PrintToString(cards);
            EXPECT_TRUE(anyHolds(cards, "Other words.")) << ::testing::PrintToString(cards);
        }
        EXPECT_EQ(descriptionsOf(output / "signed/index.html"), fourTimes(signedText));
        EXPECT_EQ(descriptionsOf(output / "unsigned/index.html"), fourTimes("Other words."));
        if (isPreview) {
            EXPECT_EQ(descriptionsOf(output / "draft/index.html"), fourTimes("Draft words. Signed, the editors."));
        }
        // The page itself shows the section and the block, as it always did.
        EXPECT_NE(readFile(output / "signed/index.html")
                      .find("<div class=\"content\">" +
                            MarkdownRenderer::html("Shared words.\n\nBody words.\n\nSigned, the editors.")),
                  std::string::npos);

        const std::vector<std::string> feedDescriptions = elementTexts(readFile(output / "rss.xml"), "description");
        EXPECT_TRUE(anyHolds(feedDescriptions, signedText)) << ::testing::PrintToString(feedDescriptions);
        EXPECT_TRUE(anyHolds(feedDescriptions, "Other words.")) << ::testing::PrintToString(feedDescriptions);

        EXPECT_NE(readFile(output / "llms.txt").find("): " + signedText + "\n"), std::string::npos);
        EXPECT_NE(readFile(output / "llms-full.txt").find("Body words.\n\nSigned, the editors.\n"), std::string::npos);

        const nlohmann::json index = nlohmann::json::parse(readFile(output / "search-index.json"));
        std::map<std::string, std::pair<std::string, std::string>> records;  // title: excerpt, text
        for (const nlohmann::json& record : index)
            records[record.at("title").get<std::string>()] = {record.at("excerpt"), record.at("text")};
        EXPECT_EQ(records["Signed post"], std::make_pair(signedText, signedText));
        EXPECT_EQ(records["Unsigned post"], std::make_pair(std::string("Other words."), std::string("Other words.")));
        const HTMLDocument searchPage = HTMLDocument::parse(readFile(output / "search/index.html"));
        const HTMLNode embedded = searchPage.selectFirst("script#brae-search-index");
        ASSERT_TRUE(embedded);
        EXPECT_EQ(nlohmann::json::parse(embedded.innerHTML()), index);
    }
}

// The previews that refresh a part of the preview take the blocks as they are now.
TEST(StaticSiteGeneratorDriverTests, PartialPreviewsTakeTheBlocksWordsToo) {
    TemporaryFolder project;
    LoomwrightSite site = signedSite();
    preview(site, project.path());
    const fs::path output = project / ".Preview";

    site.reusableBlocks->front().markdown = "Signed again.";
    previewEntry("id-signed", site, project.path());
    EXPECT_EQ(descriptionsOf(output / "signed/index.html"), fourTimes("Body words. Signed again."));

    site.reusableBlocks->front().markdown = "Signed at last.";
    StaticSiteGenerator::previewFirstPages(site, project.path(), std::string("id-signed"));
    EXPECT_TRUE(anyHolds(cardTexts(output / "index.html"), "Body words. Signed at last."));
    EXPECT_EQ(descriptionsOf(output / "signed/index.html"), fourTimes("Body words. Signed at last."));

    build(site, project.path(), buildDate);
    previewFromBuild(site, project.path());
    EXPECT_EQ(descriptionsOf(output / "draft/index.html"), fourTimes("Draft words. Signed at last."));
    expectNoBlockMarkerBelow(output);
}

// The benchmark corpus: what people trying the program on a big site will build.
TEST(StaticSiteGeneratorDriverTests, BenchmarkCorpusBuildsCompleteAndWellFormed) {
    ASSERT_EQ(VIPS_INIT("loomwright-tests"), 0);
    TemporaryFolder project;
    bench::writeCorpusProject(project.path(), 200, 1);
    const LoomwrightSite site = ProjectStore::load(project.path());
    const SiteBuildReport report = build(site, project.path(), buildDate);
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_GT(report.publishedEntries, 150);
    EXPECT_GT(expectCompleteAndWellFormed(project / "Build", site), 200);
}

// Every regular file below the folder, by its path relative to the folder, with its bytes.
std::map<std::string, std::string> fileContentsBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file()) files[item.path().lexically_relative(folder).generic_string()] = readFile(item.path());
    return files;
}

TEST(StaticSiteGeneratorDriverTests, ManyThreadsBuildTheSameBytesAsOne) {
    ASSERT_EQ(VIPS_INIT("loomwright-tests"), 0);
    TemporaryFolder project;
    bench::writeCorpusProject(project.path(), 300, 1);
    const LoomwrightSite site = ProjectStore::load(project.path());

    std::vector<std::int64_t> oneThreadProgress;
    const SiteBuildReport oneThread =
        build(site, project.path(), buildDate,
              [&](std::int64_t count) { oneThreadProgress.push_back(count); }, {}, 1);
    const std::map<std::string, std::string> oneThreadFiles = fileContentsBelow(project / "Build");

    std::vector<std::int64_t> manyThreadsProgress;
    const SiteBuildReport manyThreads =
        build(site, project.path(), buildDate,
              [&](std::int64_t count) { manyThreadsProgress.push_back(count); }, {}, 8);
    const std::map<std::string, std::string> manyThreadsFiles = fileContentsBelow(project / "Build");

    EXPECT_EQ(manyThreads, oneThread);
    EXPECT_EQ(manyThreadsProgress, oneThreadProgress);
    EXPECT_GT(oneThreadFiles.size(), 300u);
    ASSERT_EQ(manyThreadsFiles.size(), oneThreadFiles.size());
    for (const auto& [path, bytes] : oneThreadFiles) {
        SCOPED_TRACE(path);
        const auto found = manyThreadsFiles.find(path);
        ASSERT_NE(found, manyThreadsFiles.end());
        EXPECT_TRUE(found->second == bytes);
    }
}

// ---- Addresses as a static host reads them ----------------------------------------------

// The file a static host serves for an address written on the page at `pagePath` (a path
// below the output folder, "" for the site's root): the address resolved against the page's
// own address, its query and fragment left off, its path's percent escapes decoded, and a
// folder's "index.html". None for an address off the site or one that names no file.
std::optional<fs::path> servedFile(const fs::path& output, std::string_view address, std::string_view pagePath = "") {
    const auto target = URL::resolve(address, "https://example.com/" + percentEncoded(pagePath, "/"));
    if (!target || target->host != "example.com") return std::nullopt;
    const std::optional<std::string> path = percentDecoded(target->path);
    if (!path) return std::nullopt;
    fs::path file = output / fs::path(std::string(trimmingSlashes(*path)));
    if (path->ends_with('/') || fs::is_directory(file)) file /= "index.html";
    if (!fs::is_regular_file(file)) return std::nullopt;
    return file;
}

// What the page tells sharing cards its title is.
std::string sharedTitle(const fs::path& page) {
    const HTMLDocument document = HTMLDocument::parse(readFile(page));
    const HTMLNode title = document.selectFirst("meta[property=\"og:title\"]");
    return title ? std::string(title.attribute("content").value_or("")) : std::string();
}

// The texts between each `open` and the next `close`, in order.
std::vector<std::string> textsBetween(std::string_view text, std::string_view open, std::string_view close) {
    std::vector<std::string> found;
    for (std::size_t start = text.find(open); start != std::string_view::npos; start = text.find(open, start)) {
        start += open.size();
        const std::size_t end = text.find(close, start);
        if (end == std::string_view::npos) break;
        found.emplace_back(text.substr(start, end - start));
    }
    return found;
}

// Slugs holding what an address treats as a delimiter, an escape or a space, and what the
// build refuses of them: every address the build writes, served as a static host serves it,
// leads to the page of the entry, topic or tag it is written for.
TEST(StaticSiteGeneratorDriverTests, EveryAddressOfAnOddSlugLeadsAStaticHostToItsOwnPage) {
    LoomwrightSite site = makeSite();
    site.topics = std::vector<SiteTag>{{.id = "topic", .name = "Topic query", .slug = "topic?x"}};
    site.tags = {{.id = "plain", .name = "Alpha plain", .slug = "alpha"},
                 {.id = "query", .name = "Alpha query", .slug = "alpha?x"},
                 {.id = "space", .name = "Alpha spaced", .slug = "alpha x"}};
    for (const std::string slug : {"what", "what?", "hash", "hash#tag", "caf%C3%A9-twin", "%41bc", "50%25off", "a b",
                                   "plus+(paren)"}) {
        SiteEntry post = makeEntry(slug);
        post.title = "[" + slug + "]";  // no title holds another, and each is Markdown to escape
        post.topicIDs = std::vector<std::string>{"topic"};
        post.tagIDs = {"plain", "query", "space"};
        site.entries.push_back(post);
    }
    site.entries.push_back(makeEntry("about/what?", SiteEntryKind::page));
    site.entries.back().title = "[about/what?]";
    site.archivePageSize = 4;  // so that collections have further pages

    {
        SCOPED_TRACE("slugs that meet once decoded, and a hidden name, are refused by the build");
        LoomwrightSite refused = site;
        for (const std::string slug : {"caf\u00E9-twin", "Abc", ".secret"}) {
            refused.entries.push_back(makeEntry(slug));
            refused.entries.back().title = "[" + slug + "]";
        }
        TemporaryFolder project;
        try {
            build(refused, project.path(), buildDate);
            FAIL() << "the build went ahead";
        } catch (const SiteBuildValidationError& error) {
            EXPECT_EQ(error.problems(),
                      (std::vector<std::string>{
                          "The URL slug \u201C.secret\u201D of \u201C[.secret]\u201D uses the hidden name "
                          "\u201C.secret\u201D, which is never published.",
                          "\u201C[%41bc]\u201D and \u201C[Abc]\u201D use the same URL slug \u201Cabc\u201D.",
                          "\u201C[caf%C3%A9-twin]\u201D and \u201C[caf\u00E9-twin]\u201D use the same URL slug "
                          "\u201Ccaf\u00E9-twin\u201D.",
                      }));
        }
        EXPECT_TRUE(fs::is_empty(project.path()));
    }

    TemporaryFolder project;
    build(site, project.path(), buildDate);
    const fs::path output = project / "Build";
    std::vector<std::string> names;
    for (const SiteEntry& entry : site.entries) names.push_back(entry.title);
    for (const SiteTag& tag : site.tags) names.push_back(tag.name);
    names.push_back(site.topics->front().name);
    // An address written for something named leads to the page of that name.
    const auto expectLeadsTo = [&](std::string_view address, std::string_view name, std::string_view pagePath = "") {
        SCOPED_TRACE(std::string(address) + " for " + std::string(name));
        const auto served = servedFile(output, address, pagePath);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(sharedTitle(*served).substr(0, name.size()), name);
    };

    std::set<fs::path> listed;
    const std::vector<std::string> locations = textsBetween(readFile(output / "sitemap.xml"), "<loc>", "</loc>");
    for (const std::string& location : locations) {
        SCOPED_TRACE(location);
        const auto served = servedFile(output, location);
        ASSERT_TRUE(served.has_value());
        listed.insert(*served);
    }
    EXPECT_EQ(listed.size(), locations.size());
    for (const SiteEntry& entry : site.entries) EXPECT_TRUE(listed.contains(output / entry.slug / "index.html")) << entry.slug;
    for (const char* collection : {"topic/topic?x", "tag/alpha?x", "tag/alpha x", "tag/alpha?x/page/2"})
        EXPECT_TRUE(listed.contains(output / collection / "index.html")) << collection;

    const std::string feed = readFile(output / "rss.xml");
    const std::vector<std::string> itemTitles = textsBetween(feed, "<item><title>", "</title>");
    const std::vector<std::string> itemLinks = textsBetween(feed, "<link>", "</link>");
    ASSERT_EQ(itemTitles.size(), 9u);
    ASSERT_EQ(itemLinks.size(), 10u);  // the channel's own link first
    for (std::size_t index = 0; index < itemTitles.size(); ++index) expectLeadsTo(itemLinks[index + 1], itemTitles[index]);

    const HTMLDocument llms = HTMLDocument::parseFragment(testing::libraryHTML(readFile(output / "llms.txt")));
    const std::vector<HTMLNode> llmsLinks = llms.select("li a");
    ASSERT_EQ(llmsLinks.size(), site.entries.size());
    for (const HTMLNode& link : llmsLinks) expectLeadsTo(*link.attribute("href"), link.rawText());

    const nlohmann::json records = nlohmann::json::parse(readFile(output / "search-index.json"));
    ASSERT_EQ(records.size(), site.entries.size());
    for (const auto& record : records) expectLeadsTo(record["url"].get<std::string>(), record["title"].get<std::string>());

    // Every page's own addresses lead back to it; each link on it to what its text names.
    std::size_t namedLinks = 0;
    for (const auto& item : fs::recursive_directory_iterator(output)) {
        if (item.path().extension() != ".html") continue;
        const std::string pagePath = item.path().lexically_relative(output).generic_string();
        SCOPED_TRACE(pagePath);
        const HTMLDocument page = HTMLDocument::parse(readFile(item.path()));
        for (const char* own : {"link[rel=\"canonical\"]", "meta[property=\"og:url\"]"}) {
            const HTMLNode node = page.selectFirst(own);
            ASSERT_TRUE(node) << own;
            const std::string address(node.attribute("href").value_or(node.attribute("content").value_or("")));
            EXPECT_EQ(servedFile(output, address), item.path()) << own << " " << address;
        }
        for (const HTMLNode& link : page.select("a[href]")) {
            const std::string address(*link.attribute("href"));
            if (address.starts_with("https://fonts.")) continue;
            const std::string text = link.textContent();
            std::vector<std::string_view> named;
            for (const std::string& name : names)
                if (text.find(name) != std::string::npos) named.push_back(name);
            if (named.size() != 1) {
                EXPECT_TRUE(servedFile(output, address, pagePath).has_value()) << address;
                continue;
            }
            ++namedLinks;
            expectLeadsTo(address, named.front(), pagePath);
        }
    }
    EXPECT_GT(namedLinks, 50u);
}

// The image addresses a page gives, each with what it is: sharing tags, structured data,
// image sources, every candidate of a srcset, the icon.
std::vector<std::pair<std::string, std::string>> imageAddresses(const HTMLDocument& page) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const char* selector : {"meta[property=\"og:image\"]", "meta[name=\"twitter:image\"]"})
        for (const HTMLNode& node : page.select(selector)) found.emplace_back(selector, *node.attribute("content"));
    for (const HTMLNode& script : page.select("script[type=\"application/ld+json\"]")) {
        const nlohmann::json data = nlohmann::json::parse(script.innerHTML());
        if (data.contains("image")) found.emplace_back("JSON-LD image", data["image"].get<std::string>());
    }
    for (const HTMLNode& image : page.select("img")) {
        found.emplace_back("img src", *image.attribute("src"));
        std::string_view candidates = image.attribute("srcset").value_or("");
        while (!candidates.empty()) {
            const std::size_t end = std::min(candidates.find(", "), candidates.size());
            const std::string_view candidate = candidates.substr(0, end);
            found.emplace_back("srcset", std::string(candidate.substr(0, candidate.find(' '))));
            candidates.remove_prefix(std::min(end + 2, candidates.size()));
        }
    }
    for (const HTMLNode& icon : page.select("link[rel=\"icon\"]")) found.emplace_back("icon", *icon.attribute("href"));
    return found;
}

// An address read back from the sitemap's XML: "&amp;" is the one reference it can hold.
std::string xmlText(std::string text) {
    for (std::size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1))
        text.replace(at, 5, "&");
    return text;
}

// A space and an "é" in image addresses, of the project's images and of images elsewhere:
// every page writes each address as the sitemap does, one an address can hold, and a
// static host serves the project's image at it.
TEST(StaticSiteGeneratorDriverTests, EveryImageAddressIsEncodedAsTheSitemapEncodesIt) {
    LoomwrightSite site = makeSite();
    const std::string image = "my photo \u00E9.png";
    site.logoURL = "/assets/" + image;
    site.brandStyle = SiteBrandStyle::logoAndText;
    site.iconURL = "/assets/" + image;
    site.entries = {makeEntry("local"), makeEntry("remote", SiteEntryKind::post, "2025-01-09T09:00:00Z")};
    site.entries[0].featureImage = "/assets/" + image;
    site.entries[0].markdown = "![A photo](</assets/" + image + ">)";
    site.entries[1].featureImage = "https://images.example/caf\u00E9 au lait.jpg?w=1&h=2";
    TemporaryFolder project;
    writeFile(project / "site.loomwright.json", "{}");
    writeFile(project / "Assets" / image, pngImage(700, 2));
    build(site, project.path(), buildDate);
    const fs::path output = project / "Build";

    const std::string sitemap = readFile(output / "sitemap.xml");
    const std::vector<std::string> sitemapImages = textsBetween(sitemap, "<image:loc>", "</image:loc>");
    ASSERT_EQ(sitemapImages.size(), 2u);
    const std::map<std::string, std::string> expected{
        {"local", "https://example.com/assets/my%20photo%20%C3%A9.png"},
        {"remote", "https://images.example/caf%C3%A9%20au%20lait.jpg?w=1&h=2"},
    };
    for (std::size_t index = 0; index < site.entries.size(); ++index) {
        const std::string& slug = site.entries[index].slug;
        SCOPED_TRACE(slug);
        EXPECT_EQ(xmlText(sitemapImages[index]), expected.at(slug));
        const HTMLDocument page = HTMLDocument::parse(readFile(output / slug / "index.html"));
        std::size_t shared = 0;
        for (const auto& [what, address] : imageAddresses(page)) {
            if (what == "img src" || what == "srcset" || what == "icon") continue;
            ++shared;
            EXPECT_EQ(address, expected.at(slug)) << what;
        }
        EXPECT_EQ(shared, 3u);  // og:image, twitter:image, the entry's JSON-LD image
    }

    std::size_t served = 0;
    std::size_t candidates = 0;
    for (const auto& item : fs::recursive_directory_iterator(output)) {
        if (item.path().extension() != ".html") continue;
        const std::string pagePath = item.path().lexically_relative(output).generic_string();
        for (const auto& [what, address] : imageAddresses(HTMLDocument::parse(readFile(item.path())))) {
            SCOPED_TRACE(pagePath + ": " + what + " " + address);
            EXPECT_EQ(percentEncodedURI(address), address);
            if (address.starts_with("https://images.example/")) continue;
            const auto file = servedFile(output, address, pagePath);
            ASSERT_TRUE(file.has_value());
            EXPECT_TRUE(file->filename().string().starts_with("my photo \u00E9"));
            ++served;
            if (what == "srcset") ++candidates;
        }
    }
    EXPECT_GT(served, 10u);
    EXPECT_GT(candidates, 4u);  // the scaled copy offered beside the image itself

    // The preview of one entry brings the images its page shows, found at their addresses.
    preview(site, project.path());
    const std::string added = "new \u00E9.png";
    writeFile(project / "Assets" / added, pngImage(700, 2));
    site.entries[0].markdown = "![Another](</assets/" + added + ">)";
    const fs::path page = previewEntry(site.entries[0].id, site, project.path());
    EXPECT_TRUE(fs::is_regular_file(project / ".Preview/assets" / added));
    EXPECT_TRUE(fs::is_regular_file(project / ".Preview/assets/new \u00E9-640.png"));
    EXPECT_NE(readFile(page).find("new%20%C3%A9-640.png 640w"), std::string::npos);
}

// A rule the build writes must end on a page the same build wrote: a tag that became a topic
// without a public entry has no page to lead to, nor has an entry that is not published.
TEST(StaticSiteGeneratorDriverTests, EveryRedirectTheBuildWritesEndsOnOneOfItsPages) {
    LoomwrightSite site = makeSite({makeEntry("hello"), makeEntry("draft")});
    site.tags = {{.id = "news", .name = "News", .slug = "news"}, {.id = "tools", .name = "Tools", .slug = "tools"}};
    site.entries[0].tagIDs = {"news"};
    site.entries[1].tagIDs = {"tools"};
    site.entries[1].status = SiteEntryStatus::draft;
    site.redirects = std::vector<SiteRedirect>{{.from = "/old/", .to = "/hello/"},
                                               {.from = "/older/", .to = "/old/"},
                                               {.from = "/gone/", .to = "/draft/"},
                                               {.from = "/away/", .to = "https://elsewhere.example/"}};
    TemporaryFolder project;
    writeFile(project / "site.loomwright.json", "{}");

    build(site, project.path(), buildDate);
    EXPECT_EQ(readFile(project / "Build/_redirects"),
              "/old/ /hello/ 301\n"
              "/older/ /old/ 301\n"
              "/away/ https://elsewhere.example/ 301\n"
              "/tag/news/ /topic/news/ 301\n");
    EXPECT_FALSE(fs::exists(project / "Build/topic/tools"));

    // The preview gives the draft a page, and lists it nowhere.
    preview(site, project.path());
    EXPECT_EQ(readFile(project / ".Preview/_redirects"),
              "/old/ /hello/ 301\n"
              "/older/ /old/ 301\n"
              "/gone/ /draft/ 301\n"
              "/away/ https://elsewhere.example/ 301\n"
              "/tag/news/ /topic/news/ 301\n");

    site.redirects->clear();
    site.entries[0].tagIDs = {};
    build(site, project.path(), buildDate);
    EXPECT_FALSE(fs::exists(project / "Build/_redirects"));
}

// ---- Links to moved addresses ------------------------------------------------------------

// The files the content links of a page in a site folder lead to when the folder is opened
// from disk: each href resolved against the page's folder, without its query and fragment.
// A link that keeps a fragment names a folder, whose page a host serves; the others must
// name the file itself.
std::vector<fs::path> contentLinkTargets(const fs::path& page) {
    const HTMLDocument document = HTMLDocument::parse(readFile(page));
    std::vector<fs::path> targets;
    for (const HTMLNode& link : document.select(".content a[href]")) {
        const std::string href(*link.attribute("href"));
        const std::string path = href.substr(0, href.find_first_of("?#"));
        fs::path target = (page.parent_path() / path).lexically_normal();
        if (path.ends_with('/')) target /= "index.html";
        targets.push_back(target);
    }
    return targets;
}

// A post links to the address another entry had before it moved; the redirect the author
// added keeps the host leading there, and every output leads there itself.
TEST(StaticSiteGeneratorDriverTests, LinksToAnAddressARedirectMovedLeadToThePageInEveryOutput) {
    const std::string links = "[Alpha](/alpha/), [its second part](/alpha/#part), [its page](/alpha/index.html).";
    SiteEntry alpha = makeEntry("alpha-new");
    SiteEntry beta = makeEntry("beta", SiteEntryKind::post, "2025-01-11T09:00:00Z");
    beta.markdown = "Read " + links;
    SiteEntry home = makeEntry("home", SiteEntryKind::page);
    home.markdown = "Start with " + links;
    SiteEntry gamma = makeEntry("gamma");
    gamma.status = SiteEntryStatus::draft;
    gamma.markdown = "Drafted after " + links;
    LoomwrightSite site = makeSite({alpha, beta, home, gamma});
    site.homepagePageID = "id-home";
    site.redirects = std::vector<SiteRedirect>{{.from = "alpha", .to = "alpha-new", .createdAt = buildDate}};

    TemporaryFolder project;
    writeFile(project / "site.loomwright.json", "{}");
    const auto expectLinksLeadToAlpha = [](const fs::path& output, const std::string& page) {
        SCOPED_TRACE(page);
        const std::vector<fs::path> targets = contentLinkTargets(output / page);
        EXPECT_EQ(targets, std::vector<fs::path>(3, output / "alpha-new/index.html"));
        EXPECT_TRUE(fs::is_regular_file(output / "alpha-new/index.html"));
    };

    build(site, project.path(), buildDate);
    for (const std::string page : {"beta/index.html", "home/index.html", "index.html"})
        expectLinksLeadToAlpha(project / "Build", page);
    EXPECT_EQ(readFile(project / "Build/_redirects"), "/alpha/ /alpha-new/ 301\n");

    preview(site, project.path());
    for (const std::string page : {"beta/index.html", "home/index.html", "index.html", "gamma/index.html"})
        expectLinksLeadToAlpha(project / ".Preview", page);

    previewFromBuild(site, project.path());
    expectLinksLeadToAlpha(project / ".Preview", "gamma/index.html");

    site.entries[1].markdown = "Read again " + links;
    previewEntry("id-beta", site, project.path());
    expectLinksLeadToAlpha(project / ".Preview", "beta/index.html");
    site.entries[1].markdown = "Read once more " + links;
    StaticSiteGenerator::previewFirstPages(site, project.path(), "id-beta");
    for (const std::string page : {"beta/index.html", "index.html"})
        expectLinksLeadToAlpha(project / ".Preview", page);

    // An entry that takes the old address back is linked where it lives.
    SiteEntry newAlpha = makeEntry("alpha");
    site.entries.push_back(newAlpha);
    build(site, project.path(), buildDate);
    EXPECT_EQ(contentLinkTargets(project / "Build/beta/index.html"),
              std::vector<fs::path>(3, project / "Build/alpha/index.html"));
}

// The files the links named "Alpha …" of a page lead to when its site folder is opened from
// disk, by their text: each href resolved against the page's folder (or the folder's root,
// for a site-rooted one), without its query and fragment.
std::map<std::string, fs::path> alphaLinkTargets(const fs::path& output, const fs::path& page) {
    const HTMLDocument document = HTMLDocument::parse(readFile(page));
    std::map<std::string, fs::path> targets;
    for (const HTMLNode& link : document.select("a[href]")) {
        const std::string text = link.textContent();
        if (!text.starts_with("Alpha")) continue;
        const std::string href(*link.attribute("href"));
        const std::string path = href.substr(0, href.find_first_of("?#"));
        fs::path target = path.starts_with('/') ? output / path.substr(1) : page.parent_path() / path;
        target = target.lexically_normal();
        if (path.ends_with('/')) target /= "index.html";
        targets[text] = target;
    }
    return targets;
}

// A site whose menus, announcement and shared sections (one through a reusable block) link
// to `address` in the forms people write: with and without its last slash, with a query, a
// fragment or its "index.html".
LoomwrightSite siteWithSharedLinksTo(const std::string& address) {
    SiteEntry target = makeEntry("alpha-new");
    SiteEntry beta = makeEntry("beta", SiteEntryKind::post, "2025-01-11T09:00:00Z");
    LoomwrightSite site = makeSite({target, beta});
    site.navigation = {{.label = "Alpha menu", .url = "/" + address + "/"}};
    site.secondaryNavigation = {{.label = "Alpha footer menu", .url = "/" + address}};
    site.announcement = SiteAnnouncement{
        .enabled = true, .message = "News.", .linkText = "Alpha news", .linkURL = "/" + address + "/#news"};
    site.reusableBlocks = std::vector<SiteReusableBlock>{
        {.id = "block-1", .name = "Pointer", .markdown = "[Alpha block](/" + address + "/index.html)"}};
    const auto section = [&](std::string id, SiteGlobalSectionPlacement placement, std::string markdown) {
        return SiteGlobalSection{.id = std::move(id), .name = "Section", .placement = placement,
                                 .markdown = std::move(markdown), .isEnabled = true};
    };
    site.globalSections = std::vector<SiteGlobalSection>{
        section("top", SiteGlobalSectionPlacement::homepageTop, "[Alpha top](/" + address + "/)"),
        section("bottom", SiteGlobalSectionPlacement::homepageBottom, "{{block:block-1}}"),
        section("footer", SiteGlobalSectionPlacement::footer, "[Alpha footer section](/" + address + "/?from=footer)"),
    };
    return site;
}

// Like an entry's own links above, the links every page shares and the home page's sections
// lead to the page the rules end on, in the Build folder and every preview.
TEST(StaticSiteGeneratorDriverTests, SharedLinksToAnAddressARedirectMovedLeadToThePageInEveryOutput) {
    LoomwrightSite site = siteWithSharedLinksTo("alpha");
    site.redirects = std::vector<SiteRedirect>{{.from = "alpha", .to = "alpha-new", .createdAt = buildDate}};
    SiteEntry draft = makeEntry("gamma");
    draft.status = SiteEntryStatus::draft;
    site.entries.push_back(draft);

    const std::set<std::string> everyPage = {"Alpha menu", "Alpha footer menu", "Alpha news", "Alpha footer section"};
    std::set<std::string> homePage = everyPage;
    homePage.insert({"Alpha top", "Alpha block"});
    const auto expectLinksLeadToAlpha = [&](const fs::path& output, const std::string& page) {
        SCOPED_TRACE(output.filename().string() + "/" + page);
        const std::map<std::string, fs::path> targets = alphaLinkTargets(output, output / page);
        std::set<std::string> texts;
        for (const auto& [text, target] : targets) {
            texts.insert(text);
            EXPECT_EQ(target, output / "alpha-new/index.html") << text;
        }
        EXPECT_EQ(texts, page == "index.html" ? homePage : everyPage);
        EXPECT_TRUE(fs::is_regular_file(output / "alpha-new/index.html"));
    };

    TemporaryFolder project;
    writeFile(project / "site.loomwright.json", "{}");
    build(site, project.path(), buildDate);
    for (const std::string page :
         {"index.html", "beta/index.html", "archive/index.html", "search/index.html", "404.html"})
        expectLinksLeadToAlpha(project / "Build", page);

    preview(site, project.path());
    for (const std::string page : {"index.html", "beta/index.html", "archive/index.html", "search/index.html",
                                   "404.html", "gamma/index.html"})
        expectLinksLeadToAlpha(project / ".Preview", page);

    previewFromBuild(site, project.path());
    expectLinksLeadToAlpha(project / ".Preview", "gamma/index.html");
    site.entries[1].markdown = "Edited.";
    previewEntry("id-beta", site, project.path());
    expectLinksLeadToAlpha(project / ".Preview", "beta/index.html");
    site.entries[1].markdown = "Edited again.";
    StaticSiteGenerator::previewFirstPages(site, project.path(), "id-beta");
    for (const std::string page : {"index.html", "beta/index.html"}) expectLinksLeadToAlpha(project / ".Preview", page);
}

// Links to an address no rule moves, or one the rules lead to no page, stay byte for byte as
// they were without the rules.
TEST(StaticSiteGeneratorDriverTests, SharedLinksToAnAddressNoRuleMovesStayAsWritten) {
    const auto builtPages = [](LoomwrightSite site, std::vector<SiteRedirect> redirects) {
        site.redirects = std::move(redirects);
        TemporaryFolder project;
        build(site, project.path(), buildDate);
        std::map<std::string, std::string> pages = snapshot(project / "Build");
        pages.erase("_redirects");
        return pages;
    };
    const struct {
        std::string linkedAddress;
        std::vector<SiteRedirect> redirects;
    } rows[] = {
        {"beta", {{.from = "alpha", .to = "alpha-new", .createdAt = buildDate}}},
        {"unfinished", {{.from = "unfinished", .to = "never-written", .createdAt = buildDate}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.linkedAddress);
        EXPECT_EQ(builtPages(siteWithSharedLinksTo(row.linkedAddress), row.redirects),
                  builtPages(siteWithSharedLinksTo(row.linkedAddress), {}));
    }
}

// A redirect whose new address is not published leaves the link as written, the same address
// the host leaves it at; one that leads off the site leads the link there too.
TEST(StaticSiteGeneratorDriverTests, LinksToAMovedAddressWithNoPageOrAnotherSiteLeadWhereTheRulesDo) {
    SiteEntry beta = makeEntry("beta");
    beta.markdown = "[Unfinished](/unfinished/) and [away](/away/#top).";
    SiteEntry draft = makeEntry("draft");
    draft.status = SiteEntryStatus::draft;
    LoomwrightSite site = makeSite({beta, draft});
    site.redirects = std::vector<SiteRedirect>{{.from = "unfinished", .to = "draft"},
                                               {.from = "away", .to = "https://elsewhere.example/new"}};
    TemporaryFolder project;
    build(site, project.path(), buildDate);
    const HTMLDocument page = HTMLDocument::parse(readFile(project / "Build/beta/index.html"));
    std::vector<std::string> hrefs;
    for (const HTMLNode& link : page.select(".content a[href]")) hrefs.emplace_back(*link.attribute("href"));
    EXPECT_EQ(hrefs, (std::vector<std::string>{"../unfinished/index.html", "https://elsewhere.example/new#top"}));
}

// A body that shows markup as text (a code sample, in raw HTML or in an imported HTML body)
// shows it as written in every output, whatever the addresses it shows and however they
// moved; the real link beside it leads where the rules lead.
TEST(StaticSiteGeneratorDriverTests, MarkupShownAsTextKeepsItsAddressesInEveryOutput) {
    const std::string sample = R"(<a href="/alpha/">Alpha</a> <img src="/assets/a.png">)";
    const std::string shown = R"(&lt;a href="/alpha/"&gt;Alpha&lt;/a&gt; &lt;img src="/assets/a.png"&gt;)";
    SiteEntry alpha = makeEntry("alpha-new");
    SiteEntry raw = makeEntry("raw");
    raw.markdown = "<pre>" + shown + "</pre>\n\n<p><code>" + shown + R"(</code> and <a href="/alpha/">Alpha</a></p>)";
    SiteEntry imported = makeEntry("imported");
    imported.markdown.reset();
    imported.html = "<pre>" + shown + R"(</pre><p><code>)" + shown + R"(</code> and <a href="/alpha/">Alpha</a></p>)";
    LoomwrightSite site = makeSite({alpha, raw, imported});

    const auto expectShownAsWritten = [&](const fs::path& output, const std::string& slug) {
        SCOPED_TRACE(output.filename().string() + "/" + slug);
        const fs::path page = output / slug / "index.html";
        const HTMLDocument document = HTMLDocument::parse(readFile(page));
        const HTMLNode shownBlock = document.selectFirst(".content pre");
        const HTMLNode shownInline = document.selectFirst(".content p code");
        ASSERT_TRUE(shownBlock);
        ASSERT_TRUE(shownInline);
        std::string block = shownBlock.rawText();
        if (block.ends_with('\n')) block.pop_back();  // a code block's last line ends with a line feed
        EXPECT_EQ(block, sample);
        EXPECT_EQ(shownInline.rawText(), sample);
        const std::vector<HTMLNode> links = document.select(".content a[href]");
        ASSERT_EQ(links.size(), 1u);
        const std::string href(*links.front().attribute("href"));
        const fs::path target = (page.parent_path() / href).lexically_normal();
        EXPECT_EQ(target, output / (site.redirects ? "alpha-new" : "alpha") / "index.html");
    };
    const auto expectEveryOutput = [&] {
        TemporaryFolder project;
        writeFile(project / "site.loomwright.json", "{}");
        build(site, project.path(), buildDate);
        for (const std::string slug : {"raw", "imported"}) expectShownAsWritten(project / "Build", slug);
        preview(site, project.path());
        for (const std::string slug : {"raw", "imported"}) expectShownAsWritten(project / ".Preview", slug);
        site.entries[1].markdown = *site.entries[1].markdown + "\n\nEdited.";
        previewEntry("id-raw", site, project.path());
        expectShownAsWritten(project / ".Preview", "raw");
    };

    expectEveryOutput();
    site.redirects = std::vector<SiteRedirect>{{.from = "alpha", .to = "alpha-new", .createdAt = buildDate}};
    expectEveryOutput();
}

}  // namespace
}  // namespace loomwright
