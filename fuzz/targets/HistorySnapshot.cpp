// A snapshot file in a project's history folder: the history list reads every snapshot
// there (files it cannot read are left out), and going back opens one of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzFolder.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzing::FuzzFolder project;
    static const bool historyFolderMade =
        std::filesystem::create_directories(project.path() / ProjectHistoryStore::historyDirectoryName);
    (void)historyFolderMade;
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
