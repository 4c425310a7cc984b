// A snapshot file in a project's history folder: the history list reads every snapshot
// there (files it cannot read are left out), and going back opens one of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <string_view>

#include <unistd.h>

#include "project/ProjectHistoryStore.h"
#include "project/ProjectStore.h"
#include "support/AtomicFile.h"

using namespace loomwright;

namespace {

// One project folder per fuzzing process, removed when the process ends normally.
class ProjectFolder {
public:
    ProjectFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "loomwright-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        std::filesystem::create_directories(path_ / ProjectHistoryStore::historyDirectoryName);
    }
    ~ProjectFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ProjectFolder project;
    const auto snapshot = project.path() / ProjectHistoryStore::historyDirectoryName / "snapshot-1-fuzz.json";
    AtomicFile::write(snapshot, std::string_view(reinterpret_cast<const char*>(data), size));
    const auto listed = ProjectHistoryStore::snapshots(project.path());
    try {
        const LoomwrightSite site = ProjectHistoryStore::site(snapshot);
        // A snapshot that opens is one the list shows, with the site's own counts.
        if (listed.size() != 1 || listed.front().entryCount != static_cast<std::int64_t>(site.entries.size())) std::abort();
    } catch (const ProjectStoreError&) {
        if (!listed.empty()) std::abort();
    }
    return 0;
}
