#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/importers/GhostImportReport.h"
#include "core/model/LoomwrightSite.h"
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
// Throws FileSystemError(cannotRead) when the file cannot be read or is not UTF-8 text.
std::vector<SiteAnalytics> importAnalytics(const std::filesystem::path& at);

}  // namespace GhostImporter

}  // namespace loomwright
