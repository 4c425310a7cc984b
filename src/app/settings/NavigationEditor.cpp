/*
 * Shows one list of links as rows and passes each edit, move or removal to the model instead of
 * changing the list itself. refresh() turns the model's list into text keys and gives them to
 * KeyedRows, which uses the lambda in the constructor to make the row for a key. A row's closures
 * hold that key and find the link again through linkOf() at each read, so no pointer into the
 * model is kept. Nothing here listens to the model, so the owner has to call refresh() after the
 * list changes.
 */
#include "app/settings/NavigationEditor.h"

#include <map>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/settings/SettingsControls.h"
#include "app/widgets/Divider.h"
#include "app/widgets/FormRows.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// Names a link by its identifier and its place, counted from 0, among the links that share this
// identifier. Without the count, two links with equal identifiers would get the same row key.
struct LinkKey {
    UUID id;
    int occurrence = 0;
};

// Writes the key as identifier, '#', occurrence. A UUID's text has no '#', so the row builder can
// split the two parts again.
QString keyText(const LinkKey& key) {
    return QString::fromStdString(key.id.uuidString()) + QLatin1Char('#') + QString::number(key.occurrence);
}

// The link a row shows: the occurrence-th with its identifier; null when it is gone.
const SiteNavigationItem* linkOf(const AppModel& model, bool footer, const LinkKey& key) {
    if (!model.site()) return nullptr;
    // Counts only links with the wanted identifier, because && skips seen++ for the others. For
    // links A, B, A and the key A with occurrence 1, the first A compares 0 with 1 and raises seen
    // to 1, B is passed over, and the last A matches.
    int seen = 0;
    for (const SiteNavigationItem& item : footer ? model.site()->secondaryNavigation : model.site()->navigation) {
        if (item.id == key.id && seen++ == key.occurrence) return &item;
    }
    return nullptr;
}

// A caption above its field.
QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(caption, column);
    label->setFont(TextStyles::caption());
    TextStyles::setSecondary(label);
    layout->addWidget(label);
    // The field was made before this column existed; from here on the column owns it and deletes
    // it.
    field->setParent(column);
    layout->addWidget(field);
    return column;
}

}  // namespace

NavigationEditor::NavigationEditor(AppModel& model, List list, const QString& title, QWidget* parent)
    : QWidget(parent), model_(model), list_(list) {
    setObjectName(isFooter() ? QStringLiteral("footerNavigation") : QStringLiteral("headerNavigation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QLabel(title);
    heading->setFont(TextStyles::headline());
    QPushButton* add = SettingsControls::labelledButton(tr("Add Link"), "plus", "addLink", this);
    connect(add, &QPushButton::clicked, this, [this] { model_.addNavigationItem(isFooter()); });
    column->addWidget(SettingsControls::headerRow(heading, {add}, this));
    empty_ = SettingsControls::emptyText(tr("No links"), "noLinks", this);
    column->addWidget(empty_);

    rows_ = std::make_unique<KeyedRows>(column, 2, [this](const QString& keyText) {
        const QStringList parts = keyText.split(QLatin1Char('#'));
        // Undoes keyText(). The parsed identifier is dereferenced without a test, which relies on
        // keys coming only from refresh(), where keyText() writes them.
        const LinkKey key{*UUID::parse(parts[0].toStdString()), parts[1].toInt()};
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("link-") + keyText);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(10);
        QFrame* divider = Divider::horizontal(row);
        rowColumn->addWidget(divider);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        rowColumn->addLayout(line);

        // Shared because the refresh closure returned below keeps a copy: this local pointer ends
        // with the lambda, while the fields must be refreshed for as long as the row is in use.
        auto fields = std::make_shared<FormRows>(row);
        // Makes a row description for the label or the address, picked by member pointer. The key
        // is captured by value, since the local one is gone once the row is built. A link that no
        // longer exists reads as empty text.
        auto linkText = [this, key](const char* name, std::string SiteNavigationItem::*field) {
            return FormRow<std::string>{name,
                                        [this, key, field] {
                                            const SiteNavigationItem* item = linkOf(model_, isFooter(), key);
                                            return item ? item->*field : std::string();
                                        },
                                        [this, key, field](const std::string& text) {
                                            model_.editNavigationItem(key.id, key.occurrence, isFooter(), field, text);
                                        }};
        };
        QLineEdit* label = fields->text(linkText("linkLabel", &SiteNavigationItem::label), tr("Link name"));
        label->setAccessibleName(tr("Label"));
        QWidget* labelColumn = captioned(tr("Label"), label, row);
        labelColumn->setFixedWidth(170);
        line->addWidget(labelColumn);
        QLineEdit* address = fields->text(linkText("linkURL", &SiteNavigationItem::url), tr("/page/ or https://…"));
        address->setAccessibleName(tr("URL"));
        line->addWidget(captioned(tr("URL"), address, row), 1);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        // The buttons have no caption above them, so the top margin lowers them towards the fields
        // beside them.
        buttons->setContentsMargins(0, 18, 0, 0);
        QToolButton* up = SettingsControls::iconButton(tr("Move Up"), "chevron.up", "moveLinkUp", row);
        QToolButton* down = SettingsControls::iconButton(tr("Move Down"), "chevron.down", "moveLinkDown", row);
        QToolButton* remove = SettingsControls::iconButton(tr("Remove Link"), "minus.circle", "removeLink", row);
        connect(up, &QToolButton::clicked, this, [this, key] { model_.moveNavigationItem(key.id, isFooter(), -1); });
        connect(down, &QToolButton::clicked, this, [this, key] { model_.moveNavigationItem(key.id, isFooter(), 1); });
        connect(remove, &QToolButton::clicked, this, [this, key] { model_.removeNavigationItem(key.id, isFooter()); });
        for (QToolButton* button : {up, down, remove}) buttons->addWidget(button);
        line->addLayout(buttons);

        // The position is passed in at each refresh, since moves and removals change it while the
        // row stays. With three rows, index 0 has no divider and no Move Up, and index 2 has no
        // Move Down because 3 < 3 is false. A single row has both disabled.
        return KeyedRows::Row{row, [fields, divider, up, down](int index, int count) {
                                  fields->refresh();
                                  divider->setVisible(index > 0);
                                  up->setEnabled(index > 0);
                                  down->setEnabled(index + 1 < count);
                              }};
    });
    refresh();
}

// Defined here, where KeyedRows is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
NavigationEditor::~NavigationEditor() = default;

void NavigationEditor::refresh() {
    std::vector<QString> keys;
    if (const std::optional<LoomwrightSite>& site = model_.site()) {
        // Numbers equal identifiers in list order, so A, B, A gives A#0, B#0, A#1. A missing map
        // entry starts at 0. The numbers are worked out anew at each refresh: when the first A
        // goes, the other becomes A#0.
        std::map<UUID, int> seen;
        for (const SiteNavigationItem& item : isFooter() ? site->secondaryNavigation : site->navigation)
            keys.push_back(keyText({item.id, seen[item.id]++}));
    }
    empty_->setVisible(keys.empty());
    rows_->show(keys);
}

}  // namespace loomwright
