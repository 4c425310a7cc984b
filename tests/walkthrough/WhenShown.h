#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace loomwright::testing {

// Acts on each widget that `find` returns in turn, from inside whatever modal loop or menu
// the next click starts: armed before the click, it polls until a widget shows, acts on it
// after a short pause (as a person takes, so that a popup takes its clicks and keys), and
// waits for that one to go before it looks for the next. Each act is one of `acts`, in order.
class WhenShown : public QObject {
public:
    using Act = std::function<void(QWidget*)>;

    WhenShown(std::function<QWidget*()> find, Act act) : WhenShown(std::move(find), std::vector<Act>{std::move(act)}) {}
    WhenShown(std::function<QWidget*()> find, std::vector<Act> acts) : find_(std::move(find)), acts_(std::move(acts)) {
        timer_.setInterval(40);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    bool done() const { return next_ == acts_.size() && !acting_; }
    std::size_t actedOn() const { return next_; }

private:
    void poll() {
        if (acting_) return;
        if (current_ && current_->isVisible()) return;  // the last one has not gone yet
        current_ = nullptr;
        if (next_ == acts_.size()) return timer_.stop();
        QWidget* widget = find_();
        if (!widget || !widget->isVisible()) return;
        current_ = widget;
        acting_ = true;
        QTimer::singleShot(150, this, [this, widget = QPointer<QWidget>(widget)] {
            const std::size_t index = next_++;
            acting_ = false;
            if (widget) acts_[index](widget);
        });
    }

    std::function<QWidget*()> find_;
    std::vector<Act> acts_;
    QTimer timer_;
    QPointer<QWidget> current_;
    std::size_t next_ = 0;
    bool acting_ = false;
};

}  // namespace loomwright::testing
