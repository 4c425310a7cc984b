#pragma once

// Another process for a test: a program started with pipes to its standard input and
// output, for what only a second process shows (locks the kernel holds per open file, a
// holder that dies).

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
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

    using Deadline = std::chrono::steady_clock::time_point;
    static Deadline noDeadline() { return Deadline::max(); }

    // Sends it a signal, as another program of the desktop might.
    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }

    // The next line the program writes, without its line feed; what is left at its end, or
    // when `deadline` passes.
    std::string readLine(Deadline deadline = noDeadline()) {
        std::string line;
        char character = 0;
        while (readSome(&character, 1, deadline) > 0 && character != '\n') line.push_back(character);
        return line;
    }

    // Whether its output has ended, or a deadline passed while it was read.
    bool outputEnded() const { return outputEnded_; }

    // Closes its standard input, reads the rest of what it writes and waits for its end:
    // the exit status, or 128 plus the signal that ended it. A program still running when
    // `deadline` passes is killed, and ends by SIGKILL.
    int finish(std::string* rest = nullptr, Deadline deadline = noDeadline()) {
        closeInput();
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t count = readSome(buffer, sizeof buffer, deadline);
            if (count <= 0) break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        if (std::chrono::steady_clock::now() >= deadline && pid_ > 0) ::kill(pid_, SIGKILL);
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
    // Up to `size` bytes of its output: 0 at its end or once `deadline` has passed.
    ssize_t readSome(char* buffer, std::size_t size, Deadline deadline) {
        if (output_ < 0) return endOfOutput();
        for (;;) {
            int timeout = -1;
            if (deadline != noDeadline()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) return endOfOutput();
                timeout = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
            }
            pollfd ready{output_, POLLIN, 0};
            const int count = ::poll(&ready, 1, timeout);
            if (count < 0 && errno != EINTR) return endOfOutput();
            if (count <= 0) continue;
            const ssize_t read = ::read(output_, buffer, size);
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) return endOfOutput();
            return read;
        }
    }

    ssize_t endOfOutput() {
        outputEnded_ = true;
        return 0;
    }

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
    bool outputEnded_ = false;
};

}  // namespace loomwright::testing
