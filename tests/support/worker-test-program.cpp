// The worker program of the worker's own tests: work that answers, stands still, grows,
// crashes or names its process, served as the renderer's worker serves Markdown.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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

}  // namespace

int main(int argc, char* argv[]) {
    return loomwright::MarkdownWorker::serve(work, argc, argv);
}
