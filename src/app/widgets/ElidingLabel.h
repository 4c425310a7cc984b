#pragma once

#include <QLabel>

namespace loomwright {

// A one-line label whose text gives way to the room it is given: cut with an ellipsis where
// it is too long, at the end or in the middle, and shown whole as the tooltip then. `text()`
// stays the whole text, so readers of the label and tests see what it says.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as it is drawn now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

}  // namespace loomwright
