#pragma once

#include <string_view>

#include <QDialog>

#include "core/model/SiteDesign.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace loomwright {

class AppModel;

// The sheet in which a new site begins: name, description, public address, language and
// one of the built-in themes. "Create Site" hands them to the model, which asks where the
// project goes; the sheet closes only when that succeeds and otherwise keeps what was typed.
class NewSiteView : public QDialog {
    Q_OBJECT

public:
    struct ThemeChoice {
        SiteTheme theme;
        std::string_view label;
        std::string_view symbol;
        std::string_view description;
    };
    static const std::array<ThemeChoice, 6>& themeChoices();

    explicit NewSiteView(AppModel& model, QWidget* parent = nullptr);

    SiteTheme theme() const;

private:
    void refreshThemeCard();
    void createSite();

    AppModel& model_;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* publicAddress_ = nullptr;
    QLineEdit* locale_ = nullptr;
    QComboBox* theme_ = nullptr;
    QLabel* themeSymbol_ = nullptr;
    QLabel* themeLabel_ = nullptr;
    QLabel* themeDescription_ = nullptr;
    QPushButton* create_ = nullptr;
};

}  // namespace loomwright
