// A WordPress export (WXR), read from a file as the importer reads it: XML in pieces, no
// entity declared or resolved, other encodings converted through ICU.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "core/importers/WordPressImporter.h"

using namespace loomwright;
using fuzzing::FuzzFolder;
using fuzzing::writeBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    const auto file = folder.path() / "export.xml";
    writeBytes(file, data, size);
    try {
        const WordPressImportResult result = WordPressImporter::importExport(file);
        // An import that succeeds brought over at least one post or page.
        if (result.site.entries.empty()) std::abort();
    } catch (const WordPressImportError&) {
    }
    return 0;
}
