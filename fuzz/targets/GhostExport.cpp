// A Ghost JSON export, read from a file as the importer reads it: streamed, keeping only the
// collections a site is made from.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "core/importers/GhostImporter.h"

using namespace loomwright;
using fuzzing::FuzzFolder;
using fuzzing::writeBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    const auto file = folder.path() / "export.json";
    writeBytes(file, data, size);
    try {
        GhostImporter::importExport(file);
    } catch (const GhostImportError&) {
    }
    return 0;
}
