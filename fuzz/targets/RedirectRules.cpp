// A rules text a person imports: two-column CSV, plain text or a `_redirects` file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/generator/RedirectRules.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto rules = RedirectRules::parse(text, Date{});
    for (const auto& rule : rules) {
        // Kept rules have two addresses, and different ones.
        if (rule.from.empty() || rule.to.empty() || rule.from == rule.to) std::abort();
    }
    RedirectRules::problems(rules);
    RedirectRules::normalizedPath(text);
    return 0;
}
