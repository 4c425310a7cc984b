#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A process of the calling thread's own in which Markdown is rendered under limits that the
// system enforces, on processor time and on the size of its data, and which is ended should
// it stand still. The parser library has inputs that cost it far more than their length, and
// a few that end its process; in a process of its own such an input costs at most the
// limits, and the program goes on.
//
// The process is a small program of its own, started afresh (never a copy of the calling
// program), so it holds none of the program's memory or locks and costs the same to start
// whatever the program's size. It is started by the thread's first rendering that needs it,
// serves the thread's later renderings one at a time, and ends with the thread. One that
// passed a limit during a request is ended, and the next rendering starts another; one that
// ended or stood still while idle, or was stopped at any moment, is replaced without counting
// against anyone's document. A new process is greeted before it is given a document: one
// that exits by itself, stands still or answers in another protocol then cannot serve at
// all, and its program counts as missing, unavailable to every thread, for as long as the
// calling process lives; one killed by a signal then is replaced like one that ended while
// idle.
// Whatever runs under the program's name is held to the same: one that takes processor time
// past its request's limit, takes longer than its request's time to answer however it spends
// it, stands still while the request is sent, or answers other than what was asked, is ended
// like one past a limit, and whatever it started with it.
namespace loomwright::MarkdownWorker {

struct Limits {
    double processorSeconds = 0;
    // What the work may add to the memory the process holds when the request arrives.
    std::size_t bytes = 0;
    // The latest the answer may have come, however the process spends its time; without
    // one, `answerDeadline(processorSeconds)` from the request's start.
    std::optional<std::chrono::steady_clock::time_point> answeredBy;
};

// The latest an answer to work given `processorSeconds` may come when asked for at `from`:
// whatever processor time a process takes past its own limit, the program ends it a little
// past that limit, and a busy machine may keep a working process waiting for its turn for
// at most the longest stand-still.
std::chrono::steady_clock::time_point answerDeadline(double processorSeconds,
                                                     std::chrono::steady_clock::time_point from);

// What the process does for one request: the pieces of output for `input`. Called in the
// process, never in the program that asked.
using Work = std::vector<std::string> (*)(std::uint32_t task, std::string_view input);

// The process passed one of its limits, ended or stood still without an answer, took longer
// than the request's time, or answered something other than what was asked, during the
// request.
struct PassedLimit {};
// No process could be started, its program counts as missing, none read the request, it was
// stopped, or its limits could not be put in force.
struct Unavailable {
    std::string reason;
};

using Result = std::variant<std::vector<std::string>, PassedLimit, Unavailable>;

// `task` on `input` worked out under `limits` by this thread's process of `program`, whose
// main hands its arguments to `serve`; where the task fixes how many pieces it answers,
// `pieces` says so, and an answer of any other count passed a limit.
Result run(const std::filesystem::path& program, std::uint32_t task, std::string_view input, const Limits& limits,
           std::optional<std::size_t> pieces = std::nullopt);

// The life of a worker program, called from its main with main's arguments: serves the
// requests of the program that started it with `work`, one at a time, until that program
// or its thread ends. Returns main's exit status; it never ends the process by a crash, nor
// leaves a core file.
int serve(Work work, int argumentCount, char** arguments);

}  // namespace loomwright::MarkdownWorker
