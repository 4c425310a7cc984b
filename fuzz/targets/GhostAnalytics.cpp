// A Ghost member-analytics CSV file: the comma-separated text as the parser splits it, and
// the file as the importer reads its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include <string_view>

#include "importers/CSVParser.h"
#include "importers/GhostImporter.h"
#include "support/AtomicFile.h"

using namespace loomwright;

namespace {

// One temporary folder per fuzzing process, removed when the process ends normally.
class FuzzFolder {
public:
    FuzzFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "loomwright-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A plain write, neither atomic nor synced: every execution writes one, so it must be cheap.
void writeBytes(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!stream) std::abort();
}

}  // namespace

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
