// The bytes of a project file, as ProjectStore::load hands them to the decoder. A file that
// decodes must also save, and the saved text must read back as the same site.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/project/ProjectStore.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoomwrightSite site;
    try {
        site = ProjectStore::site(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ProjectStoreError&) {
        return 0;  // a clear refusal is the expected outcome for most inputs
    }
    std::string saved;
    try {
        saved = ProjectStore::data(site);
    } catch (const ProjectStoreError& failure) {
        // Only a number that is not finite may keep a decoded site from being saved.
        if (failure.errorCase() != ProjectStoreError::Case::cannotEncode) std::abort();
        return 0;
    }
    if (ProjectStore::site(saved) != site) std::abort();
    return 0;
}
