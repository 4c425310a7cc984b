// autosave-crash-safety [--kills N] [--entries N] [--seed N]
// Drives a real window model on a project in a child process: it opens the project, edits
// one entry after another every few milliseconds in bursts, and lets the autosave write
// between the bursts, until it is killed with SIGKILL at a random moment. After every kill
// the project file must load and hold the site exactly as it stood at an autosave, no
// older than the last one the child saw complete; the next save must work and leave no
// scratch file; every file in the history folder must be a whole snapshot. The next child
// goes on from what the kill left. Exits 0 when every check held; otherwise prints what
// failed and exits 1.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "CorpusGenerator.h"
#include "CrashProgram.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "app/model/AppModel.h"
#include "app/platform/TimerScheduler.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"

namespace {

namespace fs = std::filesystem;
using namespace loomwright;
using crash::Arguments;
using crash::Failure;

// The model's waits run a hundred times faster, on real timers: the three-second autosave
// wait becomes 30 ms, so that a run of a hundred kills takes minutes, not hours.
constexpr double timeScale = 0.01;

// Real timers, shortened.
class QuickScheduler : public Scheduler {
public:
    Handle schedule(double seconds, std::function<void()> action) override {
        return timers_.schedule(seconds * timeScale, std::move(action));
    }
    void cancel(Handle handle) override { timers_.cancel(handle); }
    double now() const override { return timers_.now(); }

private:
    TimerScheduler timers_;
};

// Edit `number` of round `round`: which entry it changes, and the text it types.
std::size_t editedEntry(std::size_t number, std::size_t entries) { return (number * 7919) % entries; }
std::string editText(int round, std::size_t number) {
    return "Round " + std::to_string(round) + " edit " + std::to_string(number) + "\n";
}

// The site after edits 1 to `count` of `round`, applied as the editor applies them.
LoomwrightSite afterEdits(LoomwrightSite site, int round, std::size_t count) {
    for (std::size_t number = 1; number <= count; ++number) {
        SiteEntry& entry = site.entries[editedEntry(number, site.entries.size())];
        const std::string text = editText(round, number);
        if (!entry.markdown && HTMLMarkdownConverter::looksLikeHTML(entry.html))
            entry.html = text;
        else
            entry.markdown = text;
    }
    return site;
}

// The highest edit of `round` that the site holds; 0 when it holds none.
std::size_t lastEditIn(const LoomwrightSite& site, int round) {
    const std::string prefix = "Round " + std::to_string(round) + " edit ";
    std::size_t last = 0;
    for (const SiteEntry& entry : site.entries) {
        for (const std::string* body : {&entry.html, entry.markdown ? &*entry.markdown : nullptr}) {
            if (!body || !body->starts_with(prefix)) continue;
            std::size_t number = 0;
            std::from_chars(body->data() + prefix.size(), body->data() + body->size(), number);
            last = std::max(last, number);
        }
    }
    return last;
}

// The child: a model on the project, edited in bursts until it is killed. Each completed
// autosave that cleared the unsaved mark is logged with the number of the last edit.
[[noreturn]] void runChild(const fs::path& project, const fs::path& log, int round, std::uint64_t seed) {
    int argc = 1;
    char name[] = "autosave-crash-safety";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const int logFile = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const auto note = [logFile](const std::string& line) {
        const std::string text = line + "\n";
        if (::write(logFile, text.data(), text.size()) < 0) std::_Exit(4);
    };

    AppModel model(quiet::services(std::make_shared<quiet::AnsweringInteraction>(), std::make_shared<QuickScheduler>()));
    // The preview would only add renders to the worker; the autosave is what is on trial.
    model.setPreviewRefreshCadence(AppModel::PreviewRefreshCadence::manual);
    std::size_t edits = 0;
    QObject::connect(&model, &AppModel::isDirtyChanged, [&] {
        if (!model.isDirty() && edits > 0) note("saved " + std::to_string(edits));
    });
    QObject::connect(&model, &AppModel::isLoadingProjectChanged, [&] {
        if (!model.isLoadingProject()) note("open");
    });
    model.openProject(project, "Loading site…");

    std::mt19937_64 random(seed);
    QTimer typist;
    int burstLeft = 0;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!model.site()) return;
        if (burstLeft == 0) {
            // A pause long enough for the autosave to wait and write, then a new burst.
            burstLeft = std::uniform_int_distribution(1, 20)(random);
            typist.setInterval(std::uniform_int_distribution(40, 120)(random));
            return;
        }
        --burstLeft;
        typist.setInterval(std::uniform_int_distribution(1, 5)(random));
        const std::size_t number = edits + 1;
        model.setSelectedEntryID(model.site()->entries[editedEntry(number, model.site()->entries.size())].id);
        model.updateSelectedContent(editText(round, number));
        edits = number;
    });
    typist.start(2);
    application.exec();
    std::_Exit(3);
}

std::vector<std::string> logLines(const fs::path& log) {
    std::vector<std::string> lines;
    std::ifstream input(log);
    for (std::string line; std::getline(input, line);) lines.push_back(line);
    return lines;
}

void checkHistory(const fs::path& project) {
    const fs::path history = project / ProjectHistoryStore::historyDirectoryName;
    if (!fs::exists(history)) return;
    for (const auto& item : fs::directory_iterator(history)) {
        try {
            ProjectStore::siteInFile(item.path());
        } catch (const std::exception& failure) {
            throw Failure{"a history file is not a whole snapshot: " + item.path().filename().string() + ": " +
                          failure.what()};
        }
    }
}

class AutosaveCrashRun {
public:
    AutosaveCrashRun(const Arguments& arguments, const fs::path& scratch)
        : arguments_(arguments), random_(arguments.seed), project_(scratch / "Typing.loomwright"),
          log_(scratch / "autosaves.log") {
        ProjectStore::save(bench::makeCorpusSite(arguments.entries, 1), project_);
    }

    void run() {
        std::size_t savesSeen = 0;
        std::size_t killsAfterASave = 0;
        for (int round = 1; round <= arguments_.kills; ++round) {
            const LoomwrightSite before = load();
            fs::remove(log_);
            std::cout.flush();
            const pid_t child = ::fork();
            if (child < 0) throw Failure{"fork failed"};
            if (child == 0) runChild(project_, log_, round, random_());

            waitForOpening(child);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(0, 1500)(random_)));
            kill(child);

            std::size_t lastLogged = 0;
            for (const std::string& line : logLines(log_)) {
                if (!line.starts_with("saved ")) continue;
                lastLogged = std::stoul(line.substr(6));
                ++savesSeen;
            }
            const LoomwrightSite found = load();
            const std::size_t lastEdit = lastEditIn(found, round);
            if (lastEdit < lastLogged)
                throw Failure{"round " + std::to_string(round) + ": the file holds edit " + std::to_string(lastEdit) +
                              ", older than the completed autosave of edit " + std::to_string(lastLogged)};
            if (found != afterEdits(before, round, lastEdit))
                throw Failure{"round " + std::to_string(round) + ": the file is not the site as it stood after edit " +
                              std::to_string(lastEdit)};
            if (lastEdit > 0) ++killsAfterASave;
            checkHistory(project_);
            checkNextSave(found);
        }
        std::cout << "autosave: " << arguments_.kills << " kills, " << savesSeen << " autosaves seen complete; "
                  << killsAfterASave << " kills found the file changed by the child\n";
    }

private:
    LoomwrightSite load() const {
        try {
            return ProjectStore::load(project_);
        } catch (const std::exception& failure) {
            throw Failure{std::string("the project no longer opens: ") + failure.what()};
        }
    }

    void waitForOpening(pid_t child) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> lines = logLines(log_);
            if (!lines.empty() && lines.front() == "open") return;
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) throw Failure{"the child ended before it opened the project"};
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child, SIGKILL);
        throw Failure{"the child did not open the project within a minute"};
    }

    static void kill(pid_t child) {
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            throw Failure{"the child ended before it was killed (status " + std::to_string(status) + ")"};
    }

    // Whatever the kill left, the next save takes and leaves no scratch file behind.
    void checkNextSave(const LoomwrightSite& site) const {
        ProjectStore::save(site, project_);
        if (fs::exists(project_ / ProjectStore::temporaryProjectFilename))
            throw Failure{"a scratch file stayed after the next save"};
        if (load() != site) throw Failure{"the save after a kill did not take"};
    }

    Arguments arguments_;
    std::mt19937_64 random_;
    fs::path project_;
    fs::path log_;
};

}  // namespace

int main(int argc, char** argv) {
    return crash::runProgram("autosave-crash-safety", argc, argv, [](const Arguments& arguments) {
        std::cout << "autosave-crash-safety: " << arguments.entries << " entries, " << arguments.kills
                  << " kills, seed " << arguments.seed << "\n";
        const bench::ScratchFolder scratch("autosave-crash-safety");
        AutosaveCrashRun run(arguments, scratch.path());
        run.run();
    });
}
