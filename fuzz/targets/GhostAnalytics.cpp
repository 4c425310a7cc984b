// A Ghost member-analytics CSV file: the comma-separated text as the parser splits it, and
// the file as the importer reads its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <string_view>

#include "FuzzFolder.h"
#include "core/importers/CSVParser.h"
#include "core/importers/GhostImporter.h"
#include "core/support/AtomicFile.h"

using namespace loomwright;
using fuzzing::FuzzFolder;
using fuzzing::writeBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto rows = CSVParser::rows(text);
    // Blank lines vanish, so no row is empty.
    for (const auto& row : rows) {
        if (row.empty()) std::abort();
    }
    const auto file = folder.path() / "analytics.csv";
    writeBytes(file, data, size);
    try {
        const auto analytics = GhostImporter::importAnalytics(file);
        // Every record comes from a row after the header.
        if (!analytics.empty() && analytics.size() >= rows.size()) std::abort();
    } catch (const FileSystemError&) {
    }
    return 0;
}
