#pragma once

#include <vector>

#include <QImage>
#include <QProxyStyle>

class QStyleOptionSlider;

namespace loomwright {

// The program's style: the desktop's own, except that in a dark scheme the border of a text
// field (one line, many lines, a date or a number) is drawn light enough to see. The desktop style darkens the window colour for it,
// which on a dark window is all but the field's own background. A light scheme is left
// exactly as the desktop style draws it. Scroll bars look as the desktop style draws them,
// kept drawn while they stay the same (see drawScrollBar).
class FieldFrameStyle : public QProxyStyle {
    Q_OBJECT

public:
    FieldFrameStyle();

    // Makes it the application's style, over whichever style the desktop chose.
    static void install();
    // Whether a palette is a dark scheme: its window colour is darker than its text.
    static bool isDark(const QPalette& palette);
    // The border of a field in a dark scheme.
    static QColor darkFieldBorder(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    static void drawDarkBorder(const QStyleOption& option, QPainter* painter);
    // Draws a scroll bar from its kept drawing, drawing it first when it changed.
    void drawScrollBar(const QStyleOptionSlider& option, QPainter* painter, const QWidget* widget) const;

    // A scroll bar as drawn, and everything of its option that its drawing depends on.
    struct ScrollBarDrawing {
        QImage image;
        QSize size;
        qreal scale = 1;
        Qt::Orientation orientation = Qt::Vertical;
        int minimum = 0, maximum = 0, position = 0, pageStep = 0;
        bool upsideDown = false;
        State state;
        SubControls subControls, activeSubControls;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;

        bool drawsTheSameAs(const ScrollBarDrawing& other) const;
    };
    // The last few drawn: every scroll bar of a window while the person types elsewhere in it.
    mutable std::vector<ScrollBarDrawing> scrollBars_;
};

}  // namespace loomwright
