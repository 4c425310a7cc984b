#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace loomwright {

class AppModel;

// The Code area of Theme Studio: the site's own head and footer code, written through to
// the site at every keystroke, and under it the active custom theme's name and stylesheet,
// or an invitation to make one. A change of the site only replaces text that differs, so
// typing keeps its caret and undo.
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

private:
    QWidget* codeEditor(const QString& title, const QString& detail, QPlainTextEdit*& editor, QPushButton*& clear,
                        void (AppModel::*apply)(const std::string&));
    QWidget* makeCustomThemeEditor();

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
};

}  // namespace loomwright
