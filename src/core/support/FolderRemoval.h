#pragma once

#include <filesystem>

// Removing whole folder trees. Links are removed, never followed, and nothing here throws:
// what cannot be removed stays where it is.
namespace loomwright::FolderRemoval {

// Removes the tree at `path` before returning, its top-level items on up to
// `maximumThreads` threads: a generated site holds a folder per entry at its top level,
// and removing thousands of files one by one is slow.
void removeNow(const std::filesystem::path& path, unsigned maximumThreads) noexcept;

// Hands the tree at `path` to the process's removal thread, which takes it away file by
// file while no `Pause` is held, in the order handed over. The tree must lie under a name
// that nothing else reads or writes. When the process ends, the thread stops between two
// files; whatever is left stays under its name for the next run that looks for it.
void removeInBackground(std::filesystem::path path) noexcept;

// Returns once every tree handed over so far is gone, or was given up on. Waits for ever
// while a `Pause` is held on the same thread's behalf, so a caller holds none.
void waitUntilDone() noexcept;

// Holds the background removal while it lives. A generation holds one: removing thousands
// of files and filling thousands of new ones queue on the same file-system journal, and a
// site being built must not wait for an old one being taken away.
class Pause {
public:
    Pause() noexcept;
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
};

}  // namespace loomwright::FolderRemoval
