#include "support/TestSupport.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <execinfo.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace loomwright::testing {
namespace {

void writeText(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

// Only async-signal-safe calls here but for the unwinder, loaded in advance.
void printCallStackAndEnd(int signal, siginfo_t* info, void* context) {
    writeText("\n*** crashed; the faulting instruction, the return address on top of the stack, and the crashing thread's call stack:\n");
    // Where a call went to a bad address the unwinder stops at once: the instruction and
    // the word on top of the stack (the caller's return address) still name the frames.
    const auto* registers = static_cast<const ucontext_t*>(context);
    void* places[2] = {info ? info->si_addr : nullptr, nullptr};
#if defined(__x86_64__)
    places[0] = reinterpret_cast<void*>(registers->uc_mcontext.gregs[REG_RIP]);
    places[1] = *reinterpret_cast<void* const*>(registers->uc_mcontext.gregs[REG_RSP]);
#else
    (void)registers;
#endif
    ::backtrace_symbols_fd(places, 2, STDERR_FILENO);
    writeText("---\n");
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    ::sigaction(signal, &original, nullptr);
    ::raise(signal);
}

}  // namespace

void printCallStackOnCrash() {
    // Loads the unwinder now: doing it inside the handler could allocate.
    void* frame = nullptr;
    ::backtrace(&frame, 1);
    struct sigaction action {};
    action.sa_sigaction = printCallStackAndEnd;
    action.sa_flags = SA_SIGINFO;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE}) ::sigaction(signal, &action, nullptr);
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
