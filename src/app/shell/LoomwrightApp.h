#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppController.h"
#include "app/shell/LaunchRequest.h"

namespace loomwright {

class Scheduler;

class RunningProgram;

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

    // The arguments as the process got them, raw bytes: a file name need not be UTF-8.
    static Options parseArguments(const std::vector<std::string>& arguments);
    // The desktop's tokens for bringing this launch's window to the front, from the
    // environment. Qt takes them out of it when the application is made: read them before.
    struct DesktopTokens {
        std::string activationToken;  // XDG_ACTIVATION_TOKEN
        std::string startupID;        // DESKTOP_STARTUP_ID
    };
    static DesktopTokens desktopTokens();
    // What a launch with `options` hands to a program already running: its paths made
    // absolute, and the desktop's tokens.
    static LaunchRequest launchRequest(const Options& options, const DesktopTokens& tokens);

    explicit LoomwrightApp(AppController::ServicesFactory makeServices);
    ~LoomwrightApp();

    AppController& controller() { return *controller_; }

    // Opens the first windows: one per path, a new-site window, or one plain window that
    // reopens the most recent project.
    void openFirstWindows(const Options& options);
    // A request handed over by a later launch, run as its own command line would be, except
    // that a launch with nothing to open brings the most recent window to the front (or
    // opens the welcome screen when there is none). Every window it names comes to the front.
    // Requests wait while a window is being made, and run in the order they came once it
    // is among the windows: so a launch at the same moment as the one that opens a project
    // finds that project's window.
    void handle(const LaunchRequest& request);
    // Hands the launch to the program already running for this user and display, and is
    // true when that took it; otherwise this process becomes the running program, which
    // takes the requests of later launches. A smoke test and a start that only measures
    // itself are programs of their own: they neither hand over nor take requests.
    bool handOverToRunningProgram(const Options& options, const DesktopTokens& tokens);
    // Runs the event loop until the last window closes; returns the exit status.
    int run(const Options& options);

private:
    void quitWhenFirstWindowReady();
    std::vector<ProjectWindow*> openWindowsFor(const std::vector<std::filesystem::path>& paths, bool newSite);
    void handleWaitingRequests();
    void carryOut(const LaunchRequest& request);

    std::unique_ptr<AppController> controller_;
    std::unique_ptr<RunningProgram> runningProgram_;
    std::deque<LaunchRequest> waitingRequests_;
    bool handlingRequests_ = false;
    // The timers that give freed heap back, made here and released with the program: a Qt
    // object must not outlive the application in a process-wide value.
    std::shared_ptr<Scheduler> freedMemoryTimers_;
};

}  // namespace loomwright
