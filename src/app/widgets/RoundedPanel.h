#pragma once

#include <functional>

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace loomwright {

// A widget drawn as a rounded rectangle behind its children: filled, and outlined with a
// 1-point line when its look gives an outline colour. The colours are read from the palette
// at each paint, so the panel follows a change of palette.
class RoundedPanel : public QWidget {
public:
    using Colour = std::function<QColor(const QPalette&)>;
    struct Look {
        qreal radius = 10;
        Colour fill;
        Colour outline = {};
    };

    RoundedPanel(Look look, QWidget* parent);

    // A palette role as it stands, or the same with the given opacity.
    static Colour role(QPalette::ColorRole role, qreal opacity = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

}  // namespace loomwright
