/*
 * Checks the rules that decide whether a site entry can be seen at a given moment, how its
 * publication time is read, and which web address a site ends up with. Most tests are tables: a
 * loop passes each row to one SitePublishing call and uses SCOPED_TRACE to name the row that
 * failed. The moment is always passed in as an argument, so results never depend on the clock of
 * the machine. The helpers build entries from a few values and reduce lists of entries to ids for
 * comparison.
 */
#include "core/content/SitePublishing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/support/ISO8601.h"

namespace loomwright {
namespace {

using namespace std::chrono_literals;

// Dereferences the parse result unchecked, so the text must be a full time with seconds and a
// zone. A bare date such as "2025-03-01" does not parse and must not be passed here.
Date moment(std::string_view text) { return *ISO8601::parse(text); }

// The defaults give a public post without a publication time, so a test spells out only what it
// varies. The slug simply repeats the id.
SiteEntry entry(std::string id, SiteEntryStatus status, std::optional<std::string> publishedAt = std::nullopt,
                std::string visibility = "public", SiteEntryKind kind = SiteEntryKind::post) {
    SiteEntry result;
    result.id = std::move(id);
    result.slug = result.id;
    result.status = status;
    result.publishedAt = std::move(publishedAt);
    result.visibility = std::move(visibility);
    result.kind = kind;
    return result;
}

// Keeps the order of the entries, so comparing the ids checks the order as well as the selection.
std::vector<std::string> idsOf(const std::vector<SiteEntry>& entries) {
    std::vector<std::string> ids;
    for (const auto& each : entries) ids.push_back(each.id);
    return ids;
}

// Published entries ignore their time, even a future or unreadable one, while drafts stay hidden
// whatever their time. A scheduled entry needs a readable time that is not after the given moment;
// equality counts as due. In each case the visibility must be exactly "public", with no difference
// in case or spacing.
TEST(SitePublishingTest, IsPublicAtAMoment) {
    const Date now = moment("2025-03-01T09:30:00Z");
    const struct {
        std::string_view label;
        SiteEntryStatus status;
        std::optional<std::string> publishedAt;
        std::string visibility;
        // Offsets are resolved before comparing: 10:30+01:00 is 09:30Z and due at now, but
        // 10:30-01:00 is 11:30Z and is not. The time 11:30:00.250+02:00 is 09:30:00.250Z, so it
        // becomes due only at now + 250ms. The rows with a bare date or no zone use now + 24h, so
        // their false result comes from the unreadable time and not from being too early.
        Date at;
        bool expected;
    } rows[] = {
        {"published", SiteEntryStatus::published, "2025-01-01T00:00:00Z", "public", now, true},
        {"published without a time", SiteEntryStatus::published, std::nullopt, "public", now, true},
        {"published in the future", SiteEntryStatus::published, "2030-01-01T00:00:00Z", "public", now, true},
        {"published with an unreadable time", SiteEntryStatus::published, "soon", "public", now, true},
        {"capital Public", SiteEntryStatus::published, std::nullopt, "Public", now, false},
        {"visibility with a space", SiteEntryStatus::published, std::nullopt, "public ", now, false},
        {"members only", SiteEntryStatus::published, std::nullopt, "members", now, false},
        {"empty visibility", SiteEntryStatus::published, std::nullopt, "", now, false},
        {"draft in the past", SiteEntryStatus::draft, "2020-01-01T00:00:00Z", "public", now, false},
        {"draft without a time", SiteEntryStatus::draft, std::nullopt, "public", now, false},
        {"scheduled exactly now", SiteEntryStatus::scheduled, "2025-03-01T09:30:00Z", "public", now, true},
        {"scheduled, a second early", SiteEntryStatus::scheduled, "2025-03-01T09:30:00Z", "public", now - 1s, false},
        {"scheduled, a millisecond early", SiteEntryStatus::scheduled, "2025-03-01T09:30:00.001Z", "public", now, false},
        {"scheduled in the past", SiteEntryStatus::scheduled, "2025-02-28T23:00:00Z", "public", now, true},
        {"scheduled with an offset", SiteEntryStatus::scheduled, "2025-03-01T10:30:00+01:00", "public", now, true},
        {"scheduled with an offset, later", SiteEntryStatus::scheduled, "2025-03-01T10:30:00-01:00", "public", now, false},
        {"scheduled with fractions", SiteEntryStatus::scheduled, "2025-03-01T11:30:00.250+02:00", "public", now, false},
        {"scheduled with fractions, due", SiteEntryStatus::scheduled, "2025-03-01T11:30:00.250+02:00", "public", now + 250ms, true},
        {"scheduled without a time", SiteEntryStatus::scheduled, std::nullopt, "public", now, false},
        {"scheduled date only", SiteEntryStatus::scheduled, "2025-03-01", "public", now + 24h, false},
        {"scheduled without a zone", SiteEntryStatus::scheduled, "2025-03-01T09:30:00", "public", now + 24h, false},
        {"scheduled but restricted", SiteEntryStatus::scheduled, "2025-01-01T00:00:00Z", "paid", now, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(SitePublishing::isPublic(entry("a", row.status, row.publishedAt, row.visibility), row.at), row.expected);
    }
}

// Times are accepted with or without fractional seconds, but need seconds and a zone, and
// surrounding space is not skipped. The offset is subtracted to reach UTC: 09:30 at -05:30 becomes
// 15:00Z, and 09:30:00.250 at +02:00 becomes 07:30:00.250Z.
TEST(SitePublishingTest, PublicationDateReadsBothInternetForms) {
    const struct {
        std::string_view text;
        std::optional<std::string_view> expected;
    } rows[] = {
        {"2025-03-01T09:30:00Z", "2025-03-01T09:30:00.000Z"},
        {"2025-03-01T09:30:00.000Z", "2025-03-01T09:30:00.000Z"},
        {"2025-03-01T09:30:00.250+02:00", "2025-03-01T07:30:00.250Z"},
        {"2025-03-01T09:30:00-05:30", "2025-03-01T15:00:00.000Z"},
        {"2025-03-01", std::nullopt},
        {"2025-03-01T09:30:00", std::nullopt},
        {"2025-03-01T09:30Z", std::nullopt},
        {" 2025-03-01T09:30:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = SitePublishing::publicationDate(entry("a", SiteEntryStatus::scheduled, std::string(row.text)));
        // An ASSERT, because the check below dereferences row.expected once parsed holds a value.
        // A mismatch ends the test here, before the remaining rows.
        ASSERT_EQ(parsed.has_value(), row.expected.has_value());
        if (parsed) {
            // Formatting always with milliseconds gives both input forms one spelling, so a lost
            // fraction would show up in the text.
            EXPECT_EQ(ISO8601::formatWithFractionalSeconds(*parsed), *row.expected);
        }
    }
    // An entry with no time at all, as opposed to the empty text in the table, also gives no date.
    EXPECT_EQ(SitePublishing::publicationDate(entry("a", SiteEntryStatus::scheduled)), std::nullopt);
}

// The entries mix kinds and states so that filtering by kind and by visibility can be told apart,
// and public entries stand on both sides of hidden ones to show that order survives.
TEST(SitePublishingTest, PublicEntriesKeepSiteOrderAndSplitByKind) {
    const Date now = moment("2025-03-01T09:30:00Z");
    LoomwrightSite site;
    site.entries = {
        entry("A", SiteEntryStatus::published),
        entry("B", SiteEntryStatus::draft),
        entry("page", SiteEntryStatus::published, std::nullopt, "public", SiteEntryKind::page),
        entry("due", SiteEntryStatus::scheduled, "2025-03-01T09:00:00Z"),
        entry("later", SiteEntryStatus::scheduled, "2025-03-01T10:00:00Z"),
        entry("C", SiteEntryStatus::published),
        entry("draftPage", SiteEntryStatus::draft, std::nullopt, "public", SiteEntryKind::page),
    };

    // The extra parentheses around the expected vector keep the macro from splitting it at the
    // commas inside the braces.
    EXPECT_EQ(idsOf(SitePublishing::publicEntries(site, now)), (std::vector<std::string>{"A", "page", "due", "C"}));
    EXPECT_EQ(idsOf(SitePublishing::publishedPosts(site, now)), (std::vector<std::string>{"A", "due", "C"}));
    EXPECT_EQ(idsOf(SitePublishing::publishedPages(site, now)), std::vector<std::string>{"page"});
    // At 10:30 the entry scheduled for 10:00 has become public. It appears between "due" and "C",
    // its place in the site, and is not appended or sorted by time.
    EXPECT_EQ(idsOf(SitePublishing::publishedPosts(site, now + 1h)), (std::vector<std::string>{"A", "due", "later", "C"}));
    EXPECT_TRUE(SitePublishing::publicEntries(LoomwrightSite{}, now).empty());
}

TEST(SitePublishingTest, WebURLAcceptsOnlyWebAddressesWithAHost) {
    const struct {
        std::string_view text;
        std::optional<std::string_view> expected;
    } rows[] = {
        {"example.com", "https://example.com"},
        {"example.com/blog/", "https://example.com/blog/"},
        {"https://example.com", "https://example.com"},
        {"http://example.com:8080/a?b#c", "http://example.com:8080/a?b#c"},
        {"HTTPS://Example.COM", "HTTPS://Example.COM"},  // kept as written
        {"https://", std::nullopt},
        {"http:///path", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"ftp:example.com", std::nullopt},  // becomes https://ftp:example.com, whose port is no number
        {"", std::nullopt},
        {" example.com", std::nullopt},  // not trimmed here
        {"exa mple.com", std::nullopt},
        {"https://exämple.com", std::nullopt},  // raw non-ASCII is no address
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Compares optionals, so a refused address must give nullopt and not an empty string.
        EXPECT_EQ(SitePublishing::webURL(row.text), row.expected);
    }
}

TEST(SitePublishingTest, WebsiteURLPrefersCustomDomainThenBaseAddressThenProjectName) {
    const struct {
        std::string_view label;
        // Listed in the order in which they are tried.
        std::string customDomain, baseURL, projectName;
        std::optional<std::string_view> expected;
    } rows[] = {
        {"bare custom domain", "blog.example.com", "https://base.example", "proj", "https://blog.example.com"},
        {"custom domain with white space", " \t\u00A0blog.example.com\n\u2028", "", "", "https://blog.example.com"},
        {"ftp custom domain", "ftp://blog.example.com", "http://base.example/", "proj", "http://base.example/"},
        {"custom domain that is no address", "blog example", "base.example", "", "https://base.example"},
        {"base address only", "", "  https://base.example/site/  ", "proj", "https://base.example/site/"},
        {"project name", "", "", "  my-site \u3000", "https://my-site.pages.dev"},
        {"project name behind bad addresses", "https://", "mailto://x", "my-site", "https://my-site.pages.dev"},
        {"project name that is no host", "", "", "my site", std::nullopt},
        {"white space only", " ", "\u00A0", "\n", std::nullopt},
        {"nothing", "", "", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // A new site for each row, so no address carries over from the row before.
        LoomwrightSite site;
        site.cloudflare.customDomain = row.customDomain;
        site.baseURL = row.baseURL;
        site.cloudflare.projectName = row.projectName;
        EXPECT_EQ(SitePublishing::websiteURL(site), row.expected);
    }
}

}  // namespace
}  // namespace loomwright
