/*
 * Drives the dialog shown after a site has been published, over a real AppModel whose outside
 * services are scripted. Fixture prepares the site first, and the dialog is built afterwards from
 * whatever the model then holds: address, build report and file changes. Widgets are found by
 * object name and their texts, colours and visibility are compared. Two records tell how a key or
 * click ended: the addresses handed to the scripted workspace, and a spy on the dialog's finished
 * signal.
 */
#include "app/publishing/PublishResultView.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The search goes through the whole widget tree below the root. A name that is not found is
// recorded as a failure and the null is still returned, so the log names the widget before the
// caller uses the pointer.
template <typename W>
W* child(QWidget& root, const char* name) {
    W* found = root.findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

// The model is built from the services, so services has to stay declared first; members are made
// in this order and destroyed in reverse.
struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};

    // The change is made to the local site before setSite, so the model receives one finished
    // site. An empty function is skipped, as calling it would throw.
    explicit Fixture(const std::function<void(LoomwrightSite&)>& adjust = {}) {
        LoomwrightSite site = testing::siteWith("Harbour", {});
        site.cloudflare.projectName = "harbour";
        if (adjust) adjust(site);
        model.setSite(site);
    }
};

TEST(PublishResultView, ShowsTheAddressTheBuildAndTheChangesOfThePublication) {
    Fixture fixture([](LoomwrightSite& site) { site.cloudflare.customDomain = "www.harbour.example"; });
    fixture.model.setLastBuildReport(StaticSiteGenerator::SiteBuildReport{.filesWritten = 1280, .publishedEntries = 12});
    fixture.model.setPublicationChanges({.added = 4, .changed = 0, .removed = 2, .unchanged = 80});
    // A default-made QLocale copies the current default, so it must be taken before setDefault.
    // The count 1280 is expected as "1,280", which needs a locale that groups digits with commas,
    // and the default is put back as soon as the constructor has returned.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PublishResultView sheet(fixture.model);
    QLocale::setDefault(previous);
    sheet.show();

    EXPECT_EQ(sheet.width(), 500);
    EXPECT_GE(sheet.height(), 350);
    EXPECT_EQ(child<QLabel>(sheet, "title")->text(), "Website Published");
    EXPECT_EQ(child<QLabel>(sheet, "subtitle")->text(), "The latest public version of your site is online.");
    // The angle brackets pin the visible text of the link, the bare domain, apart from the address
    // it points to.
    EXPECT_TRUE(child<QLabel>(sheet, "websiteLink")->text().contains(">www.harbour.example<"));
    // Both metrics have a label named "value", so it is looked up inside its own metric.
    EXPECT_EQ(child<QWidget>(sheet, "publishedEntries")->findChild<QLabel*>("value")->text(), "12");
    // The files the build wrote, not those sent to the host.
    EXPECT_EQ(child<QWidget>(sheet, "uploadedFiles")->findChild<QLabel*>("value")->text(), "1,280");

    // A pill takes its own colour and a fill of 0.11 when its count is above zero, and the
    // secondary colour with 0.05 at zero: 4 added is green, 0 changed is secondary, 2 removed is
    // red.
    const QColor secondary = TextStyles::secondary(QPalette());
    const struct {
        const char* name;
        const char* text;
        QColor textColour;
        double opacity;
    } pills[] = {
        {"addedFiles", "4 new", TextStyles::green(), 0.11},
        {"changedFiles", "0 changed", secondary, 0.05},
        {"removedFiles", "2 removed", TextStyles::red(), 0.11},
    };
    for (const auto& pill : pills) {
        SCOPED_TRACE(pill.name);
        auto* label = child<CapsuleLabel>(sheet, pill.name);
        EXPECT_EQ(label->text(), pill.text);
        EXPECT_EQ(label->textColour(), pill.textColour);
        EXPECT_DOUBLE_EQ(label->fillOpacity(), pill.opacity);
    }

    // Return opens the website and closes the sheet.
    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(fixture.services.workspace->openedURLs, (std::vector<std::string>{"https://www.harbour.example"}));
    EXPECT_EQ(finished.count(), 1);
}

// A click on the address opens the site in the browser; the sheet stays for Done or Open Website.
TEST(PublishResultView, TheAddressLinkOpensTheSiteAndLeavesTheSheetOpen) {
    Fixture fixture([](LoomwrightSite& site) { site.cloudflare.customDomain = "www.harbour.example"; });
    PublishResultView sheet(fixture.model);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QSignalSpy finished(&sheet, &QDialog::finished);
    auto* link = child<QLabel>(sheet, "websiteLink");
    emit link->linkActivated(QStringLiteral("https://www.harbour.example"));
    EXPECT_EQ(fixture.services.workspace->openedURLs, (std::vector<std::string>{"https://www.harbour.example"}));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(sheet.isVisible());

    child<QPushButton>(sheet, "Done")->click();
    EXPECT_EQ(finished.count(), 1);
    // Still the one address from the link: Done closes without opening the site again.
    EXPECT_EQ(fixture.services.workspace->openedURLs.size(), 1u);
}

TEST(PublishResultView, WithoutAnAddressOrBuildOnlyThePillsAndDoneRemain) {
    // The project name set by the fixture is emptied along with the base address, so nothing is
    // left to make an address from.
    Fixture fixture([](LoomwrightSite& site) {
        site.baseURL = "";
        site.cloudflare.projectName = "";
    });
    PublishResultView sheet(fixture.model);
    sheet.show();
    // isVisible is false for children of a window not yet shown, so these checks mean something
    // only after show().
    EXPECT_FALSE(child<QLabel>(sheet, "websiteLink")->isVisible());
    EXPECT_FALSE(child<QPushButton>(sheet, "openWebsite")->isVisible());
    EXPECT_FALSE(child<QWidget>(sheet, "metrics")->isVisible());
    for (const char* pill : {"addedFiles", "changedFiles", "removedFiles"}) {
        EXPECT_TRUE(child<CapsuleLabel>(sheet, pill)->isVisible());
        // No publication changes were set, and the pills then look as they do for a count of zero.
        EXPECT_DOUBLE_EQ(child<CapsuleLabel>(sheet, pill)->fillOpacity(), 0.05);
    }
    EXPECT_EQ(child<CapsuleLabel>(sheet, "changedFiles")->text(), "0 changed");

    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(fixture.services.workspace->openedURLs.empty());
}

}  // namespace
}  // namespace loomwright
