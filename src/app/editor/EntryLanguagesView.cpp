/*
 * Builds a fixed-size dialog once and afterwards remakes only its list of language rows. The
 * constructor lays out two stacked pages and connects the model's siteChanged signal to refresh(),
 * which looks the entry up again, picks the page and fills the rows. Adding a language goes to the
 * model alone: addLanguage() does not touch the rows, which are remade when siteChanged arrives.
 * Each row's button acts on copies taken when the row was made.
 */
#include "app/editor/EntryLanguagesView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/editor/EntryLanguageMenu.h"
#include "app/model/AppModel.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/QtText.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "core/content/SiteLanguageSupport.h"

namespace loomwright {
namespace {

}  // namespace

// Every widget that refresh() and refreshAddButton() use must exist before the two calls at the
// end, so new widgets belong above them.
EntryLanguagesView::EntryLanguagesView(AppModel& model, std::string entryID, QWidget* parent)
    : QDialog(parent), model_(model), entryID_(std::move(entryID)) {
    setObjectName(QStringLiteral("entryLanguagesSheet"));
    setWindowTitle(QStringLiteral("Language Versions"));
    setFixedSize(620, 500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = makeSheetHeader(this, "character.bubble", QStringLiteral("Language Versions"));
    column->addWidget(header);
    column->addWidget(Divider::horizontal(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so the intro wraps; more rows than fit in the
    // fixed height scroll.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(18);
    auto* intro = new QLabel(
        QStringLiteral("Create a separate draft for each language. Each version has its own title, content and "
                       "local route."),
        content);
    intro->setWordWrap(true);
    TextStyles::setSecondary(intro);
    stack->addWidget(intro);

    // The order in which pages are added matters, as refresh() selects them by index: 0 is the
    // unavailable notice, 1 the languages.
    body_ = new QStackedWidget(content);
    auto* unavailable = makeContentUnavailableView("entryUnavailable", "exclamationmark.triangle",
                                                   QStringLiteral("Entry unavailable"), {}, body_);
    body_->addWidget(unavailable);

    auto* languages = new QWidget(body_);
    auto* languagesColumn = new QVBoxLayout(languages);
    languagesColumn->setContentsMargins(0, 0, 0, 0);
    languagesColumn->setSpacing(18);
    // The list's rounded card on the control background.
    list_ = new RoundedPanel({.radius = 12, .fill = RoundedPanel::role(QPalette::Base)}, languages);
    list_->setObjectName(QStringLiteral("languageList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    languagesColumn->addWidget(list_);

    auto* box = new QGroupBox(QStringLiteral("Add Language"), languages);
    box->setObjectName(QStringLiteral("addLanguage"));
    auto* addRow = new QHBoxLayout(box);
    newLanguageCode_ = new QLineEdit(box);
    newLanguageCode_->setObjectName(QStringLiteral("newLanguageCode"));
    newLanguageCode_->setPlaceholderText(QStringLiteral("Code, e.g. da"));
    newLanguageCode_->setFixedWidth(120);
    newLanguageName_ = new QLineEdit(box);
    newLanguageName_->setObjectName(QStringLiteral("newLanguageName"));
    newLanguageName_->setPlaceholderText(QStringLiteral("Language name"));
    add_ = new QPushButton(QStringLiteral("Add"), box);
    add_->setObjectName(QStringLiteral("Add"));
    // Push buttons in a QDialog are auto-default, so Return in one of the fields could press this
    // one; turning that off prevents it.
    add_->setAutoDefault(false);
    connect(add_, &QPushButton::clicked, this, [this] { addLanguage(); });
    // Only the code decides whether Add is enabled; the name may stay empty.
    connect(newLanguageCode_, &QLineEdit::textChanged, this, [this] { refreshAddButton(); });
    addRow->addWidget(newLanguageCode_);
    addRow->addWidget(newLanguageName_, 1);
    addRow->addWidget(add_);
    languagesColumn->addWidget(box);
    languagesColumn->addStretch(1);
    body_->addWidget(languages);
    stack->addWidget(body_, 1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // Rows show names, codes and kinds of choice, so a change of body text alone does not remake
    // them.
    connect(&model_, &AppModel::siteChanged, this, [this] {
        if (!model_.isBodyOnlyChange()) refresh();
    });
    // An empty field has sent no textChanged yet, so the initial disabled state is set by hand.
    refreshAddButton();
    refresh();
}

// Searches in order and returns the first match. The pointer reaches into the model's site, so
// look the entry up again after a change instead of keeping it.
const SiteEntry* EntryLanguagesView::entry() const {
    if (!model_.site()) return nullptr;
    for (const SiteEntry& candidate : model_.site()->entries)
        if (candidate.id == entryID_) return &candidate;
    return nullptr;
}

void EntryLanguagesView::refresh() {
    const SiteEntry* found = entry();
    body_->setCurrentIndex(found ? 1 : 0);
    // The rows are few (one per language of the site) and made again with the site.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Returning only after the clearing leaves no old rows behind. An entry that was found also
    // means that site() is not null below.
    if (!found) return;
    // A copy, because the click handlers run long after this method, when the pointer may no
    // longer hold.
    const SiteEntry shown = *found;
    const std::vector<SiteLanguage> languages = model_.site()->resolvedLanguages();
    const std::vector<EntryLanguageMenu::Choice> choices = EntryLanguageMenu::choices(shown, *model_.site());
    // The same index is used for languages further down, so choices must have no more elements
    // than languages and follow the same order.
    for (std::size_t index = 0; index < choices.size(); ++index) {
        const EntryLanguageMenu::Choice& choice = choices[index];
        auto* row = new QWidget(list_);
        row->setObjectName(QStringLiteral("languageRow-") + qstring(choice.code));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = showingPlainText(new QLabel(qstring(choice.name), row));
        name->setFont(TextStyles::headline());
        auto* code = showingPlainText(new QLabel(qstring(choice.code).toUpper(), row));
        code->setFont(TextStyles::caption());
        TextStyles::setSecondary(code);
        texts->addWidget(name);
        texts->addWidget(code);
        layout->addLayout(texts);
        layout->addStretch(1);
        if (choice.kind == EntryLanguageMenu::Choice::Kind::current) {
            auto* current = new QLabel(QStringLiteral("Current"), row);
            TextStyles::setSecondary(current);
            layout->addWidget(current);
        } else {
            // Any kind other than current and open is offered as a new draft.
            const bool open = choice.kind == EntryLanguageMenu::Choice::Kind::open;
            auto* button = new QPushButton(open ? QStringLiteral("Open") : QStringLiteral("Create Draft"), row);
            button->setObjectName(open ? QStringLiteral("Open") : QStringLiteral("Create Draft"));
            button->setAutoDefault(false);
            // Capturing choice by value copies the element, since the vector it refers to ends
            // with this method.
            connect(button, &QPushButton::clicked, this, [this, shown, choice] {
                EntryLanguageMenu::perform(model_, shown, choice);
                accept();
            });
            layout->addWidget(button);
        }
        rows_->addWidget(row);
        // A divider after every row but the one of the last language.
        if (languages[index].code != languages.back().code) rows_->addWidget(Divider::horizontal(list_));
    }
}

// Spaces alone count as empty, the same test addLanguage() makes.
void EntryLanguagesView::refreshAddButton() {
    add_->setEnabled(!newLanguageCode_->text().trimmed().isEmpty());
}

void EntryLanguagesView::addLanguage() {
    // Callers can reach this method without the button, so its disabled state is not enough to
    // keep an empty code out.
    if (newLanguageCode_->text().trimmed().isEmpty()) return;
    const std::string code = SiteLanguageSupport::normalizedCode(newLanguageCode_->text().toStdString());
    model_.addLanguage(code, newLanguageName_->text().toStdString());
    // Clearing the code sends textChanged, which disables Add again through refreshAddButton().
    newLanguageCode_->clear();
    newLanguageName_->clear();
}

}  // namespace loomwright
