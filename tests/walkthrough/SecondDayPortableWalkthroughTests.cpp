// libvips (through glib) first: Qt's keywords would otherwise rename glib's fields.
#include <vips/vips8>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "CorpusGenerator.h"
#include "app/model/AppModel.h"
#include "app/model/KeychainStore.h"
#include "app/platform/DesktopServices.h"
#include "app/platform/QtUserInteraction.h"
#include "app/platform/SecretServiceKeychain.h"
#include "app/settings/SettingsView.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightApp.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/shell/ProjectWindow.h"
#include "core/project/ProjectStore.h"
#include "core/services/PortableServiceCredentialStore.h"
#include "support/TestSupport.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/window/ContentView.h"
#include "app/window/TopBar.h"
#include "walkthrough/WhenShown.h"
#include "walkthrough/Gestures.h"
#include "walkthrough/WidgetLookup.h"

// The second day, moving to another computer: service keys typed into the Services tab, a portable copy made
// with a password, and the copy opened by the program started again in a second home with
// a keyring of its own, where the import is offered and the keys are imported with the
// password. The second home is a second private desktop (its own home, session bus and
// keyring) in which this program runs again, as a child process, and drives its window
// there; it reports through its exit status what it found in that keyring.
namespace loomwright {
namespace {

namespace fs = std::filesystem;

// What the first home hands the second one.
constexpr const char* copyVariable = "LOOMWRIGHT_SECOND_HOME_COPY";
constexpr const char* passwordVariable = "LOOMWRIGHT_SECOND_HOME_PASSWORD";
constexpr const char* keysVariable = "LOOMWRIGHT_SECOND_HOME_KEYS";

constexpr const char* cloudflareToken = "cf-token-7Qm2-walkthrough-41b9";
constexpr const char* unsplashKey = "unsplash-key-Zx81-walkthrough-c3d0";
constexpr const char* copyPassword = "harbour lights 2026";

// The walk-throughs' shared gestures and lookups.
using namespace testing;

std::string readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Types into the password fields of an alert, clicking `button` after.
WhenShown::Act typePassword(const QString& password, const QString& button, bool confirmed) {
    return [=](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        auto* field = box->findChild<QLineEdit*>(QString::fromLatin1(QtUserInteraction::alertTextFieldName));
        if (!field) {
            ADD_FAILURE() << "the alert has no password field";
            return box->reject();
        }
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, password);
        if (confirmed) {
            auto* second = box->findChild<QLineEdit*>(QString::fromLatin1(QtUserInteraction::alertSecondTextFieldName));
            if (!second) {
                ADD_FAILURE() << "the alert has no field to confirm the password";
                return box->reject();
            }
            QTest::mouseClick(second, Qt::LeftButton);
            QTest::keyClicks(second, password);
        }
        clickButtonTitled(box, button);
    };
}

// The window's own alert (not a modal one) saying `title`, once it shows.
QMessageBox* windowAlert(ProjectWindow& window, const QString& title) {
    QMessageBox* alert = window.contentView()->alert();
    return alert && alert->isVisible() && alert->text() == title ? alert : nullptr;
}

// Types `text` into the line field `name` of `root`, replacing what it held.
void typeInto(QWidget* root, const QString& name, const QString& text) {
    auto* field = named<QLineEdit>(root, name);
    if (!field) return;
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

// The keys stored for the program in the keyring of this process's desktop.
PortableServiceCredentials keysInKeyring() {
    SecretServiceKeychain keychain;
    return {KeychainStore::readKey(keychain, KeychainStore::cloudflareAccount),
            KeychainStore::readKey(keychain, KeychainStore::unsplashAccount),
            KeychainStore::readKey(keychain, KeychainStore::pexelsAccount)};
}

// Every file under `folder` that holds `secret`.
std::vector<fs::path> filesHolding(const fs::path& folder, const std::string& secret) {
    std::vector<fs::path> holding;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file() && readFile(item.path()).find(secret) != std::string::npos)
            holding.push_back(item.path());
    }
    return holding;
}

// The files under `folder`, as paths relative to it.
std::set<fs::path> filesUnder(const fs::path& folder) {
    std::set<fs::path> files;
    std::error_code error;
    for (auto item = fs::recursive_directory_iterator(folder, error); !error && item != fs::recursive_directory_iterator();
         item.increment(error)) {
        if (item->is_regular_file()) files.insert(item->path().lexically_relative(folder));
    }
    return files;
}

class SecondDayPortable : public ::testing::Test {
protected:
    void SetUp() override {
        project_ = folder_.path() / "Harbour Notes.loomwright";
        copy_ = folder_.path() / "Moved" / "Harbour Notes Portable.loomwright";
        fs::create_directories(copy_.parent_path());
        // A small site set up for Cloudflare Pages by an earlier day: its target in the file.
        bench::writeCorpusProject(project_, 24, 3);
        LoomwrightSite site = ProjectStore::load(project_);
        site.title = "Harbour Notes";
        site.cloudflare.accountID = "account-1";
        site.cloudflare.projectName = "harbour-notes";
        ProjectStore::save(site, project_);
        // Nothing of another run stays in this desktop's keyring.
        SecretServiceKeychain keychain;
        for (const char* account : {KeychainStore::cloudflareAccount, KeychainStore::unsplashAccount,
                                    KeychainStore::pexelsAccount})
            keychain.remove(account);
    }

    void TearDown() override {
        app_.reset();
        QTest::qWait(100);
    }

    ProjectWindow& window() { return *app_->controller().windows().front(); }

    void storeKeysInServicesTab();
    void makePortableCopy();
    void openCopyInSecondHome();

    testing::TemporaryFolder folder_;
    fs::path project_;
    fs::path copy_;
    std::unique_ptr<LoomwrightApp> app_;
};

void SecondDayPortable::storeKeysInServicesTab() {
    app_ = std::make_unique<LoomwrightApp>(desktopServices);
    LoomwrightApp::Options options;
    options.paths = {project_};
    app_->openFirstWindows(options);
    ASSERT_EQ(app_->controller().windows().size(), 1u);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().contentView()->screen() == ContentView::Screen::workspace; },
                                120'000));
    activate(window());
    EXPECT_TRUE(keysInKeyring().isEmpty());

    // Settings, from its shortcut; the Services tab from the tab bar.
    QTest::keyClick(window().contentView()->topBar(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->controller().settingsHost() &&
                                             app_->controller().settingsHost()->isVisible(); }, 120'000));
    ProjectSettingsHost* settings = app_->controller().settingsHost();
    activate(*settings);
    auto* tabs = settings->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(clickTabTitled(*tabs, QStringLiteral("Services")));
    auto* view = settings->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->selectedTab(), SettingsView::Tab::services);
    QWidget* tab = view->currentForm();

    // The Cloudflare token: under Advanced Setup, saved with its own button.
    auto* advanced = named<BraeDisclosureGroup>(tab, QStringLiteral("cloudflareAdvancedSetup"));
    ASSERT_NE(advanced, nullptr);
    if (!advanced->isExpanded()) QTest::mouseClick(advanced->header(), Qt::LeftButton);
    ASSERT_TRUE(advanced->isExpanded());
    EXPECT_EQ(named<QLineEdit>(tab, QStringLiteral("cloudflareProjectName"))->text(), QStringLiteral("harbour-notes"));
    typeInto(tab, QStringLiteral("cloudflareAPIToken"), QString::fromLatin1(cloudflareToken));
    QTest::mouseClick(named<QPushButton>(tab, QStringLiteral("saveCloudflareToken")), Qt::LeftButton);
    // A photo service's key, with its section's button.
    typeInto(tab, QStringLiteral("unsplashAccessKey"), QString::fromLatin1(unsplashKey));
    auto* unsplash = named<QWidget>(tab, QStringLiteral("unsplashSection"));
    ASSERT_NE(unsplash, nullptr);
    QTest::mouseClick(named<QPushButton>(unsplash, QStringLiteral("saveKey")), Qt::LeftButton);

    EXPECT_FALSE(window().model().showingAlert()) << window().model().alertMessage();
    EXPECT_EQ(window().model().cloudflareAPIToken(), cloudflareToken);
    EXPECT_EQ(window().model().unsplashAccessKey(), unsplashKey);
    const PortableServiceCredentials stored = keysInKeyring();
    EXPECT_EQ(stored.cloudflareAPIToken, cloudflareToken);
    EXPECT_EQ(stored.unsplashAccessKey, unsplashKey);
    EXPECT_EQ(stored.pexelsAPIKey, "");
    // The keyring holds them; no file of the project does.
    EXPECT_TRUE(filesHolding(project_, cloudflareToken).empty());
    EXPECT_TRUE(filesHolding(project_, unsplashKey).empty());
}

void SecondDayPortable::makePortableCopy() {
    ProjectSettingsHost* settings = app_->controller().settingsHost();
    ASSERT_NE(settings, nullptr);
    QWidget* tab = settings->findChild<SettingsView*>()->currentForm();
    // A password too short is refused before the copy is made.
    auto password = std::make_unique<WhenShown>(
        [] { return visibleMessageBox(QStringLiteral("Protect the Portable Copy")); },
        std::vector<WhenShown::Act>{typePassword(QStringLiteral("short"), QStringLiteral("Continue"), true),
                                    typePassword(QString::fromLatin1(copyPassword), QStringLiteral("Continue"), true)});
    auto tooShort = answerNextAlert(QStringLiteral("Use a longer password"), QStringLiteral("OK"));
    auto panel = typeIntoNextFilePanel(copy_);
    QTest::mouseClick(named<QPushButton>(tab, QStringLiteral("createPortableCopy")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return password->done() && tooShort->done() && panel->done(); }, 120'000))
        << password->actedOn() << " passwords typed";

    // The copy is made on the worker; the window says when it is ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowAlert(window(), QStringLiteral("Portable copy created")); }, 300'000))
        << window().model().alertTitle() << ": " << window().model().alertMessage();
    QMessageBox* done = windowAlert(window(), QStringLiteral("Portable copy created"));
    EXPECT_TRUE(done->informativeText().contains(QStringLiteral("password-encrypted service connections")))
        << done->informativeText().toStdString();
    clickButtonTitled(done, QStringLiteral("OK"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window().model().showingAlert(); }, 120'000));

    // On disk: the whole project, its encrypted keys beside it, and no key in clear anywhere.
    ASSERT_TRUE(fs::exists(copy_ / ProjectStore::projectFilename));
    EXPECT_EQ(ProjectStore::load(copy_).title, "Harbour Notes");
    EXPECT_EQ(readFile(copy_ / ProjectStore::projectFilename), readFile(project_ / ProjectStore::projectFilename));
    EXPECT_FALSE(filesUnder(project_ / "Assets").empty());
    EXPECT_EQ(filesUnder(copy_ / "Assets"), filesUnder(project_ / "Assets"));
    ASSERT_TRUE(PortableServiceCredentialStore::exists(copy_));
    EXPECT_FALSE(PortableServiceCredentialStore::exists(project_));
    for (const char* secret : {cloudflareToken, unsplashKey}) {
        EXPECT_TRUE(filesHolding(copy_, secret).empty()) << secret;
        EXPECT_TRUE(filesHolding(project_, secret).empty()) << secret;
    }
    const PortableServiceCredentials sealed = PortableServiceCredentialStore::read(copy_, copyPassword);
    EXPECT_EQ(sealed.cloudflareAPIToken, cloudflareToken);
    EXPECT_EQ(sealed.unsplashAccessKey, unsplashKey);
    settings->close();
}

void SecondDayPortable::openCopyInSecondHome() {
    QProcess secondHome;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(copyVariable), QString::fromStdString(copy_.string()));
    environment.insert(QString::fromLatin1(passwordVariable), QString::fromLatin1(copyPassword));
    environment.insert(QString::fromLatin1(keysVariable),
                       QString::fromLatin1(cloudflareToken) + u' ' + QString::fromLatin1(unsplashKey));
    secondHome.setProcessEnvironment(environment);
    secondHome.setProcessChannelMode(QProcess::MergedChannels);
    // This program again, on a desktop of its own: a second home, session bus and keyring.
    secondHome.start(QStringLiteral(LOOMWRIGHT_WITH_DESKTOP),
                     {QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=SecondDayPortable.DISABLED_inSecondHome")});
    ASSERT_TRUE(secondHome.waitForStarted(30'000));
    // The first home's window stays served meanwhile.
    const bool ended = QTest::qWaitFor([&] { return secondHome.state() == QProcess::NotRunning; }, 600'000);
    if (!ended) {
        secondHome.terminate();
        secondHome.waitForFinished(30'000);
    }
    const QByteArray output = secondHome.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(secondHome.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(secondHome.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    // The first home's keyring is as it was; the copy keeps its package for another computer.
    const PortableServiceCredentials stored = keysInKeyring();
    EXPECT_EQ(stored.cloudflareAPIToken, cloudflareToken);
    EXPECT_EQ(stored.unsplashAccessKey, unsplashKey);
    EXPECT_TRUE(PortableServiceCredentialStore::exists(copy_));
}

TEST_F(SecondDayPortable, copyWithKeysOpensInAFreshKeyring) {
    ASSERT_NO_FATAL_FAILURE(storeKeysInServicesTab());
    ASSERT_NO_FATAL_FAILURE(makePortableCopy());
    ASSERT_NO_FATAL_FAILURE(openCopyInSecondHome());
}

// Run by the test above in the second home: the program started on a keyring that holds
// nothing of it opens the copy from its welcome window, is offered the import, is refused a
// wrong password and imports the keys with the right one.
TEST_F(SecondDayPortable, DISABLED_inSecondHome) {
    if (!qEnvironmentVariableIsSet(copyVariable)) GTEST_SKIP() << "run by copyWithKeysOpensInAFreshKeyring";
    const fs::path copy = qEnvironmentVariable(copyVariable).toStdString();
    const QString password = qEnvironmentVariable(passwordVariable);
    const QStringList keys = qEnvironmentVariable(keysVariable).split(u' ');
    ASSERT_EQ(keys.size(), 2);
    ASSERT_TRUE(keysInKeyring().isEmpty()) << "the second home's keyring is not fresh";

    app_ = std::make_unique<LoomwrightApp>(desktopServices);
    app_->openFirstWindows({});
    ASSERT_EQ(app_->controller().windows().size(), 1u);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    activate(window());
    ASSERT_EQ(window().contentView()->screen(), ContentView::Screen::welcome);

    auto panel = typeIntoNextFilePanel(copy / ProjectStore::projectFilename);
    auto offer = answerNextAlert(QStringLiteral("Set up services on this computer?"), QStringLiteral("Import Credentials…"));
    auto passwords = std::make_unique<WhenShown>(
        [] { return visibleMessageBox(QStringLiteral("Import Service Credentials")); },
        std::vector<WhenShown::Act>{typePassword(QStringLiteral("not the password"), QStringLiteral("Import"), false),
                                    typePassword(password, QStringLiteral("Import"), false)});
    auto refused = answerNextAlert(QStringLiteral("Could not import credentials"), QStringLiteral("Try Again"));
    QTest::keyClick(window().contentView(), Qt::Key_O, Qt::ControlModifier);

    const auto opened = [&]() -> ProjectWindow* {
        for (ProjectWindow* candidate : app_->controller().windows()) {
            if (candidate->model().projectURL() == copy) return candidate;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened() != nullptr; }, 120'000));
    ProjectWindow& site = *opened();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowAlert(site, QStringLiteral("Services are ready")); }, 300'000))
        << offer->actedOn() << " offers, " << passwords->actedOn() << " passwords, " << refused->actedOn()
        << " refusals answered; " << site.model().alertTitle() << ": " << site.model().alertMessage();
    EXPECT_TRUE(panel->done());
    EXPECT_TRUE(offer->done());
    EXPECT_TRUE(refused->done());
    EXPECT_TRUE(passwords->done());
    clickButtonTitled(windowAlert(site, QStringLiteral("Services are ready")), QStringLiteral("OK"));

    // The window serves with the keys at once, and this home's keyring holds them.
    EXPECT_EQ(site.model().cloudflareAPIToken(), keys[0].toStdString());
    EXPECT_EQ(site.model().unsplashAccessKey(), keys[1].toStdString());
    const PortableServiceCredentials stored = keysInKeyring();
    EXPECT_EQ(stored.cloudflareAPIToken, keys[0].toStdString());
    EXPECT_EQ(stored.unsplashAccessKey, keys[1].toStdString());
    EXPECT_EQ(stored.pexelsAPIKey, "");
    // The package stays in the copy, and no file of it holds a key in clear.
    EXPECT_TRUE(PortableServiceCredentialStore::exists(copy));
    for (const QString& key : keys) EXPECT_TRUE(filesHolding(copy, key.toStdString()).empty());
}

}  // namespace
}  // namespace loomwright
