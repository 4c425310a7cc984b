#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A process of the calling thread's own in which Markdown is rendered under limits that the
// system enforces, on processor time and on the size of its data, and which is ended should
// it stand still. The parser library has inputs that cost it far more than their length, and
// a few that end its process; in a process of its own such an input costs at most the
// limits, and the program goes on. The process is a copy of this one, made by the thread's
// first rendering that needs it; it serves the thread's later renderings one at a time, and
// ends with the thread. One that passed a limit is ended, and the next rendering makes
// another.
namespace loomwright::MarkdownWorker {

struct Limits {
    double processorSeconds = 0;
    // What the work may add to the memory the process holds when it starts.
    std::size_t bytes = 0;
};

// What the process does for one request: the pieces of output for `input`. Called in the
// process, never in this one.
using Work = std::vector<std::string> (*)(std::uint32_t task, std::string_view input);

// The process passed one of its limits, or ended without an answer.
struct PassedLimit {};
// No process could be made (the system refused one).
struct Unavailable {};

using Result = std::variant<std::vector<std::string>, PassedLimit, Unavailable>;

// `work(task, input)` worked out in this thread's process under `limits`.
Result run(Work work, std::uint32_t task, std::string_view input, const Limits& limits);

}  // namespace loomwright::MarkdownWorker
