/*
 * Shows the site's redirect rules as rows, each tied to the identity the model gives its rule and
 * not to its place in the list. refresh() writes down the position of each identity in positions_
 * and then hands the identities, as text, to KeyedRows. The rows read their two addresses through
 * ruleOf(), which uses that map, while edits and removals go to the model by identity. Positions
 * hold only as of the last refresh(), so the owner has to call it after the list changes.
 */
#include "app/settings/RedirectsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/settings/SettingsControls.h"
#include "app/widgets/FormRows.h"
#include "app/widgets/GroupedForm.h"
#include "app/widgets/KeyedRows.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
RedirectsSection::RedirectsSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("redirects"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* caption = GroupedForm::makeNote(tr("Keep old addresses working after a page or article URL changes."), this);
    QPushButton* import = SettingsControls::labelledButton(tr("Import…"), "square.and.arrow.down", "importRedirects", this);
    QPushButton* add = SettingsControls::labelledButton(tr("Add"), "plus", "addRedirect", this);
    connect(import, &QPushButton::clicked, this, [this] { model_.importRedirects(); });
    connect(add, &QPushButton::clicked, this, [this] { model_.addRedirect(); });
    column->addWidget(SettingsControls::headerRow(caption, {import, add}, this));
    empty_ = SettingsControls::emptyText(tr("No redirects"), "noRedirects", this);
    column->addWidget(empty_);

    rows_ = std::make_unique<KeyedRows>(column, 2, [this](const QString& key) {
        // Reads back the decimal text that refresh() made with QString::number, so 12 becomes "12"
        // and then 12 again.
        const AppModel::RedirectIdentity rule = key.toULongLong();
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("redirect-") + key);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // The refresh closure returned below holds a copy, which keeps the fields alive after this
        // lambda ends.
        auto fields = std::make_shared<FormRows>(row);
        auto ruleText = [this, rule](const char* name, std::string SiteRedirect::*field) {
            return FormRow<std::string>{name,
                                        [this, rule, field] {
                                            const SiteRedirect* found = ruleOf(rule);
                                            return found ? found->*field : std::string();
                                        },
                                        [this, rule, field](const std::string& text) {
                                            // Writing passes the identity and needs no position,
                                            // so an edit does not depend on positions_.
                                            model_.editRedirect(rule, field, text);
                                        }};
        };
        QLineEdit* from = fields->text(ruleText("redirectFrom", &SiteRedirect::from), tr("Old address"));
        from->setAccessibleName(tr("Old address"));
        line->addWidget(from, 1);
        auto* arrow = new QLabel(row);
        Symbols::apply(arrow, "arrow.right", 14);
        arrow->setEnabled(false);
        line->addWidget(arrow);
        QLineEdit* to = fields->text(ruleText("redirectTo", &SiteRedirect::to), tr("New address"));
        to->setAccessibleName(tr("New address"));
        line->addWidget(to, 1);
        QToolButton* remove = SettingsControls::iconButton(tr("Remove Redirect"), "minus.circle", "removeRedirect", row);
        connect(remove, &QToolButton::clicked, this, [this, rule] { model_.removeRedirect(rule); });
        line->addWidget(remove);
        return KeyedRows::Row{row, [fields](int, int) { fields->refresh(); }};
    });
    column->addWidget(GroupedForm::makeNote(
        tr("Import accepts CSV and Cloudflare-style _redirects files. External https:// destinations are supported."),
        this));
    refresh();
}

// KeyedRows is complete in this file, as the unique_ptr member needs in order to delete it.
RedirectsSection::~RedirectsSection() = default;

// Finds the position by identity and checks it against the list as it is now. An unknown identity,
// a missing site or redirect list, or a position past the end gives null, which the fields show as
// empty text. The pointer leads into the model's list, so use it at once and do not keep it.
const SiteRedirect* RedirectsSection::ruleOf(std::uint64_t rule) const {
    const auto found = positions_.find(rule);
    if (found == positions_.end() || !model_.site() || !model_.site()->redirects ||
        found->second >= model_.site()->redirects->size())
        return nullptr;
    return &(*model_.site()->redirects)[found->second];
}

void RedirectsSection::refresh() {
    std::vector<QString> keys;
    // Cleared before the site is tested, so that without a site no old position is left behind.
    positions_.clear();
    if (model_.site()) {
        for (AppModel::RedirectIdentity rule : model_.redirectIdentities()) {
            // keys.size() is taken before the key is added, so the first rule gets 0 and the
            // second 1. This needs redirectIdentities() to be in the same order as the site's
            // redirects, because ruleOf() uses the number as an index there.
            positions_.emplace(rule, keys.size());
            keys.push_back(QString::number(rule));
        }
    }
    empty_->setVisible(keys.empty());
    // Comes last because the rows' readers go through positions_, which has to be complete by
    // then.
    rows_->show(keys);
}

}  // namespace loomwright
