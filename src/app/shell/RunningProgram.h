#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "app/shell/LaunchRequest.h"

class QLocalServer;
class QLocalSocket;

namespace loomwright {

// One running program per user and display: the first launch listens on a local socket in
// the user's private runtime folder; a later launch hands its request to it over that
// socket and ends, so that two processes never edit and autosave the same project.
class RunningProgram : public QObject {
    Q_OBJECT

public:
    // What keeps two running programs apart: the user, the windowing platform (so that an
    // offscreen program never meets one on a screen) and the display it shows on.
    struct Key {
        unsigned userID = 0;
        std::string platform;
        std::string display;
        std::string waylandDisplay;
        bool operator==(const Key&) const = default;
    };

    // How a launch goes on after `start`.
    enum class Role {
        // This process is the running program: later launches hand their requests to it.
        listening,
        // The running program took the request: this process has nothing left to do.
        handedOver,
        // Neither: no private folder for the socket, or a running program that did not
        // answer in time. The process runs on its own and takes no requests.
        alone,
    };

    // Runs a request handed over by a later launch, on the main thread; the launch ends
    // once it returns.
    using Handler = std::function<void(const LaunchRequest&)>;

    // The key of this process: its user, Qt's platform name and the display variables.
    static Key keyOfThisProcess();
    // The socket of the program of `key`: in `runtimeFolder` ($XDG_RUNTIME_DIR) when that is
    // a folder of the user's own that nobody else may enter, else in a folder of that kind
    // made under `temporaryFolder`; none when neither can be had.
    static std::optional<std::filesystem::path> socketPath(const Key& key, const std::filesystem::path& runtimeFolder,
                                                           const std::filesystem::path& temporaryFolder);

    // `answerTimeout` bounds how long a launch waits for the lock and for the running
    // program's answer.
    RunningProgram(std::filesystem::path socket, Handler handler, std::chrono::milliseconds answerTimeout,
                   QObject* parent = nullptr);
    ~RunningProgram() override;

    // Hands `request` to the running program, or becomes the running program when there is
    // none (a socket left by a program that died is replaced). A lock file beside the socket
    // keeps two first launches from both listening.
    Role start(const LaunchRequest& request);
    // Takes no more requests; the socket goes.
    void stopListening();

private:
    enum class HandOver { answered, refused, unanswered };

    HandOver handOver(QLocalSocket& socket, const LaunchRequest& request);
    bool listen();
    void acceptConnections();
    void readRequest(QLocalSocket* connection);

    std::filesystem::path socket_;
    Handler handler_;
    std::chrono::milliseconds answerTimeout_;
    QLocalServer* server_ = nullptr;
};

}  // namespace loomwright
