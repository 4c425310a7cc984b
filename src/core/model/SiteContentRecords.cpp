/*
 * Supplies the starting folders, each entry kind's default folder and the display wording for two
 * enums.
 */
#include "core/model/SiteContentRecords.h"

namespace loomwright {

// Uses the same identifiers that defaultID returns, so in a new site the default folder of either
// entry kind exists.
std::vector<SiteContentFolder> SiteContentFolder::defaultEditorialFolders() {
    return {
        SiteContentFolder{std::string(postsID), "Posts"},
        SiteContentFolder{std::string(pagesID), "Pages"},
    };
}

std::string_view SiteContentFolder::defaultID(SiteEntryKind kind) {
    switch (kind) {
        case SiteEntryKind::post: return postsID;
        case SiteEntryKind::page: return pagesID;
    }
    // Reached only by a value outside the enumerators; such an entry falls back on the Posts
    // folder.
    return postsID;
}

// Display text only; the stored words are in the EnumTable.
std::string_view label(SiteGlobalSectionPlacement placement) {
    switch (placement) {
        case SiteGlobalSectionPlacement::homepageTop: return "Homepage · Above entries";
        case SiteGlobalSectionPlacement::homepageBottom: return "Homepage · Below entries";
        case SiteGlobalSectionPlacement::beforeEntry: return "Articles and pages · Before content";
        case SiteGlobalSectionPlacement::afterEntry: return "Articles and pages · After content";
        case SiteGlobalSectionPlacement::footer: return "Footer · Above footer links";
    }
    return {};
}

std::string_view name(AIContentUse use) {
    switch (use) {
        case AIContentUse::immediate: return "Answer the current request";
        case AIContentUse::reference: return "Quote and reference";
        case AIContentUse::full: return "Use the complete content";
    }
    // Empty for a value that is no enumerator.
    return {};
}

}  // namespace loomwright
