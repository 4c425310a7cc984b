#pragma once

#include <QLabel>

namespace loomwright {

// A line of text that keeps to one line wherever its row has room for it and wraps only
// where the row has not, rather than wrapping early as a word-wrapped label does.
class WrappingLine : public QLabel {
    Q_OBJECT

public:
    explicit WrappingLine(QWidget* parent = nullptr) : QLabel(parent) {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
    }
    WrappingLine(const QString& text, QWidget* parent) : WrappingLine(parent) { setText(text); }

    QSize sizeHint() const override {
        const int width =
            fontMetrics().horizontalAdvance(text()) + contentsMargins().left() + contentsMargins().right() + 2 * margin();
        return {width, heightForWidth(width)};
    }
};

}  // namespace loomwright
