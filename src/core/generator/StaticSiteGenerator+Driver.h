#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/support/Date.h"
#include "core/support/LoomwrightError.h"
#include "core/support/StagingFolder.h"

// The entrance to the generator: a whole build into "Build", the live preview in
// ".Preview" (whole, one entry at a time, or as a copy of the last build), and the look at
// a build found on disk when a project opens. A generation fills a staging folder of its
// own beside the output folder and swaps it into place in one step, so an output folder is
// always either absent or the complete result of one run, even when two runs for it
// overlap (the last to finish stands); a failed or cancelled run leaves it exactly as it was. A file whose bytes are those of the replaced output's file is that
// file again (a link), not written anew; the home page is always written anew.
namespace loomwright {
class SiteBuildCache;
}

namespace loomwright::StaticSiteGenerator {

// What a build or whole-site preview produced.
struct SiteBuildReport {
    std::filesystem::path outputDirectory;
    std::int64_t filesWritten = 0;
    std::int64_t publishedEntries = 0;  // the entries the home pages, lists and feeds show
    std::vector<std::string> warnings;  // in the order raised
    // The identifier of the entry each warning is about, at the warning's position; empty
    // for a warning about no one entry (a file, a theme).
    std::vector<std::string> warningEntryIDs;

    bool operator==(const SiteBuildReport&) const = default;
};

// A "Build" folder found on disk, and whether the project or the clock has overtaken it.
struct ExistingSiteBuild {
    SiteBuildReport report;
    bool needsUpdate = false;

    bool operator==(const ExistingSiteBuild&) const = default;
};

// A site whose addresses cannot be generated. Nothing was written.
class SiteBuildValidationError : public LoomwrightError {
public:
    explicit SiteBuildValidationError(std::vector<std::string> problems);

    const std::vector<std::string>& problems() const noexcept { return problems_; }

    bool operator==(const SiteBuildValidationError& other) const { return problems_ == other.problems_; }

private:
    std::vector<std::string> problems_;
};

// Generates the entries public at `at` into "Build" and reports what was written. The
// footer's year is that of `at`. Throws SiteBuildValidationError before writing anything
// when the routes are unsound, CancellationError when `stop` is requested (checked before
// every page, collection and image), and the file system's errors; "Build" is then as it
// was and no staging folder is left.
SiteBuildReport build(const LoomwrightSite& site, const std::filesystem::path& projectDirectory, Date at,
                      std::stop_token stop = {});

// Told, on the generating thread, the running file count after each file or group of files
// the build writes, so a caller can show progress (or stop the build at a chosen point).
using SiteBuildProgress = std::function<void(std::int64_t filesWritten)>;

SiteBuildReport build(const LoomwrightSite& site, const std::filesystem::path& projectDirectory, Date at,
                      const SiteBuildProgress& progress, std::stop_token stop = {});

// The same with the entry pages rendered on `threadCount` threads (0 counts as 1); the
// overloads above use one per core. The output, count, warnings and errors are the same
// whatever the count. `replaced` as below.
SiteBuildReport build(const LoomwrightSite& site, const std::filesystem::path& projectDirectory, Date at,
                      const SiteBuildProgress& progress, std::stop_token stop, unsigned threadCount,
                      ReplacedOutput replaced = ReplacedOutput::removed);

// The same, and when `cache` holds the last build of this very site into an untouched
// "Build" (see SiteBuildCache), returns that build's report at once without writing
// anything; otherwise builds and remembers the new build in `cache`. With
// `ReplacedOutput::removedInBackground` the replaced "Build" is taken away after the
// build, off the caller's path.
SiteBuildReport build(const LoomwrightSite& site, const std::filesystem::path& projectDirectory, Date at,
                      const SiteBuildProgress& progress, std::stop_token stop, unsigned threadCount,
                      SiteBuildCache& cache, ReplacedOutput replaced = ReplacedOutput::removed);

// Generates every entry whose visibility is "public", drafts and scheduled ones included,
// into ".Preview"; only the entries public now appear in the lists. Returns the folder. Throws as `build` does.
std::filesystem::path preview(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                              std::stop_token stop = {}, ReplacedOutput replaced = ReplacedOutput::removed);

// Refreshes the page of one entry inside an existing preview (the whole preview when
// there is none yet) and copies the project images it shows. An entry that is no longer
// shown loses only its own "index.html", and its folder when that is then empty: never a
// file outside ".Preview", a reserved folder or a page another shown entry lives at.
// Returns the ".Preview" folder, or the written page. Throws SiteBuildValidationError,
// CancellationError and the file system's errors.
std::filesystem::path previewEntry(const std::string& entryID, const LoomwrightSite& site,
                                   const std::filesystem::path& projectDirectory, std::stop_token stop = {});

// What `previewFirstPages` brought up to date.
struct PreviewFirstPages {
    // The files that now have the bytes a whole preview gives them, the stylesheet first.
    std::vector<std::filesystem::path> files;
    // Whether the pages kept their markup (their theme colour aside, which only the
    // browser's frame shows) and no image they show was written: a page already open then
    // shows the change by reading its stylesheet again.
    bool onlyStylesheetChanged = false;

    bool operator==(const PreviewFirstPages&) const = default;
};

// Writes into an existing ".Preview", in place, what a person is looking at ahead of the
// whole preview that follows it: the stylesheet, the home page and the page of the entry
// `entryID` names (when it is shown), each with the bytes a whole preview of `site` gives
// it; a file that has those bytes already is left as it is. No files, writing nothing,
// when there is no preview yet. Throws SiteBuildValidationError, CancellationError and the
// file system's errors.
PreviewFirstPages previewFirstPages(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                                    const std::optional<std::string>& entryID, std::stop_token stop = {});

// The entry whose page lies at `file` inside ".Preview", if any.
std::optional<std::string> entryAtPreviewFile(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                                              const std::filesystem::path& file);

// Makes ".Preview" a copy of "Build" plus the pages of entries that are shown but not yet
// public, swapped into place in one step; without a build, a whole preview. Returns
// ".Preview". Throws SiteBuildValidationError before writing anything when the shown
// entries' routes are unsound, as `preview` does, and CancellationError and the file
// system's errors, leaving the previous preview as it was. `replaced` as for `build`.
std::filesystem::path previewFromBuild(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                                       std::stop_token stop = {}, ReplacedOutput replaced = ReplacedOutput::removed);

// None when "Build/index.html" does not exist. Otherwise the build's file count and the
// entries public at `at`, and whether it needs rebuilding: the project file is newer than
// "Build/index.html", or a scheduled public entry has come due since it was written.
// Throws FileSystemError when either modification time cannot be read.
std::optional<ExistingSiteBuild> inspectExistingBuild(const LoomwrightSite& site,
                                                      const std::filesystem::path& projectDirectory, Date at);

}  // namespace loomwright::StaticSiteGenerator
