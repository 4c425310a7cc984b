#include "app/widgets/ProminentButton.h"

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

// The colour the button is filled with, beside its text.
QColor fill(QPushButton& button) {
    const QImage image = button.grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

// A prominent button that cannot be pressed looks it: its fill is clearly paler than when
// it can, where a transparent fade showed exactly as the enabled colour.
TEST(ProminentButton, ADisabledOneIsClearlyPalerThanAnEnabledOne) {
    QPushButton enabled(QStringLiteral("Find My Projects"));
    QPushButton disabled(QStringLiteral("Find My Projects"));
    for (QPushButton* button : {&enabled, &disabled}) {
        makeProminent(button);
        button->resize(160, 28);
    }
    disabled.setEnabled(false);
    const QColor shown = fill(enabled);
    const QColor faded = fill(disabled);
    SCOPED_TRACE(shown.name().toStdString() + " against " + faded.name().toStdString());
    EXPECT_GT(faded.lightness() - shown.lightness(), 30);
    EXPECT_LT(faded.saturation(), shown.saturation());
}

}  // namespace
}  // namespace loomwright
