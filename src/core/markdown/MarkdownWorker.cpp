#include "core/markdown/MarkdownWorker.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

namespace loomwright {

namespace {

using Clock = std::chrono::steady_clock;

// The process's end of its channel, the first descriptor after the standard ones.
constexpr int channelInProcess = 3;

// The limit on processor time is what bounds the work. A process that makes no progress at
// all, which no limit of its own would end, is ended once its processor time has stood
// still this long: a busy machine may leave a working process waiting its turn for a
// while, but never for this long while it runs.
constexpr Clock::duration longestStandstill = std::chrono::seconds(20);

// The processor time a process has used so far, in clock ticks; nothing once it has gone.
std::optional<unsigned long long> processorTicks(pid_t process) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(process));
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return std::nullopt;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return std::nullopt;
    // The fields after the command's name, which is in parentheses and may hold anything.
    const char* fields = std::strrchr(line, ')');
    if (fields == nullptr) return std::nullopt;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return std::nullopt;
    return user + system;
}

// Watches a process at work: whether it has stood still too long.
class Standstill {
public:
    explicit Standstill(pid_t process) : process_(process), ticks_(processorTicks(process)), since_(Clock::now()) {}

    bool isTooLong() {
        const std::optional<unsigned long long> ticks = processorTicks(process_);
        const Clock::time_point now = Clock::now();
        if (ticks != ticks_) {
            ticks_ = ticks;
            since_ = now;
            return false;
        }
        return now - since_ > longestStandstill;
    }

private:
    pid_t process_;
    std::optional<unsigned long long> ticks_;
    Clock::time_point since_;
};

struct Request {
    std::uint32_t task = 0;
    std::uint32_t reserved = 0;
    double processorSeconds = 0;
    std::uint64_t bytes = 0;
    std::uint64_t length = 0;
};

bool sendAll(int channel, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(channel, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads `size` bytes; with `standstill`, only while the process writing them is not standing
// still (without, for as long as it takes).
bool receiveAll(int channel, void* data, std::size_t size, Standstill* standstill = nullptr) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        if (standstill) {
            pollfd waiting{channel, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, 1'000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return false;
            if (ready == 0) {
                if (standstill->isTooLong()) return false;
                continue;
            }
        }
        const ssize_t received = ::recv(channel, bytes, size, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return false;
        bytes += received;
        size -= static_cast<std::size_t>(received);
    }
    return true;
}

std::size_t dataInUse() {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) return 0;
    char line[256];
    unsigned long kibibytes = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::sscanf(line, "VmData: %lu kB", &kibibytes) == 1) break;
    }
    std::fclose(file);
    return kibibytes * 1024;
}

// The limits of one request, set in the process: a size of its data beyond which
// allocations fail, which the parser answers by ending the process, and processor time
// after which the system ends it.
void limit(const Request& request) {
    // However long the document, a process of its own never takes more than half of the
    // computer's memory, which would leave the program and the rest of the desktop none.
    const auto physical =
        static_cast<std::size_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t allowed = physical > 0 ? std::min<std::size_t>(request.bytes, physical / 2) : request.bytes;
    const rlimit data{static_cast<rlim_t>(dataInUse() + allowed), RLIM_INFINITY};
    ::setrlimit(RLIMIT_DATA, &data);
    const double seconds = std::max(request.processorSeconds, 0.001);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(seconds);
    timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

void unlimit() {
    const itimerval off{};
    ::setitimer(ITIMER_PROF, &off, nullptr);
    const rlimit data{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_DATA, &data);
}

bool sendPieces(int channel, const std::vector<std::string>& pieces) {
    const std::uint64_t count = pieces.size();
    if (!sendAll(channel, &count, sizeof count)) return false;
    for (const std::string& piece : pieces) {
        const std::uint64_t length = piece.size();
        if (!sendAll(channel, &length, sizeof length) || !sendAll(channel, piece.data(), piece.size())) return false;
    }
    return true;
}

// The process's life: one request after another until the channel closes. Only this
// thread's copy runs here, so the process touches nothing but the work's own code.
[[noreturn]] void serve(MarkdownWorker::Work work) {
    for (;;) {
        Request request;
        if (!receiveAll(channelInProcess, &request, sizeof request)) ::_exit(0);
        std::string input(request.length, '\0');
        if (!receiveAll(channelInProcess, input.data(), input.size())) ::_exit(0);
        std::vector<std::string> pieces;
        limit(request);
        try {
            pieces = work(request.task, input);
        } catch (...) {
            ::_exit(1);
        }
        unlimit();
        if (!sendPieces(channelInProcess, pieces)) ::_exit(0);
        pieces = {};
        input = {};
        // What the request freed goes back to the system, so the next request's limit
        // starts from what the process really holds.
        ::malloc_trim(0);
    }
}

// Makes the copy of this process a worker: nothing of the program's but the channel stays
// open in it, it hears nothing on the standard streams, and it ends with the thread that
// made it.
[[noreturn]] void becomeWorker(MarkdownWorker::Work work, int channel, pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    if (channel != channelInProcess && ::dup2(channel, channelInProcess) < 0) ::_exit(1);
    ::close_range(channelInProcess + 1, ~0U, 0);
    if (const int nothing = ::open("/dev/null", O_RDWR); nothing >= 0) {
        for (int stream = 0; stream <= 2; ++stream) ::dup2(nothing, stream);
        if (nothing > 2 && nothing != channelInProcess) ::close(nothing);
    }
    for (const int signal : {SIGPROF, SIGPIPE, SIGXCPU, SIGTERM}) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    serve(work);
}

class WorkerProcess {
public:
    WorkerProcess() = default;
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;
    ~WorkerProcess() { stop(); }

    MarkdownWorker::Result run(MarkdownWorker::Work work, std::uint32_t task, std::string_view input,
                               const MarkdownWorker::Limits& limits) {
        if (process_ > 0 && work != work_) stop();
        if (process_ <= 0 && !start(work)) return MarkdownWorker::Unavailable{};
        std::optional<std::vector<std::string>> pieces = exchange(task, input, limits);
        if (!pieces) {
            stop();
            return MarkdownWorker::PassedLimit{};
        }
        return std::move(*pieces);
    }

private:
    bool start(MarkdownWorker::Work work) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        const pid_t parent = ::getpid();
        const pid_t process = ::fork();
        if (process == 0) becomeWorker(work, ends[1], parent);
        ::close(ends[1]);
        if (process < 0) {
            ::close(ends[0]);
            return false;
        }
        process_ = process;
        channel_ = ends[0];
        work_ = work;
        return true;
    }

    void stop() {
        if (process_ <= 0) return;
        ::close(channel_);
        ::kill(process_, SIGKILL);
        while (::waitpid(process_, nullptr, 0) < 0 && errno == EINTR) {
        }
        process_ = -1;
        channel_ = -1;
    }

    std::optional<std::vector<std::string>> exchange(std::uint32_t task, std::string_view input,
                                                     const MarkdownWorker::Limits& limits) {
        const Request request{task, 0, limits.processorSeconds, limits.bytes, input.size()};
        if (!sendAll(channel_, &request, sizeof request) || !sendAll(channel_, input.data(), input.size()))
            return std::nullopt;
        Standstill standstill(process_);
        std::uint64_t count = 0;
        if (!receiveAll(channel_, &count, sizeof count, &standstill)) return std::nullopt;
        // Whatever the process answers fitted in its memory.
        std::size_t allowed = limits.bytes;
        if (count > allowed) return std::nullopt;
        std::vector<std::string> pieces(count);
        for (std::string& piece : pieces) {
            std::uint64_t length = 0;
            if (!receiveAll(channel_, &length, sizeof length, &standstill) || length > allowed) return std::nullopt;
            allowed -= length;
            piece.resize(length);
            if (!receiveAll(channel_, piece.data(), piece.size(), &standstill)) return std::nullopt;
        }
        return pieces;
    }

    pid_t process_ = -1;
    int channel_ = -1;
    MarkdownWorker::Work work_ = nullptr;
};

}  // namespace

MarkdownWorker::Result MarkdownWorker::run(Work work, std::uint32_t task, std::string_view input,
                                           const Limits& limits) {
    // One process a thread: it serves that thread's renderings one after another, and the
    // thread's end ends it.
    thread_local WorkerProcess process;
    return process.run(work, task, input, limits);
}

}  // namespace loomwright
