#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace loomwright {

class GrowingTextEdit;
class SwitchToggle;

// One field of a form: the control's object name, how to read the value it shows and how
// to write what the person changed.
template <typename T>
struct FormRow {
    const char* name;
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// One choice of a picker: its label and the value it stands for; a separator between
// groups of choices has neither.
struct FormChoice {
    QString label;
    std::string value;
    bool isSeparator = false;
    bool operator==(const FormChoice&) const = default;
};

// The binder of a form written as a table of rows. Each call makes one control, writes
// through `set` on the person's edits only (never on a refresh), and keeps a pull that
// `refresh` runs: a pull shows the value again without echoing it, and only when it
// differs, so a field being typed in keeps its focus, caret and undo.
class FormRows {
public:
    // Controls are made as children of `parent`; the caller places them.
    explicit FormRows(QWidget* parent) : parent_(parent) {}

    QLineEdit* text(FormRow<std::string> row, const QString& placeholder = {});
    // A field that grows from `minimumLines` to `maximumLines` with its text.
    GrowingTextEdit* growingText(FormRow<std::string> row, int minimumLines, int maximumLines,
                                 const QString& placeholder = {});
    SwitchToggle* toggle(FormRow<bool> row, const QString& label);
    // The choices are read again at each refresh; the picker shows no choice while the
    // value is none of them.
    QComboBox* choice(FormRow<std::string> row, std::function<std::vector<FormChoice>()> choices);
    QSpinBox* stepper(FormRow<int> row, int minimum, int maximum);
    // Anything else the form shows from the same state (an enabled state, a help text).
    void onRefresh(std::function<void()> pull) { pulls_.push_back(std::move(pull)); }

    void refresh() const {
        for (const auto& pull : pulls_) pull();
    }

    // The no-echo helpers behind the pulls, for fields made elsewhere.
    static void showText(QPlainTextEdit* editor, const std::string& text);
    static void showChoices(QComboBox* picker, const std::vector<FormChoice>& choices, const std::string& value);

private:
    static void fillChoices(QComboBox* picker, const std::vector<FormChoice>& choices);
    static void showValue(QComboBox* picker, const std::string& value);

    QWidget* parent_;
    std::vector<std::function<void()>> pulls_;
};

}  // namespace loomwright
