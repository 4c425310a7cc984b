// A design package file (".loomwright-theme"); one that loads must save and load back as
// the same package.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "core/design/SiteDesignPackageStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/JSONCoding.h"

using namespace loomwright;
using fuzzing::FuzzFolder;
using fuzzing::writeBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so one folder serves every execution in the process. Both file names are fixed, and
    // writeBytes truncates, so nothing of a longer earlier input is left behind the current one.
    static const FuzzFolder folder;
    const auto file = folder.path() / "package.loomwright-theme";
    writeBytes(file, data, size);
    try {
        // A rejected input throws here and skips the round trip.
        const SiteDesignPackage package = SiteDesignPackageStore::load(file);
        const auto saved = folder.path() / "saved.loomwright-theme";
        SiteDesignPackageStore::save(package, saved);
        // Compares the loaded packages, not the files' bytes, so the input's own formatting need
        // not survive saving.
        if (!(SiteDesignPackageStore::load(saved) == package)) std::abort();
    } catch (const JSONDecodingError&) {
    } catch (const SiteDesignPackageStore::PackageError&) {
    }
    return 0;
}
