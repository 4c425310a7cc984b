#pragma once

// A program run as a person runs it, in a process of its own: what it wrote, how it ended,
// the processor time it and its workers took, and, when traced, every program it executed.

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace loomwright::testing {

struct ProgramRun {
    // The exit status, 128 plus the signal that ended it, or -1 when it was ended for taking
    // longer than it was given.
    int status = -1;
    std::string output;
    std::string errors;
    // The processor time of the program and of the processes it started and waited for.
    double processorSeconds = 0;
    // With `Tracing::executions`: the program of every execution, the first one included.
    std::vector<std::filesystem::path> executed;
};

enum class Tracing { none, executions };

namespace detail {

inline std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Follows the traced program and everything it starts until all of them have ended, ending
// the program once the time is up; the traced program's own status and resource use.
inline int followTraced(pid_t program, std::chrono::steady_clock::time_point until, ProgramRun& run, rusage& usage) {
    int programStatus = -2;
    // A process may be seen to stop, or even to end, before the event of its start.
    std::set<pid_t> traced{program}, ended;
    const auto follow = [&traced, &ended](pid_t process) {
        if (!ended.contains(process)) traced.insert(process);
    };
    while (!traced.empty()) {
        int status = 0;
        rusage used{};
        const pid_t stopped = ::wait4(-1, &status, WNOHANG | __WALL, &used);
        if (stopped < 0 && errno == EINTR) continue;
        if (stopped < 0) break;
        if (stopped == 0) {
            if (programStatus == -2 && std::chrono::steady_clock::now() > until) {
                ::kill(program, SIGKILL);
                programStatus = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            traced.erase(stopped);
            ended.insert(stopped);
            if (stopped == program && programStatus == -2) {
                programStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                usage = used;
            }
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        follow(stopped);
        const int event = status >> 16;
        if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK || event == PTRACE_EVENT_CLONE) {
            unsigned long started = 0;
            ::ptrace(PTRACE_GETEVENTMSG, stopped, nullptr, &started);
            follow(static_cast<pid_t>(started));
        }
        if (event == PTRACE_EVENT_EXEC) {
            std::error_code error;
            run.executed.push_back(std::filesystem::read_symlink("/proc/" + std::to_string(stopped) + "/exe", error));
        }
        // Stops of the tracing itself deliver nothing; any other signal goes on to the process.
        int signal = WSTOPSIG(status);
        if (event != 0 || signal == SIGTRAP || signal == SIGSTOP) signal = 0;
        ::ptrace(PTRACE_CONT, stopped, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    return programStatus == -2 ? -1 : programStatus;
}

}  // namespace detail

// Runs `arguments` with `environment` added to this process's, for at most `timeout`.
inline ProgramRun runProgram(const std::vector<std::string>& arguments, std::chrono::seconds timeout,
                             const std::vector<std::string>& environment = {}, Tracing tracing = Tracing::none) {
    ProgramRun run;
    char folderTemplate[] = "/tmp/loomwright-run-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr) return run;
    const std::filesystem::path folder = folderTemplate;
    const std::string outputPath = (folder / "output").string(), errorsPath = (folder / "errors").string();
    std::vector<std::string> variables = environment;
    for (char** variable = environ; *variable != nullptr; ++variable) variables.emplace_back(*variable);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t program = ::fork();
    if (program == 0) {
        const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (output < 0 || errors < 0 || nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(output, 1) < 0 ||
            ::dup2(errors, 2) < 0)
            ::_exit(126);
        ::closefrom(3);
        if (tracing == Tracing::executions) {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
            ::raise(SIGSTOP);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    rusage usage{};
    if (program > 0 && tracing == Tracing::executions) {
        int status = 0;
        ::waitpid(program, &status, 0);
        ::ptrace(PTRACE_SETOPTIONS, program, nullptr,
                 reinterpret_cast<void*>(PTRACE_O_TRACEEXEC | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                                         PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL));
        ::ptrace(PTRACE_CONT, program, nullptr, nullptr);
        run.status = detail::followTraced(program, until, run, usage);
    } else if (program > 0) {
        bool ended = false;
        for (;;) {
            int status = 0;
            const pid_t waited = ::wait4(program, &status, WNOHANG, &usage);
            if (waited == program) {
                if (!ended) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (waited < 0 && errno != EINTR) break;
            if (!ended && std::chrono::steady_clock::now() > until) {
                ::kill(program, SIGKILL);
                ended = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    run.processorSeconds = detail::seconds(usage.ru_utime) + detail::seconds(usage.ru_stime);
    run.output = detail::contentsOf(outputPath);
    run.errors = detail::contentsOf(errorsPath);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return run;
}

}  // namespace loomwright::testing
