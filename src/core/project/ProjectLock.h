#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/support/LoomwrightError.h"
#include "core/support/LockFile.h"

namespace loomwright {

enum class ProjectLockErrorCase { openElsewhere, cannotLock };

// A project that this process may not work on.
class ProjectLockError : public CaseError<ProjectLockErrorCase> {
public:
    // `reason` (a lower-level error's text) is joined to the text of cannotLock only.
    explicit ProjectLockError(Case errorCase, std::string_view reason = {});
};

// The claim of one process, and within it of one window, on a project folder: whoever
// builds or saves a project holds it, so that two never write one project at once. It is a
// lock the kernel keeps on a hidden file in the project folder, let go when this object
// goes or the process dies, however it dies. The file names its holder (host and process)
// for a person who looks; the decision never reads it.
class ProjectLock {
public:
    static constexpr std::string_view filename = ".loomwright.lock";

    // Claims the project folder `projectDirectory`, which must exist. Throws
    // ProjectLockError(openElsewhere) while another window or process holds it, and
    // ProjectLockError(cannotLock) when the lock file fails in another way. Where the folder
    // cannot be written (a read-only copy) or its file system keeps no locks, nothing is
    // held: what this process cannot write, it cannot spoil for another.
    explicit ProjectLock(const std::filesystem::path& projectDirectory);

    ProjectLock(ProjectLock&&) noexcept = default;
    ProjectLock& operator=(ProjectLock&&) noexcept = default;

    // Whether this lock holds the project folder `projectDirectory` (any spelling of it).
    bool holds(const std::filesystem::path& projectDirectory) const noexcept;

private:
    std::filesystem::path projectDirectory_;
    std::optional<LockFile> file_;
};

}  // namespace loomwright
