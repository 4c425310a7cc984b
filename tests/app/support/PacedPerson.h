#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace loomwright::testing {

// A person at the keyboard and the mouse, going through a script at their own pace. Each step
// runs from a timer, so that the person goes on while an alert's loop runs under an earlier
// step, as a person does; keys go to the window that has the keyboard, as a person's do.
class PacedPerson {
public:
    using Milliseconds = std::chrono::milliseconds;

    // Types `text` a key every `gap`; "\n" is Return.
    PacedPerson& type(const char* text, Milliseconds gap = Milliseconds(70)) {
        for (const char* letter = text; *letter; ++letter) {
            const char character = *letter;
            add(gap, [character] {
                QWindow* window = keys();
                ASSERT_NE(window, nullptr) << "no window has the keyboard";
                if (character == '\n') QTest::keyClick(window, Qt::Key_Return);
                else QTest::keyClick(window, character);
            });
        }
        return *this;
    }
    PacedPerson& press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, Milliseconds after = Milliseconds(70)) {
        add(after, [key, modifiers] {
            QWindow* window = keys();
            ASSERT_NE(window, nullptr) << "no window has the keyboard";
            QTest::keyClick(window, key, modifiers);
        });
        return *this;
    }
    // Nothing for `length`, counted from the end of the step before.
    PacedPerson& pause(Milliseconds length) {
        pendingPause_ += length;
        return *this;
    }
    // Does `act`; the next step waits for it to return.
    PacedPerson& then(std::function<void()> act) {
        add(Milliseconds(0), std::move(act));
        return *this;
    }
    // Does `act`, which may open an alert and wait in its loop: the steps after it go on
    // meanwhile, at their pace.
    PacedPerson& meanwhile(std::function<void()> act) {
        add(Milliseconds(0), std::move(act), true);
        return *this;
    }
    // Clicks the button titled `title` of the alert in front.
    PacedPerson& click(const QString& title, Milliseconds after = Milliseconds(70)) {
        add(after, [title] {
            QWidget* alert = QApplication::activeModalWidget();
            ASSERT_NE(alert, nullptr) << "no alert to click";
            for (QPushButton* button : alert->findChildren<QPushButton*>()) {
                if (button->text() == title) return QTest::mouseClick(button, Qt::LeftButton);
            }
            ADD_FAILURE() << "no button " << title.toStdString();
        });
        return *this;
    }

    void start() {
        if (!steps_.empty()) run(0);
    }
    // Every step has been taken and has returned.
    bool done() const { return returned_ == steps_.size(); }

    // The window that has the keyboard, asked for at each key.
    static QWindow* keys() { return QGuiApplication::focusWindow(); }

private:
    struct Step {
        Milliseconds before;
        std::function<void()> act;
        bool goesOnMeanwhile = false;
    };

    void add(Milliseconds before, std::function<void()> act, bool goesOnMeanwhile = false) {
        steps_.push_back({before + pendingPause_, std::move(act), goesOnMeanwhile});
        pendingPause_ = Milliseconds(0);
    }

    void run(std::size_t index) {
        QTimer::singleShot(steps_[index].before, Qt::PreciseTimer, [this, index, alive = alive_] {
            if (!*alive) return;
            const bool last = index + 1 == steps_.size();
            if (steps_[index].goesOnMeanwhile && !last) run(index + 1);
            steps_[index].act();
            if (!*alive) return;
            ++returned_;
            if (!steps_[index].goesOnMeanwhile && !last) run(index + 1);
        });
    }

public:
    PacedPerson() = default;
    PacedPerson(const PacedPerson&) = delete;
    PacedPerson& operator=(const PacedPerson&) = delete;
    ~PacedPerson() { *alive_ = false; }

private:
    std::vector<Step> steps_;
    Milliseconds pendingPause_{0};
    std::size_t returned_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace loomwright::testing
