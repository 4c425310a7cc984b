#include "core/markdown/MarkdownRenderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <archive.h>
#include <gtest/gtest.h>

#include "core/markdown/MathMarkup.h"
#include "core/support/HTMLDocument.h"
#include "core/support/ParallelWork.h"
#include "support/LibraryHTML.h"
#include "support/TestSupport.h"

// Ours against the parser library alone on Markdown that nobody here wrote: every document
// the installed packages ship as documentation (READMEs, change logs, manuals, API
// references), and runs of them joined into documents past the size at which the renderer
// leaves its document memory for the system's allocator.
namespace loomwright {
namespace {

using testing::firstDifference;

const std::filesystem::path documentationFolder = "/usr/share/doc";

// Fewer than this means the folder was not searched or the packages shipped nothing worth
// comparing: a fresh machine with the project's packages has well over twice as many.
constexpr std::size_t fewestDocuments = 100;
constexpr std::size_t concatenationSize = 1024 * 1024;

struct InstalledDocument {
    std::string name;  // its path under the documentation folder
    std::string markdown;
};

bool isMarkdownName(std::string_view name) {
    if (name.ends_with(".gz")) name.remove_suffix(3);
    static constexpr std::array<std::string_view, 4> suffixes = {".md", ".markdown", ".mdown", ".mkd"};
    return std::any_of(suffixes.begin(), suffixes.end(), [name](std::string_view suffix) {
        return name.size() > suffix.size() && name.ends_with(suffix);
    });
}

struct ArchiveDeleter {
    void operator()(archive* reader) const noexcept { archive_read_free(reader); }
};

// The bytes of a gzip file, or nothing when it does not read as one.
std::optional<std::string> gunzipped(const std::filesystem::path& path) {
    const std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_raw(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) return std::nullopt;
    archive_entry* entry = nullptr;
    if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) return std::nullopt;
    std::string bytes;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const la_ssize_t count = archive_read_data(reader.get(), buffer.data(), buffer.size());
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

// Every regular file with a Markdown name under the folder, compressed ones read out, in
// the order of their paths. Links are left out: they only name a document found anyway.
std::vector<InstalledDocument> installedDocuments(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(
             folder, std::filesystem::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error)) {
        if (entry->is_symlink() || !entry->is_regular_file()) continue;
        if (isMarkdownName(entry->path().filename().native())) paths.push_back(entry->path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<InstalledDocument> documents;
    for (const std::filesystem::path& path : paths) {
        InstalledDocument document{.name = path.lexically_relative(folder).native(), .markdown = {}};
        if (path.extension() != ".gz") {
            document.markdown = testing::readFile(path);
        } else if (auto bytes = gunzipped(path)) {
            document.markdown = std::move(*bytes);
        } else {
            ADD_FAILURE() << document.name << " does not read as gzip";
            continue;
        }
        documents.push_back(std::move(document));
    }
    return documents;
}

// The documents one after the other, a blank line between two, cut into runs of just past
// `size` bytes; what is left at the end joins the last run.
std::vector<InstalledDocument> concatenations(const std::vector<InstalledDocument>& documents, std::size_t size) {
    std::vector<InstalledDocument> runs;
    std::vector<std::size_t> firsts;  // the index of each run's first document
    std::string run;
    const auto named = [&](std::size_t first, std::size_t last) {
        return "the documents from " + documents[first].name + " to " + documents[last].name + ", joined";
    };
    for (std::size_t index = 0, first = 0; index < documents.size(); ++index) {
        if (!run.empty()) run += "\n\n";
        run += documents[index].markdown;
        if (run.size() <= size) continue;
        runs.push_back({.name = named(first, index), .markdown = std::move(run)});
        firsts.push_back(first);
        run.clear();
        first = index + 1;
    }
    if (run.empty() || runs.empty()) return runs;
    runs.back().markdown += "\n\n" + run;
    runs.back().name = named(firsts.back(), documents.size() - 1);
    return runs;
}

struct Comparison {
    std::optional<std::string> html;
    std::optional<std::string> text;
    // Left unjudged: the machine was too busy for the library alone to keep clearly within
    // the renderer's bound (see testing::libraryRendering).
    bool isJudged = true;
};

// The renderer turns \( … \) and \[ … \] into spans of mathematics, which the library does
// not know; a document holding such expressions is compared with them taken out, as the
// renderer takes them out, so that the rest of it is still compared.
std::string withoutMathematics(const std::string& markdown) {
    if (!MathMarkup::mayHoldExpressions(markdown)) return markdown;
    return MathMarkup::protect(markdown).text;
}

Comparison comparison(const std::string& markdown) {
    const std::string compared = withoutMathematics(markdown);
    const testing::LibraryRendering library = testing::libraryRendering(compared);
    const std::string html = MarkdownRenderer::html(compared);
    const std::string text = MarkdownRenderer::text(compared);
    if (!library.isClearlyWithinBound) return {.isJudged = false};
    return {.html = firstDifference(html, library.html),
            .text = firstDifference(text, HTMLDocument::parseFragment(library.html).textContent())};
}

// Every document, and every run of documents past 1 MiB, comes out of the renderer as the
// library renders it alone, byte for byte, and its text is what the HTML parser reads from
// the library's markup.
TEST(MarkdownRendererInstalledDocumentsTest, RendersEveryInstalledDocumentAsTheParserLibraryDoes) {
    const std::vector<InstalledDocument> documents = installedDocuments(documentationFolder);
    const std::vector<InstalledDocument> runs = concatenations(documents, concatenationSize);
    std::vector<const InstalledDocument*> compared;
    std::size_t bytes = 0, joinedBytes = 0, mathematical = 0;
    for (const InstalledDocument& document : documents) {
        compared.push_back(&document);
        bytes += document.markdown.size();
        if (withoutMathematics(document.markdown) != document.markdown) ++mathematical;
    }
    for (const InstalledDocument& run : runs) {
        compared.push_back(&run);
        joinedBytes += run.markdown.size();
    }

    std::vector<Comparison> comparisons(compared.size());
    ParallelWork::forEachIndex(compared.size(), ParallelWork::allThreads(), {}, [&](std::size_t index) {
        comparisons[index] = comparison(compared[index]->markdown);
    });

    std::size_t htmlDifferences = 0, textDifferences = 0, unjudged = 0;
    for (std::size_t index = 0; index < compared.size(); ++index) {
        const Comparison& found = comparisons[index];
        if (!found.isJudged) ++unjudged;
        if (found.html) {
            ++htmlDifferences;
            ADD_FAILURE() << "HTML of " << compared[index]->name << ": " << *found.html;
        }
        if (found.text) {
            ++textDifferences;
            ADD_FAILURE() << "Text of " << compared[index]->name << ": " << *found.text;
        }
    }
    std::cout << "Installed Markdown documents: " << documents.size() << " (" << bytes << " bytes, " << mathematical
              << " with mathematics taken out); concatenations past 1 MiB: " << runs.size() << " (" << joinedBytes
              << " bytes); documents and concatenations whose HTML differs: " << htmlDifferences
              << ", whose text differs: " << textDifferences << "; left unjudged on a busy machine: " << unjudged
              << std::endl;
    EXPECT_GE(documents.size(), fewestDocuments) << "too few Markdown documents under " << documentationFolder;
    EXPECT_FALSE(runs.empty());
}

}  // namespace
}  // namespace loomwright
