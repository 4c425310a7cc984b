#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class WordPressImportErrorCase { invalidExport, noContent };

class WordPressImportError : public CaseError<WordPressImportErrorCase> {
public:
    explicit WordPressImportError(Case errorCase);
};

// What a WordPress import brought over and what it left for the user to look at.
struct WordPressImportReport {
    std::int64_t posts = 0;
    std::int64_t pages = 0;
    std::int64_t drafts = 0;
    std::int64_t scheduled = 0;
    std::int64_t restricted = 0;          // visibility other than "public"
    std::int64_t categories = 0;          // topics created
    std::int64_t tags = 0;
    std::int64_t authors = 0;
    std::int64_t remoteImages = 0;        // distinct web addresses the new site refers to
    std::int64_t commentsSkipped = 0;
    std::int64_t shortcodesToReview = 0;
    std::int64_t customItemsSkipped = 0;  // items neither imported nor read as attachments
    std::int64_t renamedRoutes = 0;       // slugs given a numbered suffix because they were taken
    std::int64_t unbuildableRoutes = 0;   // slugs that could not be built as written, given a safe form

    // One line per count worth a look, in a fixed order; empty when there is none.
    std::vector<std::string> reviewNotes() const;

    bool operator==(const WordPressImportReport&) const = default;
};

struct WordPressImportResult {
    LoomwrightSite site;
    WordPressImportReport report;

    bool operator==(const WordPressImportResult&) const = default;
};

namespace WordPressImporter {

// Turns a WordPress export (WXR) into a new site: posts and pages become entries,
// categories topics, tags tags and post authors authors; the channel gives the site's
// title, address, description and language. Writes nothing and downloads nothing.
//
// The file is read in pieces by an event-driven parser that resolves no external entity
// and refuses any entity declaration, so neither a file of the machine nor an expanding
// entity can get in. Exports that declare another encoding than UTF-8 or UTF-16 (old ones
// say ISO-8859-1 or windows-1252) are converted to UTF-8 through ICU.
//
// Throws FileSystemError(cannotRead) when the file cannot be read,
// WordPressImportError(invalidExport) for anything that is not a complete WordPress export,
// WordPressImportError(noContent) when it holds no post or page, and CancellationError
// when `stop` is requested (looked at between pieces of the file and between entries).
WordPressImportResult importExport(const std::filesystem::path& at, std::stop_token stop = {});

}  // namespace WordPressImporter

}  // namespace loomwright
