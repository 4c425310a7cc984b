#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/publishing/DeploymentHistoryView.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

const QString markup = QStringLiteral("<b>x</b> <img src=\"y\">");

// A label shows its text as written when Qt does not read it as markup.
void expectAsWritten(const QLabel* label, const QString& text) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Names of the site and of web services that hold markup show as written wherever data
// is shown: in the window's alert, its top bar, its work overlay and its sheets.
TEST(PlainText, DataHoldingMarkupShowsAsWritten) {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    ContentView view{model, {}};
    view.resize(ContentView::minimumWindowSize);
    view.show();
    LoomwrightSite site = testing::siteWith(markup.toStdString(), {testing::entryNamed("A")});
    site.cloudflare.projectName = markup.toStdString();
    model.setSite(site);

    expectAsWritten(view.findChild<QLabel*>(QStringLiteral("siteTitle")), markup);

    model.setIsWorking(true);
    model.setWorkDetail(markup.toStdString());
    expectAsWritten(view.findChild<QLabel*>(QStringLiteral("workDetail")), markup);
    model.setIsWorking(false);

    model.setAlertTitle(markup.toStdString());
    model.setAlertMessage(markup.toStdString());
    model.setShowingAlert(true);
    ASSERT_NE(view.alert(), nullptr);
    expectAsWritten(view.alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")), markup);
    expectAsWritten(view.alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")), markup);
    model.setShowingAlert(false);

    DeploymentHistoryView sheet(model);
    expectAsWritten(sheet.findChild<QLabel*>(QStringLiteral("projectName")), markup);
}

}  // namespace
}  // namespace loomwright
