#pragma once

// Another process for a test: a program started with pipes to its standard input and
// output, for what only a second process shows (locks the kernel holds per open file, a
// holder that dies).

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace loomwright::testing {

class ChildProcess {
public:
    // Starts `arguments[0]` with the rest as its arguments; its standard output and error
    // both come to `readLine` and `finish`.
    explicit ChildProcess(const std::vector<std::string>& arguments) {
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }

    ~ChildProcess() {
        if (pid_ > 0) kill();
        closeInput();
        if (output_ >= 0) ::close(output_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Sends it a signal, as another program of the desktop might.
    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }

    // The next line the program writes, without its line feed; what is left at its end.
    std::string readLine() {
        std::string line;
        char character = 0;
        for (;;) {
            const ssize_t count = ::read(output_, &character, 1);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0 || character == '\n') return line;
            line.push_back(character);
        }
    }

    // Closes its standard input, reads the rest of what it writes and waits for its end:
    // the exit status, or 128 plus the signal that ended it.
    int finish(std::string* rest = nullptr) {
        closeInput();
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(output_, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        if (rest) *rest = std::move(text);
        return waitForEnd();
    }

    // Ends it at once, as a crash would, and waits until it is gone.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitForEnd();
    }

private:
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    int waitForEnd() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

}  // namespace loomwright::testing
