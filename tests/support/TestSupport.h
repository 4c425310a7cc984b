#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace loomwright::testing {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes away.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The path of a file under tests/fixtures.
std::filesystem::path fixturePath(std::string_view name);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Puts `bytes` into an existing file as copying another file over it with its times kept
// does (`cp -p`, an archive restored): written in place, so its inode stays, and given back
// its own access and modification times to the nanosecond. Only the status-change time,
// which no one can set back, tells the new file from the old: the write is repeated until
// the clock that sets it has moved on, as it has between two edits by hand.
void replaceKeepingTimes(const std::filesystem::path& path, std::string_view bytes);

// The names of what a folder holds, hidden ones included.
std::set<std::string> namesIn(const std::filesystem::path& folder);

// On a crash (abort, stack smashing, segmentation fault, bus error, illegal instruction),
// and on any of those signals sent from outside, prints the test that ran last and the call
// stack of every thread of the process to standard error before the process ends as it
// would have, so a failure on a busy machine leaves its evidence. Every test program's main
// calls it first.
void printCallStackOnCrash();

// A port on 127.0.0.1 that nothing listens on: bound for a moment to learn a free number.
int unusedLoopbackPort();

}  // namespace loomwright::testing
