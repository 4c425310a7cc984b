#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace loomwright::testing {

// Acts on the first widget that `find` returns, from inside whatever modal loop or menu
// the next click starts: armed before the click, it polls until the widget shows.
class WhenShown : public QObject {
public:
    WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
        : find_(std::move(find)), act_(std::move(act)) {
        timer_.setInterval(40);
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* widget = find_();
            if (!widget || !widget->isVisible()) return;
            timer_.stop();
            // A short pause, as a person takes, so that a popup takes its clicks.
            QTimer::singleShot(150, this, [this, widget = QPointer<QWidget>(widget)] {
                if (!widget) return;
                done_ = true;
                act_(widget);
            });
        });
        timer_.start();
    }
    bool done() const { return done_; }

private:
    std::function<QWidget*()> find_;
    std::function<void(QWidget*)> act_;
    QTimer timer_;
    bool done_ = false;
};

}  // namespace loomwright::testing
