#include "app/shell/LoomwrightApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sstream>
#include <time.h>
#include <unistd.h>

#include "app/editor/EntryEditorView.h"
#include "app/model/FreedMemory.h"
#include "app/platform/TimerScheduler.h"
#include "app/platform/X11Activation.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/RunningProgram.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/widgets/AppIcon.h"
#include "app/widgets/FieldFrameStyle.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

// Milliseconds since this process was started, by the kernel's own start time (field 22
// of /proc/self/stat, in clock ticks since boot); -1 where it cannot be read.
long long millisecondsSinceProcessStart() {
    std::ifstream file("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces; the fields after it are plain.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Field 3 (state) is the first after the name; the start time is field 22.
    for (int index = 3; index < 22 && fields >> field; ++index) {}
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long long nowMilliseconds = now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
    return nowMilliseconds - static_cast<long long>(startTicks * 1000ULL / sysconf(_SC_CLK_TCK));
}

// A project window is ready once its list is filled and its first entry is in the editor;
// a window without a project once the welcome screen shows.
bool isReady(const ProjectWindow& window) {
    const ContentView* view = window.contentView();
    if (view->screen() == ContentView::Screen::welcome) return true;
    if (view->screen() != ContentView::Screen::workspace) return false;
    const auto* sidebar = view->findChild<EntrySidebarView*>();
    const auto* editor = view->findChild<EntryEditorView*>();
    return sidebar && editor && sidebar->listModel()->rowCount() > 0 && editor->page() == EntryEditorView::Page::form;
}

// Watches the paints of one window and quits after the first that shows it ready.
class ReadyPaintWatch : public QObject {
public:
    explicit ReadyPaintWatch(ProjectWindow* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_ || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() != window_ || !isReady(*window_)) return false;
        done_ = true;
        // The paint itself runs first; the figure is taken once it is done.
        QTimer::singleShot(0, qApp, [] {
            std::printf("ready %lld ms after the process started\n", millisecondsSinceProcessStart());
            std::fflush(stdout);
            QApplication::exit(0);
        });
        return false;
    }

private:
    ProjectWindow* window_;
    bool done_ = false;
};

// How long a launch waits for the running program to take its request before it runs on
// its own.
constexpr std::chrono::seconds handOverTimeout{5};

}  // namespace

LoomwrightApp::Options LoomwrightApp::parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--smoke-test") options.smokeTest = true;
        else if (argument == "--new-site") options.newSite = true;
        else if (!argument.starts_with("--")) options.paths.emplace_back(argument);
    }
    options.quitWhenReady = qEnvironmentVariable("LOOMWRIGHT_QUIT_WHEN_READY") == QStringLiteral("1");
    return options;
}

LoomwrightApp::DesktopTokens LoomwrightApp::desktopTokens() {
    return {.activationToken = qgetenv("XDG_ACTIVATION_TOKEN").toStdString(),
            .startupID = qgetenv("DESKTOP_STARTUP_ID").toStdString()};
}

LaunchRequest LoomwrightApp::launchRequest(const Options& options, const DesktopTokens& tokens) {
    LaunchRequest request{.newSite = options.newSite,
                          .activationToken = tokens.activationToken,
                          .startupID = tokens.startupID};
    for (const std::filesystem::path& path : options.paths) {
        request.paths.push_back(std::filesystem::absolute(path).string());
    }
    return request;
}

LoomwrightApp::LoomwrightApp(AppController::ServicesFactory makeServices)
    : controller_(std::make_unique<AppController>(std::move(makeServices))) {
    QObject::connect(controller_.get(), &AppController::windowsMade, controller_.get(),
                     [this] { handleWaitingRequests(); });
    // The program's windows free whole-site copies; their heap goes back on real time.
    if (!freedMemoryScheduler()) {
        freedMemoryTimers_ = std::make_shared<TimerScheduler>();
        setFreedMemoryScheduler(freedMemoryTimers_);
    }
}

LoomwrightApp::~LoomwrightApp() {
    if (freedMemoryTimers_ && freedMemoryScheduler() == freedMemoryTimers_) setFreedMemoryScheduler(nullptr);
}

std::vector<ProjectWindow*> LoomwrightApp::openWindowsFor(const std::vector<std::filesystem::path>& paths,
                                                           bool newSite) {
    std::vector<ProjectWindow*> windows;
    for (const std::filesystem::path& path : paths) {
        windows.push_back(
            controller_->openWindow(ProjectWindowRequest::forOpenedFile(std::filesystem::absolute(path))));
    }
    if (newSite) windows.push_back(controller_->openWindow(ProjectWindowRequest::creatingSite()));
    return windows;
}

void LoomwrightApp::openFirstWindows(const Options& options) {
    openWindowsFor(options.paths, options.newSite);
    if (options.paths.empty() && !options.newSite) controller_->openWindow(std::nullopt);
}

void LoomwrightApp::handle(const LaunchRequest& request) {
    waitingRequests_.push_back(request);
    handleWaitingRequests();
}

void LoomwrightApp::handleWaitingRequests() {
    // A window being made is not among the windows yet: a request for its project would
    // open the project a second time, and one with nothing to open a second window. One
    // carried out already takes the rest in turn, so they keep their order.
    if (handlingRequests_) return;
    handlingRequests_ = true;
    while (!waitingRequests_.empty() && !controller_->isMakingWindow()) {
        const LaunchRequest request = std::move(waitingRequests_.front());
        waitingRequests_.pop_front();
        carryOut(request);
    }
    handlingRequests_ = false;
}

void LoomwrightApp::carryOut(const LaunchRequest& request) {
    // The launch's own token lets the window come to the front over the launcher; Qt takes
    // it from the environment when a window asks to be activated on Wayland.
    if (!request.activationToken.empty()) {
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(request.activationToken));
    }
    const std::vector<std::filesystem::path> paths(request.paths.begin(), request.paths.end());
    std::vector<ProjectWindow*> windows = openWindowsFor(paths, request.newSite);
    if (windows.empty()) {
        const std::vector<ProjectWindow*> open = controller_->windows();
        const auto active = std::find_if(open.begin(), open.end(), [&](ProjectWindow* window) {
            return &window->model() == controller_->activeModel();
        });
        if (active != open.end()) windows.push_back(*active);
        else if (!open.empty()) windows.push_back(open.back());
        else windows.push_back(controller_->openWindow(ProjectWindowRequest::none()));
    }
    std::vector<QWindow*> handles;
    for (ProjectWindow* window : windows) {
        AppController::raiseWindow(*window);
        handles.push_back(window->windowHandle());
    }
    X11Activation::activate(handles, request.startupID);
}

bool LoomwrightApp::handOverToRunningProgram(const Options& options, const DesktopTokens& tokens) {
    if (options.smokeTest || options.quitWhenReady) return false;
    const std::optional<std::filesystem::path> socket =
        RunningProgram::socketPath(RunningProgram::keyOfThisProcess(), qgetenv("XDG_RUNTIME_DIR").toStdString(),
                                   QFile::encodeName(QDir::tempPath()).toStdString());
    if (!socket) return false;
    runningProgram_ = std::make_unique<RunningProgram>(
        *socket, [this](const LaunchRequest& request) { handle(request); }, handOverTimeout);
    if (runningProgram_->start(launchRequest(options, tokens)) == RunningProgram::Role::handedOver) return true;
    // Gone before the windows are: a launch meanwhile finds no program that will not answer.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, runningProgram_.get(), &RunningProgram::stopListening);
    return false;
}

int LoomwrightApp::run(const Options& options) {
    QApplication::setWindowIcon(appIcon());
    FieldFrameStyle::install();
    // Desktops without a theme of their own still get the freedesktop icons.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor")) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    openFirstWindows(options);
    if (options.quitWhenReady) quitWhenFirstWindowReady();
    if (options.smokeTest) QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    return QApplication::exec();
}

void LoomwrightApp::quitWhenFirstWindowReady() {
    const std::vector<ProjectWindow*> windows = controller_->windows();
    if (windows.empty()) return;
    qApp->installEventFilter(new ReadyPaintWatch(windows.front()));
}

}  // namespace loomwright
