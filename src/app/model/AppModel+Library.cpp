/*
 * Edits the lists a site carries (reusable blocks, global sections, languages) and appends a
 * block's marker to an entry's Markdown. Adding or updating a block or section changes site_
 * directly and then calls siteChangedInPlace(true) and markContentChanged(), in that order.
 * Deletions and new languages hand updateSite a lambda that makes the change instead. The lists
 * are optional, so the adding methods create one before the first push.
 */
#include "app/model/AppModel.h"

#include <algorithm>

#include "app/model/ModelIdentifiers.h"
#include "core/content/SiteContentComposer.h"
#include "core/content/SiteLanguageSupport.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/support/UnicodeText.h"

namespace loomwright {
namespace {

// Replaces the first record with the same identifier; false when there is none.
template <typename Record>
bool replaceFirst(std::optional<std::vector<Record>>& list, const Record& record) {
    if (!list) return false;
    const auto found = std::ranges::find(*list, record.id, &Record::id);
    if (found == list->end()) return false;
    *found = record;
    return true;
}

// Erases every record with this identifier, duplicates included, where replaceFirst changes just
// one. An absent list stays absent, and an unknown identifier removes nothing.
template <typename Record>
void removeAll(std::optional<std::vector<Record>>& list, const std::string& id) {
    if (list) std::erase_if(*list, [&](const Record& record) { return record.id == id; });
}

}  // namespace

void AppModel::addReusableBlock() {
    if (!site_) return;
    if (!site_->reusableBlocks) site_->reusableBlocks.emplace();
    site_->reusableBlocks->push_back(SiteReusableBlock{newIdentifier(), "New Block", ""});
    siteChangedInPlace(true);
    markContentChanged();
}

void AppModel::updateReusableBlock(const SiteReusableBlock& block) {
    // The null check must come first, as replaceFirst reads through site_. An unknown identifier
    // returns here, so nothing is announced as changed.
    if (!site_ || !replaceFirst(site_->reusableBlocks, block)) return;
    siteChangedInPlace(true);
    markContentChanged();
}

void AppModel::deleteReusableBlock(const std::string& id) {
    updateSite([&](LoomwrightSite& site) { removeAll(site.reusableBlocks, id); });
}

void AppModel::insertReusableBlock(const SiteReusableBlock& block) {
    const std::string marker = SiteContentComposer::marker(block);
    updateEntry([&](SiteEntry& entry) {
        // An entry without Markdown gets its HTML converted first, so its text is kept ahead of
        // the marker: "Hello" becomes "Hello", a blank line, then the marker. Markdown that is
        // present but empty counts as it is, and the HTML is not consulted.
        const std::string current = entry.markdown ? *entry.markdown : HTMLMarkdownConverter::markdown(entry.html);
        entry.markdown = current.empty() ? marker : current + "\n\n" + marker;
    });
}

void AppModel::addGlobalSection() {
    if (!site_) return;
    SiteGlobalSection section;
    section.id = newIdentifier();
    section.name = "New Section";
    section.placement = SiteGlobalSectionPlacement::beforeEntry;
    section.isEnabled = true;
    if (!site_->globalSections) site_->globalSections.emplace();
    site_->globalSections->push_back(std::move(section));
    siteChangedInPlace(true);
    markContentChanged();
}

void AppModel::updateGlobalSection(const SiteGlobalSection& section) {
    if (!site_ || !replaceFirst(site_->globalSections, section)) return;
    siteChangedInPlace(true);
    markContentChanged();
}

void AppModel::deleteGlobalSection(const std::string& id) {
    updateSite([&](LoomwrightSite& site) { removeAll(site.globalSections, id); });
}

void AppModel::addLanguage(const std::string& code, const std::string& name) {
    const std::string normalized = SiteLanguageSupport::normalizedCode(code);
    updateSite([&](LoomwrightSite& site) {
        // Both sides are normalized before comparing, so another spelling of a code already listed
        // adds nothing.
        const std::vector<SiteLanguage> existing = site.resolvedLanguages();
        if (std::ranges::any_of(existing, [&](const SiteLanguage& language) {
                return SiteLanguageSupport::normalizedCode(language.code) == normalized;
            }))
            return;
        const std::string_view trimmed = UnicodeText::trimmingWhiteSpace(name);
        // A name of white space alone falls back to the display name for the normalized code.
        std::string shown = trimmed.empty() ? SiteLanguageSupport::displayName(normalized) : std::string(trimmed);
        if (!site.languages) site.languages.emplace();
        site.languages->push_back(SiteLanguage{normalized, std::move(shown)});
    });
}

}  // namespace loomwright
