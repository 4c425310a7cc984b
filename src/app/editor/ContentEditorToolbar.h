#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "core/markdown/MarkdownFormatting.h"

class QLabel;
class QToolButton;

namespace loomwright {

class AppModel;

// The two rows above the text editor: what kind of body the entry has and how long it is,
// with the menu that opens it in an outside editor; and, for Markdown bodies, the
// formatting bar and the Add Image menu. Formatting buttons only ask: the form runs the
// command through `formatRequested`.
class ContentEditorToolbar : public QWidget {
    Q_OBJECT

public:
    explicit ContentEditorToolbar(AppModel& model, QWidget* parent = nullptr);

    // Re-reads the body's kind and length from the model.
    void refresh();
    // The reading time shown for a count of words: 220 words a minute, at least one.
    static long long readingMinutes(long long words);
    // "Markdown · 12 words · 1 min read"
    static QString statusText(bool html, long long words);
    // "Markdown" or "HTML": the line before the body's words are counted.
    static QString kindText(bool html);

    QLabel* status() const { return status_; }
    QWidget* formattingRow() const { return formattingRow_; }
    QToolButton* openMenuButton() const { return openMenu_; }

signals:
    void formatRequested(MarkdownFormatStyle style);

private:
    QWidget* makeFormattingBar();
    void fillOpenMenu();

    AppModel& model_;
    QLabel* status_ = nullptr;
    QToolButton* openMenu_ = nullptr;
    QWidget* formattingRow_ = nullptr;
    // The entry whose count is shown, and the count.
    std::optional<std::string> countedID_;
    long long countedWords_ = 0;
};

}  // namespace loomwright
