/*
 * Takes an update from its address to a started swap, stopping with an exception at the first
 * check that fails. install sets the order: the installed folder, key and address are checked
 * before any download; the archive then passes its digest and signature before it is unpacked, and
 * the unpacked program must match the expected identity before launchSwap gets it. The steps share
 * no state but the Parameters, usually built by forRunningProgram, and the files in one work
 * folder.
 */
#include "app/updates/SelfUpdater.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/updates/SelfUpdaterInternal.h"
#include "app/updates/UpdateSigningKey.h"
#include "core/support/Cancellation.h"
#include "core/support/Digest.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

using namespace std::chrono_literals;
using Case = UpdateError::Case;

// A detached Ed25519 signature is 64 bytes; anything much larger is not one.
constexpr std::size_t maximumSignatureBytes = 4096;

// The process number keeps two running copies of the program out of each other's work folder.
std::string workFolderName(pid_t process) { return "brae-loomwright-update-" + std::to_string(process); }

// An address that does not parse or names no host is refused like one with another scheme.
bool isHTTPSAddress(const std::string& address) {
    const auto url = URL::parse(address);
    return url && url->scheme == "https" && url->hasHost();
}

// The archive's address with ".sig" added to its path, before any query or fragment.
std::string signatureAddress(const std::string& archive) {
    // "a.zip?x=1" becomes "a.zip.sig?x=1"; added at the very end, the suffix would become part of
    // the query.
    const std::size_t end = archive.find_first_of("?#");
    if (end == std::string::npos) return archive + ".sig";
    return archive.substr(0, end) + ".sig" + archive.substr(end);
}

HttpRequest downloadRequest(const std::string& address) {
    HttpRequest request;
    request.url = address;
    // A large archive on a slow line may take long; a server that stalls may not.
    request.timeout = 0ms;
    request.idleTimeout = 60s;
    // Without this, a redirect could lead away from HTTPS after install has checked only the first
    // address.
    request.redirectSchemes = HttpRedirectSchemes::httpsOnly;
    return request;
}

// The installed folder must be one the program may replace: an installed program folder,
// on a writable mount, in a folder this user may write.
void checkLocation(const SelfUpdater::Parameters& parameters) {
    const std::filesystem::path& destination = parameters.destination;
    // The destination is empty when forRunningProgram could not resolve the path of the
    // executable.
    if (destination.empty() || !SelfUpdater::isInstalledFolder(destination, parameters.running.identifier)) {
        throw UpdateError(Case::readOnlyLocation);
    }
    struct statvfs mount {};
    // A failing statvfs is not an error here; the access check below still has to pass.
    if (::statvfs(destination.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0) {
        throw UpdateError(Case::readOnlyLocation);
    }
    // The parent must be writable because the swap renames the installed folder within it and
    // creates the new one there.
    if (::access(destination.parent_path().c_str(), W_OK) != 0) throw UpdateError(Case::readOnlyLocation);
}

// Creates the private folder when missing, and refuses one that is not this user's own.
void preparePrivateFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder.parent_path());
    // A folder that already exists is accepted for now; the check below applies to old and new
    // folders alike.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::filesystem::filesystem_error("cannot create the folder for updates", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    struct stat status {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test. The mask finds
    // rights of group and others: mode 0750 leaves 050 and is refused, 0700 leaves 0.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0) {
        throw UpdateFolderError(folder);
    }
}

std::filesystem::path freshWorkFolder(const SelfUpdater::Parameters& parameters) {
    preparePrivateFolder(parameters.privateFolder);
    const std::filesystem::path folder = parameters.privateFolder / workFolderName(parameters.processIdentifier);
    std::error_code ignored;
    // Clears what an earlier process with the same number left. An error can be ignored, because
    // mkdir then fails on the folder that is still there.
    std::filesystem::remove_all(folder, ignored);
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw std::filesystem::filesystem_error("cannot create the work folder", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    return folder;
}

// A missing or empty digest passes, since the signature is checked afterwards in either case.
void checkDigest(const std::filesystem::path& archive, const std::optional<std::string>& sha256) {
    if (!sha256) return;
    const std::string expected = UnicodeText::asciiLowercased(*sha256);
    if (expected.empty()) return;
    if (Digest::sha256HexOfFile(archive) != expected) throw UpdateError(Case::checksum);
}

// Loads the whole archive into memory, because the Ed25519 check takes the message in one piece.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::filesystem::filesystem_error("cannot read the update", file,
                                                std::make_error_code(std::errc::io_error));
    }
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// A key of the wrong length gives no EVP_PKEY and so counts as a failed check, not as an error of
// its own.
bool hasValidSignature(const std::string& message, const std::string& signature, const std::string& publicKey) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                    publicKey.size()),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named, as Ed25519 does its own hashing and OpenSSL expects null here.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a match; 0 and negative results are both failures.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// The signature is fetched and checked before anything of the archive is unpacked.
void checkSignature(const std::filesystem::path& archive, const UpdateInfo& update,
                    const SelfUpdater::Parameters& parameters, std::stop_token stop) {
    HttpRequest request = downloadRequest(signatureAddress(update.downloadURL));
    // The archive's request has no overall time limit; a signature is small, so it gets one, and a
    // size limit too.
    request.timeout = 30s;
    request.maximumResponseBytes = maximumSignatureBytes;
    HttpResponse response;
    try {
        response = parameters.session.send(request, stop);
    } catch (const HttpError& error) {
        // An answer over the size limit cannot be a signature and is reported as a bad one. Other
        // transport errors, such as a lost connection, go to the caller unchanged.
        if (error.errorCase() != HttpErrorCase::tooLarge) throw;
        throw UpdateError(Case::badSignature);
    }
    // A signature that is not there, such as a 404, counts as a bad one: an unsigned archive is
    // never accepted.
    if (response.status != 200) throw UpdateError(Case::badSignature);
    if (!hasValidSignature(readFile(archive), response.body, parameters.publicKey)) {
        throw UpdateError(Case::badSignature);
    }
}

// The first real folder by name directly in `unpacked` whose name ends in ".app".
std::filesystem::path findProgramFolder(const std::filesystem::path& unpacked) {
    std::optional<std::filesystem::path> found;
    for (const auto& child : std::filesystem::directory_iterator(unpacked)) {
        const std::string name = child.path().filename().string();
        // The size test drops a folder named just ".app". is_directory follows links, so links
        // need their own test.
        if (name.size() <= 4 || !name.ends_with(".app") || !child.is_directory() || child.is_symlink()) continue;
        // Directory order is unspecified, so the smallest name is kept: "B.app" followed by
        // "A.app" gives "A.app".
        if (!found || child.path().filename() < found->filename()) found = child.path();
    }
    if (!found) throw UpdateError(Case::notFound);
    return *found;
}

// Looks at the entry itself, so a link to an executable does not count, and only the owner's
// execute bit is tested.
bool isExecutableFile(const std::filesystem::path& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR) != 0;
}

// The version must equal the announced one exactly, so a correctly signed archive of another
// version is refused too.
void checkIdentity(const std::filesystem::path& folder, const std::string& expectedVersion,
                   const ProgramIdentity& running) {
    const std::optional<ProgramIdentity> identity = ProgramIdentity::read(folder);
    if (!identity || identity->identifier != running.identifier || identity->version != expectedVersion ||
        identity->qtVersion != running.qtVersion) {
        throw UpdateError(Case::wrongApp);
    }
}

// A relative XDG_CACHE_HOME is ignored: with "cache" there and HOME set to "/home/u", the result
// is "/home/u/.cache". With neither usable, a fixed absolute path is returned instead of one below
// the current folder.
std::filesystem::path userCacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache";
    return std::filesystem::path("/nonexistent");
}

}  // namespace

// The text is chosen in a lambda called on the spot, because the base class needs it before the
// constructor's body runs. A new case needs a text here, or its message is empty.
UpdateError::UpdateError(Case errorCase)
    : CaseError(errorCase, [errorCase] {
          switch (errorCase) {
              case Case::download: return "The update could not be downloaded.";
              case Case::checksum: return "The downloaded update did not match its published checksum.";
              case Case::unpack: return "The downloaded update could not be opened.";
              case Case::notFound: return "The downloaded package did not contain the app.";
              case Case::badSignature: return "The update was not signed by Brae.";
              case Case::wrongApp: return "The downloaded update is for a different app or version.";
              case Case::readOnlyLocation:
                  return "Move Loomwright CMS to the program’s folder before updating.";
          }
          return "";
      }()) {}

UpdateFolderError::UpdateFolderError(const std::filesystem::path& folder)
    : LoomwrightError("The folder for installing updates, " + folder.string() +
                      ", is not private to you. Remove it and try again.") {}

// Going up two levels from X.app/bin/loomwright gives X.app. A path that cannot be resolved does
// not throw here but leaves the destination empty, which checkLocation refuses later.
SelfUpdater::Parameters SelfUpdater::forRunningProgram() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
    return {
        .publicKey = std::string(updateSigningKey()),
        .session = HttpClient(),
        .destination = error ? std::filesystem::path() : executable.parent_path().parent_path(),
        .running = ProgramIdentity::running(),
        .processIdentifier = ::getpid(),
        .privateFolder = userCacheFolder() / "loomwright-updates",
    };
}

bool SelfUpdater::isInstalledFolder(const std::filesystem::path& folder, std::string_view identifier) {
    // A path with a trailing slash has an empty file name and is therefore refused.
    const std::string name = folder.filename().string();
    if (name.size() <= 4 || !name.ends_with(".app")) return false;
    std::error_code error;
    // symlink_status reports a link as a link, not as the folder behind it, and an error yields a
    // status that is no directory.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return false;
    if (!isExecutableFile(folder / "bin" / "loomwright")) return false;
    const std::optional<ProgramIdentity> identity = ProgramIdentity::read(folder);
    return identity && identity->identifier == identifier;
}

SelfUpdater::StartedSwap SelfUpdater::install(const UpdateInfo& update, const Parameters& parameters,
                                              std::stop_token stop) {
    // These checks need no network, so an update that cannot be installed fails before anything is
    // downloaded or created.
    checkLocation(parameters);
    if (parameters.publicKey.empty()) throw UpdateError(Case::badSignature);
    if (!isHTTPSAddress(update.downloadURL)) throw UpdateError(Case::download);
    throwIfCancelled(stop);

    const std::filesystem::path workFolder = freshWorkFolder(parameters);
    const std::filesystem::path archive = workFolder / "update.zip";
    const HttpResponse response = parameters.session.download(downloadRequest(update.downloadURL), archive, stop);
    if (response.status != 200) throw UpdateError(Case::download);
    // The digest goes first, so a damaged download is reported as a checksum error, not as a bad
    // signature.
    checkDigest(archive, update.sha256);
    checkSignature(archive, update, parameters, stop);
    throwIfCancelled(stop);

    // The swap script finds the work folder two levels above the program folder, so this depth
    // must not change without it. The work folder is new, so `unpacked` does not exist yet, as
    // unpack requires.
    const std::filesystem::path unpacked = workFolder / "unpacked";
    unpack(archive, unpacked);
    const std::filesystem::path programFolder = findProgramFolder(unpacked);
    if (!isExecutableFile(programFolder / "bin" / "loomwright")) throw UpdateError(Case::notFound);
    checkIdentity(programFolder, update.version, parameters.running);
    // The last point where the stop token has an effect; once the swap is started, only abandon
    // can call it off.
    throwIfCancelled(stop);
    return launchSwap(programFolder, parameters, workFolder);
}

}  // namespace loomwright
