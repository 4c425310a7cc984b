#include "app/shell/RunningProgram.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <variant>

#include "core/support/AtomicFile.h"
#include "core/support/LockFile.h"

namespace loomwright {
namespace {

using Clock = std::chrono::steady_clock;

// The running program's one-byte answer: the request was taken.
constexpr char answer = '!';
// A request announces its length in four bytes, most significant first.
constexpr qint64 lengthSize = 4;
// A connection that has not sent its whole request by then is dropped.
constexpr std::chrono::seconds requestTimeout{5};

std::chrono::milliseconds remaining(Clock::time_point deadline) {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                    std::chrono::milliseconds(0));
}

int milliseconds(Clock::time_point deadline) { return static_cast<int>(remaining(deadline).count()); }

// The user at the other end of a local socket; none when the system does not say.
std::optional<uid_t> peerUserID(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials.uid;
}

bool isOwnUser(qintptr descriptor) { return peerUserID(descriptor) == geteuid(); }

// A folder, not a link to one, of this user's own that nobody else may enter or write to.
bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// ":0.0" and ":0" are the same display: the screen number after the dot is dropped.
std::string displayWithoutScreen(std::string display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    const std::size_t dot = display.find('.', colon);
    if (dot != std::string::npos) display.erase(dot);
    return display;
}

QString socketName(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// The lock on a file beside the socket, held while a launch checks for a running program
// and listens, waited for until `deadline`; none when it could not be had.
std::optional<LockFile> socketLock(const std::filesystem::path& socket, Clock::time_point deadline) {
    const std::filesystem::path path = socket.string() + ".lock";
    try {
        for (;;) {
            auto result = LockFile::acquire(path);
            if (auto* lock = std::get_if<LockFile>(&result)) return std::move(*lock);
            if (std::get<LockFileRefusal>(result) != LockFileRefusal::heldElsewhere) return std::nullopt;
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
}

}  // namespace

RunningProgram::Key RunningProgram::keyOfThisProcess() {
    return {.userID = geteuid(),
            .platform = QGuiApplication::platformName().toStdString(),
            .display = displayWithoutScreen(qEnvironmentVariable("DISPLAY").toStdString()),
            .waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString()};
}

std::optional<std::filesystem::path> RunningProgram::socketPath(const Key& key,
                                                                const std::filesystem::path& runtimeFolder,
                                                                const std::filesystem::path& temporaryFolder) {
    std::filesystem::path folder = runtimeFolder;
    if (folder.empty() || !isPrivateFolder(folder)) {
        if (temporaryFolder.empty()) return std::nullopt;
        folder = temporaryFolder / ("loomwright-" + std::to_string(key.userID));
        // Made here, or found: either way it must be private, or someone else could have
        // put a listener of their own in it.
        ::mkdir(folder.c_str(), 0700);
        if (!isPrivateFolder(folder)) return std::nullopt;
    }
    // A display name may hold anything, and a socket path is short: the key goes in as a hash.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string& part : {std::to_string(key.userID), key.platform, key.display, key.waylandDisplay}) {
        hash.addData(QByteArrayView(part.data(), static_cast<qsizetype>(part.size() + 1)));
    }
    return folder / ("loomwright-" + hash.result().toHex().left(16).toStdString() + ".socket");
}

RunningProgram::RunningProgram(std::filesystem::path socket, Handler handler, std::chrono::milliseconds answerTimeout,
                               QObject* parent)
    : QObject(parent), socket_(std::move(socket)), handler_(std::move(handler)), answerTimeout_(answerTimeout) {}

RunningProgram::~RunningProgram() { stopListening(); }

RunningProgram::Role RunningProgram::start(const LaunchRequest& request) {
    // A running program that quits while a launch talks to it closes the connection
    // unanswered; the next attempt finds it gone and listens in its place.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<LockFile> lock = socketLock(socket_, Clock::now() + answerTimeout_);
        if (!lock) return Role::alone;
        QLocalSocket socket;
        socket.connectToServer(socketName(socket_));
        if (!socket.waitForConnected(static_cast<int>(answerTimeout_.count()))) {
            // Nobody listens; anything else (a program too busy to accept) is no reason to
            // take its socket away.
            const bool nobody = socket.error() == QLocalSocket::ServerNotFoundError ||
                                socket.error() == QLocalSocket::ConnectionRefusedError;
            return nobody && listen() ? Role::listening : Role::alone;
        }
        lock.reset();
        switch (handOver(socket, request)) {
        case HandOver::answered: return Role::handedOver;
        case HandOver::unanswered: return Role::alone;
        case HandOver::refused: continue;
        }
    }
    return Role::alone;
}

RunningProgram::HandOver RunningProgram::handOver(QLocalSocket& socket, const LaunchRequest& request) {
    // The folder is private, so this holds; a listener of another user never hears a path.
    if (!isOwnUser(socket.socketDescriptor())) return HandOver::unanswered;
    const std::string bytes = request.encoded();
    if (bytes.size() > LaunchRequest::maximumEncodedSize) return HandOver::unanswered;
    std::array<char, lengthSize> length{};
    qToBigEndian(static_cast<quint32>(bytes.size()), length.data());
    socket.write(length.data(), lengthSize);
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    const Clock::time_point deadline = Clock::now() + answerTimeout_;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(milliseconds(deadline))) break;
    }
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState) return HandOver::refused;
        if (remaining(deadline).count() == 0) return HandOver::unanswered;
        if (!socket.waitForReadyRead(milliseconds(deadline)) && socket.state() == QLocalSocket::ConnectedState) {
            return HandOver::unanswered;
        }
    }
    char reply = 0;
    socket.getChar(&reply);
    return reply == answer ? HandOver::answered : HandOver::refused;
}

bool RunningProgram::listen() {
    const QString name = socketName(socket_);
    // Under the lock, a socket nobody answers on is one left by a program that died.
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &RunningProgram::acceptConnections);
    return true;
}

void RunningProgram::stopListening() {
    if (!server_) return;
    // Under the lock, so that the socket removed on closing is never one that a new
    // program has just put in its place.
    const std::optional<LockFile> lock = socketLock(socket_, Clock::now() + answerTimeout_);
    delete server_;
    server_ = nullptr;
}

void RunningProgram::acceptConnections() {
    while (QLocalSocket* connection = server_->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        if (!isOwnUser(connection->socketDescriptor())) {
            connection->abort();
            connection->deleteLater();
            continue;
        }
        connection->setReadBufferSize(lengthSize + static_cast<qint64>(LaunchRequest::maximumEncodedSize));
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] { readRequest(connection); });
        QTimer::singleShot(requestTimeout, connection, [connection] {
            connection->abort();
            connection->deleteLater();
        });
        readRequest(connection);
    }
}

void RunningProgram::readRequest(QLocalSocket* connection) {
    if (connection->state() != QLocalSocket::ConnectedState || connection->bytesAvailable() < lengthSize) return;
    const QByteArray announced = connection->peek(lengthSize);
    const quint32 length = qFromBigEndian<quint32>(announced.constData());
    // Dropped unread: whatever follows is not worth the memory.
    if (length > LaunchRequest::maximumEncodedSize) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    if (connection->bytesAvailable() < lengthSize + length) return;
    connection->skip(lengthSize);
    const QByteArray bytes = connection->read(length);
    std::optional<LaunchRequest> request = LaunchRequest::decoded(std::string_view(bytes.constData(), bytes.size()));
    if (!request) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    // Answered before it runs: opening a window may wait on a dialog, and the launch that
    // asked should not wait with it.
    connection->write(&answer, 1);
    connection->flush();
    connection->disconnectFromServer();
    QTimer::singleShot(0, this, [this, request = std::move(*request)] { handler_(request); });
}

}  // namespace loomwright
