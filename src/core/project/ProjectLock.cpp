/*
 * Claims a project folder by locking a file inside it. The constructor settles the outcome once: a
 * lock kept in file_, an exception, or an object that holds no lock. holds() later answers from
 * that outcome, asking the lock file when there is one and comparing folders otherwise.
 */
#include "core/project/ProjectLock.h"

#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include <limits.h>
#include <unistd.h>

#include "core/support/AtomicFile.h"

namespace loomwright {

namespace {

std::string describe(ProjectLockErrorCase errorCase, std::string_view reason) {
    switch (errorCase) {
    case ProjectLockErrorCase::openElsewhere:
        return "This project is open in another Loomwright window or process. Close it there first.";
    case ProjectLockErrorCase::cannotLock:
        return "The project could not be claimed for this window. " + std::string(reason);
    }
    return {};
}

std::string hostName() {
    // Zero-filled, with one byte held back from gethostname, so that a name cut short still ends
    // in a null.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

ProjectLockError::ProjectLockError(Case errorCase, std::string_view reason)
    : CaseError(errorCase, describe(errorCase, reason)) {}

ProjectLock::ProjectLock(const std::filesystem::path& projectDirectory) : projectDirectory_(projectDirectory) {
    std::variant<LockFile, LockFileRefusal> taken = LockFileRefusal::cannotLockHere;
    try {
        taken = LockFile::acquire(projectDirectory / filename);
    } catch (const FileSystemError& error) {
        throw ProjectLockError(ProjectLockError::Case::cannotLock, error.what());
    }
    if (LockFile* file = std::get_if<LockFile>(&taken)) {
        file->describe("host " + hostName() + "\nprocess " + std::to_string(::getpid()) + "\n");
        file_.emplace(std::move(*file));
        return;
    }
    switch (std::get<LockFileRefusal>(taken)) {
    case LockFileRefusal::heldElsewhere:
        throw ProjectLockError(ProjectLockError::Case::openElsewhere);
    // Both cases leave file_ empty and still construct normally, so a finished constructor is no
    // proof of a lock.
    case LockFileRefusal::missing:
    case LockFileRefusal::cannotLockHere:
        return;
    }
}

bool ProjectLock::holds(const std::filesystem::path& projectDirectory) const noexcept {
    if (file_) return file_->isAt(projectDirectory / filename);
    // A path that cannot be resolved sets the error and gives false; the overload without it would
    // throw out of a noexcept method.
    std::error_code error;
    return std::filesystem::equivalent(projectDirectory_, projectDirectory, error);
}

}  // namespace loomwright
