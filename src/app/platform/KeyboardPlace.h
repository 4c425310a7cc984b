#pragma once

#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace loomwright {

// Where the keyboard is in a window, kept while a sheet, a workspace or a chooser takes it,
// so that it can be given back there once that closes. The widget that had it may have been
// made anew in between (the content workspace is built afresh when the Theme Studio
// closes): the keyboard then goes to the widget made in its place.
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

    // The widget now at the remembered place, or null.
    QWidget* widgetAtPlace() const;

    QPointer<QWidget> window_;
    QPointer<QWidget> widget_;
    std::vector<Step> path_;
};

}  // namespace loomwright
