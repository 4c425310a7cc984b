/*
 * Checks that one running program per user and display listens on a local socket, and that later
 * launches hand their request to it or run alone. ProgramOnThread plays the listening program on
 * its own thread, while launch() plays a later start on the test's thread and blocks until it has
 * a role. Requests received cross between the threads under a mutex, so the tests poll for them
 * with a time limit. The last test drives two real processes in a private environment and reads
 * the outcome from the settings file.
 */
#include "app/shell/RunningProgram.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "app/support/ProjectFolders.h"

namespace loomwright {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const RunningProgram::Key screen{.userID = 1000, .platform = "xcb", .display = ":0"};

// The running program on a thread of its own, with its own event loop, so that a launch
// made on the test's thread can wait for its answer.
class ProgramOnThread {
public:
    // Blocks until start() has returned on the other thread, so role_ is final and the socket
    // taken before a test makes its first launch. The blocking also keeps the by-reference capture
    // of socket valid, as the lambda cannot outlive this call.
    explicit ProgramOnThread(const std::filesystem::path& socket) {
        // Calls invoked on context_ run on the thread it belongs to, so it has to be moved before
        // the first invokeMethod.
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [&] {
                // Made inside the lambda, so that the program is built, started and deleted on
                // thread_ and its events come from that thread's loop, not from the test's, which
                // launch() blocks.
                program_ = new RunningProgram(
                    socket,
                    [this](const LaunchRequest& request) {
                        // The test's thread reads the same vector through received(), possibly
                        // while a request arrives.
                        const std::lock_guard lock(mutex_);
                        received_.push_back(request);
                    },
                    2s);
                role_ = program_->start({});
            },
            Qt::BlockingQueuedConnection);
    }
    ~ProgramOnThread() {
        // Has to come before quit(): once the loop has ended nobody would run the queued deletion,
        // and the blocking call would hang.
        QMetaObject::invokeMethod(&context_, [&] { delete program_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        // quit() only asks the loop to end, and destroying a QThread that still runs aborts the
        // process.
        thread_.wait();
    }

    // Needs no lock: role_ is written once, before the constructor returns.
    RunningProgram::Role role() const { return role_; }
    // Returns a copy, so that a caller can look at it without the lock while more requests come
    // in.
    std::vector<LaunchRequest> received() {
        const std::lock_guard lock(mutex_);
        return received_;
    }

private:
    QThread thread_;
    QObject context_;
    RunningProgram* program_ = nullptr;
    RunningProgram::Role role_ = RunningProgram::Role::alone;
    std::mutex mutex_;
    std::vector<LaunchRequest> received_;
};

// Starts a short-lived program on the calling thread and tells which role it got. Its handler
// ignores requests, and the program is destroyed on return, so a caller that needs a lasting
// listener uses ProgramOnThread instead.
RunningProgram::Role launch(const std::filesystem::path& socket, const LaunchRequest& request,
                            std::chrono::milliseconds timeout = 2s) {
    RunningProgram program(socket, [](const LaunchRequest&) {}, timeout);
    return program.start(request);
}

// A socket file as a program that died leaves it: bound, then closed without removing it.
void leaveStaleSocket(const std::filesystem::path& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, and filled to one byte less than its size, so that sun_path always ends in a null
    // byte. The path has to fit in it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
    // Closing a bound socket does not remove its file, so the path still exists but a connection
    // to it is refused.
    ASSERT_TRUE(std::filesystem::is_socket(path));
}

TEST(RunningProgram, socketPathIsOnePerUserAndDisplayInAPrivateFolder) {
    testing::TemporaryFolder folder;
    const auto runtime = folder.path() / "runtime";
    const auto temporary = folder.path() / "tmp";
    std::filesystem::create_directories(temporary);
    ::mkdir(runtime.c_str(), 0700);

    // The runtime folder was made with mode 0700, which is what lets it be chosen here; the steps
    // below loosen that mode to reach the other choices.
    const auto path = RunningProgram::socketPath(screen, runtime, temporary);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), runtime);
    // The same key has to give the same path each time, or a second launch would not find the
    // first.
    EXPECT_EQ(RunningProgram::socketPath(screen, runtime, temporary), path);
    // The first three rows differ from screen in one field each: user, platform, display. The last
    // changes the platform and adds a Wayland display.
    const RunningProgram::Key others[] = {
        {.userID = 1001, .platform = "xcb", .display = ":0"},
        {.userID = 1000, .platform = "offscreen", .display = ":0"},
        {.userID = 1000, .platform = "xcb", .display = ":1"},
        {.userID = 1000, .platform = "wayland", .display = ":0", .waylandDisplay = "wayland-0"},
    };
    for (const RunningProgram::Key& key : others) {
        SCOPED_TRACE(key.platform + key.display + key.waylandDisplay);
        EXPECT_NE(RunningProgram::socketPath(key, runtime, temporary), path);
    }

    // A runtime folder others may enter is passed over for a private one of the user's own.
    ::chmod(runtime.c_str(), 0755);
    const auto fallback = RunningProgram::socketPath(screen, runtime, temporary);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->parent_path(), temporary / ("loomwright-" + std::to_string(screen.userID)));
    struct stat info {};
    ASSERT_EQ(::stat(fallback->parent_path().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // With no runtime folder at all the choice is the same as with one that is too open.
    EXPECT_EQ(RunningProgram::socketPath(screen, "", temporary), fallback);

    // That folder made open by someone else, or a link in its place, is never used.
    ::chmod(fallback->parent_path().c_str(), 0777);
    // Both candidates fail now: runtime is still 0755 and the fallback 0777, so there is no path
    // to give.
    EXPECT_EQ(RunningProgram::socketPath(screen, runtime, temporary), std::nullopt);
    // remove() throws on a folder that is not empty, so this also relies on socketPath having put
    // no file in it.
    std::filesystem::remove(fallback->parent_path());
    // The link leads to runtime, which gets its mode 0700 back below. Its target would pass the
    // permission check, so the refusal can only come from the link itself.
    std::filesystem::create_directory_symlink(runtime, fallback->parent_path());
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(RunningProgram::socketPath(screen, "", temporary), std::nullopt);
}

TEST(RunningProgram, aSecondLaunchHandsItsRequestToTheFirst) {
    testing::TemporaryFolder folder;
    const auto socket = folder.path() / "program.socket";
    ProgramOnThread first(socket);
    ASSERT_EQ(first.role(), RunningProgram::Role::listening);

    // The byte 0xE9 followed by a full stop is not valid UTF-8, so the path survives only if it
    // travels as raw bytes and not by way of decoded text.
    const LaunchRequest request{.paths = {"/sites/caf\xe9.loomwright"}, .newSite = true, .activationToken = "token"};
    EXPECT_EQ(launch(socket, request), RunningProgram::Role::handedOver);
    // A launch with nothing to open is still handed over, and reaches the handler as an empty
    // request.
    EXPECT_EQ(launch(socket, {}), RunningProgram::Role::handedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.received().size() == 2; }, 5'000));
    EXPECT_EQ(first.received()[0], request);
    EXPECT_EQ(first.received()[1], LaunchRequest{});
}

TEST(RunningProgram, aSocketLeftByAProgramThatDiedIsReplaced) {
    testing::TemporaryFolder folder;
    const auto socket = folder.path() / "program.socket";
    leaveStaleSocket(socket);
    ProgramOnThread first(socket);
    ASSERT_EQ(first.role(), RunningProgram::Role::listening);
    // A hand-over proves that the file at this path now leads to the new listener; the role alone
    // would not show that.
    EXPECT_EQ(launch(socket, {.paths = {"/sites/A"}}), RunningProgram::Role::handedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.received().size() == 1; }, 5'000));
}

TEST(RunningProgram, anotherDisplayGetsItsOwnProgram) {
    testing::TemporaryFolder folder;
    const auto runtime = folder.path() / "runtime";
    ::mkdir(runtime.c_str(), 0700);
    // The temporary folder may be left empty, since a private runtime folder is enough.
    const auto firstSocket = RunningProgram::socketPath(screen, runtime, {});
    const auto otherSocket = RunningProgram::socketPath({.userID = 1000, .platform = "xcb", .display = ":1"}, runtime, {});
    ASSERT_TRUE(firstSocket && otherSocket);
    ProgramOnThread first(*firstSocket);
    ProgramOnThread other(*otherSocket);
    EXPECT_EQ(first.role(), RunningProgram::Role::listening);
    EXPECT_EQ(other.role(), RunningProgram::Role::listening);
    EXPECT_EQ(launch(*otherSocket, {.paths = {"/sites/B"}}), RunningProgram::Role::handedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.received().size() == 1; }, 5'000));
    // Looked at only after the other program has its request, so a request sent to the wrong one
    // would have had time to show.
    EXPECT_TRUE(first.received().empty());
}

// A program that takes connections and never answers: the launch runs on its own in time.
TEST(RunningProgram, aProgramThatDoesNotAnswerLeavesTheLaunchToRunAlone) {
    testing::TemporaryFolder folder;
    const auto socket = folder.path() / "program.socket";
    // Lives on the test's thread, which launch() keeps busy. The system still completes the
    // connection for a listening socket, but nothing reads from it or replies.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(QString::fromStdString(socket.string())));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(launch(socket, {.paths = {"/sites/A"}}, 300ms), RunningProgram::Role::alone);
    // Ten times the 300 ms allowed, which leaves room for a slow machine yet catches a launch that
    // waits without end.
    EXPECT_LT(timer.elapsed(), 3'000);
}

// Garbage, a request that announces more than a request may hold, and one cut short are
// dropped unanswered; the program goes on taking good requests.
TEST(RunningProgram, aMalformedRequestIsDroppedUnanswered) {
    testing::TemporaryFolder folder;
    const auto socket = folder.path() / "program.socket";
    ProgramOnThread first(socket);
    ASSERT_EQ(first.role(), RunningProgram::Role::listening);

    const std::string good = LaunchRequest{.paths = {"/sites/A"}}.encoded();
    // Puts a four-byte big-endian length before the bytes. A given announced value replaces the
    // true length, so a frame can claim more than it holds.
    const auto framed = [](const std::string& bytes, std::optional<quint32> announced = std::nullopt) {
        QByteArray frame(4, '\0');
        qToBigEndian(announced.value_or(static_cast<quint32>(bytes.size())), frame.data());
        return frame + QByteArray::fromStdString(bytes);
    };
    // Unframed text has its first four bytes taken as a length: "hell" is 0x68656C6C, about 1.75
    // billion. The relative path is an std::string literal, because a plain one would end at its
    // first null byte. The row cut short promises 10 bytes that never come.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"garbage", framed("garbage")},
        {"unframed", QByteArray("hello, is anyone there?")},
        {"a relative path", framed("loomwright-launch 1\0psites/A\0"s)},
        {"longer than a request may be", framed(good, 0xFFFFFFFFu)},
        {"cut short", framed(good, static_cast<quint32>(good.size() + 10))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(socket.string()));
        ASSERT_TRUE(client.waitForConnected(2'000));
        client.write(row.bytes);
        client.flush();
        // Unanswered, and closed at once or within the time a request is given.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 10'000));
        EXPECT_EQ(client.readAll(), QByteArray());
    }
    // None of the rows may have reached the handler, and the good launch that follows shows the
    // listener outlived them all.
    EXPECT_TRUE(first.received().empty());
    EXPECT_EQ(launch(socket, {.paths = {"/sites/A"}}), RunningProgram::Role::handedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.received().size() == 1; }, 5'000));
}

// The real program twice on one display: the second launch, given a project's own file as
// a file manager hands it over, ends at once, and the first opens that project.
TEST(RunningProgram, theRealProgramTakesTheProjectOfASecondLaunch) {
    testing::TemporaryFolder folder;
    const auto runtime = folder.path() / "runtime";
    ::mkdir(runtime.c_str(), 0700);
    const auto project = folder.path() / "Field Notes.loomwright";
    testing::writeProject(project, testing::siteWith("Field Notes", {testing::entryNamed("A")}));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    // Keeps the user's own settings out of the test and decides where the settings file read below
    // is found.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder.path() / "config").string()));
    environment.insert("BRAE_DISABLE_AUTO_UPDATE", "1");
    environment.remove("LOOMWRIGHT_QUIT_WHEN_READY");
    const QString program = QStringLiteral(LOOMWRIGHT_BUILD_DIR "/src/app/loomwright");

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10'000));
    std::filesystem::path socket;
    // The socket's name depends on the key the program works out for itself, so the test takes
    // whichever socket appears in the runtime folder, which is new and holds nothing else.
    const auto listening = [&] {
        for (const auto& item : std::filesystem::directory_iterator(runtime)) {
            if (item.is_socket()) socket = item.path();
        }
        return !socket.empty();
    };
    ASSERT_TRUE(QTest::qWaitFor(listening, 60'000)) << "the first program never listened";
    // Its windows made, it answers: a launch with nothing to open only brings its window
    // forward. A busy machine may take a while to get there.
    ASSERT_EQ(launch(socket, {}, 60s), RunningProgram::Role::handedOver);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    // The argument is the file inside the project, while the path expected in the settings below
    // is the project folder.
    second.start(program, {QString::fromStdString((project / "site.loomwright.json").string())});
    ASSERT_TRUE(second.waitForFinished(30'000));
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // The first program opened the project: it is remembered as the one opened last.
    const auto recent = [&] {
        // Made anew at each poll, so that the value comes from the file the other process writes
        // and not from an object loaded earlier.
        const QSettings settings(QString::fromStdString((folder.path() / "config" / "Loomwright" / "Loomwright.conf").string()),
                                 QSettings::IniFormat);
        return settings.value(QStringLiteral("RecentProjectPath")).toString().toStdString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return recent() == project.string(); }, 30'000)) << recent();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(10'000)) first.kill();
    // After kill() the process still has to be waited for, so that it has ended before its
    // QProcess and the temporary folder go.
    first.waitForFinished(10'000);
}

}  // namespace
}  // namespace loomwright
