#pragma once

#include <filesystem>
#include <optional>

namespace loomwright {

class SettingsStore;

// The project folder adopted last, in the user defaults. A folder is named by bytes, and
// text cannot hold a name that is not UTF-8 (every byte it cannot read becomes U+FFFD, and
// the text then names another folder), so the bytes are kept under "RecentProjectPathBytes"
// beside the text under "RecentProjectPath" that earlier versions wrote and read.
namespace RecentProjectMemory {

// Remembers the folder: its bytes, and as text the path itself when it is UTF-8, else the
// empty text, so that a version that reads the text alone opens nothing rather than a
// folder whose name reads the same.
void remember(SettingsStore& settings, const std::filesystem::path& folder);

// The folder remembered last; none when nothing is. The bytes count only while the text
// beside them is theirs: a version that knows nothing of them may have remembered another
// folder since, as text alone, and that one is the last.
std::optional<std::filesystem::path> recall(const SettingsStore& settings);

}  // namespace RecentProjectMemory

}  // namespace loomwright
