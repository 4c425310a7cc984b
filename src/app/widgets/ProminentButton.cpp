#include "app/widgets/ProminentButton.h"

#include <QPalette>
#include <QPushButton>

#include "app/widgets/TextStyles.h"

namespace {

// `over` with `share` of `colour` laid on it, opaque.
QColor mixed(const QColor& colour, const QColor& over, double share) {
    return QColor::fromRgbF(float(colour.redF() * share + over.redF() * (1 - share)),
                            float(colour.greenF() * share + over.greenF() * (1 - share)),
                            float(colour.blueF() * share + over.blueF() * (1 - share)));
}

}  // namespace

void loomwright::makeProminent(QPushButton* button) {
    QPalette prominent = button->palette();
    const QColor accent = TextStyles::accent(prominent);
    const QColor text = prominent.color(QPalette::HighlightedText);
    prominent.setColor(QPalette::Button, accent);
    prominent.setColor(QPalette::ButtonText, text);
    // Mixed rather than made transparent: the style paints a button's colour opaque, so a
    // faded accent with an alpha showed exactly as the enabled one.
    const QColor window = prominent.color(QPalette::Window);
    const QColor faded = mixed(accent, window, 0.4);
    prominent.setColor(QPalette::Disabled, QPalette::Button, faded);
    // The title in the accent itself: white on the faded fill could hardly be read.
    prominent.setColor(QPalette::Disabled, QPalette::ButtonText, mixed(accent, window, 0.85));
    button->setPalette(prominent);
}
