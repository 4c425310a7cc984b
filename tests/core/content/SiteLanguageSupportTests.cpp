/*
 * Pins down how an entry's language is chosen, how that language shapes its address, and which
 * entries count as its translations. The language comes from the entry or else from the site's
 * locale, and route adds a prefix only where the two differ. Translations are found through a
 * group identifier shared by entries of the site. All tests work on sites built in memory.
 */
#include "core/content/SiteLanguageSupport.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

// For both optional parameters, nullopt and an empty string are different inputs, and the tests
// below depend on that difference.
SiteEntry entry(std::string id, std::string slug, std::optional<std::string> languageCode = std::nullopt,
                std::optional<std::string> translationGroupID = std::nullopt) {
    SiteEntry result;
    result.id = std::move(id);
    result.slug = std::move(slug);
    result.languageCode = std::move(languageCode);
    result.translationGroupID = std::move(translationGroupID);
    return result;
}

LoomwrightSite siteWithLocale(std::string locale) {
    LoomwrightSite site;
    site.locale = std::move(locale);
    return site;
}

// Order and repeats are kept, so comparing the ids also checks the order of the entries.
std::vector<std::string> idsOf(const std::vector<SiteEntry>& entries) {
    std::vector<std::string> ids;
    for (const auto& each : entries) ids.push_back(each.id);
    return ids;
}

// Only the part before the underscore or hyphen counts, in lower case: PT_br gives pt. A missing
// entry code falls back to the site's locale, and an empty locale gives en.
TEST(SiteLanguageSupportTest, LanguageCodeComesFromTheEntryElseTheSite) {
    const struct {
        std::string_view siteLocale;
        std::optional<std::string> entryCode;
        std::string_view expected;
    } rows[] = {
        {"en_US", std::nullopt, "en"},
        {"de_DE", std::nullopt, "de"},
        {"", std::nullopt, "en"},
        {"de_DE", "fr-CA", "fr"},
        {"de_DE", "", "en"},  // present but empty: not the site's language
        {"en_US", "PT_br", "pt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.siteLocale) + " / " + row.entryCode.value_or("(none)"));
        const auto site = siteWithLocale(std::string(row.siteLocale));
        EXPECT_EQ(SiteLanguageSupport::languageCode(entry("a", "about", row.entryCode), site), row.expected);
    }
}

// Languages are compared without their region, so pt-PT on a pt_BR site gets no prefix. Slashes at
// both ends of the slug are removed before new ones are added: "///deep//" becomes deep and then
// /de/deep/, while the slash inside guides/setup stays. An empty slug leaves nothing between the
// added slashes, hence "//".
TEST(SiteLanguageSupportTest, RoutePrefixesOnlyLanguagesOtherThanTheSiteLocale) {
    const struct {
        std::string_view siteLocale;
        std::string_view slug;
        std::optional<std::string> entryCode;
        std::string_view expected;
    } rows[] = {
        {"en_US", "about", std::nullopt, "/about/"},
        {"en_US", "about", "fr", "/fr/about/"},
        {"en_US", "about", "en-GB", "/about/"},
        {"en_US", "about", "EN", "/about/"},
        {"en_US", "/guides/setup/", std::nullopt, "/guides/setup/"},  // slashes not doubled
        {"en_US", "///deep//", "de", "/de/deep/"},
        {"de_DE", "ueber", "", "/en/ueber/"},      // empty code means English
        {"", "hello", "en", "/hello/"},            // no locale means English too
        {"pt_BR", "ola", "pt-PT", "/ola/"},
        {"en", "", std::nullopt, "//"},
        {"en", "/", "fr", "/fr//"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.siteLocale) + " " + std::string(row.slug) + " " + row.entryCode.value_or("(none)"));
        const auto site = siteWithLocale(std::string(row.siteLocale));
        EXPECT_EQ(SiteLanguageSupport::route(entry("a", std::string(row.slug), row.entryCode), site), row.expected);
    }
}

TEST(SiteLanguageSupportTest, RouteIgnoresTheSiteLanguageList) {
    auto site = siteWithLocale("en_US");
    // French comes first in this list, yet English stays without a prefix, because the locale
    // decides and not the list.
    site.languages = std::vector<SiteLanguage>{{"fr", "Français"}, {"en", "English"}};
    EXPECT_EQ(SiteLanguageSupport::route(entry("a", "about", "fr"), site), "/fr/about/");
    EXPECT_EQ(SiteLanguageSupport::route(entry("b", "about", "en"), site), "/about/");
}

TEST(SiteLanguageSupportTest, TranslationsShareANonEmptyGroupInSiteOrder) {
    auto site = siteWithLocale("en");
    site.entries = {
        entry("fr", "bonjour", "fr", "group-1"),
        entry("other", "other", std::nullopt, "group-2"),
        entry("en", "hello", "en", "group-1"),
        entry("loose", "loose", std::nullopt, std::nullopt),
        entry("blankA", "blank-a", std::nullopt, ""),
        entry("blankB", "blank-b", std::nullopt, ""),
        entry("de", "hallo", "de", "group-1"),
    };

    // The entry asked about is part of the result and keeps its place in the site; it is not moved
    // to the front.
    EXPECT_EQ(idsOf(SiteLanguageSupport::translations(site.entries[2], site)),
              (std::vector<std::string>{"fr", "en", "de"}));
    // An entry without a group is its own only translation.
    EXPECT_EQ(idsOf(SiteLanguageSupport::translations(site.entries[3], site)), std::vector<std::string>{"loose"});
    // The empty identifier is no group, even though two entries carry it.
    EXPECT_EQ(SiteLanguageSupport::translations(site.entries[4], site), std::vector<SiteEntry>{site.entries[4]});
    // An entry that is not stored in the site is not added to its group.
    const auto unsaved = entry("es", "hola", "es", "group-1");
    EXPECT_EQ(idsOf(SiteLanguageSupport::translations(unsaved, site)), (std::vector<std::string>{"fr", "en", "de"}));
    // No stored entry has group-9, so the result is empty. Callers cannot count on finding the
    // entry they passed in, unlike the case of an entry without a group.
    const auto alone = entry("it", "ciao", "it", "group-9");
    EXPECT_TRUE(SiteLanguageSupport::translations(alone, site).empty());
}

}  // namespace
}  // namespace loomwright
