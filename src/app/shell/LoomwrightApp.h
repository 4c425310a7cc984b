#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppController.h"

namespace loomwright {

// The program: owns the controller, the one object of its kind per process, and opens the
// first windows.
class LoomwrightApp {
public:
    struct Options {
        // Start, show the first window, then quit at once with status 0: proves that the
        // program can start on a machine (used by the test suite without a display).
        bool smokeTest = false;
        // Open a window with the new-site form (the desktop entry's "New Site" action).
        bool newSite = false;
        // A measuring aid, switched on by LOOMWRIGHT_QUIT_WHEN_READY=1: the first window's
        // first paint that shows it ready (the welcome screen, or a project's list filled
        // and its first entry in the editor) prints the milliseconds since the process
        // started on standard output, and the program quits with status 0.
        bool quitWhenReady = false;
        // Project folders or exports handed over by the desktop, one window each.
        std::vector<std::filesystem::path> paths;
    };

    // The arguments as the system gave them, bytes and all: a path is passed on as it is,
    // never decoded to text, since a name that is not UTF-8 would come back as another name.
    static Options parseArguments(const std::vector<std::string>& arguments);

    explicit LoomwrightApp(AppController::ServicesFactory makeServices);
    ~LoomwrightApp();

    AppController& controller() { return *controller_; }

    // Opens the first windows: one per path, a new-site window, or one plain window that
    // reopens the most recent project.
    void openFirstWindows(const Options& options);
    // Runs the event loop until the last window closes; returns the exit status.
    int run(const Options& options);

private:
    void quitWhenFirstWindowReady();

    std::unique_ptr<AppController> controller_;
};

}  // namespace loomwright
