#pragma once

#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace loomwright {

// Where the keyboard is in a window, kept while a sheet, a workspace or a chooser takes it,
// so that it can be given back there once that closes, with a text field's caret and
// selection as they were left. The widget that had it may have been made anew in between
// (the content workspace is built afresh when the Theme Studio closes): the keyboard then
// goes to the widget made in its place, its caret where it was in the text.
class KeyboardPlace {
public:
    KeyboardPlace() = default;

    // The widget that has the keyboard in `window` now (none when the window has no focus widget).
    static KeyboardPlace of(QWidget* window);
    // The same, in the window the person works in now.
    static KeyboardPlace ofActiveWindow();

    QWidget* window() const { return window_; }
    // Gives the keyboard back, and the window back its activation when no other window has
    // taken it; false when neither the widget nor one made in its place is there to take it.
    bool restore() const;

private:
    // A widget's place among its parent's children: the n-th of its class and name.
    struct Step {
        QString className;
        QString objectName;
        int index = 0;
    };

    // A text field's caret: where the selection starts and where the caret is, in the text
    // the field showed.
    struct Caret {
        int anchor = 0;
        int position = 0;
        QString text;
    };

    // The widget now at the remembered place, or null.
    QWidget* widgetAtPlace() const;
    // The caret of a field one types text in; none for any other widget.
    static std::optional<Caret> caretOf(QWidget& widget);
    // Puts the caret and selection back into the field as they were left. A field made anew
    // takes them where they were in its text, within it; one that kept the keyboard's place
    // and whose text changed meanwhile has moved its caret with its text, and keeps it.
    static void giveCaret(QWidget& widget, const Caret& caret, bool madeAnew);

    QPointer<QWidget> window_;
    QPointer<QWidget> widget_;
    std::vector<Step> path_;
    std::optional<Caret> caret_;
};

}  // namespace loomwright
