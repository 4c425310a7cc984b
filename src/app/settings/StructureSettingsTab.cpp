/*
 * Builds the Structure form from top to bottom and decides how much of it to read again when the
 * site changes. The homepage rows read and write the model through pairs of functions, while
 * links, redirects and taxonomy are widgets with a refresh() of their own. A site change first
 * passes concerns(), then refresh() uses the change's scope to choose which of those widgets to
 * update. The list of pages for the homepage picker is cached and rebuilt after a change that
 * touches entries.
 */
#include "app/settings/StructureSettingsTab.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "app/model/AppModel.h"
#include "app/settings/NavigationEditor.h"
#include "app/settings/RedirectsSection.h"
#include "app/settings/TaxonomySection.h"
#include "app/widgets/Divider.h"
#include "app/widgets/GroupedForm.h"
#include "app/widgets/QtText.h"
#include "app/widgets/TextStyles.h"
#include "core/content/SitePublishing.h"

namespace loomwright {
namespace {

// Shown while the site stores no count of its own; the steppers' range of 1 to 100 must contain
// both.
constexpr int defaultHomepageEntryLimit = 12;
constexpr int defaultArchivePageSize = 20;

// The shown count: the default while absent, else the stored one within 1...100.
int shownCount(const std::optional<std::int64_t>& stored, int fallback) {
    if (!stored) return fallback;
    // Clamping as 64-bit before narrowing keeps a huge stored number from wrapping: 0 shows as 1
    // and 5000000000 as 100. The stored value itself is not changed here.
    return int(std::clamp<std::int64_t>(*stored, 1, 100));
}

}  // namespace

StructureSettingsTab::StructureSettingsTab(AppModel& model, QWidget* parent)
    : SettingsTab(model, "structureSettings", parent) {
    makeHomepageSection();

    form_->addSection(tr("Navigation"), "navigationSection");
    header_ = new NavigationEditor(model_, NavigationEditor::List::header, tr("Header"));
    form_->addWidget(header_);
    form_->addWidget(Divider::horizontal(nullptr));
    footer_ = new NavigationEditor(model_, NavigationEditor::List::footer, tr("Footer"));
    form_->addWidget(footer_);
    form_->addNote(tr("Use /about/ for a page on this site, or a complete https:// address for an external link. "
                      "Add shared footer text in Content Library."));

    form_->addSection(tr("Redirects"), "redirectsSection");
    redirects_ = new RedirectsSection(model_);
    form_->addWidget(redirects_);

    const std::pair<QString, TaxonomySection::Kind> sections[] = {
        {tr("Topics"), TaxonomySection::Kind::topics},
        {tr("Tags"), TaxonomySection::Kind::tags},
        {tr("Authors"), TaxonomySection::Kind::authors},
    };
    for (const auto& [title, kind] : sections) {
        form_->addSection(title, "taxonomySection");
        taxonomy_.push_back(new TaxonomySection(model_, kind));
        form_->addWidget(taxonomy_.back());
    }
    // Subscribing comes after every child is made, because refresh() uses header_, footer_ and
    // redirects_ without checking them for null.
    followSite();
    refresh();
}

// Adds the homepage picker, the two counts and a note whose text depends on the picker. The
// getters cope with a closed site: the picker then reads an empty identifier and the counts read
// their defaults.
void StructureSettingsTab::makeHomepageSection() {
    form_->addSection(tr("Homepage"), "homepageSection");
    form_->addRow(tr("Start with"),
                  rows_.choice({"homepagePage",
                                [this] {
                                    // An empty identifier stands for no chosen page and matches
                                    // the "Latest posts" choice made in homepageChoices().
                                    return model_.site() && model_.site()->homepagePageID ? *model_.site()->homepagePageID
                                                                                          : std::string();
                                },
                                [this](const std::string& pageID) { model_.setHomepagePage(pageID); }},
                               [this] { return homepageChoices(); }));
    QSpinBox* entryLimit = rows_.stepper(
        {"homepageEntryLimit",
         [this] {
             return shownCount(model_.site() ? model_.site()->homepageEntryLimit : std::nullopt,
                               defaultHomepageEntryLimit);
         },
         [this](const int& count) { model_.setHomepageEntryLimit(count); }},
        1, 100);
    entryLimit_ = entryLimit;
    entryLimitTitle_ = form_->addRow(tr("Posts on homepage"), entryLimit);
    form_->addRow(tr("Posts per archive page"),
                  rows_.stepper({"archivePageSize",
                                 [this] {
                                     return shownCount(model_.site() ? model_.site()->archivePageSize : std::nullopt,
                                                       defaultArchivePageSize);
                                 },
                                 [this](const int& count) { model_.setArchivePageSize(count); }},
                                1, 100));
    homepageNote_ = form_->addNote({});
    // Ties the entry limit to the picker at each refresh of the rows. A chosen page only disables
    // the limit and its title; the stored number stays and applies again once "Latest posts" is
    // chosen.
    rows_.onRefresh([this] {
        const bool pageChosen = model_.site() && model_.site()->homepagePageID;
        entryLimit_->setEnabled(!pageChosen);
        entryLimitTitle_->setEnabled(!pageChosen);
        homepageNote_->setText(pageChosen ? tr("The selected page becomes the site root. Posts keep their "
                                               "individual addresses.")
                                          : tr("The newest published posts are shown using the selected theme."));
    });
}

std::vector<FormChoice> StructureSettingsTab::homepageChoices() {
    // The list is handed out as a copy, so a caller cannot alter the cache.
    if (!pageChoicesStale_) return pageChoices_;
    pageChoicesStale_ = false;
    pageChoices_ = {{tr("Latest posts"), ""}};
    if (!model_.site()) return pageChoices_;
    // Read once, so all entries are judged public or not at the same moment.
    const Date now = currentDate();
    bool first = true;
    for (const SiteEntry& entry : model_.site()->entries) {
        if (entry.kind != SiteEntryKind::page || !SitePublishing::isPublic(entry, now)) continue;
        // The blank item with its third field set goes in once, just before the first public page.
        // With two such pages the list has four items; with none it holds "Latest posts" alone.
        if (first) pageChoices_.push_back({{}, {}, true});
        first = false;
        pageChoices_.push_back({entry.title.empty() ? tr("Untitled") : qstring(entry.title), entry.id});
    }
    return pageChoices_;
}

// Wider than the base class, which accepts settings changes only: entries and their fields supply
// the page choices, and taxonomy supplies the topics, tags and authors. A kind of change left out
// here never reaches refresh().
bool StructureSettingsTab::concerns() const {
    if (model_.isBodyOnlyChange()) return false;
    return model_.siteChangeScope() & (AppModel::SiteChanges(AppModel::SiteChange::settings) |
                                       AppModel::SiteChange::taxonomy | AppModel::SiteChange::entryFields |
                                       AppModel::SiteChange::entries);
}

void StructureSettingsTab::refresh() {
    using Change = AppModel::SiteChange;
    const AppModel::SiteChanges scope = model_.siteChangeScope();
    // Must come before the rows refresh, or homepageChoices() would answer them from the old list.
    if (model_.siteChangeTouchesEntries()) pageChoicesStale_ = true;
    // The homepage rows refresh on every change that gets this far, whatever its scope.
    SettingsTab::refresh();
    // A keystroke in a link or a redirect leaves the topics, tags and authors as they were,
    // and an edit of those leaves the links and redirects.
    if (scope & Change::settings) {
        header_->refresh();
        footer_->refresh();
        redirects_->refresh();
    }
    if (scope & Change::taxonomy) {
        // Topics, tags and authors share one scope flag, so a change to any of them refreshes all
        // three sections.
        for (TaxonomySection* section : taxonomy_) section->refresh();
    }
}

}  // namespace loomwright
