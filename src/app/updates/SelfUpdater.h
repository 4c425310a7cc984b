#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "app/updates/ProgramIdentity.h"
#include "core/services/UpdateInfo.h"
#include "core/support/HttpClient.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class UpdateErrorCase { download, checksum, unpack, notFound, badSignature, wrongApp, readOnlyLocation };

// Why an update was not installed; the texts are what the person reads.
class UpdateError : public CaseError<UpdateErrorCase> {
public:
    explicit UpdateError(Case errorCase);
};

// The private folder for the work of updates exists but is not this user's own: a link,
// not a folder, owned by someone else, or open to others.
class UpdateFolderError : public LoomwrightError {
public:
    explicit UpdateFolderError(const std::filesystem::path& folder);
};

// Replaces the installed program folder by a newer version. The update archive is a zip
// holding a program folder ("Loomwright.app/" with "bin/loomwright" and its identity file);
// a detached Ed25519 signature of the archive lies at the archive's address with ".sig"
// added to its path. Everything is checked before the installed folder is touched; the
// swap itself is a shell script that waits until the program has ended.
namespace SelfUpdater {

struct Parameters {
    // The raw 32-byte Ed25519 public key the archive must be signed with. Empty refuses
    // every update before anything is downloaded.
    std::string publicKey;
    HttpClient session;
    // The installed program folder to replace.
    std::filesystem::path destination;
    // What an update must match: its identifier and Qt version.
    ProgramIdentity running;
    // The process the swap waits for before it touches anything.
    pid_t processIdentifier = 0;
    // The user's own folder (created with mode 0700 when missing) that holds the work
    // folder and the swap script.
    std::filesystem::path privateFolder;
};

// The parameters of this process: the key built into the program, the system's
// certificate authorities, the folder of the running executable, this process, and
// "loomwright-updates" in the user's cache folder.
Parameters forRunningProgram();

// A swap that is running and waits for the program to end.
struct StartedSwap {
    pid_t script = 0;
    std::filesystem::path workFolder;
    std::filesystem::path scriptFile;

    // Ends the waiting script and removes the work folder and the script: the installed
    // folder stays as it is. Never fails.
    void abandon() const;
};

// Downloads, checks and unpacks the update, then starts the swap script, which waits for
// `processIdentifier` to end, moves the installed folder aside, copies the new one into
// its place (moving the old one back when that fails), starts the program at the
// installed place and removes itself and the work folder. Blocks; run it off the main
// thread. Throws UpdateError (readOnlyLocation, badSignature without a key, download,
// checksum, badSignature, unpack, notFound, wrongApp, in that order of checking),
// UpdateFolderError, the HttpError of a failed exchange, CancellationError, and the file
// system's errors unchanged. Nothing before the swap touches the installed folder; a
// failed installation leaves its work folder for the next one to remove.
StartedSwap install(const UpdateInfo& update, const Parameters& parameters, std::stop_token stop = {});

// Whether `folder` is an installed program folder: a real folder (not a link) whose name
// ends in ".app", holding the executable "bin/loomwright" and an identity file with the
// program's identifier.
bool isInstalledFolder(const std::filesystem::path& folder, std::string_view identifier);

// Unpacks the zip archive into the folder `into` (which must not exist yet), checking
// every entry before it is written: no absolute path, no "..", no device, pipe or socket,
// no hard link, no set-user-id, set-group-id or sticky bit, and no symbolic link that
// leads out of `into`. Executable bits are kept. Throws UpdateError(unpack) for a refused
// entry or an unreadable archive.
void unpack(const std::filesystem::path& archive, const std::filesystem::path& into);

// The text of the swap script waiting for `processIdentifier`; "$1" is the new folder,
// "$2" the installed one.
std::string swapScript(pid_t processIdentifier);

}  // namespace SelfUpdater

}  // namespace loomwright
