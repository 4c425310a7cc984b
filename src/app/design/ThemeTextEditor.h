#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/model/SiteCustomTheme.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace loomwright {

class AppModel;
struct LoomwrightSite;

// Whether a wording field counts as changed: with a custom theme active, when the text
// shown differs from the default; without, when the site keeps an override for it under
// the current theme, whatever that override says.
bool isThemeTextCustomized(const SiteThemeTextField& field, const LoomwrightSite& site);

// The wording card: the base theme's editable texts, each field written through to the
// model at every keystroke, with a restore button per changed field and "Restore All".
// It follows the site in place: the rows are made again only when the base theme changes,
// so a field being typed in keeps its focus, caret and undo; another theme's wording starts
// the fields afresh.
class ThemeTextEditor : public QWidget {
    Q_OBJECT

public:
    explicit ThemeTextEditor(AppModel& model, QWidget* parent = nullptr);

    // Brings the card in line with the model's site.
    void refresh();

    QLineEdit* field(const std::string& key) const;
    QToolButton* restoreButton(const std::string& key) const;
    QPushButton* restoreAllButton() const { return restoreAll_; }
    QLabel* footerLabel() const { return footer_; }
    // The accent dot before the count; hidden while nothing is customized.
    QLabel* customizedDot() const { return dot_; }
    QLabel* themeChip() const { return chip_; }
    // The keys of the rows shown, in order.
    std::vector<std::string> rowKeys() const;

private:
    struct Row {
        std::string key;
        QLineEdit* field = nullptr;
        QToolButton* restore = nullptr;
    };

    void rebuildRows(SiteTheme base);

    AppModel& model_;
    std::optional<SiteTheme> shownTheme_;
    // Whose wording the fields show: the active custom theme's identifier, or none for the
    // site's own wording of `shownTheme_`.
    std::optional<std::string> shownWording_;
    std::vector<Row> rows_;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QLabel* chip_ = nullptr;
    QLabel* footer_ = nullptr;
    QLabel* dot_ = nullptr;
    QPushButton* restoreAll_ = nullptr;
};

}  // namespace loomwright
