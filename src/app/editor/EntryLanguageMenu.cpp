/*
 * Works out what each language of the site offers for an entry and shows it as a menu on a tool
 * button. The static functions take their data as arguments: `choices` makes the list, `menuText`
 * words each item and `perform` acts on the one picked. The button's label and its items are
 * updated apart: `refresh` must be called again when the entry or site changes, while `fill` runs
 * as the menu is about to show.
 */
#include "app/editor/EntryLanguageMenu.h"

#include <QMenu>

#include "app/model/AppModel.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "core/content/SiteLanguageSupport.h"

namespace loomwright {
namespace {

}  // namespace

// `languageCode` is compared exactly as given, so it has to be in the form
// `SiteLanguageSupport::languageCode` returns; any other spelling finds nothing.
std::optional<SiteEntry> EntryLanguageMenu::translation(const SiteEntry& entry, const std::string& languageCode,
                                                        const LoomwrightSite& site) {
    for (SiteEntry& version : SiteLanguageSupport::translations(entry, site))
        if (SiteLanguageSupport::languageCode(version, site) == languageCode) return std::move(version);
    return std::nullopt;
}

std::string EntryLanguageMenu::languageName(const SiteEntry& entry, const LoomwrightSite& site) {
    const std::string code = SiteLanguageSupport::languageCode(entry, site);
    for (const SiteLanguage& language : site.resolvedLanguages())
        if (SiteLanguageSupport::normalizedCode(language.code) == code) return language.name;
    // Changes only the letters a to z, whatever the locale, so "pt-br" becomes "PT-BR" and other
    // bytes stay as they are.
    std::string upper = code;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upper;
}

std::vector<EntryLanguageMenu::Choice> EntryLanguageMenu::choices(const SiteEntry& entry, const LoomwrightSite& site) {
    const std::string own = SiteLanguageSupport::languageCode(entry, site);
    const std::vector<SiteEntry> versions = SiteLanguageSupport::translations(entry, site);
    std::vector<Choice> made;
    for (const SiteLanguage& language : site.resolvedLanguages()) {
        Choice choice;
        choice.code = SiteLanguageSupport::normalizedCode(language.code);
        choice.name = language.name;
        // The entry's own language is settled first, so another version in that language is never
        // offered to open. With languages en, de and fr, an en entry that has a de version gives
        // current, open and create, the last being the default kind.
        if (choice.code == own) {
            choice.kind = Choice::Kind::current;
        } else {
            for (const SiteEntry& version : versions) {
                if (SiteLanguageSupport::languageCode(version, site) != choice.code) continue;
                choice.kind = Choice::Kind::open;
                choice.versionID = version.id;
                // The first version in the language wins, as in `translation`.
                break;
            }
        }
        made.push_back(std::move(choice));
    }
    return made;
}

QString EntryLanguageMenu::menuText(const Choice& choice) {
    const QString name = controlText(choice.name);
    switch (choice.kind) {
    case Choice::Kind::current: return name + QStringLiteral(" (current)");
    case Choice::Kind::open: return QStringLiteral("Open ") + name;
    case Choice::Kind::create: return QStringLiteral("Create ") + name + QStringLiteral(" Draft");
    }
    return name;
}

void EntryLanguageMenu::perform(AppModel& model, const SiteEntry& entry, const Choice& choice) {
    switch (choice.kind) {
    case Choice::Kind::current: break;
    case Choice::Kind::open:
        // Both the single and the multiple selection are set, so the version opened is the only id
        // given to either.
        model.setSelectedEntryID(choice.versionID);
        model.setSelectedEntryIDs({choice.versionID});
        break;
    case Choice::Kind::create: model.createTranslation(entry, choice.code); break;
    }
}

EntryLanguageMenu::EntryLanguageMenu(AppModel& model, std::function<void()> manageLanguages, QWidget* parent)
    : QToolButton(parent), model_(model), manageLanguages_(std::move(manageLanguages)) {
    setObjectName(QStringLiteral("entry-language-menu"));
    Symbols::apply(this, "character.bubble");
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    // Bordered, like a button.
    setAutoRaise(false);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("entry-language-items"));
    // The items follow the site and the entry's versions each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] { fill(); });
    setMenu(menu);
    refresh();
}

void EntryLanguageMenu::refresh() {
    const SiteEntry* entry = model_.selectedEntry();
    // Visibility depends on the site alone; with a site but no selected entry the button keeps its
    // last label.
    setVisible(model_.site().has_value());
    if (!entry || !model_.site()) return;
    const QString label = qstring(languageName(*entry, *model_.site()));
    if (text() != controlText(label)) setText(controlText(label));
    setAccessibleName(QStringLiteral("Language version: ") + label);
}

void EntryLanguageMenu::fill() {
    QMenu* items = menu();
    // `clear` deletes the actions the menu owns, and their connections with them, so opening it
    // again does not pile up handlers.
    items->clear();
    const SiteEntry* selected = model_.selectedEntry();
    if (!selected || !model_.site()) return;
    // The actions outlive this call and the model's pointer may not stay valid, so each handler
    // captures a copy of the entry as it was when the menu opened.
    const SiteEntry entry = *selected;
    items->addSection(QStringLiteral("Language version"));
    for (const Choice& choice : choices(entry, *model_.site())) {
        QAction* action = items->addAction(menuText(choice));
        action->setObjectName(QStringLiteral("language-") + qstring(choice.code));
        if (choice.kind == Choice::Kind::current) {
            Symbols::apply(action, "checkmark");
            action->setEnabled(false);
            continue;
        }
        connect(action, &QAction::triggered, this, [this, entry, choice] { perform(model_, entry, choice); });
    }
    items->addSeparator();
    QAction* manage = items->addAction(QStringLiteral("Manage Languages…"));
    manage->setObjectName(QStringLiteral("manage-languages"));
    Symbols::apply(manage, "character.bubble");
    connect(manage, &QAction::triggered, this, [this] {
        // Calling an empty `std::function` throws, so without a callback the item does nothing.
        if (manageLanguages_) manageLanguages_();
    });
}

}  // namespace loomwright
