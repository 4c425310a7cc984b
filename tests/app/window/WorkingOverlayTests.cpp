/*
 * Checks the overlay that covers a window while the model reports work: its percentage text, and
 * when the overlay, its progress bar and its stop button appear. The percentage is tested as a
 * static function under several locales; the other tests use a Fixture with work already under
 * way. The default locale is shared by the whole process, so tests that compare percentages hold a
 * LocaleScope while they do.
 */
#include "app/window/WorkingOverlay.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

// Sets the default locale for one test and puts the previous one back.
struct LocaleScope {
    // A default-constructed QLocale copies the current default, and members are initialised before
    // the constructor's body runs, so this holds the old locale.
    QLocale previous;
    explicit LocaleScope(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleScope() { QLocale::setDefault(previous); }
};

// 0.426 becomes 43, so the value is rounded, not cut to 42. German puts a no-break space before
// the sign, and Turkish puts the sign first.
TEST(WorkingOverlay, writesProgressAsTheLocalesWholePercentage) {
    const struct {
        const char* locale;
        double progress;
        const char16_t* shown;
    } rows[] = {
        {"en_US", 0.426, u"43%"},
        {"en_US", 0.0, u"0%"},
        {"en_US", 1.0, u"100%"},
        {"de_DE", 0.426, u"43\u00a0%"},
        {"tr_TR", 0.426, u"%43"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        LocaleScope locale(row.locale);
        EXPECT_EQ(WorkingOverlay::percentText(row.progress), QString::fromUtf16(row.shown));
    }
}

struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    QWidget window;
    // The parent window owns and deletes the overlay. Since the window is declared after the
    // model, both are gone before the model is.
    WorkingOverlay* overlay = new WorkingOverlay(model, &window);
    Fixture() {
        window.resize(800, 600);
        window.show();
        model.setWorkTitle("Building site");
        model.setWorkDetail("Writing pages…");
        model.setIsWorking(true);
    }
    template <typename T>
    T* find(const char* name) const {
        return overlay->findChild<T*>(QString::fromUtf8(name));
    }
};

TEST(WorkingOverlay, showsTheWorkAndItsProgressOnlyWhenKnown) {
    LocaleScope locale("en_US");
    Fixture fixture;
    EXPECT_TRUE(fixture.overlay->isVisible());
    EXPECT_EQ(fixture.overlay->geometry(), fixture.window.rect());
    EXPECT_EQ(fixture.find<QLabel>("workTitle")->text(), QStringLiteral("Building site"));
    EXPECT_EQ(fixture.find<QLabel>("workDetail")->text(), QStringLiteral("Writing pages…"));
    EXPECT_FALSE(fixture.find<QProgressBar>("workProgress")->isVisible());

    // Zero is a known progress, unlike none at all: the bar appears, empty, with "0%" beside it.
    fixture.model.setWorkProgress(0.0);
    EXPECT_TRUE(fixture.find<QProgressBar>("workProgress")->isVisible());
    EXPECT_EQ(fixture.find<QProgressBar>("workProgress")->value(), 0);
    EXPECT_EQ(fixture.find<QLabel>("workPercent")->text(), QStringLiteral("0%"));
    fixture.model.setWorkProgress(1.0);
    // Compared with the bar's own maximum, so the test does not fix the range it counts in.
    EXPECT_EQ(fixture.find<QProgressBar>("workProgress")->value(), fixture.find<QProgressBar>("workProgress")->maximum());
    EXPECT_EQ(fixture.find<QLabel>("workPercent")->text(), QStringLiteral("100%"));

    fixture.model.setIsWorking(false);
    EXPECT_FALSE(fixture.overlay->isVisible());
}

TEST(WorkingOverlay, offersToStopOnlyWorkThatCanBeStopped) {
    Fixture fixture;
    auto* stop = fixture.find<QPushButton>("stopPublishing");
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(stop->isEnabled());  // so Escape does nothing either

    // Work is already running here, so the button has to follow this flag by itself and not just
    // the start of work.
    fixture.model.setCanCancelWork(true);
    EXPECT_TRUE(stop->isVisible());
    EXPECT_EQ(stop->text(), QStringLiteral("Stop Publishing"));
    EXPECT_EQ(stop->accessibleName(), QStringLiteral("Stop publishing"));
    EXPECT_EQ(stop->toolTip(), QStringLiteral("Stops before Cloudflare creates the published version."));
    // Pressing only asks the model to stop: the overlay stays until the work ends.
    stop->click();
    EXPECT_TRUE(fixture.overlay->isVisible());
}

}  // namespace
}  // namespace loomwright
