#include "core/publishing/SiteChecker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/content/SiteContentComposer.h"
#include "core/generator/RedirectRules.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/publishing/SiteCheckerInternal.h"
#include "core/support/HTMLDocument.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {

void PrintTo(const SiteCheckFinding& finding, std::ostream* out) {
    *out << "{" << finding.id << ", " << rawValue(finding.severity) << ", \"" << finding.title << "\", \""
         << finding.detail << "\"}";
}

namespace {

using testing::TemporaryFolder;
using testing::writeFile;
using Findings = std::vector<SiteCheckFinding>;
constexpr auto error = SiteCheckSeverity::error;
constexpr auto warning = SiteCheckSeverity::warning;

Date checkMoment() { return *ISO8601::parse("2026-01-01T00:00:00Z"); }

SiteEntry entry(std::string id, std::string title, SiteEntryKind kind, std::string markdown) {
    SiteEntry result;
    result.slug = id;
    result.id = std::move(id);
    result.title = std::move(title);
    result.kind = kind;
    result.status = SiteEntryStatus::published;
    result.visibility = "public";
    result.markdown = std::move(markdown);
    return result;
}

// A small site that passes the check, with its project folder; each test breaks one thing.
struct CheckedSite {
    TemporaryFolder project;
    LoomwrightSite site;

    CheckedSite() {
        site.title = "Notes";
        site.description = "Short notes.";
        site.baseURL = "https://notes.example.com";
        site.locale = "en_US";
        site.accentColor = "#1473E6";
        site.customColors = SiteColors{"#FFFFFF", "#FFFFFF", "#111111", "#555555", "#DDDDDD"};
        site.logoURL = "/assets/logo.png";
        site.iconURL = "/assets/icon.png";
        site.navigation = {{.label = "About", .url = "/about/"}};
        site.topics = std::vector<SiteTag>{{.id = "t1", .name = "News", .slug = "news"}};
        site.authors = {{.id = "a1", .name = "Ada", .slug = "ada"}};
        SiteEntry post = entry("post", "Hello", SiteEntryKind::post,
                               "[About](/about/) [News](../topic/news/) [Ada](/author/ada/) ![A photo](/assets/photo.png)");
        post.topicIDs = std::vector<std::string>{"t1"};
        post.authorIDs = {"a1"};
        post.featureImage = "/assets/photo.png";
        post.featureImageAlt = "A photo";
        site.entries = {post, entry("about", "About", SiteEntryKind::page, "[Home](/) [Feed](/rss.xml)")};
        for (const char* name : {"logo.png", "icon.png", "photo.png"}) writeFile(project / "Assets" / name, "image");
    }

    Findings findings() const { return SiteChecker::check(site, project.path(), checkMoment()).findings; }
    SiteEntry& post() { return site.entries[0]; }
};

TEST(SiteCheckerTest, ASoundSiteHasNoFindings) {
    const CheckedSite checked;
    EXPECT_EQ(checked.findings(), Findings{});
}

TEST(SiteCheckerTest, SiteWideFindings) {
    const struct {
        std::string_view name;
        std::function<void(LoomwrightSite&)> change;
        Findings expected;
    } rows[] = {
        {"blank title", [](auto& site) { site.title = "   "; },
         {{"site-title", error, "Site name is missing", "Add the name shown in the site header and browser title."}}},
        {"no address", [](auto& site) { site.baseURL = " \n"; },
         {{"public-address", error, "Public address is missing",
           "Add the web address used for canonical links, the sitemap and RSS."}}},
        {"ftp address", [](auto& site) { site.baseURL = "ftp://notes.example.com"; },
         {{"public-address", error, "Public address is not valid",
           "Use a complete address such as https://www.example.com."}}},
        {"no host", [](auto& site) { site.baseURL = "https://"; },
         {{"public-address", error, "Public address is not valid",
           "Use a complete address such as https://www.example.com."}}},
        {"capital scheme, spaces around", [](auto& site) { site.baseURL = "  HTTPS://notes.example.com\n"; }, {}},
        {"description of line breaks", [](auto& site) { site.description = "\n\n"; },
         {{"site-description", warning, "Site description is empty",
           "A short description improves search and link previews."}}},
        {"indexing off, full AI file alone",
         [](auto& site) {
             site.discovery = SiteDiscoverySettings{.searchIndexing = false, .generatesLLMSFullText = true,
                                                    .customRobotsRules = "Disallow: /"};
         },
         {{"search-indexing-off", warning, "Search indexing is off",
           "The generated site asks search engines not to index its pages and omits them from the sitemap."},
          {"llms-full-without-guide", warning, "The complete AI-readable file is disabled",
           "Turn on llms.txt to include llms-full.txt in the next Build."}}},
        {"rules hiding a sub-folder",
         [](auto& site) {
             site.discovery = SiteDiscoverySettings{.searchIndexing = true, .customRobotsRules = "User-agent: *\nDISALLOW: /private"};
         },
         {{"robots-conflict", warning, "Additional crawler rules may hide the site",
           "The advanced robots.txt rules contain Disallow: / while search indexing is enabled."}}},
        {"rule without the space",
         [](auto& site) { site.discovery = SiteDiscoverySettings{.searchIndexing = true, .customRobotsRules = "Disallow:/"}; },
         {}},
        {"no navigation", [](auto& site) { site.navigation.clear(); },
         {{"navigation", warning, "Primary navigation is empty", "Add the links visitors should always be able to reach."}}},
        {"no logo or icon",
         [](auto& site) {
             site.logoURL.reset();
             site.iconURL.reset();
         },
         {{"logo", warning, "No site logo", "The site name will be used as text instead."},
          {"icon", warning, "No browser icon", "Add a small square image for browser tabs and bookmarks."}}},
        {"empty logo text", [](auto& site) { site.logoURL = ""; }, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CheckedSite checked;
        row.change(checked.site);
        EXPECT_EQ(checked.findings(), row.expected);
    }
}

TEST(SiteCheckerTest, ColorFindings) {
    const auto invalid = [](std::string name) {
        return SiteCheckFinding{"color-" + name, error, "Invalid " + name + " color", "Use a six-digit hex color such as #1473E6."};
    };
    const struct {
        std::string_view name;
        std::function<void(LoomwrightSite&)> change;
        Findings expected;
    } rows[] = {
        {"three-digit accent silences contrast",
         [](auto& site) {
             site.accentColor = "#abc";
             site.customColors->ink = "#FFFFFF";
         },
         {invalid("accent")}},
        {"named and bad colours",
         [](auto& site) {
             site.customColors->muted = "grey";
             site.customColors->line = "#DDDDDD ";
         },
         {invalid("secondary text"), invalid("dividers")}},
        {"text as light as the canvas", [](auto& site) { site.customColors->ink = "#FFFFFF"; },
         {{"contrast-text", warning, "Text may be difficult to read",
           "Increase the difference between the Text color and the Canvas or Cards colors."}}},
        {"dark cards under dark text", [](auto& site) { site.customColors->card = "#222222"; },
         {{"contrast-text", warning, "Text may be difficult to read",
           "Increase the difference between the Text color and the Canvas or Cards colors."}}},
        {"pale secondary text", [](auto& site) { site.customColors->muted = "#BBBBBB"; },
         {{"contrast-secondary", warning, "Secondary text has low contrast",
           "Choose a stronger Secondary text color for the current Canvas."}}},
        {"yellow accent", [](auto& site) { site.accentColor = "#ffff00"; },
         {{"contrast-accent", warning, "Accent links may be difficult to see",
           "Choose an Accent color with more contrast against the Canvas."}}},
        {"dividers never compared", [](auto& site) { site.customColors->line = "#FFFFFF"; }, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CheckedSite checked;
        row.change(checked.site);
        EXPECT_EQ(checked.findings(), row.expected);
    }
    EXPECT_DOUBLE_EQ(SiteChecker::contrastRatio(*SiteChecker::RGBColor::fromHex("#000000"),
                                                *SiteChecker::RGBColor::fromHex("#FFFFFF")),
                     21);
}

// An entry in the place of a file the build writes, or of another entry's page, would stop
// the build halfway: the check names it first.
TEST(SiteCheckerTest, EntriesInThePlaceOfTheBuildsFilesAreRouteErrors) {
    const struct {
        const char* name;
        std::vector<SiteEntry> added;
        std::string expected;
    } rows[] = {
        {"the feed's file", {entry("rss.xml", "Feed", SiteEntryKind::page, "")},
         "The URL slug \u201Crss.xml\u201D uses the reserved route \u201Crss.xml\u201D."},
        {"a file of the search page", {entry("search/records-1.json", "Records", SiteEntryKind::page, "")},
         "The URL slug \u201Csearch/records-1.json\u201D uses the reserved route \u201Csearch\u201D."},
        {"another entry's page",
         {entry("news", "News", SiteEntryKind::page, ""), entry("news/index.html", "Old news", SiteEntryKind::page, "")},
         "The URL slug \u201Cnews/index.html\u201D of \u201COld news\u201D collides with the page of \u201CNews\u201D."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CheckedSite checked;
        checked.site.entries.insert(checked.site.entries.end(), row.added.begin(), row.added.end());
        EXPECT_EQ(checked.findings(), (Findings{{"route-0", error, "A public URL needs attention", row.expected}}));
    }
}

// What a static host cannot tell apart, or never receives, is refused before a build.
TEST(SiteCheckerTest, SlugsThatMeetOnceDecodedAndHiddenNamesAreRouteErrors) {
    const struct {
        const char* name;
        std::vector<SiteEntry> added;
        Findings expected;
    } rows[] = {
        {"a slug that spells another once decoded",
         {entry("caf%C3%A9-twin", "Encoded", SiteEntryKind::page, ""), entry("caf\u00E9-twin", "Caf\u00E9", SiteEntryKind::page, "")},
         {{"route-0", error, "A public URL needs attention",
           "\u201CEncoded\u201D and \u201CCaf\u00E9\u201D use the same URL slug \u201Ccaf\u00E9-twin\u201D."}}},
        {"a hidden name",
         {entry("notes/.draft", "Draft", SiteEntryKind::page, "")},
         {{"route-0", error, "A public URL needs attention",
           "The URL slug \u201Cnotes/.draft\u201D of \u201CDraft\u201D uses the hidden name \u201C.draft\u201D, which is "
           "never published."}}},
        // The entry's links are resolved against its page's address as the build writes it.
        {"a link relative to a slug with a question mark",
         {entry("what?", "Question", SiteEntryKind::page, "[Sibling](sibling/)"),
          entry("what?/sibling", "Sibling", SiteEntryKind::page, "")},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CheckedSite checked;
        checked.site.entries.insert(checked.site.entries.end(), row.added.begin(), row.added.end());
        EXPECT_EQ(checked.findings(), row.expected);
    }
}

TEST(SiteCheckerTest, EntryFindings) {
    {
        SCOPED_TRACE("no title and no slug");
        CheckedSite checked;
        checked.post().title = "";
        checked.post().slug = "";
        const std::vector<SiteEntry> entries = {checked.post(), checked.site.entries[1]};
        const std::string routeProblem = StaticSiteGenerator::routeProblems(checked.site, entries).at(0);
        EXPECT_EQ(checked.findings(),
                  (Findings{{"entry-title-post", error, "A published item has no title", "Add a title before publishing //."},
                            {"entry-slug-post", error, " has no URL", "Add the final part of its public address."},
                            {"route-0", error, "A public URL needs attention", routeProblem}}));
    }
    {
        SCOPED_TRACE("feature image without description");
        CheckedSite checked;
        checked.post().featureImageAlt = " ";
        EXPECT_EQ(checked.findings(), (Findings{{"entry-alt-post", warning, "Hello has an image without alternative text",
                                                 "Describe the image for readers who cannot see it."}}));
    }
    {
        SCOPED_TRACE("nothing public");
        CheckedSite checked;
        for (SiteEntry& each : checked.site.entries) each.status = SiteEntryStatus::draft;
        EXPECT_EQ(checked.findings(),
                  (Findings{{"published-content", warning, "Nothing is published",
                             "The generated site will not contain any public articles or pages."},
                            {"broken-navigation-0", warning, "Navigation link \u201CAbout\u201D has no published destination",
                             "The link /about/ does not match a page that will be included in the current Build."}}));
    }
}

TEST(SiteCheckerTest, ReusableBlockFindingsCoverEveryEntryOnce) {
    CheckedSite checked;
    SiteEntry draft = entry("draft", "Draft", SiteEntryKind::post, "{{block:gone}} {{block:a}}");
    draft.status = SiteEntryStatus::draft;
    SiteEntry other = draft;
    other.id = other.slug = "other";
    checked.site.entries.push_back(draft);
    checked.site.entries.push_back(other);
    checked.site.reusableBlocks = std::vector<SiteReusableBlock>{{.id = "a", .markdown = "{{block:b}}"},
                                                                 {.id = "b", .markdown = "{{block:a}}"}};
    const auto cyclic = SiteContentComposer::entryMarkdown(draft, checked.site).cyclicBlockIDs;
    ASSERT_FALSE(cyclic.empty());

    Findings expected{{"missing-reusable-block-gone", error, "A reusable block is missing",
                       "Restore the block reference gone or remove it from the content."}};
    for (const std::string& block : cyclic)
        expected.push_back({"cyclic-reusable-block-" + block, error, "Reusable blocks refer to each other",
                            "Remove the circular reference involving block " + block + "."});
    EXPECT_EQ(checked.findings(), expected);
}

TEST(SiteCheckerTest, ReferenceFindings) {
    {
        SCOPED_TRACE("deleted logo");
        CheckedSite checked;
        std::filesystem::remove(checked.project / "Assets" / "logo.png");
        checked.site.iconURL = "https://cdn.example.com/assets/elsewhere.png";
        writeFile(checked.project / "Assets" / "elsewhere.png", "found here all the same");
        EXPECT_EQ(checked.findings(),
                  (Findings{{"missing-site-logo", error, "The site logo file is missing",
                             "Choose the site logo again or restore /assets/logo.png in the project\u2019s Assets folder."}}));
    }
    {
        SCOPED_TRACE("missing content and feature images");
        CheckedSite checked;
        checked.post().markdown = "![one](/assets/photo.png) ![two](/assets/gone.png) ![web](https://example.com/x.png)";
        checked.post().featureImage = "/assets/cover.png";
        EXPECT_EQ(checked.findings(),
                  (Findings{{"missing-asset-post-1", error, "Hello uses a missing image",
                             "Restore /assets/gone.png in the project\u2019s Assets folder or choose another image."},
                            {"missing-asset-post-3", error, "Hello uses a missing image",
                             "Restore /assets/cover.png in the project\u2019s Assets folder or choose another image."}}));
    }
    {
        SCOPED_TRACE("links");
        CheckedSite checked;
        writeFile(checked.project / "Assets" / "guide.pdf", "pdf");
        checked.post().title = "  ";
        checked.post().markdown =
            "[a](/about) [b](/about/index.html) [c](/ABOUT/) [d](#top) [e](?page=2) [f](//cdn.example.com/x) "
            "[g](mailto:me@example.com) [h](https://notes.example.com/nowhere/) [i](/sitemap.xml) [j](/search/) "
            "[k](/assets/guide.pdf) [l](/assets/missing.pdf) [m](/assets/%2E%2E/guide.pdf)";
        const auto link = [](int position, std::string written) {
            return SiteCheckFinding{"broken-link-post-" + std::to_string(position), warning,
                                    "post links to a page that will not be published",
                                    "The link " + written +
                                        " does not match a published page, article, topic, author or local asset."};
        };
        EXPECT_EQ(checked.findings(), (Findings{{"entry-title-post", error, "A published item has no title",
                                                 "Add a title before publishing /post/."},
                                                link(2, "/ABOUT/"), link(9, "/search/"), link(11, "/assets/missing.pdf"),
                                                link(12, "/assets/%2E%2E/guide.pdf")}));
    }
    {
        SCOPED_TRACE("navigation gets no exception for files");
        CheckedSite checked;
        writeFile(checked.project / "Assets" / "guide.pdf", "pdf");
        checked.site.secondaryNavigation = {{.label = "Guide", .url = "/assets/guide.pdf"},
                                            {.label = "Elsewhere", .url = "https://example.org/"}};
        EXPECT_EQ(checked.findings(),
                  (Findings{{"broken-navigation-1", warning, "Navigation link \u201CGuide\u201D has no published destination",
                             "The link /assets/guide.pdf does not match a page that will be included in the current Build."}}));
    }
    {
        // Emphasis around links, repeated in one paragraph, keeps the library busy for
        // minutes: the renderer's fallback gives the page, and its writer is told.
        SCOPED_TRACE("markdown too costly to render as written");
        CheckedSite checked;
        std::string markdown;
        for (int use = 0; use < 30'000; ++use) markdown += "*[a](#b)* ";
        checked.post().markdown = markdown;
        EXPECT_EQ(checked.findings(),
                  (Findings{{"costly-markdown-post", warning, "Hello is too costly to render as written",
                             "Its Markdown took more time or memory than a page of its length may take, so parts of "
                             "it are shown as plain text. Shorten it, or break up long runs of links, references or "
                             "emphasis."}}));
    }
    {
        SCOPED_TRACE("without a project folder nothing is looked up");
        CheckedSite checked;
        std::filesystem::remove(checked.project / "Assets" / "logo.png");
        checked.post().markdown = "![gone](/assets/gone.png) [pdf](/assets/photo.png)";
        EXPECT_EQ(SiteChecker::check(checked.site, std::nullopt, checkMoment()).findings,
                  (Findings{{"broken-link-post-0", warning, "Hello links to a page that will not be published",
                             "The link /assets/photo.png does not match a published page, article, topic, author or local asset."}}));
    }
}

// The build writes a site-rooted link to an address a redirect moved as a link to where the
// rules lead, so only such a link the rules lead to no published page is named, and every
// link the build leaves as written (one relative to its page).
TEST(SiteCheckerTest, LinksToAnAddressARedirectMovedAreNamedOnlyWhenTheRulesLeadNowhere) {
    CheckedSite checked;
    SiteEntry draft = entry("draft", "Draft", SiteEntryKind::page, "Not yet.");
    draft.status = SiteEntryStatus::draft;
    checked.site.entries.push_back(draft);
    checked.site.redirects = std::vector<SiteRedirect>{{.from = "old-about", .to = "about"},
                                                       {.from = "/older-about/", .to = "/old-about/"},
                                                       {.from = "unfinished", .to = "draft"},
                                                       {.from = "away", .to = "https://example.org/"},
                                                       {.from = "loop", .to = "loop-back"},
                                                       {.from = "loop-back", .to = "loop"}};
    checked.post().markdown = "[a](/old-about/) [b](/old-about/#team) [c](../old-about/) [d](/older-about) "
                              "[e](/unfinished/) [f](/away/) [g](/loop/) [h](/old-about/index.html)";
    const auto link = [](int position, std::string written) {
        return SiteCheckFinding{"broken-link-post-" + std::to_string(position), warning,
                                "Hello links to a page that will not be published",
                                "The link " + written +
                                    " does not match a published page, article, topic, author or local asset."};
    };
    // The build leaves a link relative to its page as written, dead.
    EXPECT_EQ(checked.findings(), (Findings{link(2, "../old-about/"), link(4, "/unfinished/"), link(6, "/loop/")}));
}

// The menus lead where the pages' links do: a menu link to an address a redirect moved is
// named only when the rules lead to no published page, or when the page writes it in a form
// the build does not follow (relative to the page).
TEST(SiteCheckerTest, MenuLinksToAnAddressARedirectMovedAreNamedOnlyWhenThePagesLeadNowhere) {
    CheckedSite checked;
    checked.site.redirects = std::vector<SiteRedirect>{{.from = "old-about", .to = "about"},
                                                       {.from = "unfinished", .to = "never-written"},
                                                       {.from = "away", .to = "https://example.org/"}};
    checked.site.navigation = {{.label = "About", .url = "/old-about/"},
                               {.label = "Team", .url = "/old-about/index.html#team"},
                               {.label = "Soon", .url = "/unfinished/"}};
    checked.site.secondaryNavigation = {{.label = "Old", .url = "/old-about"},
                                        {.label = "Away", .url = "/away/"},
                                        {.label = "Relative", .url = "old-about/"}};
    const auto menu = [](int number, std::string label, std::string written) {
        return SiteCheckFinding{"broken-navigation-" + std::to_string(number), warning,
                                "Navigation link \u201C" + label + "\u201D has no published destination",
                                "The link " + written +
                                    " does not match a page that will be included in the current Build."};
    };
    EXPECT_EQ(checked.findings(), (Findings{menu(2, "Soon", "/unfinished/"), menu(5, "Relative", "old-about/")}));
}

// Where the link named "Link" in a built page's content leads when the site folder is opened
// from disk: the file its href names (a folder's page for a folder), resolved against the
// page's folder; none when no such file was written.
std::optional<std::filesystem::path> builtLinkTarget(const std::filesystem::path& output, const std::string& slug) {
    const std::filesystem::path page = output / slug / "index.html";
    const HTMLDocument document = HTMLDocument::parse(testing::readFile(page));
    for (const HTMLNode& link : document.select(".content a[href]")) {
        if (link.textContent() != "Link") continue;
        const std::string href(*link.attribute("href"));
        const std::string path = href.substr(0, href.find_first_of("?#"));
        std::filesystem::path target = (page.parent_path() / path).lexically_normal();
        if (path.empty() || path.ends_with('/')) target /= "index.html";
        if (!std::filesystem::is_regular_file(target)) return std::nullopt;
        return target.lexically_relative(output);
    }
    return std::nullopt;
}

std::string fileOrNothing(const std::filesystem::path& file) {
    return std::filesystem::exists(file) ? testing::readFile(file) : std::string();
}

// The build, its `_redirects`, both previews and Site Check read an address alike: a link
// the build leads to a page is not named, and every link it leaves dead is.
TEST(SiteCheckerTest, TheBuildAndSiteCheckReadEveryAddressAlike) {
    const Date createdAt = checkMoment();
    const struct {
        std::string_view name;
        std::vector<SiteRedirect> rules;
        std::string body;
        std::string redirects;                        // the built `_redirects`
        std::optional<std::filesystem::path> leadsTo;  // below the output; none: dead
    } rows[] = {
        {"imported rule to a page file", RedirectRules::parse("/old-page/ /about-us/index.html 301\n", createdAt),
         "[Link](/old-page/)", "/old-page/ /about-us/ 301\n", "about-us/index.html"},
        {"rule from a page file", {{.from = "/old-page/index.html", .to = "about-us", .createdAt = createdAt}},
         "[Link](/old-page)", "/old-page/ /about-us/ 301\n", "about-us/index.html"},
        {"link to a page file", {{.from = "old-page", .to = "/about-us", .createdAt = createdAt}},
         "[Link](/old-page/index.html#team)", "/old-page/ /about-us/ 301\n", "about-us/index.html"},
        {"rule to the home page file", {{.from = "old-page", .to = "/index.html", .createdAt = createdAt}},
         "[Link](/old-page/)", "/old-page/ / 301\n", "index.html"},
        {"single-quoted link", {{.from = "old-page", .to = "about-us", .createdAt = createdAt}},
         "<a href='/old-page/'>Link</a>", "/old-page/ /about-us/ 301\n", "about-us/index.html"},
        {"link with a character reference", {{.from = "old-page", .to = "about-us", .createdAt = createdAt}},
         "<a href=\"/old&#45;page/\">Link</a>", "/old-page/ /about-us/ 301\n", "about-us/index.html"},
        {"link relative to its page", {{.from = "about", .to = "about-us", .createdAt = createdAt}},
         "[Link](../about/)", "/about/ /about-us/ 301\n", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CheckedSite checked;
        checked.site.navigation.clear();
        checked.site.entries[1].slug = "about-us";
        checked.post().markdown = row.body;
        checked.site.redirects = row.rules;
        const std::filesystem::path& project = checked.project.path();
        writeFile(project / "site.loomwright.json", "{}");

        StaticSiteGenerator::build(checked.site, project, checkMoment());
        // The post's topic keeps its page from before topics as well.
        EXPECT_EQ(fileOrNothing(project / "Build/_redirects"), row.redirects + "/tag/news/ /topic/news/ 301\n");
        EXPECT_EQ(builtLinkTarget(project / "Build", "post"), row.leadsTo);
        StaticSiteGenerator::preview(checked.site, project);
        EXPECT_EQ(builtLinkTarget(project / ".Preview", "post"), row.leadsTo);
        *checked.post().markdown += "\n\nEdited.";
        StaticSiteGenerator::previewEntry("post", checked.site, project);
        EXPECT_EQ(builtLinkTarget(project / ".Preview", "post"), row.leadsTo);

        Findings brokenLinks;
        for (const SiteCheckFinding& finding : checked.findings())
            if (finding.id.starts_with("broken-link-")) brokenLinks.push_back(finding);
        EXPECT_EQ(brokenLinks.size(), row.leadsTo ? 0u : 1u);
    }
}

// A file the build copies but the upload leaves out is missing from the published site.
TEST(SiteCheckerTest, FilesTheUploadLeavesOutAreNamedBeforePublishing) {
    const auto unpublishedImage = [](int position, std::string address) {
        return SiteCheckFinding{"unpublished-asset-post-" + std::to_string(position), error,
                                "Hello uses an image that will not be published",
                                "Names beginning with a dot are left out of the upload. Rename " + address +
                                    " in the project\u2019s Assets folder or choose another image."};
    };
    const struct {
        const char* name;
        std::function<void(LoomwrightSite&)> change;
        Findings expected;
    } rows[] = {
        {"a hidden image in the body and as the feature image",
         [](auto& site) {
             site.entries[0].markdown = "![Dot](/assets/.dot.png) ![Fine](/assets/not.hidden.png)";
             site.entries[0].featureImage = "/assets/.dot.png";
         },
         {unpublishedImage(0, "/assets/.dot.png"), unpublishedImage(2, "/assets/.dot.png")}},
        // Renaming the file alone would not publish it: the advice names the folder.
        {"hidden folders, and a hidden name spelt with an escape",
         [](auto& site) {
             site.entries[0].markdown =
                 "![A](/assets/.drafts/photo.png) ![B](/assets/%2Edot.png) ![C](/assets/photos/.old/in.png)";
         },
         {{"unpublished-asset-post-0", error, "Hello uses an image that will not be published",
           "Names beginning with a dot are left out of the upload. Rename the folder \u201C.drafts\u201D in the "
           "project\u2019s Assets folder, which holds /assets/.drafts/photo.png, or choose another image."},
          unpublishedImage(1, "/assets/%2Edot.png"),
          {"unpublished-asset-post-2", error, "Hello uses an image that will not be published",
           "Names beginning with a dot are left out of the upload. Rename the folder \u201Cphotos/.old\u201D in the "
           "project\u2019s Assets folder, which holds /assets/photos/.old/in.png, or choose another image."}}},
        {"a logo in a hidden folder",
         [](auto& site) { site.logoURL = "/assets/.drafts/photo.png"; },
         {{"unpublished-site-logo", error, "The site logo file will not be published",
           "Names beginning with a dot are left out of the upload. Rename the folder \u201C.drafts\u201D in the "
           "project\u2019s Assets folder, which holds /assets/.drafts/photo.png, and choose the site logo again."}}},
        {"a hidden logo",
         [](auto& site) { site.logoURL = "/assets/.dot.png"; },
         {{"unpublished-site-logo", error, "The site logo file will not be published",
           "Names beginning with a dot are left out of the upload. Rename /assets/.dot.png in the project\u2019s "
           "Assets folder and choose the site logo again."}}},
        // Restoring it is what it needs first.
        {"a hidden image that is missing",
         [](auto& site) { site.entries[0].markdown = "![Gone](/assets/.gone.png)"; },
         {{"missing-asset-post-0", error, "Hello uses a missing image",
           "Restore /assets/.gone.png in the project\u2019s Assets folder or choose another image."}}},
        {"a link to a hidden file",
         [](auto& site) { site.entries[0].markdown = "[Guide](/assets/.guide.pdf) [Fine](/assets/not.hidden.png)"; },
         {{"broken-link-post-0", warning, "Hello links to a page that will not be published",
           "The link /assets/.guide.pdf does not match a published page, article, topic, author or local asset."}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CheckedSite checked;
        for (const char* name : {".dot.png", ".drafts/photo.png", ".guide.pdf", "not.hidden.png", "photos/.old/in.png"})
            writeFile(checked.project / "Assets" / name, "file");
        row.change(checked.site);
        EXPECT_EQ(checked.findings(), row.expected);
    }
}

// The build does not follow links: an image reached through one is missing once published.
TEST(SiteCheckerTest, ImagesReachedThroughALinkAreNamedBeforePublishing) {
    TemporaryFolder outside;
    for (const char* name : {"linked.png", "folder/secret.png", "folder/guide.pdf"}) writeFile(outside / name, "file");
    {
        SCOPED_TRACE("a linked file and a file in a linked folder");
        CheckedSite checked;
        std::filesystem::create_symlink(outside / "linked.png", checked.project / "Assets/linked.png");
        std::filesystem::create_symlink(outside / "folder", checked.project / "Assets/linkdir");
        checked.site.logoURL = "/assets/linked.png";
        checked.post().markdown =
            "![Linked](/assets/linked.png) ![Secret](/assets/linkdir/secret.png) [Guide](/assets/linkdir/guide.pdf)";
        EXPECT_EQ(checked.findings(),
                  (Findings{{"linked-site-logo", error, "The site logo file will not be published",
                             "The build does not follow links. Replace the link /assets/linked.png in the project\u2019s "
                             "Assets folder with a copy of the file it leads to."},
                            {"linked-asset-post-0", error, "Hello uses an image that will not be published",
                             "The build does not follow links. Replace the link /assets/linked.png in the project\u2019s "
                             "Assets folder with a copy of the file it leads to, or choose another image."},
                            {"linked-asset-post-1", error, "Hello uses an image that will not be published",
                             "The build does not follow links. Replace the link \u201Clinkdir\u201D in the "
                             "project\u2019s Assets folder, which holds /assets/linkdir/secret.png, with a copy of the "
                             "folder it leads to, or choose another image."},
                            {"broken-link-post-0", warning, "Hello links to a page that will not be published",
                             "The link /assets/linkdir/guide.pdf does not match a published page, article, topic, author "
                             "or local asset."}}));
    }
    {
        SCOPED_TRACE("a linked Assets folder");
        CheckedSite checked;
        std::filesystem::rename(checked.project / "Assets", outside / "Assets");
        std::filesystem::create_symlink(outside / "Assets", checked.project / "Assets");
        const std::string detail = "The build does not follow links. Replace the link that is the project\u2019s "
                                   "Assets folder with a copy of the folder it leads to";
        const auto linkedImage = [&](int position) {
            return SiteCheckFinding{"linked-asset-post-" + std::to_string(position), error,
                                    "Hello uses an image that will not be published",
                                    detail + ", or choose another image."};
        };
        EXPECT_EQ(checked.findings(),
                  (Findings{{"linked-site-logo", error, "The site logo file will not be published", detail + "."},
                            {"linked-browser-icon", error, "The browser icon file will not be published", detail + "."},
                            linkedImage(0), linkedImage(1)}));
    }
}

// A file of the active theme is published where the project's file of the same name in the
// folder "theme" of Assets would be.
TEST(SiteCheckerTest, FilesOfAssetsWhosePlaceTheThemesFilesTakeAreNamed) {
    CheckedSite checked;
    writeFile(checked.project / "Assets/theme/logo.png", "the owner's");
    SiteCustomTheme theme;
    theme.id = "theme";
    theme.assets = std::vector<SiteThemeAsset>{{.filename = "images/logo.png", .data = "the theme's"},
                                               {.filename = "brand.woff2", .data = "a font"}};
    checked.site.customThemes = std::vector<SiteCustomTheme>{theme};
    checked.site.activeCustomThemeID = "theme";
    EXPECT_EQ(checked.findings(),
              (Findings{{"theme-file-logo.png", warning, "A theme file takes the place of /assets/theme/logo.png",
                         "The active theme publishes its own logo.png at that address, so theme/logo.png in the "
                         "project\u2019s Assets folder is never published. Rename it or move it out of the folder "
                         "\u201Ctheme\u201D, then choose it again where it is used."}}));

    checked.site.activeCustomThemeID.reset();
    EXPECT_EQ(checked.findings(), Findings{});
}

// The build writes the stylesheet, and the theme's files when the theme has any, in
// "assets": a file of Assets in their place is never published.
TEST(SiteCheckerTest, FilesOfAssetsInThePlaceOfTheGeneratorsOwnAreNamed) {
    CheckedSite checked;
    writeFile(checked.project / "Assets/site.css", "body{background:red}");
    writeFile(checked.project / "Assets/theme", "a file");
    const SiteCheckFinding stylesheet{"generated-file-site.css", warning,
                                      "The site\u2019s stylesheet takes the place of /assets/site.css",
                                      "The build publishes the site\u2019s own stylesheet at that address, so site.css "
                                      "in the project\u2019s Assets folder is never published. Rename it, then choose "
                                      "it again where it is used."};
    EXPECT_EQ(checked.findings(), Findings{stylesheet});

    SiteCustomTheme theme;
    theme.id = "theme";
    theme.assets = std::vector<SiteThemeAsset>{{.filename = "logo.png", .data = "the theme's"}};
    checked.site.customThemes = std::vector<SiteCustomTheme>{theme};
    checked.site.activeCustomThemeID = "theme";
    EXPECT_EQ(checked.findings(),
              (Findings{stylesheet,
                        {"generated-file-theme", warning, "The theme\u2019s files take the place of /assets/theme",
                         "The active theme publishes its own files in the folder /assets/theme/, so the file theme in "
                         "the project\u2019s Assets folder is never published. Rename it, then choose it again where "
                         "it is used."}}));
}

// However an image's address is written, a link on its way is named; one that leads
// nowhere is a link to replace, not an image to restore.
TEST(SiteCheckerTest, LinkedImagesAreNamedHoweverWrittenAndWhereverTheyLead) {
    TemporaryFolder outside;
    writeFile(outside / "ext.png", "file");
    CheckedSite checked;
    std::filesystem::create_symlink(outside / "ext.png", checked.project / "Assets/ext.png");
    std::filesystem::create_symlink(outside / "gone.png", checked.project / "Assets/broken.png");
    std::filesystem::create_symlink("loop.png", checked.project / "Assets/loop.png");
    checked.site.logoURL = "/assets/loop.png";
    checked.post().markdown =
        "![r](../assets/ext.png) ![b](/assets/broken.png) ![l](./../assets/loop.png?v=2) ![m](../assets/none.png)";
    const std::string nowhere = " in the project\u2019s Assets folder, which leads nowhere, with the image file itself";
    EXPECT_EQ(checked.findings(),
              (Findings{{"linked-site-logo", error, "The site logo file will not be published",
                         "The build does not follow links. Replace the link /assets/loop.png" + nowhere + "."},
                        {"linked-asset-post-0", error, "Hello uses an image that will not be published",
                         "The build does not follow links. Replace the link /assets/ext.png in the project\u2019s "
                         "Assets folder with a copy of the file it leads to, or choose another image."},
                        {"linked-asset-post-1", error, "Hello uses an image that will not be published",
                         "The build does not follow links. Replace the link /assets/broken.png" + nowhere +
                             ", or choose another image."},
                        {"linked-asset-post-2", error, "Hello uses an image that will not be published",
                         "The build does not follow links. Replace the link /assets/loop.png" + nowhere +
                             ", or choose another image."},
                        {"missing-asset-post-3", error, "Hello uses a missing image",
                         "Restore /assets/none.png in the project\u2019s Assets folder or choose another image."}}));
}

TEST(SiteCheckerTest, RoutesAreNormalizedAndLinksResolvedAsABrowserWould) {
    const struct {
        std::string_view path, route;
    } routes[] = {{"", "/"},          {"index.html", "/"},          {"/blog/index.html", "/blog/"},
                  {"about", "/about/"}, {"rss.xml", "/rss.xml/"},    {"//a//b//", "/a//b/"},
                  {"/About/", "/About/"}};
    for (const auto& row : routes) EXPECT_EQ(SiteChecker::normalizedRoute(row.path), row.route) << row.path;

    const std::string base = std::string(SiteChecker::placeholderBase) + "/de/post/";
    const struct {
        std::string_view link;
        std::optional<std::string> route;
    } links[] = {
        {"../other/", "/de/other/"},   {"other", "/de/post/other/"}, {" /about?x=1#top ", "/about/"},
        {"/caf%C3%A9/", "/caf\u00E9/"}, {"#top", std::nullopt},       {"?page=2", std::nullopt},
        {"//example.com/", std::nullopt}, {"tel:123", std::nullopt},  {"https://site-check.loomwright.invalid/x", std::nullopt},
        {"", std::nullopt},            {"a b", std::nullopt},
    };
    for (const auto& row : links) EXPECT_EQ(SiteChecker::internalRoute(row.link, base), row.route) << row.link;
}

TEST(SiteCheckerTest, PublicRoutesFollowWhatPostsUse) {
    LoomwrightSite site;
    site.locale = "en";
    site.topics = std::vector<SiteTag>{{.id = "t1", .slug = "news"}, {.id = "t2", .slug = "unused"},
                                       {.id = "t3", .slug = "shared"}};
    site.tags = {{.id = "g1", .slug = "rust"}, {.id = "g2", .slug = "shared"}, {.id = "g3", .slug = "page-only"}};
    site.authors = {{.id = "a1", .slug = "ada"}, {.id = "a2", .slug = "bob"}};
    SiteEntry post = entry("hello", "Hello", SiteEntryKind::post, "");
    post.topicIDs = std::vector<std::string>{"t1"};
    post.tagIDs = {"g1"};
    post.authorIDs = {"a1"};
    SiteEntry page = entry("about", "About", SiteEntryKind::page, "");
    page.tagIDs = {"g3"};
    page.authorIDs = {"a2"};
    page.languageCode = "de";

    const std::set<std::string> expected{"/", "/404.html/", "/sitemap.xml/", "/rss.xml/", "/robots.txt/",
                                         "/llms.txt/", "/llms-full.txt/", "/hello/", "/de/about/", "/topic/news/",
                                         "/tag/rust/", "/tag/news/", "/tag/unused/", "/author/ada/"};
    EXPECT_EQ(SiteChecker::publicRoutes(site, {post, page}), expected);
}

TEST(SiteCheckerTest, AssetLookupStaysInsideTheAssetsFolder) {
    TemporaryFolder project;
    writeFile(project / "Assets" / "guide.pdf", "pdf");
    writeFile(project / "Assets" / "a b.png", "png");
    writeFile(project / "secret.txt", "outside");
    const struct {
        std::string_view reference;
        bool exists;
    } rows[] = {
        {"/assets/guide.pdf", true},          {"https://cdn.example.com/assets/guide.pdf", true},
        {"/assets/a%20b.png", true},          {"/assets//guide.pdf", true},
        {"/assets/missing.pdf", false},       {"/assets/", false},
        {"/assets", false},                   {"/images/guide.pdf", false},
        {"/assets/../secret.txt", false},     {"/assets/%2E%2E/secret.txt", false},
        {"/assets/a b.png", true},
    };
    for (const auto& row : rows) EXPECT_EQ(SiteChecker::assetExists(row.reference, project.path()), row.exists) << row.reference;
}

// Shown with limits a small site passes: 40 records need several files of 2,000 bytes.
TEST(SiteCheckerTest, SearchFindingWhenTheSearchFilesLeaveTextsOut) {
    const Findings leftOut{{"search-text", warning, "Search covers titles and excerpts only",
                            "The site holds more text than its search page can load, so words further into an entry "
                            "are not found. Excerpts that name what each entry is about help readers find it."}};
    const struct {
        const char* name;
        std::string body;
        bool excludedFromIndex;
        std::size_t textBudget;
        Findings expected;
    } rows[] = {
        {"a useful cut of every text fits", std::string(400, 'w'), false, 40 * 250, {}},
        {"too little room for any text", std::string(400, 'w'), false, 40 * 100, leftOut},
        {"no entry has text", "", false, 0, {}},
        {"the long texts are not searched", std::string(400, 'w'), true, 0, {}},
        // The text searched is the page's: a block's words count, a marker naming none adds nothing.
        {"a block's text is searched", "{{block:long}}", false, 40 * 100, leftOut},
        {"a marker naming no block has no text", "{{block:gone}}", false, 0, {}},
    };
    LoomwrightSite site = CheckedSite().site;
    site.reusableBlocks =
        std::vector<SiteReusableBlock>{{.id = "long", .name = "Long", .markdown = std::string(400, 'w')}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<SiteEntry> entries;
        for (int index = 0; index < 40; ++index) {
            entries.push_back(entry("post-" + std::to_string(index), "Post", SiteEntryKind::post, row.body));
            entries.back().excerpt = "An excerpt.";
            entries.back().excludeFromIndex = row.excludedFromIndex;
        }
        EXPECT_EQ(SiteChecker::searchFindings(site, entries, checkMoment(), 2'000, row.textBudget), row.expected);
    }
}

TEST(SiteCheckerTest, OnlyErrorsStopPublishing) {
    const SiteCheckReport report{{{"logo", warning, "No site logo", ""}, {"site-title", error, "Site name is missing", ""}}};
    EXPECT_FALSE(report.isReady());
    EXPECT_EQ(report.errors().size(), 1u);
    EXPECT_EQ(report.warnings().front().id, "logo");
    EXPECT_TRUE((SiteCheckReport{{{"logo", warning, "No site logo", ""}}}.isReady()));
    EXPECT_TRUE(SiteCheckReport{}.isReady());
}

}  // namespace
}  // namespace loomwright
