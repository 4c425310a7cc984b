#pragma once

#include <QProxyStyle>

namespace loomwright {

// The program's style: the desktop's own, except that in a dark scheme the border of a text
// field (one line, many lines, a date or a number) is drawn light enough to see. The desktop style darkens the window colour for it,
// which on a dark window is all but the field's own background. A light scheme is left
// exactly as the desktop style draws it.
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
};

}  // namespace loomwright
