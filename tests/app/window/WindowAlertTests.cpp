#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

// The window's one alert tells of work done as well as of failures: it shows the
// program's icon, so that "Services are ready" does not come with a warning sign.
TEST(WindowAlert, ShowsTheProgramsIconForReportsAndFailuresAlike) {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    ContentView view{model, {}};
    view.resize(ContentView::minimumWindowSize);
    view.show();
    for (const char* title : {"Services are ready", "Could not create copy"}) {
        SCOPED_TRACE(title);
        model.setAlertTitle(title);
        model.setAlertMessage("The complete project is ready to move.");
        model.setShowingAlert(true);
        QMessageBox* alert = view.alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->icon(), QMessageBox::NoIcon);
        EXPECT_FALSE(alert->iconPixmap().isNull());
        EXPECT_EQ(alert->iconPixmap().size(), QSize(64, 64));
        alert->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.showingAlert(); }));
    }
}

}  // namespace
}  // namespace loomwright
