#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QWidget>

namespace loomwright::testing {

// The orders in which input methods end a composition, as the desktop hands them to a
// widget in Qt's own events.
enum class CompositionEnd {
    hideThenCommit,  // the marked text hidden, then the word committed
    hideThenLaterCommit,  // the marked text hidden, and the word committed in a later turn of the
                          // event loop, as two messages from the input method arrive
    commitThenHide,  // the word committed while the marked text still shows, then hidden
    oneEvent,        // the word committed and the marked text gone in one event
    cancelled,       // the marked text hidden, nothing committed
};

struct CompositionEndCase {
    const char* name;
    CompositionEnd end;
};

inline constexpr CompositionEndCase compositionEnds[] = {
    {"hidden, then committed", CompositionEnd::hideThenCommit},
    {"hidden, then committed in a later turn", CompositionEnd::hideThenLaterCommit},
    {"committed, then hidden", CompositionEnd::commitThenHide},
    {"committed and hidden in one event", CompositionEnd::oneEvent},
    {"cancelled", CompositionEnd::cancelled},
};

// An input method as a stand-in for the desktop's: it sends `widget` the events a real one
// sends through Qt.
struct StandInInputMethod {
    QWidget* widget;

    // Shows `marked` as the marked text of the composition under way.
    void compose(const QString& marked) const {
        QInputMethodEvent event(marked, {});
        QApplication::sendEvent(widget, &event);
    }
    // Ends the composition of `word` in the order `end`, its events in one turn of the event
    // loop as they come from the desktop (or two, where `end` says so), and lets the loop go
    // on.
    void end(CompositionEnd end, const QString& word) const {
        QInputMethodEvent hide;
        QInputMethodEvent commit;
        commit.setCommitString(word);
        QInputMethodEvent commitStillMarked(word, {});
        commitStillMarked.setCommitString(word);
        switch (end) {
        case CompositionEnd::hideThenCommit:
            QApplication::sendEvent(widget, &hide);
            QApplication::sendEvent(widget, &commit);
            break;
        case CompositionEnd::hideThenLaterCommit:
            QApplication::sendEvent(widget, &hide);
            QApplication::processEvents();
            QApplication::sendEvent(widget, &commit);
            break;
        case CompositionEnd::commitThenHide:
            QApplication::sendEvent(widget, &commitStillMarked);
            QApplication::sendEvent(widget, &hide);
            break;
        case CompositionEnd::oneEvent:
            QApplication::sendEvent(widget, &commit);
            break;
        case CompositionEnd::cancelled:
            QApplication::sendEvent(widget, &hide);
            break;
        }
        QApplication::processEvents();
    }
    // What a composition of `word` ended by `end` puts in the text.
    static QString committed(CompositionEnd end, const QString& word) {
        return end == CompositionEnd::cancelled ? QString() : word;
    }
};

}  // namespace loomwright::testing
