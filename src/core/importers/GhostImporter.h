#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/importers/GhostImportReport.h"
#include "core/model/LoomwrightSite.h"
#include "core/project/ProjectStore.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class GhostImportErrorCase { invalidExport, missingDatabase, unsupportedExport };

class GhostImportError : public CaseError<GhostImportErrorCase> {
public:
    explicit GhostImportError(Case errorCase);
};

struct GhostImportResult {
    LoomwrightSite site;
    GhostImportReport report;

    bool operator==(const GhostImportResult&) const = default;
};

// Turns a Ghost JSON export (and, optionally, a member-analytics CSV file) into a new site.
// Works on the files alone: writes nothing and downloads nothing.
namespace GhostImporter {

// The complete new site and what it holds. The export is read as a stream that keeps only
// the collections the site is made from, so exports with large member or e-mail tables
// import in little memory. Rows that lack what they need are skipped without a word.
// Throws GhostImportError when the export is unreadable or not shaped like a Ghost export,
// and passes on the error of `importAnalytics` for the analytics file.
GhostImportResult importExport(const std::filesystem::path& at,
                               const std::optional<std::filesystem::path>& analyticsURL = std::nullopt);

// The rows of a member-analytics file, in file order; rows without an "id" are skipped.
// The file is read in pieces and only the columns a row is made from are kept, so memory
// grows with the rows, not with the size or the fields of the file. Throws
// FileSystemError(cannotRead) when the file cannot be read or is not UTF-8 text, and
// FileSystemError(refused) for a file over 256 MB or rows more than a project file holds.
// `maximumRowBytes` is the room the rows may take in the project file (a test asks for less).
std::vector<SiteAnalytics> importAnalytics(const std::filesystem::path& at,
                                           std::uintmax_t maximumRowBytes = ProjectStore::maximumProjectFileSize());

}  // namespace GhostImporter

}  // namespace loomwright
