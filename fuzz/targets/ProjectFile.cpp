// The bytes of a project file, as ProjectStore::load hands them to the decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "project/ProjectStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        loomwright::ProjectStore::site(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const loomwright::ProjectStoreError&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
