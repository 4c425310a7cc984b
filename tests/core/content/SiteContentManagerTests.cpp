/*
 * Checks the two operations of SiteContentManager that work on entries in memory: duplicate, which
 * turns an entry into a new draft under a free slug, and internalLinks, which returns the titles
 * of entries whose body links to a given slug. Most tests walk a table of rows, build small
 * entries with the helpers below, and compare the returned value with the row. In the link tests
 * the linking entry's own slug matters as much as its href, because relative links are resolved
 * from that entry's page. Every test builds its own entries and sites, so no state passes between
 * them.
 */
#include "core/content/SiteContentManager.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/support/ISO8601.h"
#include "core/support/UUID.h"

namespace loomwright {
namespace {

SiteEntry entryWithSlug(std::string slug, std::string title = "") {
    SiteEntry entry;
    // The id is copied before the next line moves slug away. With the two lines swapped, the id
    // would be taken from a moved-from string, whose content is unspecified.
    entry.id = slug;
    entry.slug = std::move(slug);
    entry.title = std::move(title);
    entry.visibility = "public";
    return entry;
}

std::vector<SiteEntry> entriesWithSlugs(const std::vector<std::string>& slugs) {
    std::vector<SiteEntry> entries;
    for (const auto& slug : slugs) entries.push_back(entryWithSlug(slug));
    return entries;
}

// Candidates run launch-copy, launch-copy-2, launch-copy-3 and so on, and the first one that no
// entry holds wins. With launch-copy and launch-copy-3 taken the result is launch-copy-2, so
// counting on from the highest number would fail. A title made only of white space becomes
// Untitled, but any other title keeps its spaces, which is why " Spaced " ends up with two spaces
// before Copy.
TEST(SiteContentManagerTest, DuplicateNamesTheCopyAndFindsAFreeSlug) {
    const struct {
        std::string_view name;
        std::string title, slug;
        std::vector<std::string> used;
        std::string expectedTitle, expectedSlug;
    } rows[] = {
        {"first free number", "Launch", "launch", {"launch", "launch-copy", "launch-copy-2"}, "Launch Copy", "launch-copy-3"},
        {"copy slug free", "Launch", "launch", {"launch"}, "Launch Copy", "launch-copy"},
        {"gap in the numbers is filled", "Launch", "launch", {"launch-copy", "launch-copy-3"}, "Launch Copy",
         "launch-copy-2"},
        {"letter case counts", "Launch", "launch", {"Launch-Copy"}, "Launch Copy", "launch-copy"},
        {"empty title and slug", "", "", {""}, "Untitled Copy", "untitled-copy"},
        {"untitled copy taken", "", "", {"untitled-copy"}, "Untitled Copy", "untitled-copy-2"},
        {"blank title", " \n\t\u00A0", "draft", {}, "Untitled Copy", "draft-copy"},
        {"title kept untrimmed", " Spaced ", "spaced", {}, " Spaced  Copy", "spaced-copy"},
        {"blank slug is not empty", "Odd", " ", {}, "Odd Copy", " -copy"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SiteEntry entry = entryWithSlug(row.slug, row.title);
        // The original is not added to the list here. The rows with an empty list therefore show
        // that the -copy suffix is added even when nothing holds the original slug.
        const SiteEntry copy = SiteContentManager::duplicate(entry, entriesWithSlugs(row.used));
        EXPECT_EQ(copy.title, row.expectedTitle);
        EXPECT_EQ(copy.slug, row.expectedSlug);
    }
}

TEST(SiteContentManagerTest, DuplicateIsAFreshDraftWithEverythingElseCopied) {
    // The fields are filled in so that the comparison of whole entries at the end notices a value
    // that duplicate loses on the way.
    SiteEntry entry{
        .id = "original",
        .title = "Launch",
        .slug = "launch",
        .kind = SiteEntryKind::page,
        .status = SiteEntryStatus::published,
        .visibility = "members",
        .html = "<p>Body</p>",
        .markdown = "Body",
        .plainText = "Body",
        .excerpt = "Short",
        .featureImage = "/assets/cover.png",
        .featureImageAlt = "Cover",
        .featureImageCredit = "Someone",
        .featureImageCreditURL = "https://example.com/someone",
        .featureImageSourceName = "Stock",
        .featureImageSourceURL = "https://stock.example.com",
        .featured = true,
        .createdAt = "2020-01-01T00:00:00Z",
        .updatedAt = "2020-02-01T00:00:00Z",
        .publishedAt = "2020-03-01T00:00:00Z",
        .topicIDs = std::vector<std::string>{"topic"},
        .tagIDs = {"tag"},
        .authorIDs = {"author"},
        .metaTitle = "Meta",
        .metaDescription = "Description",
        .canonicalURL = "https://example.com/launch/",
        .excludeFromIndex = true,
        .folderID = "folder",
        .languageCode = "de",
        .translationGroupID = "group",
    };

    // The timestamp under test has whole seconds only, so the lower bound is rounded down too. A
    // copy made at 10.7 s is stamped 10, which would be earlier than an unrounded bound of 10.7.
    // The upper bound needs no rounding, since cutting off the fraction can only make the stamp
    // earlier.
    const auto before = std::chrono::floor<std::chrono::seconds>(currentDate());
    const SiteEntry copy = SiteContentManager::duplicate(entry, {entry});
    const auto after = currentDate();

    // Parsing shows that the id is a UUID, and writing it out again and comparing rejects an id in
    // a different spelling from the one uuidString gives.
    const auto id = UUID::parse(copy.id);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->uuidString(), copy.id);  // upper-case form
    // A second copy of the same entry must get another id, so the id cannot be derived from the
    // entry's content.
    EXPECT_NE(copy.id, SiteContentManager::duplicate(entry, {entry}).id);

    // This is an ASSERT because createdAt is dereferenced further down; an EXPECT would carry on
    // and read an empty optional.
    ASSERT_TRUE(copy.createdAt.has_value());
    EXPECT_EQ(copy.updatedAt, copy.createdAt);
    // The sample has 20 characters. A stamp with milliseconds, such as 09:30:00.123Z, would have
    // 24 and fail.
    EXPECT_EQ(copy.createdAt->size(), std::string_view("2024-05-01T09:30:00Z").size());  // whole seconds
    const auto created = ISO8601::parse(*copy.createdAt);
    ASSERT_TRUE(created.has_value());
    EXPECT_GE(*created, before);
    EXPECT_LE(*created, after);

    // Starting from the original means that only intended differences need a line here, and
    // everything else must come back unchanged. The id and the two times cannot be predicted, so
    // they are taken from the copy after the checks above.
    SiteEntry expected = entry;
    expected.id = copy.id;
    expected.title = "Launch Copy";
    expected.slug = "launch-copy";
    expected.status = SiteEntryStatus::draft;
    expected.featured = false;
    expected.createdAt = copy.createdAt;
    expected.updatedAt = copy.updatedAt;
    expected.publishedAt = std::nullopt;
    EXPECT_EQ(copy, expected);
}

SiteEntry linkingEntry(std::string slug, std::string html, std::string title = "Linking") {
    SiteEntry entry = entryWithSlug(std::move(slug), std::move(title));
    entry.html = std::move(html);
    return entry;
}

// The linking entry is news, so relative links start from /news/: "../about/" leads to /about/ and
// counts, while "./about/" leads to /news/about/ and does not. Query, fragment and a missing final
// slash make no difference to the match, but the whole path has to agree, so /about/team/ is no
// link to about.
TEST(SiteContentManagerTest, InternalLinksResolveEachLinkAgainstItsEntry) {
    const struct {
        std::string_view href;
        bool linksToAbout;
    } rows[] = {
        {"../about/", true},
        {"/about", true},
        {"/about/", true},
        {"/about/#team", true},
        {"/about/?ref=1", true},
        {"/news/../about", true},
        {"//loomwright-site.invalid/about/", true},  // same host, written without a scheme
        {"/%61bout/", true},                         // percent escapes decoded
        {"about", false},                            // resolves to /news/about/
        {"about?ref=1", false},
        {"./about/", false},
        {"/About/", false},  // letter case counts
        {"/about/team/", false},
        {"https://example.com/about/", false},
        {"https://loomwright-site.invalid/about/", false},  // any link with a scheme is ignored
        {"//example.com/about/", false},
        {"mailto:about@example.com", false},
        {"/about us/", false},  // not an address
        {"", false},
        {"#about", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.href);
        LoomwrightSite site;
        site.entries = {linkingEntry("news", "<p><a href=\"" + std::string(row.href) + "\">About</a></p>")};
        const auto titles = SiteContentManager::internalLinks("about", site);
        EXPECT_EQ(titles, row.linksToAbout ? std::vector<std::string>{"Linking"} : std::vector<std::string>{});
    }
}

TEST(SiteContentManagerTest, InternalLinksListEachLinkingEntryOnceInSiteOrder) {
    LoomwrightSite site;
    site.entries = {
        linkingEntry("c", "<a href=\"/about/\">1</a><a href=\"../about\">2</a><a href=\"/about/#x\">3</a>", "Third"),
        linkingEntry("about", "<a href=\"/about/\">self</a>", "About"),
        linkingEntry("a", "<a href=\"/elsewhere/\">no</a>", "Unrelated"),
        linkingEntry("b", "<A HREF=\"/about/\">upper-case markup</A>", "First"),
        linkingEntry("d", "<a href=\"/about/\">again</a>", "First"),  // same title: listed once
    };
    // From here on this entry is read from its two Markdown links instead of its three HTML links,
    // and it must still be listed once.
    site.entries[0].markdown = "[About](/about/) and [again](../about/)";
    // The id now differs from the slug b, so the last call below names this entry by its id alone.
    site.entries[3].id = "b-id";

    // The third argument is the id of an entry to leave out. Passing about drops the page's link
    // to itself, which the next call, without that argument, does report.
    EXPECT_EQ(SiteContentManager::internalLinks("about", site, std::string("about")),
              (std::vector<std::string>{"Third", "First"}));
    EXPECT_EQ(SiteContentManager::internalLinks("about", site),
              (std::vector<std::string>{"Third", "About", "First"}));
    // Slashes around the target slug are ignored. Leaving out b-id removes one entry titled First,
    // but entry d has the same title and also links to about, so First stays in the list.
    EXPECT_EQ(SiteContentManager::internalLinks("/about/", site, std::string("b-id")),
              (std::vector<std::string>{"Third", "About", "First"}));
}

// Whether Markdown is present decides the source, not whether it has text: an empty string still
// hides the HTML, and only nullopt lets the HTML be read. For blog/post the base is /blog/post/,
// so the link has to climb two levels with "../../about/" to reach /about/.
TEST(SiteContentManagerTest, InternalLinksReadMarkdownWhenPresentAndNothingElse) {
    const struct {
        std::string_view name;
        std::string slug;
        std::optional<std::string> markdown;
        std::string html;
        bool linksToAbout;
    } rows[] = {
        {"markdown link", "news", "See [about](/about/).", "", true},
        {"relative markdown link", "blog/post", "[up](../../about/)", "", true},
        {"markdown present hides the html", "news", "No links.", "<a href=\"/about/\">x</a>", false},
        {"empty markdown hides the html", "news", "", "<a href=\"/about/\">x</a>", false},
        {"html without markdown", "news", std::nullopt, "<a href=\"/about/\">x</a>", true},
        {"block markers are not expanded", "news", "{{block:links}}", "", false},
        {"slug that is no address", "my news", std::nullopt, "<a href=\"../about/\">x</a>", true},
        {"accented slug", "café", std::nullopt, "<a href=\"../about/\">x</a>", true},
        {"markup the parser repairs", "news", std::nullopt, "<p><a href=\"/about/\">never closed", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site;
        // The block contains a link to about, so the row with the marker would return one title if
        // internalLinks put block text into the body.
        site.reusableBlocks = std::vector<SiteReusableBlock>{{.id = "links", .name = "Links", .markdown = "[a](/about/)"}};
        SiteEntry entry = linkingEntry(row.slug, row.html);
        entry.markdown = row.markdown;
        site.entries = {entry};
        EXPECT_EQ(SiteContentManager::internalLinks("about", site).size(), row.linksToAbout ? 1u : 0u);
    }
}

// In none of these rows does the body contain the target as plain text, so a shortcut that skips
// bodies without the slug would lose the links. For example, "../" on the page /about-us/team/
// leads to /about-us/, and "../about/" on /blog/x/ leads to /blog/about/, where the page supplies
// one segment and the link the other.
TEST(SiteContentManagerTest, InternalLinksFindLinksThatDoNotSpellTheSlugOut) {
    const struct {
        std::string_view name;
        std::string slug;      // of the linking entry
        std::optional<std::string> markdown;
        std::string html;
        std::string target;
    } rows[] = {
        {"percent-encoded", "news", std::nullopt, "<a href=\"/%61bout-us/\">x</a>", "about-us"},
        {"numeric reference", "news", std::nullopt, "<a href=\"/&#97;bout-us/\">x</a>", "about-us"},
        {"named reference", "news", std::nullopt, "<a href=\"/a&lowbar;b/\">x</a>", "a_b"},
        {"markdown escape", "news", "[x](/about\\-us/)", "", "about-us"},
        {"markdown reference", "news", "[x](/&#x61;bout-us/)", "", "about-us"},
        {"relative to a base holding the slug", "about-us/team", "[up](../)", "", "about-us"},
        {"segments from base and link", "blog/x", "[x](../about/)", "", "blog/about"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site;
        SiteEntry entry = linkingEntry(row.slug, row.html);
        entry.markdown = row.markdown;
        site.entries = {entry};
        EXPECT_EQ(SiteContentManager::internalLinks(row.target, site), std::vector<std::string>{"Linking"});
    }
}

TEST(SiteContentManagerTest, InternalLinksToAnAccentedSlugMatchEscapedLinks) {
    LoomwrightSite site;
    site.entries = {linkingEntry("news", "<a href=\"/caf%C3%A9/\">Café</a>")};
    // In the link, %C3%A9 is the UTF-8 encoding of é, so slug and path agree only once the escapes
    // are decoded.
    EXPECT_EQ(SiteContentManager::internalLinks("café", site), std::vector<std::string>{"Linking"});
    // An empty target matches nothing; it does not stand for the home page or for every link.
    EXPECT_EQ(SiteContentManager::internalLinks("", site), std::vector<std::string>{});
}

}  // namespace
}  // namespace loomwright
