#include "app/widgets/ProminentButton.h"

#include <functional>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/widgets/TextStyles.h"
#include "app/support/DrawnContrast.h"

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

// Every kind of button the windows show reads at 4.5:1 or more between its title and its
// face, in a light and a dark scheme: the prominent one above all, whose white title on a
// face the style had lightened read at about 2:1.
TEST(ProminentButton, EveryKindOfButtonsTitleReadsAgainstItsFaceInBothSchemes) {
    const struct {
        const char* kind;
        std::function<std::unique_ptr<QAbstractButton>()> make;
    } kinds[] = {
        {"prominent", [] {
             auto button = std::make_unique<QPushButton>(QStringLiteral("Change Connection…"));
             makeProminent(button.get());
             return button;
         }},
        {"plain", [] { return std::make_unique<QPushButton>(QStringLiteral("Check Again")); }},
        {"default", [] {
             auto button = std::make_unique<QPushButton>(QStringLiteral("Done"));
             button->setDefault(true);
             return button;
         }},
        {"destructive", [] {
             auto button = std::make_unique<QPushButton>(QStringLiteral("Move to Trash…"));
             QPalette palette = button->palette();
             palette.setColor(QPalette::ButtonText, TextStyles::destructive(palette));
             button->setPalette(palette);
             return button;
         }},
        {"tool", [] {
             auto button = std::make_unique<QToolButton>();
             button->setText(QStringLiteral("Choose Topics"));
             return button;
         }},
    };
    for (const bool dark : {false, true}) {
        std::unique_ptr<testing::DarkScheme> scheme = dark ? std::make_unique<testing::DarkScheme>() : nullptr;
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.kind) + (dark ? " in the dark scheme" : " in the light scheme"));
            const std::unique_ptr<QAbstractButton> button = kind.make();
            button->resize(button->sizeHint());
            EXPECT_GE(testing::drawnTitleContrast(*button), 4.5);
        }
    }
}

}  // namespace
}  // namespace loomwright
