// crash-safety [--kills N] [--entries N] [--seed N]
// Saves a project, and builds it, over and over in a child process that is killed with
// SIGKILL at random moments (N kills for saves, N for builds). After every kill the project
// file must load and hold exactly the old or the new site, "Build" must be exactly the old or
// the new complete build, and nothing left behind may make the next save or build fail.
// Exits 0 when every check held; otherwise prints what failed and exits 1.

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CorpusGenerator.h"
#include "CrashProgram.h"
#include "ScratchFolder.h"
#include "core/generator/SiteBuildCache.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/Digest.h"
#include "core/support/FolderRemoval.h"
#include "core/support/ISO8601.h"

namespace {

namespace fs = std::filesystem;
using namespace loomwright;
using crash::Arguments;
using crash::Failure;

// Fixed, so that two builds of one site are byte for byte the same.
constexpr std::string_view buildMoment = "2026-06-01T12:00:00Z";

// Entry pages render on two threads: the machine running the tests is shared.
constexpr unsigned buildThreads = 2;

// Every regular file below `folder` by its relative path, with the SHA-256 of its bytes.
// Anything else (a link, a device) is recorded as such, so it cannot pass for a file.
using TreeFingerprint = std::map<std::string, std::string>;

TreeFingerprint fingerprint(const fs::path& folder) {
    TreeFingerprint files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(item.path(), folder).generic_string();
        if (item.is_symlink()) {
            files[relative] = "link";
        } else if (item.is_regular_file()) {
            files[relative] = Digest::sha256HexOfFile(item.path());
        } else if (!item.is_directory()) {
            files[relative] = "other";
        }
    }
    return files;
}

// Runs `work` in a child process until it is killed. A child that ends by itself failed.
pid_t startChild(const std::function<void()>& work) {
    std::cout.flush();
    const pid_t child = ::fork();
    if (child < 0) throw Failure{"fork failed"};
    if (child > 0) return child;
    try {
        for (;;) work();
    } catch (const std::exception& failure) {
        std::cerr << "the child's operation failed: " << failure.what() << "\n";
    }
    std::_Exit(3);
}

void killAfter(pid_t child, std::chrono::microseconds delay) {
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        throw Failure{"the child ended before it was killed (status " + std::to_string(status) + ")"};
}

template <typename Work>
std::chrono::microseconds timed(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// The hidden names an interrupted save or build may leave in a project folder.
std::vector<std::string> leftovers(const fs::path& project) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(project)) {
        const std::string name = item.path().filename().string();
        if (name.starts_with(".")) names.push_back(name);
    }
    return names;
}

class CrashSafetyRun {
public:
    CrashSafetyRun(const Arguments& arguments, const fs::path& scratch)
        : arguments_(arguments), random_(arguments.seed), scratch_(scratch), project_(scratch / "Kills.loomwright") {
        at_ = *ISO8601::parse(buildMoment);
        sites_[0] = bench::makeCorpusSite(arguments.entries, 1);
        sites_[1] = bench::makeCorpusSite(arguments.entries, 2);
        for (int index = 0; index < 2; ++index) projectBytes_[index] = ProjectStore::data(sites_[index]);
    }

    void runSaves() {
        ProjectStore::save(sites_[0], project_);
        const auto duration = timed([&] { ProjectStore::save(sites_[1], project_); });
        int current = savedSiteIndex();
        int outcomes[2] = {0, 0};  // the old site, the new one
        for (int kill = 0; kill < arguments_.kills; ++kill) {
            // Each child first replaces the site on disk, so that most kills land in that save.
            const pid_t child = startChild([&, current] {
                ProjectStore::save(sites_[1 - current], project_);
                ProjectStore::save(sites_[current], project_);
            });
            killAfter(child, randomDelay(duration));
            const int found = savedSiteIndex();
            ++outcomes[found == current ? 0 : 1];
            current = found;
        }
        // Whatever the kills left behind, the next save must work and leave nothing behind.
        ProjectStore::save(sites_[1 - current], project_);
        if (savedSiteIndex() != 1 - current) throw Failure{"the save after the last kill did not take"};
        std::cout << "saves: " << arguments_.kills << " kills, one save " << duration.count() / 1000
                  << " ms; afterwards the old site " << outcomes[0] << " times, the new " << outcomes[1] << "\n";
    }

    void runBuilds() {
        for (int index = 0; index < 2; ++index) {
            const fs::path reference = scratch_ / ("Reference-" + std::to_string(index));
            build(index, reference);
            buildFingerprints_[index] = fingerprint(reference / ProjectStore::buildDirectoryName);
            fs::remove_all(reference);
        }
        if (buildFingerprints_[0] == buildFingerprints_[1]) throw Failure{"the two sites build the same files"};

        build(0, project_);
        const auto duration = timed([&] { build(1, project_); });
        int current = builtSiteIndex();
        int outcomes[2] = {0, 0};  // the old build, the new one
        for (int kill = 0; kill < arguments_.kills; ++kill) {
            const pid_t child = startChild([&, current] {
                // The way a window builds: the replaced "Build" goes in the background.
                for (const int index : {1 - current, current}) {
                    SiteBuildCache empty;
                    StaticSiteGenerator::build(sites_[index], project_, at_, {}, {}, buildThreads, empty,
                                               ReplacedOutput::removedInBackground);
                }
            });
            killAfter(child, randomDelay(duration));
            const int found = builtSiteIndex();
            ++outcomes[found == current ? 0 : 1];
            current = found;
        }
        build(1 - current, project_);
        if (builtSiteIndex() != 1 - current) throw Failure{"the build after the last kill did not take"};
        std::cout << "builds: " << arguments_.kills << " kills, one build " << duration.count() / 1000
                  << " ms; afterwards the old build " << outcomes[0] << " times, the new " << outcomes[1] << "\n";
    }

    // After a finished save and build, no temporary file of either may remain, once the
    // leftovers the last build found have been taken away behind it.
    void checkNothingLeftBehind() const {
        FolderRemoval::waitUntilDone();
        const std::vector<std::string> names = leftovers(project_);
        if (names.empty()) return;
        std::string list;
        for (const auto& name : names) list += " " + name;
        throw Failure{"left behind in the project folder:" + list};
    }

private:
    void build(int index, const fs::path& project) const {
        StaticSiteGenerator::build(sites_[index], project, at_, {}, {}, buildThreads);
    }

    // Up to one and a half times an operation (the child starts it at once), so that kills
    // land in every part of the first one and some in the second.
    std::chrono::microseconds randomDelay(std::chrono::microseconds duration) {
        std::uniform_int_distribution<std::int64_t> delay(0, 3 * duration.count() / 2);
        return std::chrono::microseconds(delay(random_));
    }

    int savedSiteIndex() const {
        LoomwrightSite loaded;
        try {
            loaded = ProjectStore::load(project_);
        } catch (const std::exception& failure) {
            throw Failure{std::string("the project no longer opens: ") + failure.what()};
        }
        const std::string bytes = AtomicFile::read(project_ / ProjectStore::projectFilename);
        for (int index = 0; index < 2; ++index) {
            if (bytes == projectBytes_[index] && loaded == sites_[index]) return index;
        }
        throw Failure{"the project file holds neither the old nor the new site"};
    }

    int builtSiteIndex() const {
        const TreeFingerprint found = fingerprint(project_ / ProjectStore::buildDirectoryName);
        for (int index = 0; index < 2; ++index) {
            if (found == buildFingerprints_[index]) return index;
        }
        throw Failure{"\"Build\" is neither the old nor the new complete build (" + std::to_string(found.size()) +
                      " files)"};
    }

    Arguments arguments_;
    std::mt19937_64 random_;
    fs::path scratch_;
    fs::path project_;
    Date at_{};
    LoomwrightSite sites_[2];
    std::string projectBytes_[2];
    TreeFingerprint buildFingerprints_[2];
};

}  // namespace

int main(int argc, char** argv) {
    return crash::runProgram("crash-safety", argc, argv, [](const Arguments& arguments) {
        std::cout << "crash-safety: " << arguments.entries << " entries, " << arguments.kills << " kills each, seed "
                  << arguments.seed << "\n";
        const bench::ScratchFolder scratch("crash-safety");
        CrashSafetyRun run(arguments, scratch.path());
        run.runSaves();
        run.runBuilds();
        run.checkNothingLeftBehind();
    });
}
