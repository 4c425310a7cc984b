#pragma once

#include <functional>

#include <QObject>

class QLineEdit;
class QWidget;

namespace loomwright {

// A one-line field whose text reaches the site only when it is committed (by Return or by
// leaving the field) holds what is typed there as a draft. The field keeps its commit here,
// so that whatever ends the screen it stands on (closing the window, quitting, leaving the
// Theme Studio) can hand every draft on first: asked, not by taking the keyboard away, so a
// draft is kept also while its window does not have the keyboard.
class FieldDraft final : public QObject {
    Q_OBJECT

public:
    // `commit` hands the field's text on, or puts the stored value back when the text is no
    // valid value; the field owns what is kept here.
    static void keep(QLineEdit& field, std::function<void()> commit);
    // Commits the draft of every such field within `within` that holds one: text typed in it
    // since it was last shown or committed.
    static void commitAll(const QWidget& within);

private:
    FieldDraft(QLineEdit& field, std::function<void()> commit);

    std::function<void()> commit_;
};

}  // namespace loomwright
