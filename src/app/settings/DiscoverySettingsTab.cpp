/*
 * Builds the form for search, AI use, llms.txt and robots.txt out of rows that each bind one field
 * of the site's discovery settings. discoveryRow() turns a pointer to a field into a getter and a
 * setter, so the rows hold no values: reads go to the open site and writes go through the model's
 * editDiscovery(). refresh() adds what depends on more than one row, namely whether the
 * llms-full.txt switch can be used and the text of the robots.txt preview.
 */
#include "app/settings/DiscoverySettingsTab.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/GroupedForm.h"
#include "app/widgets/GrowingTextEdit.h"
#include "app/widgets/QtText.h"
#include "app/widgets/SwitchToggle.h"
#include "app/widgets/TextStyles.h"
#include "core/generator/StaticSiteGenerator+DiscoveryFiles.h"
#include "core/support/RawValue.h"

namespace loomwright {
namespace {

QFont monospacedCaption() {
    QFont font = TextStyles::monospaced();
    // Only the size comes from the caption font; family and style stay those of the monospaced
    // one.
    font.setPointSizeF(TextStyles::caption().pointSizeF());
    return font;
}

std::vector<FormChoice> contentUseChoices() {
    std::vector<FormChoice> choices;
    // Walks the enum's table, so a case added there appears in the menu without a change here. The
    // raw string identifies the choice, and the name is what is shown.
    for (const auto& use : EnumTable<AIContentUse>::cases)
        choices.push_back({qstring(name(use.value)), std::string(use.raw)});
    return choices;
}

}  // namespace

// The field pointer fixes T, so a row cannot be bound to a field of another type. The definition
// can stay in this source file because its uses are here too.
template <typename T>
FormRow<T> DiscoverySettingsTab::discoveryRow(const char* name, T SiteDiscoverySettings::*field) {
    return {name,
            [this, field] {
                // Without an open site the row shows the defaults a new site resolves to. They are
                // worked out on the first such call and kept, so that reading a row does not build
                // a site each time.
                static const SiteDiscoverySettings defaults = LoomwrightSite().resolvedDiscovery();
                return model_.site() ? model_.site()->resolvedDiscovery().*field : defaults.*field;
            },
            [this, field](const T& value) {
                // Captures `value` by reference, which holds only while editDiscovery() runs the
                // edit before it returns.
                model_.editDiscovery([&](SiteDiscoverySettings& settings) { settings.*field = value; });
            }};
}

DiscoverySettingsTab::DiscoverySettingsTab(AppModel& model, QWidget* parent)
    : SettingsTab(model, "discoverySettings", parent) {
    form_->addSection(tr("Search"), "searchSection");
    form_->addWidget(rows_.toggle(discoveryRow("searchIndexing", &SiteDiscoverySettings::searchIndexing),
                                  tr("Show this site in search engines")));
    form_->addNote(tr("When off, generated pages include noindex and robots.txt asks search crawlers not to "
                      "visit the site."));

    form_->addSection(tr("AI Use"), "aiUseSection");
    form_->addWidget(rows_.toggle(discoveryRow("aiAnswers", &SiteDiscoverySettings::aiAnswers),
                                  tr("Allow content in AI-assisted answers and search")));
    form_->addWidget(rows_.toggle(discoveryRow("aiTraining", &SiteDiscoverySettings::aiTraining),
                                  tr("Allow content for AI model training")));
    // The menu works with strings, so this typed row is wrapped in one that converts both ways.
    // Its getter and setter are copied into the lambdas because `use` ends with the constructor,
    // while the row goes on being used.
    const FormRow<AIContentUse> use = discoveryRow("aiContentUse", &SiteDiscoverySettings::aiContentUse);
    form_->addRow(tr("Permitted reuse"),
                  rows_.choice({use.name, [get = use.get] { return std::string(rawValue(get())); },
                                [set = use.set](const std::string& raw) {
                                    // A string that matches no case is dropped, and the setting
                                    // keeps its value.
                                    if (const auto chosen = fromRaw<AIContentUse>(raw)) set(*chosen);
                                }},
                               contentUseChoices));
    form_->addNote(tr("Loomwright publishes these choices in robots.txt using current crawler rules and Cloudflare "
                      "Content Signals. They express your policy; enforcement depends on the crawler and your "
                      "hosting controls."));

    form_->addSection(tr("AI-readable Site Guide"), "siteGuideSection");
    form_->addWidget(rows_.toggle(discoveryRow("generatesLLMSText", &SiteDiscoverySettings::generatesLLMSText),
                                  tr("Generate llms.txt")));
    // Kept in a member because refresh() enables it only while llms.txt itself is generated.
    fullText_ = rows_.toggle(discoveryRow("generatesLLMSFullText", &SiteDiscoverySettings::generatesLLMSFullText),
                             tr("Also include complete public content in llms-full.txt"));
    form_->addWidget(fullText_);
    form_->addRow(tr("Introduction"),
                  rows_.growingText(discoveryRow("llmsIntroduction", &SiteDiscoverySettings::llmsIntroduction), 2, 5,
                                    tr("Optional context about this publication")));
    form_->addNote(tr("llms.txt is an emerging convention. Loomwright includes only public entries that are enabled "
                      "for discovery; restricted content, drafts and excluded entries are never added."));

    form_->addSection(tr("Advanced robots.txt"), "robotsSection");
    GrowingTextEdit* rules =
        rows_.growingText(discoveryRow("customRobotsRules", &SiteDiscoverySettings::customRobotsRules), 5, 12);
    rules->setFont(monospacedCaption());
    rules->setMinimumHeight(80);
    // This editor is added without a label beside it, so assistive technology needs the name set
    // here.
    rules->setAccessibleName(tr("Advanced robots.txt"));
    form_->addWidget(rules);
    form_->addNote(tr("Additional rules are appended after Loomwright’s generated policy."));
    robotsText_ = new QLabel;
    robotsText_->setObjectName(QStringLiteral("robotsPreview"));
    robotsText_->setFont(monospacedCaption());
    robotsText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The preview can hold rules typed by the user. Left to detect the format, the label might
    // take such text for markup and not show it as written.
    robotsText_->setTextFormat(Qt::PlainText);
    robotsText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    robotsText_->setContentsMargins(0, 6, 0, 6);
    robotsText_->setWordWrap(true);
    preview_ = new BraeDisclosureGroup(tr("Preview robots.txt"), robotsText_);
    preview_->setObjectName(QStringLiteral("robotsPreviewGroup"));
    form_->addWidget(preview_);
    // The preview is worked out only while it is open.
    connect(preview_, &BraeDisclosureGroup::expandedChanged, this, [this] { refresh(); });
    followSite();
    // Comes last because it uses `fullText_` and `preview_`, which have to exist by then.
    refresh();
}

void DiscoverySettingsTab::refresh() {
    SettingsTab::refresh();
    const std::optional<LoomwrightSite>& site = model_.site();
    // Only the switch is greyed out; the stored choice is not touched, so it is back in force when
    // llms.txt is turned on again. Without a site the test is false and the switch is disabled.
    fullText_->setEnabled(site && site->resolvedDiscovery().generatesLLMSText);
    // The file is generated from the current settings on each refresh while the group is open.
    // Changes made while it is closed are picked up on opening, since expanding also calls
    // refresh().
    if (preview_->isExpanded() && site) robotsText_->setText(qstring(StaticSiteGenerator::robotsFile(*site)));
}

}  // namespace loomwright
