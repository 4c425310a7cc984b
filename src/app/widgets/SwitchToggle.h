#pragma once

#include <QCheckBox>

namespace loomwright {

// A switch: a capsule with a knob, its label in front of it. Checked and toggled as a
// check box; a click anywhere on the label or the capsule flips it.
class SwitchToggle : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int spacing = 8;
    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;
};

}  // namespace loomwright
