#include "support/TestSupport.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <execinfo.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace loomwright::testing {
namespace {

// One record of what getdents64 returns; glibc declares none for the raw call.
struct linux_dirent64_view {
    ino64_t inode;
    off64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

void writeText(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

void writeNumber(long number) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* start = end;
    const bool negative = number < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    do {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) *--start = '-';
    (void)!::write(STDERR_FILENO, start, static_cast<std::size_t>(end - start));
}

// The signals the report takes.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reports faults of memory and arithmetic itself, with more than a stack.
constexpr int fatalSignals[] = {SIGABRT, SIGILL};
#else
constexpr int fatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};
#endif

// The thread that reports a crash, the signal it reports, and the last other thread that
// printed its stack for it. A signal handler has nothing but process-wide state to share.
std::atomic<pid_t> reportingThread{0};
std::atomic<int> reportedSignal{0};
std::atomic<pid_t> answeringThread{0};
// The test that ran last, so a crash at exit still names what ran before it.
char lastTestName[256];
std::atomic<bool> lastTestEnded{false};

// Asks another thread for its stack; a real-time signal nothing else in the tests uses.
int stackRequestSignal() { return SIGRTMAX - 3; }

void writeThreadName(pid_t thread) {
    char path[64] = "/proc/self/task/";
    char number[24];
    int length = 0;
    for (pid_t rest = thread; rest > 0; rest /= 10) number[length++] = static_cast<char>('0' + rest % 10);
    std::size_t at = std::strlen(path);
    while (length > 0) path[at++] = number[--length];
    std::memcpy(path + at, "/comm", 6);
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    char name[32] = {};
    const ssize_t count = ::read(file, name, sizeof name - 1);
    ::close(file);
    if (count <= 0) return;
    if (name[count - 1] == '\n') name[count - 1] = '\0';
    writeText(" (");
    writeText(name);
    writeText(")");
}

void writeThreadHeading(pid_t thread) {
    writeText("--- thread ");
    writeNumber(thread);
    writeThreadName(thread);
    writeText(":\n");
}

void writeOwnStack() {
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

sigset_t fatalSignalSet() {
    sigset_t signals;
    ::sigemptyset(&signals);
    for (const int signal : fatalSignals) ::sigaddset(&signals, signal);
    return signals;
}

// Ends the process by `signal` whatever else is pending: its default action, and only it
// unblocked on this thread, where it is raised.
[[noreturn]] void endBy(int signal) {
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    ::sigaction(signal, &original, nullptr);
    ::raise(signal);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::_exit(128 + signal);
}

// The word at `address`, read by the kernel, which refuses where nothing is mapped (the top of
// an overflowed stack) where reading it here would fault.
bool readWord(const void* address, void** word) {
    iovec into{word, sizeof *word};
    iovec from{const_cast<void*>(address), sizeof *word};
    return ::process_vm_readv(::getpid(), &into, 1, &from, 1, 0) == static_cast<ssize_t>(sizeof *word);
}

void answerWithOwnStack(int) {
    const int savedError = errno;
    writeOwnStack();
    answeringThread.store(::gettid());
    errno = savedError;
}

// Each other thread of the process in turn prints its stack and answers; one that blocks
// signals or is stuck is named and passed over after a while.
void writeOtherThreadsStacks() {
    const int folder = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long count = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (count <= 0) break;
        for (long offset = 0; offset < count;) {
            const auto* record = reinterpret_cast<const struct linux_dirent64_view*>(buffer + offset);
            offset += record->length;
            pid_t thread = 0;
            for (const char* digit = record->name; *digit >= '0' && *digit <= '9'; ++digit) thread = thread * 10 + (*digit - '0');
            if (thread <= 0 || thread == ::gettid()) continue;
            writeThreadHeading(thread);
            answeringThread.store(0);
            if (::syscall(SYS_tgkill, ::getpid(), thread, stackRequestSignal()) != 0) {
                writeText("(ended)\n");
                continue;
            }
            // Up to two seconds: a busy machine may take a while to run the thread at all.
            const timespec pause{0, 2'000'000};
            int waits = 0;
            while (answeringThread.load() != thread && waits++ < 1000) ::nanosleep(&pause, nullptr);
            if (answeringThread.load() != thread) writeText("(did not answer: it blocks signals or is stuck)\n");
        }
    }
    ::close(folder);
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGABRT: return "SIGABRT";
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "a fatal signal";
    }
}

// Only async-signal-safe calls here but for the unwinder, loaded in advance. The fatal signals
// are blocked meanwhile, so one that comes during the report goes to another thread; a fault
// here would end the process at once, so nothing here may fault.
void printCallStacksAndEnd(int signal, siginfo_t* info, void* context) {
    pid_t reporter = 0;
    if (!reportingThread.compare_exchange_strong(reporter, ::gettid())) {
        // Here on the reporting thread only through abort() called by the report itself,
        // which unblocks SIGABRT: the report ends there, by its own signal.
        if (reporter == ::gettid()) {
            writeText("\n*** the report was cut short\n");
            endBy(reportedSignal.load());
        }
        // A second thread that crashes meanwhile waits for the first to end the process.
        for (;;) ::pause();
    }
    reportedSignal.store(signal);
    writeText("\n*** ");
    writeText(signalName(signal));
    writeText(lastTestEnded.load() ? " after the test " : " during the test ");
    writeText(lastTestName[0] != '\0' ? lastTestName : "(none yet)");
    if (info && info->si_code == SI_USER) {
        writeText(", sent by process ");
        writeNumber(info->si_pid);
    }
    writeText("\n*** the faulting instruction, the return address on top of the stack, and the call stack of each thread, this one first:\n");
    // Where a call went to a bad address the unwinder stops at once: the instruction and
    // the word on top of the stack (the caller's return address) still name the frames.
    const auto* registers = static_cast<const ucontext_t*>(context);
    void* places[2] = {info ? info->si_addr : nullptr, nullptr};
    int placeCount = 1;
#if defined(__x86_64__)
    places[0] = reinterpret_cast<void*>(registers->uc_mcontext.gregs[REG_RIP]);
    if (readWord(reinterpret_cast<const void*>(registers->uc_mcontext.gregs[REG_RSP]), &places[1])) placeCount = 2;
#else
    (void)registers;
#endif
    ::backtrace_symbols_fd(places, placeCount, STDERR_FILENO);
    if (placeCount < 2) writeText("(the top of the stack is not readable)\n");
    writeThreadHeading(::gettid());
    writeOwnStack();
    writeOtherThreadsStacks();
    writeText("*** end of the call stacks\n");
    endBy(signal);
}

class LastTestRecorder : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override { record(test, false); }
    void OnTestEnd(const ::testing::TestInfo& test) override { record(test, true); }

    static void record(const ::testing::TestInfo& test, bool ended) {
        lastTestEnded.store(false);
        std::snprintf(lastTestName, sizeof lastTestName, "%s.%s", test.test_suite_name(), test.name());
        lastTestEnded.store(ended);
    }
};

}  // namespace

void printCallStackOnCrash() {
    // Loads the unwinder now: doing it inside the handler could allocate.
    void* frame = nullptr;
    ::backtrace(&frame, 1);
    struct sigaction request {};
    request.sa_handler = answerWithOwnStack;
    request.sa_flags = SA_RESTART;
    // A fatal signal that comes while a thread answers waits until it has.
    request.sa_mask = fatalSignalSet();
    ::sigaction(stackRequestSignal(), &request, nullptr);
    struct sigaction action {};
    action.sa_sigaction = printCallStacksAndEnd;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    action.sa_mask = fatalSignalSet();
#if !defined(__SANITIZE_ADDRESS__)
    // A stack of its own for the report on this thread, so that an overflowed stack still
    // gets one; other threads report on their own stacks.
    static char reportStack[64 * 1024];
    stack_t alternate{};
    alternate.ss_sp = reportStack;
    alternate.ss_size = sizeof reportStack;
    ::sigaltstack(&alternate, nullptr);
#endif
    for (const int signal : fatalSignals) ::sigaction(signal, &action, nullptr);
    static bool recorderAdded = false;
    if (recorderAdded) return;
    recorderAdded = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new LastTestRecorder);
}

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("loomwright-test-" + std::to_string(random()) + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not create a temporary folder");
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path fixturePath(std::string_view name) {
    return std::filesystem::path(LOOMWRIGHT_FIXTURES) / name;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw std::runtime_error("cannot write " + path.string());
}

void replaceKeepingTimes(const std::filesystem::path& path, std::string_view bytes) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) throw std::runtime_error("cannot read " + path.string());
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after {};
    do {
        writeFile(path, bytes);
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || ::stat(path.c_str(), &after) != 0)
            throw std::runtime_error("cannot set the times of " + path.string());
    } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

int unusedLoopbackPort() {
    const int socketDescriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socketDescriptor, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socketDescriptor);
    return ntohs(address.sin_port);
}

}  // namespace loomwright::testing
