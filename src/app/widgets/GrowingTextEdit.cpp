/*
 * Keeps the field's fixed height equal to the lines its text takes, within two bounds. Changes of
 * text and of width both lead to `fitToText`, which stores the count in `shownLines_`; `sizeHint`
 * turns that count into pixels.
 */
#include "app/widgets/GrowingTextEdit.h"

#include <algorithm>

#include <QTextBlock>
#include <QTextDocument>

namespace loomwright {

GrowingTextEdit::GrowingTextEdit(int minimumLines, int maximumLines, QWidget* parent)
    : QPlainTextEdit(parent), minimumLines_(minimumLines), maximumLines_(maximumLines), shownLines_(minimumLines) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &GrowingTextEdit::fitToText);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextEdit::fitToText);
    fitToText();
}

QSize GrowingTextEdit::sizeHint() const {
    const int margins = int(document()->documentMargin() * 2) + frameWidth() * 2 + contentsMargins().top() +
                        contentsMargins().bottom();
    // Three lines of 17 pixels with 10 of margins and frame give 61.
    return {240, shownLines_ * fontMetrics().lineSpacing() + margins};
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so that the text is wrapped to the new width before its lines are
    // counted.
    QPlainTextEdit::resizeEvent(event);
    fitToText();
}

void GrowingTextEdit::fitToText() {
    // The plain-text layout measures the document in lines, wrapped lines included.
    int lines = 0;
    // A block not laid out yet may report no lines; it counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // With bounds of 2 and 6, nine lines show as 6 and the rest scrolls. The minimum must not
    // exceed the maximum.
    const int shown = std::clamp(lines, minimumLines_, maximumLines_);
    // Setting the height causes another resize event and so another call, which ends here. The
    // height test also lets the first call through, when the count already equals the minimum.
    if (shown == shownLines_ && height() == sizeHint().height()) return;
    shownLines_ = shown;
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

}  // namespace loomwright
