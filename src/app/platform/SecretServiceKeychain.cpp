#include "app/platform/SecretServiceKeychain.h"

#include <algorithm>
#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "app/model/KeychainStore.h"

namespace {

// What a person reads when no keyring could be reached. The library's own words ("Could not
// connect: No such file or directory") name a socket or a helper program, not what to do.
constexpr const char* noKeyringText =
    "No keyring answered. Start your desktop’s keyring service (such as GNOME Keyring or KWallet) and try again.";

QString serviceName(bool synchronizable) {
    return QString::fromLatin1(synchronizable ? loomwright::KeychainStore::service
                                              : loomwright::SecretServiceKeychain::localService);
}

template <typename Job>
std::unique_ptr<Job> makeJob(bool synchronizable, const std::string& account) {
    auto job = std::make_unique<Job>(serviceName(synchronizable));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(account));
    return job;
}

// Whether a keyring holds its name on the session bus: the Secret Service, or KWallet, which
// QtKeychain talks to on a KDE desktop. Each question waits at most `timeout`.
bool keyringOnSessionBus(std::chrono::milliseconds timeout) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"}) {
        QDBusMessage question =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        question << QString::fromLatin1(name);
        const QDBusMessage answer = bus.call(question, QDBus::Block, static_cast<int>(timeout.count()));
        if (answer.type() == QDBusMessage::ReplyMessage && answer.arguments().value(0).toBool()) return true;
    }
    return false;
}

// Whether a request that ended with `error` failed because no keyring could be reached.
// QtKeychain gives its catch-all error both for a refusal of the keyring and for a session
// bus it could not reach (no address, nothing there, dbus-launch missing), so for that one
// the bus is asked.
bool isUnreachable(QKeychain::Error error, std::chrono::milliseconds timeout) {
    switch (error) {
    case QKeychain::NoBackendAvailable:
        return true;
    case QKeychain::OtherError:
        return !keyringOnSessionBus(timeout);
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::NotImplemented:
        return false;
    }
    return false;
}

}  // namespace

struct loomwright::SecretServiceKeychain::Outcome {
    bool answered = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QByteArray data;
};

loomwright::SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds timeout)
    : timeout_(timeout) {}

loomwright::SecretServiceKeychain::~SecretServiceKeychain() = default;

std::optional<std::string> loomwright::SecretServiceKeychain::load(const std::string& account,
                                                                   bool synchronizable) {
    const auto outcome = run(makeJob<QKeychain::ReadPasswordJob>(synchronizable, account));
    if (!outcome.answered || outcome.error != QKeychain::NoError) return std::nullopt;
    // Bytes that are not UTF-8 become replacement characters.
    return QString::fromUtf8(outcome.data).toStdString();
}

void loomwright::SecretServiceKeychain::remove(const std::string& account) {
    for (const bool synchronizable : {true, false})
        run(makeJob<QKeychain::DeletePasswordJob>(synchronizable, account));
}

void loomwright::SecretServiceKeychain::insert(const std::string& text, const std::string& account,
                                               bool synchronizable) {
    // The Secret Service replaces an item with the same attributes; the keychain refuses it.
    if (load(account, synchronizable)) throw KeychainError("The item already exists in the keyring.");
    write(text, account, synchronizable);
}

void loomwright::SecretServiceKeychain::replace(const std::string& text, const std::string& account,
                                                bool synchronizable) {
    // The Secret Service swaps the secret of an item with the same attributes in one call.
    write(text, account, synchronizable);
}

void loomwright::SecretServiceKeychain::removeVariant(const std::string& account, bool synchronizable) {
    const auto outcome = run(makeJob<QKeychain::DeletePasswordJob>(synchronizable, account));
    if (outcome.answered && (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound))
        return;
    throw refusal(outcome, "The keyring refused to remove the item.");
}

void loomwright::SecretServiceKeychain::write(const std::string& text, const std::string& account,
                                              bool synchronizable) {
    auto job = makeJob<QKeychain::WritePasswordJob>(synchronizable, account);
    job->setTextData(QString::fromStdString(text));
    const auto outcome = run(std::move(job));
    if (outcome.answered && outcome.error == QKeychain::NoError) return;
    throw refusal(outcome, "The keyring refused the item.");
}

loomwright::KeychainError loomwright::SecretServiceKeychain::refusal(const Outcome& outcome,
                                                                     const char* otherwise) const {
    if (!outcome.answered) return KeychainError(noKeyringText);
    const std::string own = outcome.errorText.isEmpty() ? std::string(otherwise) : outcome.errorText.toStdString();
    if (isUnreachable(outcome.error, timeout_)) return KeychainError(std::string(noKeyringText) + "\n\n" + own);
    return KeychainError(own);
}

loomwright::SecretServiceKeychain::Outcome loomwright::SecretServiceKeychain::run(std::unique_ptr<QKeychain::Job> job) {
    if (unanswered_) return {};

    Outcome outcome;
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job* finished) {
        outcome.answered = true;
        outcome.error = finished->error();
        outcome.errorText = finished->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) outcome.data = read->binaryData();
        loop.quit();
    });
    // The limit counts only the time this loop was free to take the answer: a long event
    // handled inside it (a browser engine starting) must not use up the keyring's time.
    constexpr std::chrono::milliseconds tick{50};
    QTimer ticker;
    ticker.setInterval(tick);
    QElapsedTimer sinceTick;
    std::chrono::milliseconds waited{0};
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        waited += std::min(std::chrono::milliseconds(sinceTick.restart()), 2 * tick);
        if (waited >= timeout_) loop.quit();
    });
    sinceTick.start();
    ticker.start();
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (outcome.answered) return outcome;

    // Deleting a running job would leave the keyring's answer a dangling pointer to call.
    job->setAutoDelete(true);
    unanswered_ = job.release();
    return {};
}
