#include "core/markdown/MarkdownWorker.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

extern char** environ;

namespace loomwright {

namespace {

using Clock = std::chrono::steady_clock;

// The process's end of its channel, the first descriptor after the standard ones.
constexpr int channelInProcess = 3;

// The first bytes of every greeting, request and answer. A new process is greeted before it
// is given any document: one that speaks another protocol (a worker left from an earlier
// version beside an updated program, anything else under its name) is told from ours by its
// answer to the greeting, or by its end, before any document is at stake.
constexpr std::uint32_t greetingMark = 0x4C574733;  // "LWG3"
constexpr std::uint32_t requestMark = 0x4C575133;   // "LWQ3"
constexpr std::uint32_t answerMark = 0x4C574133;    // "LWA3"

// How the process ends on a fault of its own (an allocation the parser library answers by
// aborting, a fault past a limit): an ordinary exit, which no crash reporter counts.
constexpr int endedByFault = 70;

// Free memory the process keeps between requests, so that a thread rendering long documents
// one after another does not give its pages back and fault them in again each time; beyond
// it, what a request freed goes back to the system.
constexpr std::size_t keptBetweenRequests = 32 * 1024 * 1024;

// The bytes each end of the channel may hold in flight.
constexpr int channelBuffer = 4 * 1024 * 1024;

// The limit on processor time is what bounds the work. A process that makes no progress at
// all, which no limit of its own would end, is ended once its processor time and its channel
// have stood still this long: a busy machine may leave a working process waiting its turn
// for a while, but never for this long while it runs.
constexpr Clock::duration longestStandstill = std::chrono::seconds(20);

// How far past its request's limit on processor time the program lets a process go before
// it ends it itself, whatever limits the process keeps: ours ends itself at the limit, and
// the program looks at it only now and then.
constexpr double processorMargin = 1.25;
constexpr Clock::duration processorGrace = std::chrono::milliseconds(250);

// How often a process that keeps its answer waiting is looked at.
constexpr Clock::duration lookEvery = std::chrono::seconds(1);

// The longest a process whose channel closed is waited for to end. Its channel closes a
// moment before it can be waited for, a little longer on a busy machine; one that has not
// ended by then closed its channel and goes on.
constexpr Clock::duration longestEnding = std::chrono::seconds(2);

Clock::duration allowedProcessorTime(double processorSeconds) {
    return std::chrono::duration_cast<Clock::duration>(
               std::chrono::duration<double>(std::max(processorSeconds, 0.0) * processorMargin)) +
           processorGrace;
}

// What the system says a process is doing, from the state /proc gives it.
enum class ProcessActivity { unknown, running, stopped, ended };

// Read by the process's parent, which has not waited for it yet: its identifier is its own.
ProcessActivity activityOf(pid_t process) {
    char path[32] = "/proc/";
    char* end = std::to_chars(path + 6, path + sizeof path - 6, process).ptr;
    std::memcpy(end, "/stat", 6);
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return ProcessActivity::unknown;
    char stat[256];
    ssize_t size = -1;
    do {
        size = ::read(file, stat, sizeof stat);
    } while (size < 0 && errno == EINTR);
    ::close(file);
    if (size <= 0) return ProcessActivity::unknown;
    // "PID (COMMAND) STATE ...": the command may hold parentheses of its own.
    const char* close = static_cast<const char*>(::memrchr(stat, ')', static_cast<std::size_t>(size)));
    if (close == nullptr || close + 2 >= stat + size) return ProcessActivity::unknown;
    switch (close[2]) {
        case 'T':  // stopped by a signal
        case 't':  // stopped by a debugger
            return ProcessActivity::stopped;
        case 'Z':
        case 'X': return ProcessActivity::ended;
        default: return ProcessActivity::running;
    }
}

// Waits at most `longest` for `process`, a child not waited for yet, to end, and leaves it
// to be waited for. Where the system gives no handle to wait on, it does not wait.
void awaitEnd(pid_t process, Clock::duration longest) {
    // Called by its number: older C libraries declare no function for it, and some only for C.
    const auto handle = static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
    if (handle < 0) return;
    // The handle becomes readable once the process has ended.
    const Clock::time_point by = Clock::now() + longest;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(by - Clock::now()).count();
        if (left <= 0) break;
        pollfd ending{handle, POLLIN, 0};
        if (::poll(&ending, 1, static_cast<int>(left)) >= 0 || errno != EINTR) break;
    }
    ::close(handle);
}

// The processor time a process has used so far, by its processor clock; nothing once it has
// gone.
std::optional<std::chrono::nanoseconds> processorTime(clockid_t clock) {
    timespec time{};
    if (::clock_gettime(clock, &time) != 0) return std::nullopt;
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Why the program may no longer wait for a process at work.
enum class WatchVerdict {
    waiting,
    // It took more processor time than the request allows, or the request's time is up.
    pastLimits,
    // Neither its processor time nor its channel moved for too long.
    stoodStill,
    // Stopped by a signal or a debugger: no work of its own, nor any document's doing.
    stopped,
    // It ended, though something it started may hold its channel open.
    ended,
};

// Watches a process at work on one request, from sending it to the answer's last byte. The
// process has passed once its processor time since the request began exceeds what the
// request allows, once neither that time nor its channel has moved for too long, or once
// the request's time is up, however the process spends it: one that keeps the processor
// busy without answering, stands still, or answers a byte at a time holds its thread no
// longer than that. Its processor time and its state are first read once the process has
// kept the program waiting a while, which spares the answers that come at once reading
// them more than once; one found stopped or ended then is given up at once.
class RequestWatch {
public:
    RequestWatch(pid_t process, std::optional<clockid_t> clock, double processorSeconds, Clock::time_point deadline)
        : process_(process),
          clock_(clock),
          allowed_(allowedProcessorTime(processorSeconds)),
          deadline_(deadline),
          movedAt_(Clock::now()),
          nextLook_(movedAt_ + lookEvery) {
        if (clock_) started_ = processorTime(*clock_);
        seen_ = started_;
    }

    // Whether the program may wait on for the process; false from the first time it may not.
    bool allowsWaiting() {
        if (verdict_ != WatchVerdict::waiting) return false;
        const Clock::time_point now = Clock::now();
        if (now >= deadline_) return give(WatchVerdict::pastLimits);
        if (now < nextLook_) return true;
        nextLook_ = now + lookEvery;
        switch (activityOf(process_)) {
            case ProcessActivity::stopped: return give(WatchVerdict::stopped);
            case ProcessActivity::ended: return give(WatchVerdict::ended);
            case ProcessActivity::unknown:
            case ProcessActivity::running: break;
        }
        const std::optional<std::chrono::nanoseconds> used = clock_ ? processorTime(*clock_) : std::nullopt;
        if (used && started_ && *used - *started_ > allowed_) return give(WatchVerdict::pastLimits);
        if (used != seen_) {
            seen_ = used;
            movedAt_ = now;
        }
        if (now - movedAt_ > longestStandstill) return give(WatchVerdict::stoodStill);
        return true;
    }

    // The channel moved: bytes went through it.
    void sawChannelMove() { movedAt_ = Clock::now(); }

    // The longest the program may wait for the channel before looking again.
    int nextWaitMilliseconds() const {
        const Clock::duration left = std::min(nextLook_, deadline_) - Clock::now();
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return static_cast<int>(std::clamp<long long>(milliseconds, 1, 1'000));
    }

    // Why the program no longer waits, if it does not.
    WatchVerdict verdict() const { return verdict_; }

private:
    bool give(WatchVerdict verdict) {
        verdict_ = verdict;
        return false;
    }

    pid_t process_;
    std::optional<clockid_t> clock_;
    Clock::duration allowed_;
    Clock::time_point deadline_;
    std::optional<std::chrono::nanoseconds> started_;
    std::optional<std::chrono::nanoseconds> seen_;
    Clock::time_point movedAt_;
    Clock::time_point nextLook_;
    WatchVerdict verdict_ = WatchVerdict::waiting;
};

struct Request {
    std::uint32_t mark = requestMark;
    std::uint32_t task = 0;
    // Counted by the program, and given back with the answer.
    std::uint64_t number = 0;
    double processorSeconds = 0;
    std::uint64_t bytes = 0;
    std::uint64_t length = 0;
};

enum class AnswerKind : std::uint32_t {
    pieces,
    // The process's limits could not be put in force: it renders nothing without them.
    limitsNotInForce,
    // The process speaks this protocol and is ready for requests.
    greeting,
};

struct AnswerHeader {
    std::uint32_t mark = answerMark;
    AnswerKind kind = AnswerKind::pieces;
    std::uint64_t number = 0;
    // The pieces that follow, each its length and then its bytes.
    std::uint64_t count = 0;
};

// Whether `channel` became ready for `events` while the watch allowed waiting for the
// process at its other end.
bool becameReady(int channel, short events, RequestWatch& watch) {
    for (;;) {
        if (!watch.allowsWaiting()) return false;
        pollfd waiting{channel, events, 0};
        const int ready = ::poll(&waiting, 1, watch.nextWaitMilliseconds());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready > 0) {
            watch.sawChannelMove();
            return true;
        }
    }
}

// Writes `size` bytes; with `watch`, only while it allows waiting for the process reading
// them (without, for as long as it takes).
bool sendAll(int channel, const void* data, std::size_t size, RequestWatch* watch = nullptr) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (watch && !becameReady(channel, POLLOUT, *watch)) return false;
        const ssize_t sent = ::send(channel, bytes, size, MSG_NOSIGNAL | (watch ? MSG_DONTWAIT : 0));
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads `size` bytes; with `watch`, only while it allows waiting for the process writing
// them (without, for as long as it takes).
bool receiveAll(int channel, void* data, std::size_t size, RequestWatch* watch = nullptr) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        if (watch && !becameReady(channel, POLLIN, *watch)) return false;
        const ssize_t received = ::recv(channel, bytes, size, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return false;
        bytes += received;
        size -= static_cast<std::size_t>(received);
    }
    return true;
}

// ---- In the worker process ------------------------------------------------------------------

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

extern "C" void endOnFault(int) {
    ::_exit(endedByFault);
}

// A process that passes its memory limit ends by the parser library's abort, and one whose
// library faults ends by a signal: either way as an ordinary exit, with no core file of it
// left behind and nothing for a crash reporter.
void endQuietlyOnFaults() {
    ::prctl(PR_SET_DUMPABLE, 0);
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    // A fault of a stack that ran out is handled on a stack of its own; it lives as long as
    // the process.
    constexpr std::size_t handlerStackSize = 64 * 1024;
    stack_t handlerStack{};
    handlerStack.ss_sp = std::malloc(handlerStackSize);
    handlerStack.ss_size = handlerStackSize;
    if (handlerStack.ss_sp != nullptr) ::sigaltstack(&handlerStack, nullptr);
    struct sigaction action{};
    action.sa_handler = endOnFault;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP, SIGXCPU, SIGXFSZ, SIGQUIT})
        ::sigaction(signal, &action, nullptr);
}

// The allocator's behaviour is this process's own, whatever the environment asks of it:
// heaps grow a little at a time, so that a request's first allocation fits any limit the
// work is given, and what requests free is kept for the next up to keptBetweenRequests.
void configureAllocator() {
    ::mallopt(M_TOP_PAD, 128 * 1024);
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptBetweenRequests));
    ::mallopt(M_ARENA_MAX, 1);
}

// The limits of one request, set in the process: a size of its data beyond which
// allocations fail, which the parser answers by ending the process, and processor time
// after which the system ends it. The size is set within the hard limit the process was
// started under, which only a privileged process could raise. False when any of them could
// not be set.
bool limit(const Request& request, const rlimit& startingData) {
    // However long the document, a process of its own never takes more than half of the
    // computer's memory, which would leave the program and the rest of the desktop none.
    const auto physical =
        static_cast<std::size_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t allowed = physical > 0 ? std::min<std::size_t>(request.bytes, physical / 2) : request.bytes;
    const std::size_t inUse = dataInUse();
    if (inUse == 0) return false;
    rlimit data = startingData;
    data.rlim_cur = static_cast<rlim_t>(inUse + allowed);
    if (startingData.rlim_max != RLIM_INFINITY) data.rlim_cur = std::min(data.rlim_cur, startingData.rlim_max);
    if (::setrlimit(RLIMIT_DATA, &data) != 0) return false;
    const double seconds = std::max(request.processorSeconds, 0.001);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(seconds);
    timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    return ::setitimer(ITIMER_PROF, &timer, nullptr) == 0;
}

// Back to the limits the process was started under. False when they could not be restored,
// which leaves the process unfit for another request.
bool unlimit(const rlimit& startingData) {
    const itimerval off{};
    return ::setitimer(ITIMER_PROF, &off, nullptr) == 0 && ::setrlimit(RLIMIT_DATA, &startingData) == 0;
}

bool sendPieces(int channel, std::uint64_t request, const std::vector<std::string>& pieces) {
    const AnswerHeader header{answerMark, AnswerKind::pieces, request, pieces.size()};
    if (!sendAll(channel, &header, sizeof header)) return false;
    for (const std::string& piece : pieces) {
        const std::uint64_t length = piece.size();
        if (!sendAll(channel, &length, sizeof length) || !sendAll(channel, piece.data(), piece.size())) return false;
    }
    return true;
}

// One request after another until the channel closes.
int serveRequests(MarkdownWorker::Work work) {
    rlimit startingData{};
    if (::getrlimit(RLIMIT_DATA, &startingData) != 0) return 1;
    for (;;) {
        Request request;
        if (!receiveAll(channelInProcess, &request, sizeof request)) return 0;
        if (request.mark == greetingMark) {
            const AnswerHeader greeting{answerMark, AnswerKind::greeting, 0, 0};
            if (!sendAll(channelInProcess, &greeting, sizeof greeting)) return 0;
            continue;
        }
        // A program that speaks another protocol is answered in none.
        if (request.mark != requestMark) return 0;
        std::string input(request.length, '\0');
        if (!receiveAll(channelInProcess, input.data(), input.size())) return 0;
        if (!limit(request, startingData)) {
            unlimit(startingData);
            const AnswerHeader refusal{answerMark, AnswerKind::limitsNotInForce, request.number, 0};
            if (!sendAll(channelInProcess, &refusal, sizeof refusal)) return 0;
            continue;
        }
        std::vector<std::string> pieces;
        try {
            pieces = work(request.task, input);
        } catch (...) {
            return endedByFault;
        }
        if (!unlimit(startingData)) return endedByFault;
        if (!sendPieces(channelInProcess, request.number, pieces)) return 0;
        pieces = {};
        input = {};
        if (::mallinfo2().fordblks > keptBetweenRequests) ::malloc_trim(0);
    }
}

// ---- In the program -------------------------------------------------------------------------

// The programs found unable to serve as a worker at all, by every thread of this process,
// and why: one that exited by itself, stood still or answered in another protocol when
// greeted, or never read its first request. None is started again while the process lives,
// so that a worker left from another version, or one that cannot load its libraries, costs
// one start rather than two for every document.
class MissingPrograms {
public:
    std::optional<std::string> reasonFor(const std::filesystem::path& program) {
        const std::lock_guard lock(mutex_);
        const auto found = reasons_.find(program);
        if (found == reasons_.end()) return std::nullopt;
        return found->second;
    }

    MarkdownWorker::Unavailable remember(const std::filesystem::path& program, std::string reason) {
        const std::lock_guard lock(mutex_);
        reasons_.emplace(program, reason);
        return MarkdownWorker::Unavailable{std::move(reason)};
    }

private:
    std::mutex mutex_;
    std::map<std::filesystem::path, std::string> reasons_;
};

MissingPrograms& missingPrograms() {
    static MissingPrograms programs;
    return programs;
}

class WorkerProcess {
public:
    WorkerProcess() = default;
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;
    ~WorkerProcess() { stop(); }

    MarkdownWorker::Result run(const std::filesystem::path& program, std::uint32_t task, std::string_view input,
                               const MarkdownWorker::Limits& limits, std::optional<std::size_t> pieces) {
        Clock::time_point deadline =
            limits.answeredBy.value_or(MarkdownWorker::answerDeadline(limits.processorSeconds, Clock::now()));
        if (process_ > 0 && (program != program_ || isUnfit())) stop();
        if (std::optional<std::string> reason = missingPrograms().reasonFor(program))
            return MarkdownWorker::Unavailable{*reason};
        const Request request{requestMark, task, ++requests_, limits.processorSeconds, limits.bytes, input.size()};
        // A process found ended before it could read the request ended while idle, and one
        // killed by a signal while greeted was killed then (the system's out-of-memory killer,
        // a person); one found stopped at any moment was stopped by a person or a debugger.
        // None of them is its program's fault: it is replaced once, and the request goes to
        // the new one, with the time the old one took given back.
        for (int attempt = 0;; ++attempt) {
            const Clock::time_point begun = Clock::now();
            if (process_ <= 0) {
                if (std::optional<std::string> failure = start(program)) return MarkdownWorker::Unavailable{*failure};
                switch (greet(limits.processorSeconds, deadline)) {
                    case Greeting::answered: break;
                    case Greeting::notInTime: stop(); return MarkdownWorker::PassedLimit{};
                    case Greeting::refused:
                        stop();
                        return missingPrograms().remember(program, "the worker process did not answer as this "
                                                                   "program's worker");
                    case Greeting::stopped:
                        stop();
                        if (attempt > 0) return MarkdownWorker::Unavailable{"the worker process was stopped"};
                        deadline += Clock::now() - begun;
                        continue;
                    case Greeting::killed:
                        stop();
                        if (attempt > 0)
                            return MarkdownWorker::Unavailable{"the worker process was killed when greeted"};
                        deadline += Clock::now() - begun;
                        continue;
                }
            }
            const bool isNew = answered_ == 0;
            RequestWatch watch(process_, clock_, limits.processorSeconds, deadline);
            const bool sent = sendAll(channel_, &request, sizeof request, &watch) &&
                              sendAll(channel_, input.data(), input.size(), &watch);
            if (sent) {
                Answer answer = receiveAnswer(request.number, limits, pieces, watch);
                if (watch.verdict() != WatchVerdict::stopped) return answered(std::move(answer));
            }
            stop();
            const WatchVerdict verdict = watch.verdict();
            // A new one that stands still there never reads: no other of its program is started.
            if (isNew && verdict == WatchVerdict::stoodStill)
                return missingPrograms().remember(program, "the worker process did not read its request");
            if (isNew && verdict == WatchVerdict::pastLimits)
                return MarkdownWorker::Unavailable{"the worker process did not read its request"};
            if (attempt > 0 && verdict == WatchVerdict::stopped)
                return MarkdownWorker::Unavailable{"the worker process was stopped"};
            if (attempt > 0) return MarkdownWorker::Unavailable{"the worker process ended before it read a request"};
            deadline += Clock::now() - begun;
        }
    }

private:
    struct Answer {
        std::optional<std::vector<std::string>> pieces;
        bool limitsNotInForce = false;
    };

    // The request's result from its answer: a process that answered nothing that was asked
    // is ended.
    MarkdownWorker::Result answered(Answer answer) {
        if (answer.limitsNotInForce) return MarkdownWorker::Unavailable{"the worker process could not set its limits"};
        if (!answer.pieces) {
            stop();
            return MarkdownWorker::PassedLimit{};
        }
        ++answered_;
        return std::move(*answer.pieces);
    }

    // Starts `program` with the channel as its descriptor 3, nothing else of the program's
    // open, the standard streams on /dev/null, every signal as the system has it, and a
    // process group of its own, so that whatever it starts is ended with it. The failure's
    // reason when it could not be started.
    std::optional<std::string> start(const std::filesystem::path& program) {
        if (program.empty()) return "no worker program was found";
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::strerror(errno);
        // A long document and its page pass in a few large writes rather than many turns of
        // the two processes; where the system allows less, it just takes more turns.
        for (const int end : ends) {
            for (const int buffer : {SO_SNDBUF, SO_RCVBUF}) ::setsockopt(end, SOL_SOCKET, buffer, &channelBuffer, sizeof channelBuffer);
        }
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
        // The channel first: the standard streams opened next may take its number.
        ::posix_spawn_file_actions_adddup2(&actions, ends[1], channelInProcess);
        ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addclosefrom_np(&actions, channelInProcess + 1);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        const std::string path = program.string();
        char parent[24];
        *std::to_chars(parent, parent + sizeof parent - 1, ::getpid()).ptr = '\0';
        char* const arguments[] = {const_cast<char*>(path.c_str()), parent, nullptr};
        pid_t process = -1;
        const int failure = ::posix_spawn(&process, path.c_str(), &actions, &attributes, arguments, environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (failure != 0) {
            ::close(ends[0]);
            return path + ": " + std::strerror(failure);
        }
        process_ = process;
        channel_ = ends[0];
        program_ = program;
        answered_ = 0;
        clockid_t clock{};
        clock_.reset();
        if (::clock_getcpuclockid(process, &clock) == 0) clock_ = clock;
        return std::nullopt;
    }

    // What became of a new process's greeting.
    enum class Greeting {
        answered,
        // The request's time was up before the process was ready for it.
        notInTime,
        stopped,
        // A signal ended it: someone else's doing, not its program's.
        killed,
        // It exited by itself, stood still, or answered in another protocol: it cannot serve
        // at all.
        refused,
    };

    // Greets the new process within the request's time, before it is given any document, so
    // that whatever it does wrong then is no document's doing.
    Greeting greet(double processorSeconds, Clock::time_point deadline) {
        RequestWatch watch(process_, clock_, processorSeconds, deadline);
        const Request greeting{greetingMark, 0, 0, 0, 0, 0};
        AnswerHeader header;
        if (sendAll(channel_, &greeting, sizeof greeting, &watch) &&
            receiveAll(channel_, &header, sizeof header, &watch)) {
            const bool isOurs = header.mark == answerMark && header.kind == AnswerKind::greeting &&
                                header.number == 0 && header.count == 0;
            return isOurs ? Greeting::answered : Greeting::refused;
        }
        switch (watch.verdict()) {
            case WatchVerdict::pastLimits: return Greeting::notInTime;
            case WatchVerdict::stopped: return Greeting::stopped;
            case WatchVerdict::stoodStill: return Greeting::refused;
            // Without a verdict, its channel closed: it ended, or it closed its channel and
            // goes on, which is as good as standing still.
            case WatchVerdict::waiting:
            case WatchVerdict::ended: return wasKilled() ? Greeting::killed : Greeting::refused;
        }
        return Greeting::refused;
    }

    // Whether the process, its channel closed, ended by a signal. It is left to be waited for
    // by `stop`.
    bool wasKilled() {
        if (process_ <= 0) return false;
        awaitEnd(process_, longestEnding);
        siginfo_t state{};
        if (::waitid(P_PID, static_cast<id_t>(process_), &state, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
        return state.si_pid != 0 && (state.si_code == CLD_KILLED || state.si_code == CLD_DUMPED);
    }

    // Whether the process has ended or been stopped since its last request. It is left to
    // be waited for, so that its process group cannot be another's until it is ended.
    bool isUnfit() {
        siginfo_t state{};
        if (::waitid(P_PID, static_cast<id_t>(process_), &state, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0)
            return state.si_pid != 0 || activityOf(process_) == ProcessActivity::stopped;
        // Waited for elsewhere: nothing of it is left to end.
        if (errno == ECHILD) process_ = 0;
        return true;
    }

    // Ends the process and its whole group, and waits for it.
    void stop() {
        if (process_ < 0) return;
        ::close(channel_);
        if (process_ > 0) {
            ::kill(-process_, SIGKILL);
            // Should it have left its group.
            ::kill(process_, SIGKILL);
            while (::waitpid(process_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        process_ = -1;
        channel_ = -1;
    }

    // The answer to request `number`; none when the process ended, stood still or answered
    // anything but that request's pieces, `expected` of them where the task fixes it.
    Answer receiveAnswer(std::uint64_t number, const MarkdownWorker::Limits& limits,
                         std::optional<std::size_t> expected, RequestWatch& watch) {
        AnswerHeader header;
        if (!receiveAll(channel_, &header, sizeof header, &watch)) return {};
        if (header.mark != answerMark || header.number != number) return {};
        if (header.kind == AnswerKind::limitsNotInForce && header.count == 0) return {std::nullopt, true};
        if (header.kind != AnswerKind::pieces || (expected && header.count != *expected)) return {};
        // Whatever the process answers fitted in its memory, each piece and its bytes.
        std::size_t allowed = limits.bytes;
        if (header.count > allowed / sizeof(std::string)) return {};
        allowed -= header.count * sizeof(std::string);
        std::vector<std::string> pieces(header.count);
        for (std::string& piece : pieces) {
            std::uint64_t length = 0;
            if (!receiveAll(channel_, &length, sizeof length, &watch) || length > allowed) return {};
            allowed -= length;
            piece.resize(length);
            if (!receiveAll(channel_, piece.data(), piece.size(), &watch)) return {};
        }
        return {std::move(pieces)};
    }

    // Negative without a process; 0 for one that ended and was already waited for.
    pid_t process_ = -1;
    int channel_ = -1;
    // The process's processor clock, where the system gives one.
    std::optional<clockid_t> clock_;
    std::filesystem::path program_;
    // The requests the process has answered.
    std::size_t answered_ = 0;
    // The requests made of this thread's processes.
    std::uint64_t requests_ = 0;
};

}  // namespace

std::chrono::steady_clock::time_point MarkdownWorker::answerDeadline(double processorSeconds,
                                                                     std::chrono::steady_clock::time_point from) {
    return from + allowedProcessorTime(processorSeconds) + longestStandstill;
}

MarkdownWorker::Result MarkdownWorker::run(const std::filesystem::path& program, std::uint32_t task,
                                           std::string_view input, const Limits& limits,
                                           std::optional<std::size_t> pieces) {
    // One process a thread: it serves that thread's renderings one after another, and the
    // thread's end ends it.
    thread_local WorkerProcess process;
    return process.run(program, task, input, limits, pieces);
}

int MarkdownWorker::serve(Work work, int argumentCount, char** arguments) {
    pid_t parent = 0;
    if (argumentCount != 2 || std::from_chars(arguments[1], arguments[1] + std::strlen(arguments[1]), parent).ec != std::errc{} ||
        ::fcntl(channelInProcess, F_GETFD) < 0) {
        std::fputs("This program renders Markdown for Loomwright, which starts it; it is not run by hand.\n", stderr);
        return 2;
    }
    // It ends with the thread that started it, even one that ended before it got here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 0;
    endQuietlyOnFaults();
    configureAllocator();
    return serveRequests(work);
}

}  // namespace loomwright
