// build-site FOLDER.loomwright [--preview] [--at ISO-DATE] [--threads N]
// Builds (or previews) a project the way the program does, and says what it wrote and how
// long it took: the quickest way to time the generator on a corpus from make-corpus. Like a
// project window, it holds the project while it runs, and is refused (status 1, nothing
// written) while a window or another build-site holds it. As in a project window, the
// replaced "Build" is removed in the background after the build; the process waits for
// that before it ends, and says how long it took apart.

#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/content/SitePublishing.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectLock.h"
#include "core/project/ProjectStore.h"
#include "core/support/Date.h"
#include "core/support/FolderRemoval.h"
#include "core/support/HeapPages.h"
#include "core/support/ISO8601.h"
#include "core/support/ImageFile.h"
#include "core/support/ParallelWork.h"

namespace {

constexpr std::string_view usage =
    "usage: build-site FOLDER.loomwright [--preview] [--at ISO-DATE] [--threads N]\n"
    "  Generates the project's site into its Build folder (with --preview, into .Preview),\n"
    "  as if at the given moment (default: now), on N threads (default: all), and prints the\n"
    "  report and the time taken.\n";

struct Arguments {
    std::filesystem::path project;
    bool preview = false;
    std::optional<loomwright::Date> at;
    unsigned threads = loomwright::ParallelWork::allThreads();
    bool wantsHelp = false;
};

// Why the command line cannot be used.
struct UsageError {
    std::string message;
};

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int index = 1; index < argc; ++index) {
        const std::string_view option = argv[index];
        if (option == "--help" || option == "-h") {
            arguments.wantsHelp = true;
            return arguments;
        }
        if (option == "--preview") {
            arguments.preview = true;
            continue;
        }
        if (option == "--threads") {
            if (index + 1 >= argc) throw UsageError{"--threads needs a number"};
            const std::string_view value = argv[++index];
            unsigned threads = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
            if (error != std::errc() || end != value.data() + value.size() || threads == 0)
                throw UsageError{"--threads needs a number of threads from 1 on, not \"" + std::string(value) + "\""};
            arguments.threads = threads;
            continue;
        }
        if (option == "--at") {
            if (index + 1 >= argc) throw UsageError{"--at needs a date"};
            const std::string_view value = argv[++index];
            arguments.at = loomwright::ISO8601::parse(value);
            if (!arguments.at)
                throw UsageError{"--at needs an ISO 8601 date and time such as 2025-06-01T12:00:00Z, not \"" +
                                 std::string(value) + "\""};
            continue;
        }
        if (option.starts_with("-")) throw UsageError{"unknown option " + std::string(option)};
        if (!arguments.project.empty()) throw UsageError{"only one project folder, please"};
        arguments.project = option;
    }
    if (arguments.project.empty()) throw UsageError{"the project folder is missing"};
    return arguments;
}

void printReport(const loomwright::StaticSiteGenerator::SiteBuildReport& report) {
    std::cout << "Output: " << report.outputDirectory.string() << "\n"
              << "Files written: " << report.filesWritten << "\n"
              << "Published entries: " << report.publishedEntries << "\n"
              << "Warnings: " << report.warnings.size() << "\n";
    for (const std::string& warning : report.warnings) std::cout << "  " << warning << "\n";
}

std::size_t regularFileCount(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file()) ++count;
    return count;
}

// Loads the project and generates it; "Seconds" covers the generation alone.
int run(const Arguments& arguments) {
    using namespace loomwright;
    // Held to the end, as a window holds its project: another build of the project meanwhile,
    // or a window saving it, is refused rather than mixed with this one. A folder that is not
    // there is left to the load to report.
    std::optional<ProjectLock> lock;
    if (std::filesystem::is_directory(arguments.project)) lock.emplace(arguments.project);
    // As in a window, which has the image library at hand long before its first build.
    ImageFile::prepareInBackground();
    const auto loadStart = std::chrono::steady_clock::now();
    // Never freed: the process ends right after the build, and its memory goes back whole
    // sooner than ten thousand entries freed one by one.
    const LoomwrightSite& site = *new LoomwrightSite(ProjectStore::load(arguments.project));
    const std::chrono::duration<double> loading = std::chrono::steady_clock::now() - loadStart;
    const auto start = std::chrono::steady_clock::now();
    if (arguments.preview) {
        // A preview reports only its folder; what it holds stands in for the report.
        const std::filesystem::path folder = StaticSiteGenerator::preview(site, arguments.project);
        std::cout << "Output: " << folder.string() << "\n"
                  << "Files in output: " << regularFileCount(folder) << "\n"
                  << "Published entries: " << SitePublishing::publicEntries(site, currentDate()).size() << "\n";
    } else {
        // As a window builds: the time is what a person waits for until the new site stands.
        printReport(StaticSiteGenerator::build(site, arguments.project, arguments.at.value_or(currentDate()), {}, {},
                                               arguments.threads, ReplacedOutput::removedInBackground));
    }
    const auto built = std::chrono::steady_clock::now();
    // In a window the person goes on meanwhile; here the next run must not find it.
    FolderRemoval::waitUntilDone();
    const std::chrono::duration<double> taken = built - start;
    const std::chrono::duration<double> removing = std::chrono::steady_clock::now() - built;
    std::cout << "Seconds: " << std::fixed << std::setprecision(3) << taken.count() << "\n"
              << "Seconds loading the project: " << loading.count() << "\n"
              << "Seconds removing the replaced output: " << removing.count() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The heap behaves as in the program, whose build this stands for.
    loomwright::HeapPages::configureAllocator();
    Arguments arguments;
    try {
        arguments = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "build-site: " << error.message << "\n" << usage;
        return 2;
    }
    if (arguments.wantsHelp) {
        std::cout << usage;
        return 0;
    }
    // On a thread of its own, as the program loads and builds away from its window's thread.
    int status = 1;
    std::thread([&] {
        try {
            status = run(arguments);
        } catch (const std::exception& error) {
            std::cerr << "build-site: " << error.what() << "\n";
        }
    }).join();
    return status;
}
