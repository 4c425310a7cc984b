#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/KeychainStore.h"
#include "app/platform/SecretServiceKeychain.h"
#include "app/settings/SettingsView.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/services/PortableServiceCredentialStore.h"

// The three service keys through the Services tab and the credential import, on the real
// keyring. The work runs in a child process whose output is read whole, so that the test can
// show that no key, nor any twelve characters of one, reaches its output or any file under
// the private home or in the project.
namespace loomwright {
namespace {

constexpr const char* keysVariable = "LOOMWRIGHT_TEST_SERVICE_KEYS";
constexpr const char* projectVariable = "LOOMWRIGHT_TEST_SERVICE_PROJECT";
const char* const accounts[] = {KeychainStore::cloudflareAccount, KeychainStore::unsplashAccount,
                                KeychainStore::pexelsAccount};

std::string freshKey(const char* prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Every run of twelve bytes of every key.
std::vector<QByteArray> pieces(const std::vector<std::string>& keys) {
    std::vector<QByteArray> found;
    for (const std::string& key : keys)
        for (std::size_t start = 0; start + 12 <= key.size(); ++start)
            found.push_back(QByteArray::fromStdString(key.substr(start, 12)));
    return found;
}

// The files under `folder` that hold a piece of a key; how many were read goes to `read`.
QStringList filesHolding(const QString& folder, const std::vector<QByteArray>& secrets, int& read) {
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        ++read;
        const QByteArray contents = file.readAll();
        for (const QByteArray& secret : secrets) {
            if (!contents.contains(secret)) continue;
            holding << file.fileName();
            break;
        }
    }
    return holding;
}

QString key(int index) { return qEnvironmentVariable(keysVariable).split(u' ').at(index); }

// Types the key into the tab's field and presses its Save button.
void typeAndSave(QWidget* tab, const char* field, const char* section, const char* button, const QString& text) {
    auto* edit = tab->findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->clear();
    QTest::keyClicks(edit, text);
    QWidget* holder = section ? tab->findChild<QWidget*>(QString::fromLatin1(section)) : tab;
    ASSERT_NE(holder, nullptr);
    auto* save = holder->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(save, nullptr) << button;
    save->click();
}

}  // namespace

TEST(ServiceKeysInTheKeyring, leaveNoKeyInAnyFileNorInTheOutput) {
    const std::vector<std::string> keys = {freshKey("cf-"), freshKey("un-"), freshKey("px-"),
                                           freshKey("cf2-"), freshKey("un2-"), freshKey("px2-"),
                                           freshKey("cf3-"), freshKey("un3-"), freshKey("px3-")};
    QString joined;
    for (const std::string& key : keys) joined += QString::fromStdString(key) + u' ';
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());

    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(keysVariable), joined.trimmed());
    environment.insert(QString::fromLatin1(projectVariable), project.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ServiceKeysInTheKeyring.DISABLED_*")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QByteArray output = child.readAll();

    const std::vector<QByteArray> secrets = pieces(keys);
    bool outputHoldsAKey = false;
    for (const QByteArray& secret : secrets) outputHoldsAKey = outputHoldsAKey || output.contains(secret);
    // The output is shown only when it holds no key.
    EXPECT_FALSE(outputHoldsAKey);
    if (!outputHoldsAKey) {
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }

    int read = 0;
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(filesHolding(home, secrets, read), QStringList());
    EXPECT_EQ(filesHolding(project.path(), secrets, read), QStringList());
    EXPECT_GT(read, 2);  // the keyring's own file and the project's among them
}

// Run by the test above in a child process. Values are compared without being printed.
TEST(ServiceKeysInTheKeyring, DISABLED_savedReplacedImportedAndTheFileRemoved) {
    auto keychain = std::make_shared<SecretServiceKeychain>();
    for (const char* account : accounts) keychain->remove(account);
    testing::ScriptedServices scripted;
    AppServices services = scripted.services();
    services.keychain = keychain;
    const auto keysRead = [&] { return AppModel(services).portableServiceCredentials(); };
    const auto keysAt = [](int first) {
        return PortableServiceCredentials{key(first).toStdString(), key(first + 1).toStdString(),
                                          key(first + 2).toStdString()};
    };
    const std::filesystem::path folder = qEnvironmentVariable(projectVariable).toStdString();

    AppModel model(services);
    model.setSite(testing::siteWith("Field Notes", {testing::entryNamed("A")}));
    model.setProjectURL(folder);
    SettingsView view(model);
    view.setSelectedTab(SettingsView::Tab::services);
    view.show();
    for (int first : {0, 3}) {  // saved, then replaced
        SCOPED_TRACE(first);
        QWidget* tab = view.currentForm();
        typeAndSave(tab, "cloudflareAPIToken", nullptr, "saveCloudflareToken", key(first));
        typeAndSave(tab, "unsplashAccessKey", "unsplashSection", "saveKey", key(first + 1));
        typeAndSave(tab, "pexelsAPIKey", "pexelsSection", "saveKey", key(first + 2));
        EXPECT_FALSE(model.showingAlert());
        EXPECT_TRUE(keysRead() == keysAt(first));
    }

    // A credential file brought by a copy, imported into a keyring that has no key.
    ProjectStore::save(*model.site(), folder);
    PortableServiceCredentialStore::write(keysAt(6), "a long password", folder, 1000);
    for (const char* account : accounts) keychain->remove(account);
    AppModel opened(services);
    scripted.interaction->alertAnswers = {{.button = 0}, {.button = 0, .text = QStringLiteral("a long password")}};
    testing::openAndSettle(opened, folder);
    ASSERT_TRUE(testing::waitUntil([&] { return opened.alertTitle() == "Services are ready"; }));
    EXPECT_TRUE(keysRead() == keysAt(6));

    scripted.interaction->alertAnswers = {{.button = 0}};
    opened.removePortableServiceCredentials();
    EXPECT_FALSE(PortableServiceCredentialStore::exists(folder));
    EXPECT_TRUE(keysRead() == keysAt(6));

    for (const char* account : accounts) keychain->remove(account);
}

}  // namespace loomwright
