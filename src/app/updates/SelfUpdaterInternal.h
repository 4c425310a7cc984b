#pragma once

#include <filesystem>

#include "app/updates/SelfUpdater.h"

namespace loomwright::SelfUpdater {

// Writes the swap script beside the work folder and starts it in a session of its own, so
// that it outlives the program. Throws the file system's or the process's error.
StartedSwap launchSwap(const std::filesystem::path& newFolder, const Parameters& parameters,
                       const std::filesystem::path& workFolder);

}  // namespace loomwright::SelfUpdater
