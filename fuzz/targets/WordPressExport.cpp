// A WordPress export (WXR), read from a file as the importer reads it: XML in pieces, no
// entity declared or resolved, other encodings converted through ICU.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "importers/WordPressImporter.h"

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
