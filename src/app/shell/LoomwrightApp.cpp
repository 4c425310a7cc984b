#include "app/shell/LoomwrightApp.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sstream>
#include <time.h>
#include <unistd.h>

#include "app/editor/EntryEditorView.h"
#include "app/model/FreedMemory.h"
#include "app/platform/TimerScheduler.h"
#include "app/shell/ProjectWindow.h"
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

LoomwrightApp::LoomwrightApp(AppController::ServicesFactory makeServices)
    : controller_(std::make_unique<AppController>(std::move(makeServices))) {
    // The program's windows free whole-site copies; their heap goes back on real time.
    if (!freedMemoryScheduler()) setFreedMemoryScheduler(std::make_shared<TimerScheduler>());
}

LoomwrightApp::~LoomwrightApp() = default;

void LoomwrightApp::openFirstWindows(const Options& options) {
    for (const std::filesystem::path& path : options.paths) {
        controller_->openWindow(ProjectWindowRequest::forOpenedFile(std::filesystem::absolute(path)));
    }
    if (options.newSite) controller_->openWindow(ProjectWindowRequest::creatingSite());
    if (options.paths.empty() && !options.newSite) controller_->openWindow(std::nullopt);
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
