#pragma once

#include <QPlainTextEdit>

namespace loomwright {

// A multi-line text field that grows with its text between a least and a most number of
// lines, then scrolls; it wraps at the field's width and never scrolls sideways.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    GrowingTextEdit(int minimumLines, int maximumLines, QWidget* parent = nullptr);

    int shownLines() const { return shownLines_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToText();

    int minimumLines_;
    int maximumLines_;
    int shownLines_;
};

}  // namespace loomwright
