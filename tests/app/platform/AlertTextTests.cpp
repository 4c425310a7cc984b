#include "app/platform/AlertText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

const QString twoSentences = QStringLiteral(
    "The encrypted credentials were imported into this computer’s keyring. The encrypted package remains in the "
    "project so it can also be used on another computer.");

// How many lines the label's text takes at the width it was given.
int linesOf(const QLabel& label) {
    return label.heightForWidth(label.width()) / label.fontMetrics().lineSpacing();
}

// A message of two sentences reads in lines of a comfortable length, not in a tall strip of
// three or four words a line: in the window's alert and in the alerts the model runs.
TEST(AlertWidth, AMessageOfTwoSentencesReadsInAFewLongLines) {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    ContentView view{model, {}};
    view.resize(ContentView::minimumWindowSize);
    view.show();
    model.setAlertTitle("Services are ready");
    model.setAlertMessage(twoSentences.toStdString());
    model.setShowingAlert(true);
    ASSERT_NE(view.alert(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.alert()));
    const auto* windowAlert = view.alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(windowAlert, nullptr);
    EXPECT_GE(windowAlert->width(), alertReadingWidth);
    EXPECT_LE(linesOf(*windowAlert), 4);

    int width = 0;
    int lines = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        width = informative->width();
        lines = linesOf(*informative);
        box->reject();
    });
    QtUserInteraction(&view).runAlert({.message = QStringLiteral("Services are ready"), .informativeText = twoSentences});
    EXPECT_GE(width, alertReadingWidth);
    EXPECT_LE(lines, 4);
}

}  // namespace
}  // namespace loomwright
