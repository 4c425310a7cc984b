/*
 * Drives the Services tab inside a real settings window, with a scripted keychain, workspace and
 * interaction and a real temporary project folder. Typing in a key field changes the model at
 * once, while the keychain changes when the save button is pressed, so the tests compare both
 * places. The credential file is a third store, kept in the project folder, which the tab reads
 * when its form is built. Forms are rebuilt on a tab change, so widgets must be looked up again
 * after one.
 */
#include "app/settings/ServicesSettingsTab.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/KeychainStore.h"
#include "app/settings/SettingsView.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/Symbols.h"
#include "core/services/PortableServiceCredentialStore.h"

namespace loomwright {
namespace {

// It takes any QObject, so a search can start at one section of the form as well as at the whole
// tab.
template <typename W>
W* child(QObject* root, const char* name) {
    W* found = root->findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

QString symbolOf(QLabel* label) { return label->property(Symbols::propertyName).toString(); }

// The settings window on its Services tab, for a site whose Cloudflare project is named
// but has no token yet, in a real project folder.
struct Fixture {
    // Made in this order and destroyed in reverse: the view goes before the model it shows, and
    // the folder goes last.
    testing::TemporaryFolder temporary;
    testing::ScriptedServices services;
    AppModel model{services.services()};
    SettingsView view{model};
    // Does not own the dialog, which belongs to its parent, and turns null by itself when the
    // dialog is deleted.
    QPointer<QDialog> cloudflareSheet;

    Fixture() {
        LoomwrightSite site = testing::siteWith("Field Notes", {testing::entryNamed("A")});
        site.cloudflare.accountID = "account-1";
        site.cloudflare.projectName = "field-notes";
        model.setSite(site);
        model.setProjectURL(temporary.path());
        // Puts a plain dialog in place of the connection sheet, so the test can tell that one was
        // asked for and dismiss it without the guide behind it.
        view.setCloudflareSetupMaker([this](AppModel&, QWidget* parent) {
            cloudflareSheet = new QDialog(parent);
            return cloudflareSheet.data();
        });
        view.setSelectedTab(SettingsView::Tab::services);
        view.show();
    }

    QWidget* tab() const { return view.currentForm(); }
    // The detour through About drops the form, and coming back builds a new one that reads the
    // project folder afresh. Pointers into the old form are dead afterwards.
    void reopenTab() {
        view.setSelectedTab(SettingsView::Tab::about);
        view.setSelectedTab(SettingsView::Tab::services);
    }
    // An account that was never saved gives nullopt, which keeps it apart from one saved as an
    // empty text.
    std::optional<std::string> stored(const char* account) const {
        const auto found = services.keychain->items.find({account, true});
        if (found == services.keychain->items.end()) return std::nullopt;
        return found->second;
    }
};

TEST(ServicesSettingsTab, theStatusRowTellsWhetherTheSiteCanPublishAndOpensTheConnectionSheet) {
    Fixture fixture;
    auto* symbol = child<QLabel>(fixture.tab(), "cloudflareStatusSymbol");
    auto* title = child<QLabel>(fixture.tab(), "cloudflareStatusTitle");
    auto* detail = child<QLabel>(fixture.tab(), "cloudflareStatusDetail");
    auto* button = child<QPushButton>(fixture.tab(), "cloudflareSetup");
    // Reads the widgets found once above, so using it again later also proves that the row is
    // updated in place and not replaced.
    const auto expectNotConnected = [&] {
        EXPECT_EQ(symbolOf(symbol), "cloud");
        EXPECT_EQ(title->text(), "Publish your site with Cloudflare Pages");
        EXPECT_EQ(detail->text(), "A short guide finds your account and Pages projects for you.");
        EXPECT_EQ(button->text(), "Set Up Cloudflare…");
    };
    expectNotConnected();  // account and project, but no token

    auto* advanced = child<BraeDisclosureGroup>(fixture.tab(), "cloudflareAdvancedSetup");
    EXPECT_FALSE(advanced->isExpanded());
    advanced->header()->click();
    auto* token = child<QLineEdit>(fixture.tab(), "cloudflareAPIToken");
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    // No save is pressed: the token in the model is enough, together with the account and project
    // from the fixture, for the row to turn to connected.
    QTest::keyClicks(token, "tok");
    EXPECT_EQ(fixture.model.cloudflareAPIToken(), "tok");
    EXPECT_EQ(symbolOf(symbol), "checkmark.circle.fill");
    EXPECT_EQ(title->text(), "field-notes");
    EXPECT_EQ(detail->text(), "Ready to publish from Loomwright.");
    EXPECT_EQ(button->text(), "Change Connection…");

    // While the model works the site cannot be published, so the row falls back to the unconnected
    // texts although the token is still there.
    fixture.model.setIsWorking(true);
    expectNotConnected();
    // Has to be undone before the click below, which is meant to find the row in its connected
    // state.
    fixture.model.setIsWorking(false);

    button->click();
    EXPECT_TRUE(fixture.view.showingCloudflareSetup());
    ASSERT_FALSE(fixture.cloudflareSheet.isNull());
    fixture.cloudflareSheet->reject();
    EXPECT_EQ(fixture.view.selectedTab(), SettingsView::Tab::services);
}

TEST(ServicesSettingsTab, cloudflareFieldsEditTheSiteAsTypedAndTheTokenWaitsForSave) {
    Fixture fixture;
    child<BraeDisclosureGroup>(fixture.tab(), "cloudflareAdvancedSetup")->header()->click();
    // Pointers to members let one loop compare each field with the place in the site it edits.
    const struct {
        const char* field;
        std::string CloudflareConfiguration::*stored;
    } rows[] = {{"cloudflareAccountID", &CloudflareConfiguration::accountID},
                {"cloudflareProjectName", &CloudflareConfiguration::projectName},
                {"cloudflareProductionBranch", &CloudflareConfiguration::productionBranch},
                {"cloudflareCustomDomain", &CloudflareConfiguration::customDomain}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        auto* field = child<QLineEdit>(fixture.tab(), row.field);
        // Emptying a filled field is an edit too and marks the site as changed, so the mark is
        // taken off after it; what remains then comes from the typing alone.
        field->clear();
        fixture.model.setIsDirty(false);
        QTest::keyClicks(field, " x ");
        // The spaces at both ends are kept: the field stores what was typed, without trimming.
        EXPECT_EQ(fixture.model.site()->cloudflare.*row.stored, " x ");
        EXPECT_TRUE(fixture.model.isDirty());
    }
    EXPECT_EQ(child<QLineEdit>(fixture.tab(), "cloudflareCustomDomain")->placeholderText(), "Optional");

    QTest::keyClicks(child<QLineEdit>(fixture.tab(), "cloudflareAPIToken"), "secret-token");
    // After typing, the token is in the model but not in the keychain; the save button carries it
    // there.
    EXPECT_EQ(fixture.stored(KeychainStore::cloudflareAccount), std::nullopt);
    child<QPushButton>(fixture.tab(), "saveCloudflareToken")->click();
    EXPECT_EQ(fixture.stored(KeychainStore::cloudflareAccount), "secret-token");
}

TEST(ServicesSettingsTab, eachPhotoKeyIsTypedIntoTheModelAndSavedByItsOwnButton) {
    const struct {
        const char* section;
        const char* field;
        const char* account;
        // A pointer to the accessor, so the same loop can read either key from the model.
        const std::string& (AppModel::*key)() const;
        const char* address;
    } rows[] = {
        {"unsplashSection", "unsplashAccessKey", KeychainStore::unsplashAccount, &AppModel::unsplashAccessKey,
         ServicesSettingsTab::unsplashDeveloperAddress},
        {"pexelsSection", "pexelsAPIKey", KeychainStore::pexelsAccount, &AppModel::pexelsAPIKey,
         ServicesSettingsTab::pexelsAPIAddress},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.section);
        // A new fixture for each row gives an empty keychain and an empty list of opened
        // addresses; the comparison with a single address would otherwise meet the one from the
        // row before.
        Fixture fixture;
        // Both sections name their button "saveKey" and their link "createAPIKey", so these are
        // searched for within the section and not in the tab.
        QWidget* section = child<QWidget>(fixture.tab(), row.section);
        auto* field = child<QLineEdit>(section, row.field);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, "photo-key");
        // The inner brackets are needed because a call binds tighter than the member pointer
        // operator.
        EXPECT_EQ((fixture.model.*row.key)(), "photo-key");
        EXPECT_EQ(fixture.stored(row.account), std::nullopt);
        child<QPushButton>(section, "saveKey")->click();
        EXPECT_EQ(fixture.stored(row.account), "photo-key");

        emit child<QLabel>(section, "createAPIKey")->linkActivated(QStringLiteral("#"));
        EXPECT_EQ(fixture.services.workspace->openedURLs, std::vector<std::string>{row.address});
        // The field shows a key that arrives from elsewhere (an import).
        fixture.model.setUnsplashAccessKey("imported");
        // Both keys are set because the row's field shows one of them, and the same lines then
        // serve either row.
        fixture.model.setPexelsAPIKey("imported");
        EXPECT_EQ(field->text(), "imported");
    }
}

TEST(ServicesSettingsTab, theCredentialFileIsShownAsTheDiskHoldsItWithImportAndRemove) {
    Fixture fixture;
    // These look the widget up at each call, since reopening the tab below replaces the form and
    // would leave a kept pointer dangling.
    const auto status = [&] { return child<QLabel>(fixture.tab(), "credentialStatus"); };
    const auto button = [&](const char* name) { return child<QPushButton>(fixture.tab(), name); };
    EXPECT_EQ(status()->text(), "Credentials are currently keyring-only");
    EXPECT_EQ(symbolOf(child<QLabel>(fixture.tab(), "credentialStatusSymbol")), "key");
    // isHidden asks about the button's own state, whether or not the widgets around it are on
    // screen.
    EXPECT_TRUE(button("importCredentials")->isHidden());
    EXPECT_TRUE(button("removeCredentials")->isHidden());
    EXPECT_FALSE(button("createPortableCopy")->isHidden());

    // The file is written directly to the folder, past the model and the tab, and the tab is then
    // reopened to read it.
    PortableServiceCredentialStore::write({"token", "", ""}, "secret", fixture.temporary.path(), 1);
    fixture.reopenTab();
    EXPECT_EQ(status()->text(), "Encrypted credentials included");
    EXPECT_EQ(symbolOf(child<QLabel>(fixture.tab(), "credentialStatusSymbol")), "lock.shield.fill");
    EXPECT_FALSE(button("importCredentials")->isHidden());
    EXPECT_FALSE(button("removeCredentials")->isHidden());

    auto& interaction = *fixture.services.interaction;
    button("importCredentials")->click();  // the prompt, cancelled
    ASSERT_EQ(interaction.alerts.size(), 1u);
    EXPECT_EQ(interaction.alerts[0].message, "Import Service Credentials");
    button("createPortableCopy")->click();  // no keys: the question, cancelled
    // The import prompt stays in the record, so the new question is the last entry.
    EXPECT_EQ(interaction.alerts.back().message, "No service connections to include");

    // Button 0 confirms the removal. The status then changes without the tab being reopened, which
    // is why no detour follows here.
    interaction.alertAnswers.push_back({.button = 0});
    button("removeCredentials")->click();
    EXPECT_FALSE(PortableServiceCredentialStore::exists(fixture.temporary.path()));
    EXPECT_EQ(status()->text(), "Credentials are currently keyring-only");
    EXPECT_TRUE(button("removeCredentials")->isHidden());
}

}  // namespace
}  // namespace loomwright
