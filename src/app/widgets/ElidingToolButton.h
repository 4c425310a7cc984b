#pragma once

#include <QToolButton>

namespace loomwright {

// A tool button whose title gives way first: where the button is narrower than its whole
// title, the title is cut with an ellipsis and shown whole as the tooltip, so a long
// summary never makes the button wider than the room it is given.
class ElidingToolButton : public QToolButton {
    Q_OBJECT

public:
    explicit ElidingToolButton(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The title as it is shown now: cut to the button's width, "&&" shown as "&".
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The button's width beyond its title: frame, margins and the menu arrow.
    int chromeWidth() const;
};

}  // namespace loomwright
