#pragma once

// The conditions a program meets outside a test process, set up in a copy of the test's
// process so that the test's own process keeps its limits: a hard limit on its data that it
// cannot raise, core dumps on, the worker processes a thread has started.

#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace loomwright::testing {

// `body` run in a copy of this process: its exit status, or 128 plus the signal that ended it.
inline int inChildProcess(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    if (child < 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The process, and whatever it starts, can no longer raise a limit past its hard one, as a
// program run by anyone but the administrator: a test run as root would not meet the
// refusal otherwise.
inline bool giveUpRaisingLimits() {
    if (::geteuid() != 0) return true;
    if (::prctl(PR_CAPBSET_DROP, CAP_SYS_RESOURCE, 0, 0, 0) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned index = CAP_TO_INDEX(CAP_SYS_RESOURCE);
    const unsigned mask = CAP_TO_MASK(CAP_SYS_RESOURCE);
    data[index].effective &= ~mask;
    data[index].permitted &= ~mask;
    data[index].inheritable &= ~mask;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A hard limit on the process's data, as `ulimit -d` or a service's LimitDATA sets it.
inline bool limitDataHard(rlim_t bytes) {
    const rlimit data{bytes, bytes};
    return giveUpRaisingLimits() && ::setrlimit(RLIMIT_DATA, &data) == 0;
}

// Core files of any size, as far as the hard limit allows.
inline bool turnCoreDumpsOn() {
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) != 0) return false;
    core.rlim_cur = core.rlim_max;
    return ::setrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != 0;
}

// The processes the calling thread has started and not yet waited for.
inline std::vector<pid_t> childrenOfThisThread() {
    std::ifstream file("/proc/self/task/" + std::to_string(::gettid()) + "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; file >> child;) children.push_back(child);
    return children;
}

// A field of /proc/PID/status ("VmRSS", "VmData"), in kilobytes; -1 if it cannot be read.
inline long statusKilobytes(pid_t process, const std::string& field) {
    std::ifstream file("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with(field + ":")) continue;
        return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// The state of a process as /proc/PID/stat gives it ('R', 'S', 'T', 'Z'…), and its
// command's name; nothing once it has gone.
struct ProcessState {
    char state = '?';
    std::string command;
};
inline std::optional<ProcessState> processState(pid_t process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t start = stat.find('('), end = stat.rfind(')');
    if (start == std::string::npos || end == std::string::npos || end + 2 >= stat.size()) return std::nullopt;
    return ProcessState{stat[end + 2], stat.substr(start + 1, end - start - 1)};
}

// Waits, for at most `patience`, until `process` is in a state `isIn` accepts, or has gone
// when it accepts that (nothing); whether it came to one.
inline bool waitUntil(pid_t process, const std::function<bool(const std::optional<ProcessState>&)>& isIn,
                      std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!isIn(processState(process))) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Ends `process` as the system's out-of-memory killer would, and waits until it has ended
// (its parent has not waited for it yet).
inline void killAndWaitUntilEnded(pid_t process) {
    ::kill(process, SIGKILL);
    waitUntil(process, [](const std::optional<ProcessState>& found) { return !found || found->state == 'Z'; });
}

// Stops `process` as a person or a debugger would, and waits until it has stopped.
inline bool stopAndWaitUntilStopped(pid_t process) {
    ::kill(process, SIGSTOP);
    return waitUntil(process, [](const std::optional<ProcessState>& found) { return found && found->state == 'T'; });
}

}  // namespace loomwright::testing
