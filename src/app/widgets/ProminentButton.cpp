#include "app/widgets/ProminentButton.h"

#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// `over` with `share` of `colour` laid on it, opaque.
QColor mixed(const QColor& colour, const QColor& over, double share) {
    return QColor::fromRgbF(float(colour.redF() * share + over.redF() * (1 - share)),
                            float(colour.greenF() * share + over.greenF() * (1 - share)),
                            float(colour.blueF() * share + over.blueF() * (1 - share)));
}

// Paints the button's face in its own colour, flat: a desktop style lightens a button's
// colour and lays a gradient over it, which turned the accent under white text into a pale
// blue that could hardly be read. The title, icon and menu arrow stay the style's.
class ProminentButtonStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelButtonCommand) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QColor text = option->palette.color(QPalette::ButtonText);
        QColor fill = option->palette.color(QPalette::Button);
        // Pressed, the face moves further from its title, never closer.
        if (option->state & (State_Sunken | State_On))
            fill = TextStyles::readable(fill, text, TextStyles::contrast(fill, text) + 1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRectF face = QRectF(option->rect).adjusted(0.5, 1.5, -0.5, -0.5);
        painter->setPen(fill.darker(118));
        painter->setBrush(fill);
        painter->drawRoundedRect(face, 3, 3);
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
            QColor ring = text;
            ring.setAlphaF(0.7f);
            painter->setPen(QPen(ring, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(face.adjusted(2, 2, -2, -2), 2, 2);
        }
        painter->restore();
    }
};

}  // namespace

void makeProminent(QPushButton* button) {
    QPalette prominent = button->palette();
    const QColor text = prominent.color(QPalette::HighlightedText);
    // The accent as far from its title as a reader needs, in the light scheme and the dark.
    const QColor accent = TextStyles::readable(TextStyles::accent(prominent), text);
    prominent.setColor(QPalette::Button, accent);
    prominent.setColor(QPalette::ButtonText, text);
    // Mixed rather than made transparent: the face is painted opaque, so a faded accent with
    // an alpha showed exactly as the enabled one.
    const QColor window = prominent.color(QPalette::Window);
    const QColor faded = mixed(accent, window, 0.4);
    prominent.setColor(QPalette::Disabled, QPalette::Button, faded);
    // The title in the accent itself: white on the faded fill could hardly be read.
    prominent.setColor(QPalette::Disabled, QPalette::ButtonText, mixed(accent, window, 0.85));
    button->setPalette(prominent);
    if (!dynamic_cast<ProminentButtonStyle*>(button->style())) {
        auto* style = new ProminentButtonStyle;
        style->setParent(button);
        button->setStyle(style);
    }
}

}  // namespace loomwright
