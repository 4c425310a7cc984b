#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "core/model/SiteCustomTheme.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace loomwright {

class AppModel;
class BraeDisclosureGroup;

// The Code area of Theme Studio: the site's own head and footer code, written through to
// the site at every keystroke, and under it the active custom theme's name and stylesheet,
// or an invitation to make one. A change of the site only replaces text that differs, so
// typing keeps its caret and undo; another custom theme starts the theme's fields afresh.
class CodeArea : public QWidget {
    Q_OBJECT

public:
    explicit CodeArea(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    QPlainTextEdit* headEditor() const { return head_; }
    QPlainTextEdit* footerEditor() const { return footer_; }
    QPushButton* headClearButton() const { return headClear_; }
    QPushButton* footerClearButton() const { return footerClear_; }
    QWidget* createThemePanel() const { return create_; }
    QWidget* customThemeEditor() const { return editor_; }
    QLineEdit* themeNameField() const { return name_; }
    QPlainTextEdit* themeCSSEditor() const { return css_; }
    QToolButton* deleteThemeButton() const { return delete_; }
    QLabel* loadedAfterLabel() const { return loadedAfter_; }
    BraeDisclosureGroup* templatesSection() const { return templatesSection_; }
    // Header, Feed item, Article, Footer.
    QPlainTextEdit* templateEditor(std::size_t index) const { return templates_[index].editor; }
    QPushButton* useBuiltInButton(std::size_t index) const { return templates_[index].useBuiltIn; }
    QPushButton* addAssetsButton() const { return addAssets_; }
    // One row per asset of the active theme, in stored order.
    const std::vector<QWidget*>& assetRows() const { return assetRows_; }

private:
    QWidget* codeEditor(const QString& title, const QString& detail, QPlainTextEdit*& editor, QPushButton*& clear,
                        void (AppModel::*apply)(const std::string&));
    QWidget* makeCustomThemeEditor();
    QWidget* makeTemplates(QWidget* parent);
    QWidget* makeAssets(QWidget* parent);
    void showAssets(const SiteCustomTheme& theme);

    struct TemplateEditor {
        std::string SiteThemeTemplates::*field = nullptr;
        QPlainTextEdit* editor = nullptr;
        QPushButton* useBuiltIn = nullptr;
    };

    AppModel& model_;
    QPlainTextEdit* head_ = nullptr;
    QPlainTextEdit* footer_ = nullptr;
    QPushButton* headClear_ = nullptr;
    QPushButton* footerClear_ = nullptr;
    QWidget* create_ = nullptr;
    QWidget* editor_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* css_ = nullptr;
    QToolButton* delete_ = nullptr;
    QLabel* loadedAfter_ = nullptr;
    BraeDisclosureGroup* templatesSection_ = nullptr;
    std::array<TemplateEditor, 4> templates_{};
    QPushButton* addAssets_ = nullptr;
    QVBoxLayout* assetColumn_ = nullptr;
    std::vector<QWidget*> assetRows_;
    // The assets the rows were made from, so that only a change of them rebuilds the rows.
    std::vector<SiteThemeAsset> shownAssets_;
    // The custom theme whose name, stylesheet and templates the fields show; none while no
    // custom theme is active.
    std::optional<std::string> shownThemeID_;
};

}  // namespace loomwright
