// import-export FILE.json|FILE.xml --out FOLDER.loomwright
// Runs the Ghost (.json) or WordPress (.xml) importer on an export, without downloading any
// web image, saves the new project and prints the import report: the quickest way to try an
// importer on a real export. Exits with status 1 and the error's text when anything fails;
// the project is written only once the import has succeeded.

#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/importers/GhostImporter.h"
#include "core/importers/WordPressImporter.h"
#include "core/project/ProjectStore.h"

namespace {

using namespace loomwright;

// Printed on --help alone; a usage error in this tool prints its own message without this text.
constexpr std::string_view usage =
    "usage: import-export FILE.json|FILE.xml --out FOLDER.loomwright\n"
    "  Imports a Ghost (.json) or WordPress (.xml) export without downloads, saves the new\n"
    "  project into the folder and prints the import report.\n";

// An empty path means "not given": parseArguments relies on that to notice a missing path or a
// second export file. With wantsHelp set, either path may still be empty.
struct Arguments {
    std::filesystem::path exportFile;
    std::filesystem::path out;
    bool wantsHelp = false;
};

// Why the command line cannot be used, or why the import cannot go ahead.
struct UsageError {
    std::string message;
};

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int index = 1; index < argc; ++index) {
        const std::string_view option = argv[index];
        // Help ends the parsing at once, so neither path is required with it. An error in an
        // earlier argument is still thrown first.
        if (option == "--help" || option == "-h") {
            arguments.wantsHelp = true;
            return arguments;
        }
        if (option == "--out") {
            if (index + 1 >= argc) throw UsageError{"--out needs a folder"};
            // The next argument is taken as it stands, even one that begins with a dash, and a
            // later --out replaces an earlier one.
            arguments.out = argv[++index];
            continue;
        }
        // This comes after the known options, so whatever still begins with a dash is refused. An
        // export whose name begins with one can be given as ./-name.json.
        if (option.starts_with("-")) throw UsageError{"unknown option " + std::string(option)};
        if (!arguments.exportFile.empty()) throw UsageError{"only one export file, please"};
        arguments.exportFile = option;
    }
    if (arguments.exportFile.empty()) throw UsageError{"the export file is missing"};
    if (arguments.out.empty()) throw UsageError{"--out FOLDER.loomwright is missing"};
    return arguments;
}

// A finished import: the new site and the report's lines as the import summary shows them.
struct ImportOutcome {
    LoomwrightSite site;
    // Pairs in a vector rather than a map, because printReport prints them in the order they were
    // listed.
    std::vector<std::pair<std::string, std::int64_t>> counts;
    std::vector<std::string> notes;
};

ImportOutcome importWordPress(const std::filesystem::path& file) {
    WordPressImportResult result = WordPressImporter::importExport(file);
    // A reference into result, not a copy. Moving result.site out below leaves the report member
    // as it was, so the counts and notes can still be read after the move.
    const WordPressImportReport& report = result.report;
    return {.site = std::move(result.site),
            .counts = {{"Posts", report.posts},
                       {"Pages", report.pages},
                       {"Drafts", report.drafts},
                       {"Scheduled", report.scheduled},
                       {"Restricted", report.restricted},
                       {"Categories", report.categories},
                       {"Tags", report.tags},
                       {"Authors", report.authors},
                       {"Remote images", report.remoteImages},
                       {"Comments skipped", report.commentsSkipped},
                       {"Shortcodes to review", report.shortcodesToReview},
                       {"Custom items skipped", report.customItemsSkipped},
                       {"Renamed routes", report.renamedRoutes}},
            .notes = report.reviewNotes()};
}

// Builds the outcome as importWordPress does, with the labels that fit this report: analytics rows
// are counted here, while categories and skipped comments are not.
ImportOutcome importGhost(const std::filesystem::path& file) {
    GhostImportResult result = GhostImporter::importExport(file, std::nullopt);
    const GhostImportReport& report = result.report;
    return {.site = std::move(result.site),
            .counts = {{"Posts", report.posts},
                       {"Pages", report.pages},
                       {"Drafts", report.drafts},
                       {"Scheduled", report.scheduled},
                       {"Restricted", report.restricted},
                       {"Tags", report.tags},
                       {"Authors", report.authors},
                       {"Remote images", report.remoteImages},
                       {"Analytics rows", report.analyticsRows},
                       {"Renamed routes", report.renamedRoutes}},
            .notes = report.reviewNotes()};
}

// Keeps the dot and looks at the last extension only: "Blog.JSON" gives ".json", "site.xml.gz"
// gives ".gz", and a name without an extension gives an empty string, which main refuses.
std::string lowercasedExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // Only ASCII capitals change, whatever the locale: 'J' is 74, and 74 - 65 + 97 is 106, 'j'.
    // The sum is an int, hence the cast.
    for (char& character : extension)
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    return extension;
}

// Lets through a folder that does not exist yet or is empty, and throws for anything else.
void requireEmptyDestination(const std::filesystem::path& out) {
    std::error_code error;
    if (!std::filesystem::exists(out, error)) return;
    // The folder test has to come first: is_empty on a plain file asks whether its size is zero,
    // so an empty file would pass as an empty folder. With an error code both calls answer false
    // on failure, which refuses the destination.
    if (!std::filesystem::is_directory(out, error) || !std::filesystem::is_empty(out, error))
        throw UsageError{"\"" + out.string() + "\" already exists and is not an empty folder"};
}

// Its "Saved" line holds only because main calls this after the save has returned.
void printReport(const ImportOutcome& outcome, const std::filesystem::path& out, std::chrono::milliseconds took) {
    std::cout << "Site: " << outcome.site.title << "\n";
    for (const auto& [label, count] : outcome.counts) std::cout << label << ": " << count << "\n";
    if (!outcome.notes.empty()) std::cout << "Review notes:\n";
    for (const std::string& note : outcome.notes) std::cout << "  " << note << "\n";
    std::cout << "Saved: " << out.string() << "\n"
              << "Time: " << took.count() << " ms\n";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Arguments arguments = parseArguments(argc, argv);
        if (arguments.wantsHelp) {
            std::cout << usage;
            return 0;
        }
        // Checked before the import, so an occupied destination is reported without first reading
        // a long export.
        requireEmptyDestination(arguments.out);
        // The time covers the import and the save, but not the checks before or the printing
        // after.
        const auto start = std::chrono::steady_clock::now();
        const std::string extension = lowercasedExtension(arguments.exportFile);
        ImportOutcome outcome;
        if (extension == ".json") {
            outcome = importGhost(arguments.exportFile);
        } else if (extension == ".xml") {
            outcome = importWordPress(arguments.exportFile);
        } else {
            throw UsageError{"the export must be a Ghost .json or a WordPress .xml file"};
        }
        // Reached only when an importer has returned; an exception from it goes straight to the
        // handlers below, and nothing is saved.
        ProjectStore::save(outcome.site, arguments.out);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        printReport(outcome, arguments.out, took);
        return 0;
    } catch (const UsageError& error) {
        // UsageError does not derive from std::exception, so it needs this handler of its own;
        // without it the error would end the process through std::terminate.
        std::cerr << "import-export: " << error.message << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
