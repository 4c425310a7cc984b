#include "app/model/AppModel.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "app/model/UserInteraction.h"
#include "core/generator/RedirectRules.h"
#include "core/support/UnicodeText.h"

namespace loomwright {
namespace {

constexpr std::string_view importFailedTitle = "Could not import redirects";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

using RuleKey = std::tuple<std::string, std::string, Date>;
RuleKey keyOf(const SiteRedirect& rule) { return {rule.from, rule.to, rule.createdAt}; }

// The file's text, or the sentence that says why it cannot be read as UTF-8 text.
struct ReadText {
    std::string text;
    std::string failure;
};

ReadText readUTF8(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream bytes;
    if (stream) bytes << stream.rdbuf();
    if (!stream || stream.bad()) return {{}, "The file “" + name + "” couldn’t be opened."};
    std::string text = std::move(bytes).str();
    if (!UnicodeText::isValidUTF8(text))
        return {{}, "The file “" + name + "” couldn’t be opened because it isn’t in the UTF-8 text encoding."};
    // A byte-order mark is no part of the first address.
    if (text.starts_with(byteOrderMark)) text.erase(0, byteOrderMark.size());
    return {std::move(text), {}};
}

// The host reads "*" and ":name" as standing for other addresses, so such lines are left
// out of an import; the person learns how many.
std::string placeholderLinesSentence(std::size_t count) {
    if (count == 1)
        return "1 line was skipped because an address in it holds a wildcard (*) or a placeholder (:name), which "
               "would redirect other addresses too.";
    return std::to_string(count) +
           " lines were skipped because addresses in them hold a wildcard (*) or a placeholder (:name), which "
           "would redirect other addresses too.";
}

void showAlert(AppModel& model, const std::string& title, const std::string& message) {
    model.setAlertTitle(title);
    model.setAlertMessage(message);
    model.setShowingAlert(true);
}

// The import's merge: each imported rule replaces the rules with its old address in normal
// form and joins the end, then the list is sorted by old address as a file browser sorts
// names (stably). `identities` are those of `into` and follow their rules.
void mergeRedirects(std::vector<SiteRedirect>& into, std::vector<AppModel::RedirectIdentity>& identities,
                    std::vector<SiteRedirect> imported,
                    const std::function<AppModel::RedirectIdentity()>& newIdentity) {
    struct Identified {
        SiteRedirect rule;
        AppModel::RedirectIdentity identity;
    };
    std::vector<Identified> merged;
    merged.reserve(into.size() + imported.size());
    for (std::size_t index = 0; index < into.size(); ++index) merged.push_back({into[index], identities[index]});
    for (SiteRedirect& rule : imported) {
        // However an older rule for the same address was typed, the imported one replaces it;
        // of two lines for one address the later wins.
        std::erase_if(merged, [&](const Identified& old) {
            return RedirectRules::normalizedPath(old.rule.from) == rule.from;
        });
        merged.push_back({std::move(rule), newIdentity()});
    }
    std::ranges::stable_sort(merged, [](const Identified& left, const Identified& right) {
        return UnicodeText::localizedStandardCompare(left.rule.from, right.rule.from) < 0;
    });
    into.clear();
    identities.clear();
    for (Identified& item : merged) {
        into.push_back(std::move(item.rule));
        identities.push_back(item.identity);
    }
}

}  // namespace

const std::vector<AppModel::RedirectIdentity>& AppModel::redirectIdentities() const {
    static const std::vector<SiteRedirect> none;
    const std::vector<SiteRedirect>& rules = site_ && site_->redirects ? *site_->redirects : none;
    if (rules == redirectsIdentified_) return redirectIdentities_;
    // The list changed behind the model's back: a rule still there unchanged keeps its
    // identity (the first unclaimed one of equal rules), any other rule gets a new one.
    std::multimap<RuleKey, RedirectIdentity> known;
    for (std::size_t index = 0; index < redirectsIdentified_.size(); ++index)
        known.emplace(keyOf(redirectsIdentified_[index]), redirectIdentities_[index]);
    std::vector<RedirectIdentity> identities;
    identities.reserve(rules.size());
    for (const SiteRedirect& rule : rules) {
        const auto found = known.find(keyOf(rule));
        if (found == known.end()) {
            identities.push_back(nextRedirectIdentity_++);
            continue;
        }
        identities.push_back(found->second);
        known.erase(found);
    }
    redirectIdentities_ = std::move(identities);
    redirectsIdentified_ = rules;
    return redirectIdentities_;
}

std::optional<std::size_t> AppModel::redirectIndex(RedirectIdentity rule) const {
    const std::vector<RedirectIdentity>& identities = redirectIdentities();
    const auto found = std::ranges::find(identities, rule);
    if (found == identities.end()) return std::nullopt;
    return std::size_t(found - identities.begin());
}

void AppModel::editRedirect(RedirectIdentity rule, std::string SiteRedirect::*field, const std::string& text) {
    const std::optional<std::size_t> index = redirectIndex(rule);
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        if (!index) return;
        (*site.redirects)[*index].*field = text;
        // The rule stays the same rule while it is typed into.
        redirectsIdentified_[*index] = (*site.redirects)[*index];
    });
}

void AppModel::removeRedirect(RedirectIdentity rule) {
    const std::optional<std::size_t> index = redirectIndex(rule);
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        if (!index) return;
        site.redirects->erase(site.redirects->begin() + std::ptrdiff_t(*index));
        redirectsIdentified_.erase(redirectsIdentified_.begin() + std::ptrdiff_t(*index));
        redirectIdentities_.erase(redirectIdentities_.begin() + std::ptrdiff_t(*index));
    });
}

void AppModel::importRedirects() {
    if (!site_) return;
    const std::vector<std::filesystem::path> chosen = services_.interaction->runOpenPanel(
        {.title = QStringLiteral("Import Redirects"),
         .message = QStringLiteral("Choose a CSV, text or Cloudflare _redirects file. Each line must contain an old "
                                   "and a new address."),
         .nameFilters = {QStringLiteral("Comma-separated text (*.csv)"),
                         QStringLiteral("Plain text (*.txt *.text _redirects)")}});
    if (chosen.empty()) return;
    const ReadText read = readUTF8(chosen.front());
    if (!read.failure.empty()) {
        showAlert(*this, std::string(importFailedTitle), read.failure);
        return;
    }
    RedirectRules::ParsedRedirects parsed = RedirectRules::read(read.text, services_.clock->now());
    std::vector<SiteRedirect> imported = std::move(parsed.rules);
    const std::size_t skipped = parsed.linesWithPlaceholders;
    if (imported.empty()) {
        std::string message = "Use two columns or two space-separated addresses per line.";
        if (skipped > 0) message += " " + placeholderLinesSentence(skipped);
        showAlert(*this, "No redirects found", message);
        return;
    }
    std::vector<RedirectIdentity> identities = redirectIdentities();
    updateSite(SiteChange::settings, [&](LoomwrightSite& site) {
        if (!site.redirects) site.redirects.emplace();
        mergeRedirects(*site.redirects, identities, std::move(imported), [this] { return nextRedirectIdentity_++; });
        redirectIdentities_ = std::move(identities);
        redirectsIdentified_ = *site.redirects;
    });
    if (skipped > 0) showAlert(*this, "Some redirects were not imported", placeholderLinesSentence(skipped));
}

}  // namespace loomwright
