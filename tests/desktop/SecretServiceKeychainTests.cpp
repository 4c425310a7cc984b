#include "app/platform/SecretServiceKeychain.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/KeychainStore.h"
#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

const std::string accounts[] = {KeychainStore::cloudflareAccount, KeychainStore::unsplashAccount,
                                KeychainStore::pexelsAccount};

// The sentence a refusal begins with where no keyring can be reached.
const std::string noKeyringAnswered =
    "No keyring answered. Start your desktop’s keyring service (such as GNOME Keyring or KWallet) and try again.";
// Tells the processes of the unreachable cases what the library says after that sentence.
constexpr const char* libraryWordsVariable = "LOOMWRIGHT_TEST_KEYRING_WORDS";

// A key no file holds by chance.
std::string freshKey(const char* prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// A Unix socket that takes connections (the kernel queues them) and never says a word.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) : descriptor_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
        listening_ = descriptor_ >= 0 && bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(descriptor_, 16) == 0;
    }
    ~SilentSocket() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    bool listening() const { return listening_; }

private:
    int descriptor_;
    bool listening_ = false;
};

double secondsSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.elapsed()) / 1000;
}

}  // namespace

class SecretServiceKeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& account : accounts) keychain.remove(account);
    }
    void TearDown() override {
        for (const auto& account : accounts) keychain.remove(account);
    }

    SecretServiceKeychain keychain;
};

TEST_F(SecretServiceKeychainTest, storesReadsAndDeletesTheThreeKeys) {
    std::vector<std::string> keys;
    for (const auto& account : accounts) {
        SCOPED_TRACE(account);
        keys.push_back(freshKey("clé ✓ "));
        KeychainStore::storeKey(keychain, keys.back(), account);
        EXPECT_EQ(keychain.load(account, true), keys.back());
        EXPECT_EQ(keychain.load(account, false), std::nullopt);
    }
    for (size_t index = 0; index < std::size(accounts); ++index) {
        SCOPED_TRACE(accounts[index]);
        EXPECT_EQ(KeychainStore::readKey(keychain, accounts[index]), keys[index]);
        // Storing again replaces the key.
        KeychainStore::storeKey(keychain, "replaced", accounts[index]);
        EXPECT_EQ(KeychainStore::readKey(keychain, accounts[index]), "replaced");
        keychain.remove(accounts[index]);
        EXPECT_EQ(keychain.load(accounts[index], true), std::nullopt);
        EXPECT_EQ(KeychainStore::readKey(keychain, accounts[index]), "");
    }
    keychain.remove(accounts[0]);  // nothing left to remove: no error
}

TEST_F(SecretServiceKeychainTest, readingMigratesALocalItemToASynchronisedOne) {
    const std::string account = KeychainStore::pexelsAccount;
    const std::string key = freshKey("pexels-");
    keychain.insert(key, account, false);
    EXPECT_EQ(keychain.load(account, true), std::nullopt);

    EXPECT_EQ(KeychainStore::readKey(keychain, account), key);
    EXPECT_EQ(keychain.load(account, true), key);
    EXPECT_EQ(keychain.load(account, false), std::nullopt);
}

TEST_F(SecretServiceKeychainTest, readingPrefersTheSynchronisedItemAndLeavesBoth) {
    const std::string account = KeychainStore::unsplashAccount;
    keychain.insert("synchronised", account, true);
    keychain.insert("local", account, false);
    EXPECT_EQ(KeychainStore::readKey(keychain, account), "synchronised");
    EXPECT_EQ(keychain.load(account, true), "synchronised");
    EXPECT_EQ(keychain.load(account, false), "local");

    keychain.remove(account);
    EXPECT_EQ(keychain.load(account, true), std::nullopt);
    EXPECT_EQ(keychain.load(account, false), std::nullopt);
}

TEST_F(SecretServiceKeychainTest, refusesASecondItemOfTheSameKind) {
    const std::string account = KeychainStore::cloudflareAccount;
    keychain.insert("first", account, true);
    EXPECT_THROW(keychain.insert("second", account, true), KeychainError);
    EXPECT_EQ(keychain.load(account, true), "first");
    keychain.insert("local", account, false);  // the other kind is another item
    EXPECT_EQ(keychain.load(account, false), "local");
}

TEST_F(SecretServiceKeychainTest, replacesAnItemAndRemovesOneKind) {
    const std::string account = KeychainStore::cloudflareAccount;
    keychain.insert("synchronised", account, true);
    keychain.insert("local", account, false);
    keychain.replace("replaced", account, true);
    EXPECT_EQ(keychain.load(account, true), "replaced");
    EXPECT_EQ(keychain.load(account, false), "local");

    keychain.removeVariant(account, false);
    EXPECT_EQ(keychain.load(account, false), std::nullopt);
    EXPECT_EQ(keychain.load(account, true), "replaced");
    EXPECT_NO_THROW(keychain.removeVariant(account, false));  // nothing there: no error

    keychain.replace("new local", account, false);  // nothing to replace: written
    EXPECT_EQ(keychain.load(account, false), "new local");

    // Storing over both kinds leaves the one new synchronised item.
    KeychainStore::storeKey(keychain, "stored", account);
    EXPECT_EQ(keychain.load(account, true), "stored");
    EXPECT_EQ(keychain.load(account, false), std::nullopt);
}

TEST_F(SecretServiceKeychainTest, writesNoKeyInClearUnderTheHomeFolder) {
    std::vector<std::string> keys;
    for (const auto& account : accounts) {
        keys.push_back(freshKey("secret-"));
        KeychainStore::storeKey(keychain, keys.back(), account);
    }
    keys.push_back(freshKey("local-"));
    keychain.insert(keys.back(), KeychainStore::pexelsAccount, false);
    for (size_t index = 0; index < std::size(accounts); ++index)
        ASSERT_EQ(keychain.load(accounts[index], true), keys[index]);

    const QString home = qEnvironmentVariable("HOME");
    ASSERT_FALSE(home.isEmpty());
    int filesRead = 0;
    QDirIterator files(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray contents = file.readAll();
        ++filesRead;
        for (const auto& key : keys) {
            EXPECT_FALSE(contents.contains(QByteArray::fromStdString(key))) << file.fileName().toStdString();
            EXPECT_FALSE(contents.contains(QByteArray::fromStdString(key.substr(key.size() - 12))))
                << file.fileName().toStdString();
        }
    }
    // The keyring keeps its items in a file there: it was read too.
    EXPECT_GT(filesRead, 0);
}

// A long event handled while the keychain waits (the browser engine starting beside it)
// does not count against the keyring's time to answer.
TEST_F(SecretServiceKeychainTest, aLongEventWhileWaitingDoesNotUseUpTheKeyringsTime) {
    const std::string account = KeychainStore::cloudflareAccount;
    keychain.insert("stored before", account, true);
    // The program's own time to answer, which a busy machine's keyring still meets; the event
    // lasts longer than that.
    SecretServiceKeychain patient(std::chrono::seconds(2));
    QTimer::singleShot(0, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5000)); });
    EXPECT_EQ(patient.load(account, true), "stored before");
    EXPECT_EQ(patient.load(account, true), "stored before");
}

// Where no keyring can be reached, the keychain answers within about two seconds and a
// refusal says so in words a person can act on, then in the library's own. The session bus
// is chosen once per process, so each case runs in a process of its own (the disabled tests
// below): on a bus address that leads nowhere, on no address with nothing to start a bus
// (as where dbus-launch is not installed), or on a socket that takes connections and never
// speaks.
TEST(SecretServiceKeychainUnreachable, answersWithinTwoSecondsAndSaysNoKeyringAnswered) {
    QTemporaryDir folder;
    const QString silentBus = folder.filePath(QStringLiteral("silent-bus"));
    SilentSocket silentSocket(silentBus);
    ASSERT_TRUE(silentSocket.listening());
    QTemporaryDir emptyFolder;
    const struct {
        const char* name;
        std::optional<QString> address;
        const char* libraryWords;  // what the library says after the sentence, if anything
    } rows[] = {
        {"no bus at the address", QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("missing-bus")),
         "Could not connect"},
        {"no bus address and no dbus-launch", std::nullopt, "dbus-launch"},
        {"a bus that never answers", QStringLiteral("unix:path=") + silentBus, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        if (row.address) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), *row.address);
        } else {
            // With no address, a bus is looked for in the runtime folder and then started by
            // dbus-launch, found on the PATH: neither finds anything.
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), emptyFolder.path());
            environment.insert(QStringLiteral("PATH"), emptyFolder.path());
        }
        environment.insert(QString::fromLatin1(libraryWordsVariable), QString::fromLatin1(row.libraryWords));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));  // the library's words in English
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The request left waiting on the silent bus is never freed, on purpose; every other
        // check of the sanitizer stays as the suite set it.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=SecretServiceKeychainUnreachable.DISABLED_*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.toStdString();
    }
}

namespace {

// The keychain gives up after 2 s; a bus left to its own timeout would wait 25 s. The
// bound lies between, with room for a busy machine.
constexpr double unansweredBound = 12;

// The refusal's text, or "" when `store` stored.
std::string refusalOf(const std::function<void()>& store) {
    try {
        store();
    } catch (const KeychainError& refusal) {
        return refusal.what();
    }
    return {};
}

// The sentence, then the library's own words when it gave any (the row's words among them).
void expectNoKeyringAnswered(const std::string& message) {
    const std::string words = qEnvironmentVariable(libraryWordsVariable).toStdString();
    if (words.empty()) {
        EXPECT_EQ(message, noKeyringAnswered);
        return;
    }
    EXPECT_TRUE(message.starts_with(noKeyringAnswered + "\n\n")) << message;
    EXPECT_NE(message.find(words, noKeyringAnswered.size()), std::string::npos) << message;
}

}  // namespace

TEST(SecretServiceKeychainUnreachable, DISABLED_readsNothingAndRefusesToStore) {
    SecretServiceKeychain keychain;
    QElapsedTimer timer;

    timer.start();
    EXPECT_EQ(keychain.load(KeychainStore::cloudflareAccount, true), std::nullopt);
    EXPECT_LT(secondsSince(timer), unansweredBound);

    timer.restart();
    expectNoKeyringAnswered(refusalOf([&] { keychain.insert("key", KeychainStore::cloudflareAccount, true); }));
    EXPECT_LT(secondsSince(timer), unansweredBound);

    timer.restart();
    keychain.remove(KeychainStore::cloudflareAccount);
    expectNoKeyringAnswered(refusalOf([&] { keychain.removeVariant(KeychainStore::cloudflareAccount, false); }));
    EXPECT_LT(secondsSince(timer), unansweredBound);

    // The model's whole reading of three keys, and a store, stay within the bound too.
    timer.restart();
    for (const auto& account : accounts) EXPECT_EQ(KeychainStore::readKey(keychain, account), "");
    expectNoKeyringAnswered(
        refusalOf([&] { KeychainStore::storeKey(keychain, "key", KeychainStore::pexelsAccount); }));
    EXPECT_LT(secondsSince(timer), unansweredBound);
}

// The window reads the keys at its start without a word, and says plainly why a key could
// not be saved, under the key's own title.
TEST(SecretServiceKeychainUnreachable, DISABLED_theWindowSaysNoKeyringAnsweredWhenAKeyIsSaved) {
    testing::ScriptedServices scripted;
    AppServices services = scripted.services();
    services.keychain = std::make_shared<SecretServiceKeychain>();
    AppModel model(services);
    EXPECT_FALSE(model.showingAlert());
    EXPECT_TRUE(model.portableServiceCredentials().isEmpty());

    const struct {
        void (AppModel::*set)(std::string);
        void (AppModel::*save)();
        const char* title;
    } rows[] = {
        {&AppModel::setCloudflareAPIToken, &AppModel::saveCloudflareToken, "Could not save API token"},
        {&AppModel::setUnsplashAccessKey, &AppModel::saveUnsplashAccessKey, "Could not save Unsplash key"},
        {&AppModel::setPexelsAPIKey, &AppModel::savePexelsAPIKey, "Could not save Pexels key"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        model.setShowingAlert(false);
        (model.*row.set)("key-0123456789abcdef");
        (model.*row.save)();
        EXPECT_TRUE(model.showingAlert());
        EXPECT_EQ(model.alertTitle(), row.title);
        expectNoKeyringAnswered(model.alertMessage());
    }
}

}  // namespace loomwright
