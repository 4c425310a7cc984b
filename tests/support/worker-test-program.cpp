// The worker program of the worker's own tests: work that answers, stands still, grows,
// crashes or names its process, served as the renderer's worker serves Markdown.
//   worker-test-program trickle WORKER PARENT
// runs WORKER in its place, as the renderer would, and passes on WORKER's answers one byte
// every half second.
//   worker-test-program earlier-protocol PARENT
// answers whatever it is sent as a worker of an earlier protocol would.
//   worker-test-program stop-on-request PARENT
// answers its greeting as a worker does, then stops itself upon reading each request, as if
// a person had stopped it just then.
//   worker-test-program killed-when-greeted PARENT
// ends by SIGKILL once its greeting arrives, as if the system's out-of-memory killer or a
// person had killed it just then.

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/markdown/MarkdownWorker.h"
#include "support/WorkerTestTasks.h"

namespace {

using namespace loomwright::testing;

std::vector<std::string> work(std::uint32_t task, std::string_view input) {
    switch (static_cast<WorkerTestTask>(task)) {
        case echo: return {std::string(input), std::string(input.rbegin(), input.rend())};
        case spin: {
            for (;;) asm volatile("");
        }
        case grow: {
            std::vector<std::string> blocks;
            for (;;) blocks.emplace_back(std::size_t{1} << 20, 'x');
        }
        case crash: std::abort();
        case spinPastLimits: {
            const itimerval off{};
            ::setitimer(ITIMER_PROF, &off, nullptr);
            ::signal(SIGPROF, SIG_IGN);
            for (;;) asm volatile("");
        }
        case processID: return {std::to_string(::getpid())};
        case allocate: {
            const std::size_t size = std::stoull(std::string(input));
            char* block = static_cast<char*>(std::malloc(size));
            if (block == nullptr) std::abort();
            std::memset(block, 'x', size);
            asm volatile("" : : "r"(block) : "memory");
            std::free(block);
            return {"done"};
        }
    }
    return {};
}

// The channel to the program, as the program hands it to its worker.
constexpr int channel = 3;

// Runs `worker` on a channel of its own, passing the program's requests on at once and its
// answers one byte every half second.
int trickle(const char* worker) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 1;
    const std::string relay = std::to_string(::getpid());
    const pid_t started = ::fork();
    if (started == 0) {
        if (::dup2(ends[1], channel) < 0) ::_exit(126);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execl(worker, worker, relay.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(ends[1]);
    if (started < 0) return 1;
    const int toWorker = ends[0];
    std::thread([toWorker] {
        char buffer[65536];
        for (ssize_t read; (read = ::recv(channel, buffer, sizeof buffer, 0)) > 0;) {
            if (::send(toWorker, buffer, static_cast<std::size_t>(read), MSG_NOSIGNAL) != read) break;
        }
        ::_exit(0);
    }).detach();
    for (char byte = 0; ::recv(toWorker, &byte, 1, 0) == 1;) {
        if (::send(channel, &byte, 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return 0;
}

// Answers each message with the header of an answer of the protocol before this one, which
// marked its answers "LWA2", until the program closes the channel.
int answerInAnEarlierProtocol() {
    struct EarlierAnswer {
        std::uint32_t mark = 0x4C574132;  // "LWA2"
        std::uint32_t kind = 0;
        std::uint64_t number = 1;
        std::uint64_t count = 0;
    };
    char buffer[65536];
    while (::recv(channel, buffer, sizeof buffer, 0) > 0) {
        const EarlierAnswer answer;
        if (::send(channel, &answer, sizeof answer, MSG_NOSIGNAL) != sizeof answer) break;
    }
    return 0;
}

std::vector<std::string> stopItself(std::uint32_t, std::string_view) {
    ::raise(SIGSTOP);
    return {};
}

// Waits for the greeting, and is killed as it arrives; ends of its own should the program
// close the channel first.
int killedWhenGreeted() {
    char byte = 0;
    if (::recv(channel, &byte, 1, MSG_PEEK) == 1) ::raise(SIGKILL);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::string_view(argv[1]) == "trickle") return trickle(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "earlier-protocol") return answerInAnEarlierProtocol();
    if (argc == 3 && std::string_view(argv[1]) == "killed-when-greeted") return killedWhenGreeted();
    // The mode's name takes the place of the program's in what the worker is handed.
    if (argc == 3 && std::string_view(argv[1]) == "stop-on-request")
        return loomwright::MarkdownWorker::serve(stopItself, argc - 1, argv + 1);
    return loomwright::MarkdownWorker::serve(work, argc, argv);
}
