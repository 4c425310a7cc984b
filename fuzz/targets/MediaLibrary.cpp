// The media library file of a project folder, "media.json", read as the library lists its
// records.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "core/media/MediaLibraryStore.h"
#include "core/support/JSONCoding.h"

using namespace loomwright;
using fuzzing::FuzzFolder;
using fuzzing::writeBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder project;
    writeBytes(project.path() / MediaLibraryStore::filename, data, size);
    try {
        MediaLibraryStore::assets(project.path());
    } catch (const JSONDecodingError&) {
    }
    return 0;
}
