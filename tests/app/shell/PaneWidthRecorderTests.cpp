/*
 * Checks how pane widths are read back from the settings and when a pane's new width is written to
 * them. The tests resize a bare child widget and move a scripted scheduler forward by hand, so no
 * real time passes. Each then looks in the settings for a value under the pane's key.
 */
#include "app/shell/PaneWidthRecorder.h"

#include <QWidget>

#include <gtest/gtest.h>

#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

TEST(PaneWidthRecorder, startsFromStoredWidthsOrTheDefaults) {
    const struct {
        QVariant sidebar, editor, inspector;
        ContentView::PaneWidths expected;
    } rows[] = {
        {{}, {}, {}, {280, 600, 600}},
        {300.0, 700.0, 520.0, {300, 700, 520}},
        {0.0, -40.0, QStringLiteral("wide"), {280, 600, 600}},
        {QStringLiteral("310"), QStringLiteral("nan"), QStringLiteral("inf"), {310, 600, 600}},
        {900.0, 100.0, 100.0, {340, 430, 360}},  // held within each pane's limits
    };
    for (const auto& row : rows) {
        testing::ScriptedServices services;
        // An invalid QVariant leaves the key unset, so the first row reads settings that hold
        // nothing.
        const auto store = [&](const char* key, const QVariant& value) {
            if (value.isValid()) services.settings->setValue(QString::fromLatin1(key), value);
        };
        store(PaneWidthRecorder::contentSidebarWidthKey, row.sidebar);
        store(PaneWidthRecorder::editorWidthKey, row.editor);
        store(PaneWidthRecorder::inspectorWidthKey, row.inspector);
        EXPECT_EQ(PaneWidthRecorder::storedWidths(*services.settings), row.expected);
    }
}

// The window is destroyed before the services, as members go in reverse order, and takes the pane
// with it.
struct Fixture {
    testing::ScriptedServices services;
    QWidget window;
    QWidget* pane = new QWidget(&window);
    QString key = QString::fromLatin1(PaneWidthRecorder::editorWidthKey);
    Fixture() {
        new PaneWidthRecorder(pane, key, services.settings, services.scheduler);
        window.resize(900, 600);
        window.show();
    }
    QVariant stored() const { return services.settings->value(key); }
};

TEST(PaneWidthRecorder, writesTheLastWidthOnceItHasSettled) {
    Fixture fixture;
    // Lets any width noted while the window was shown be written, then clears it, so a value found
    // later comes from the resizes below.
    fixture.services.scheduler->advance(1);
    fixture.services.settings->remove(fixture.key);

    fixture.pane->resize(500, 400);
    fixture.services.scheduler->advance(0.2);
    fixture.pane->resize(520, 400);
    // This is 0.5 after the first resize but 0.3 after the second, so the second must have
    // restarted the wait.
    fixture.services.scheduler->advance(0.3);
    EXPECT_FALSE(fixture.stored().isValid());  // still changing
    fixture.services.scheduler->advance(0.1);
    EXPECT_EQ(fixture.stored().toDouble(), 520.0);
}

TEST(PaneWidthRecorder, writesAtOnceWhenThePaneLeavesItsWindow) {
    Fixture fixture;
    fixture.pane->resize(610, 400);
    // The scheduler is not advanced, so hiding the pane must itself write 610.
    fixture.pane->hide();
    EXPECT_EQ(fixture.stored().toDouble(), 610.0);
}

TEST(PaneWidthRecorder, neverWritesAnEmptyWidthNorForAGonePane) {
    Fixture fixture;
    fixture.services.scheduler->advance(1);
    fixture.services.settings->remove(fixture.key);
    fixture.pane->resize(0, 400);
    fixture.services.scheduler->advance(1);
    EXPECT_FALSE(fixture.stored().isValid());

    fixture.pane->resize(450, 400);
    fixture.window.hide();
    // Clears whatever hiding wrote, so only a write after the pane's deletion could fill the key
    // again.
    fixture.services.settings->remove(fixture.key);
    delete fixture.pane;
    fixture.services.scheduler->advance(1);
    EXPECT_FALSE(fixture.stored().isValid());
}

}  // namespace
}  // namespace loomwright
