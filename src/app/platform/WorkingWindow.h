#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;

namespace loomwright {

// Which window the person works in: the window of their last key or click, or the window
// that became active since, and the windows that one stands over. Alerts and panels asked
// for in a row (a prompt, its refusal, the prompt again) go there, one after the other.
//
// Qt's active window alone lags behind the desktop. As the active window closes (an alert
// answered), Qt first hears that no window is active, or that the closed one still is, or
// that another window is, before the desktop gives the keyboard to the window the closed
// one stood over. Until it has, or until the person presses a key or clicks, no other
// activation is their choice, and the window they worked in last still counts.
class WorkingWindow final : public QObject {
    Q_OBJECT

public:
    // Follows the person's window on behalf of `window`; a later call finds the one made.
    static void follow(QWidget& window);
    // The window the person works in, as followed on behalf of `window`, if it is still
    // shown; null when `window` is not followed or nothing they worked in is shown.
    static QWidget* of(const QWidget& window);

    ~WorkingWindow() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WorkingWindow(QWidget& window);

    void workIn(QWidget& window);
    void activated(QWidget& window);
    void closed(QWidget& window);

    // The window worked in, then each window it stands over.
    std::vector<QPointer<QWidget>> windows_;
    // The window Qt last said was active.
    QPointer<QWidget> active_;
    // While the desktop has yet to give the keyboard back after the active window closed:
    // the window that one stood over.
    bool awaitingDesktop_ = false;
    QPointer<QWidget> closedOver_;
};

}  // namespace loomwright
