/*
 * Checks how a window's frame is written as text, read back, restored and saved. Frames pass
 * through the scripted settings under frameKey, where the tests plant a stored text or read what
 * the observer wrote. Restoring is tested both by a direct restoreFrame() with a given list of
 * screens and through attach(), after which the restore is waited for.
 */
#include "app/shell/WindowFocusObserver.h"

#include <QWidget>

#include <gtest/gtest.h>

#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

TEST(WindowFocusObserver, writesAndReadsTheFrameText) {
    EXPECT_EQ(WindowFocusObserver::frameText(QRect(10, -20, 1440, 900)), QStringLiteral("{{10, -20}, {1440, 900}}"));
    // Fractions round to the nearest whole number: 10.4 gives 10 and 1200.6 gives 1201. Text with
    // a number missing, a negative width or a width beyond an int gives a null QRect, never a
    // partly filled one.
    const struct {
        const char* text;
        QRect rect;
    } rows[] = {
        {"{{10, -20}, {1440, 900}}", QRect(10, -20, 1440, 900)},
        {"{{10.4, 20}, {1200.6, 800}}", QRect(10, 20, 1201, 800)},
        {"", QRect()},
        {"{{1, 2}, {3}}", QRect()},
        {"garbage", QRect()},
        {"{{0, 0}, {-5, 900}}", QRect()},
        {"{{0, 0}, {1e30, 900}}", QRect()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(WindowFocusObserver::rectFromString(QString::fromUtf8(row.text)), row.rect);
    }
}

TEST(WindowFocusObserver, restoresOnlyAFrameThatFitsAndMeetsAScreen) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080)};
    const QRect start(50, 50, 1300, 800);
    // A frame is kept if it overlaps the screen at all: one at 1500, 600 still shares 420 columns
    // and 480 rows with it. One at x = 4000 starts past the right edge at 1920. Widths under 1180
    // and heights under 760 are refused, not enlarged.
    const struct {
        const char* stored;
        QRect expected;
    } rows[] = {
        {"{{100, 80}, {1400, 860}}", QRect(100, 80, 1400, 860)},
        {"{{1500, 600}, {1400, 860}}", QRect(1500, 600, 1400, 860)},  // half off the screen
        {"{{4000, 80}, {1400, 860}}", start},                         // on no screen
        {"{{100, 80}, {1000, 860}}", start},                          // narrower than the minimum
        {"{{100, 80}, {1400, 700}}", start},                          // lower than the minimum
        {"{{nonsense}}", start},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        testing::ScriptedServices services;
        services.settings->setValue(QString::fromLatin1(WindowFocusObserver::frameKey), QString::fromUtf8(row.stored));
        QWidget window;
        window.setMinimumSize(1180, 760);
        // A refused frame has to leave this geometry as it is, which is why start differs from
        // every stored frame.
        window.setGeometry(start);
        WindowFocusObserver observer(services.settings, {});
        observer.restoreFrame(window, screens);
        EXPECT_EQ(window.geometry(), row.expected);
    }
}

TEST(WindowFocusObserver, savesTheFrameWhenTheWindowMovesAndWhenItGoes) {
    testing::ScriptedServices services;
    const QString key = QString::fromLatin1(WindowFocusObserver::frameKey);
    int becameKey = 0;
    QWidget window;
    window.setGeometry(0, 0, 1300, 800);
    window.show();
    WindowFocusObserver observer(services.settings, [&] { ++becameKey; });
    observer.attach(&window);
    observer.attach(&window);  // the same window again changes nothing
    // The new frame is expected in the settings at once, with no wait in between.
    window.setGeometry(30, 40, 1250, 790);
    EXPECT_EQ(services.settings->value(key).toString(), QStringLiteral("{{30, 40}, {1250, 790}}"));

    // Emptied first, so that the value found next can only have been written by detach().
    services.settings->remove(key);
    observer.detach();
    EXPECT_EQ(services.settings->value(key).toString(), QStringLiteral("{{30, 40}, {1250, 790}}"));
    // Once detached, the window may move without being recorded: x stays 30 in the settings, not
    // 60.
    window.setGeometry(60, 40, 1250, 790);
    EXPECT_EQ(services.settings->value(key).toString(), QStringLiteral("{{30, 40}, {1250, 790}}"));
}

TEST(WindowFocusObserver, aPlacementBeforeTheRestoreDoesNotOverwriteTheRememberedFrame) {
    testing::ScriptedServices services;
    const QString key = QString::fromLatin1(WindowFocusObserver::frameKey);
    // Differs from both the geometry set below and the later move, so the checks can tell which of
    // the three won.
    services.settings->setValue(key, QStringLiteral("{{20, 10}, {1300, 800}}"));
    QWidget window;
    window.setMinimumSize(1180, 760);
    window.setGeometry(0, 0, 1440, 900);
    window.show();
    WindowFocusObserver observer(services.settings, {});
    observer.attach(&window);
    window.move(200, 100);  // a window manager placing the window its own way
    // The restore is not expected to be done when attach() returns, hence the wait. A move that
    // comes in between must neither stop it nor be saved as the remembered frame.
    EXPECT_TRUE(testing::waitUntil([&] { return window.geometry() == QRect(20, 10, 1300, 800); }));
    EXPECT_EQ(services.settings->value(key).toString(), QStringLiteral("{{20, 10}, {1300, 800}}"));
}

}  // namespace
}  // namespace loomwright
