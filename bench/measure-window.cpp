// measure-window [--entries N] [--corpus FOLDER.loomwright] [--seconds S] [--fields | --studio]
//
// The project window on a big site, measured as a person meets it. Runs on a display
// (under scripts/with-desktop): opens the corpus in a real window of the program with its
// desktop services and prints
//   - the time from the window's request to the window usable: the list filled and the
//     first entry's form in the editor, painted;
//   - the latency of keystrokes typed into that entry's body, from the key press to the
//     paint that shows it (median, 99th percentile, worst);
//   - the worst lateness of a 5 ms heartbeat on the main thread during S seconds (60 by
//     default) of typing in bursts with pauses, in which the autosave and the preview run,
//     and then until the last autosave is written, with the time that took;
//   - the resident memory after the window opened and after the typing, and its peak;
//   - the same keys typed into a bare text widget holding the same body, as a yardstick.
// With --fields it measures instead 160 keys typed into each of the entry form's title, slug
// and excerpt fields, the body, the settings window's site title, a navigation label, a
// redirect and the Discovery introduction, and Theme Studio's accent hex, body size, head
// code, a wording and custom CSS, in turns, from the key press through the posted events to
// the repaint of the whole window that holds the field; each beside the body's median.
// With --studio it measures Theme Studio instead: the latency of 200 keys typed into a
// wording field, from the key press to the paint of what it changed, and the time from an accent
// colour committed to the first paint of the studio preview in the new colour (a pixel of the
// page read back), less the preview's cadence delay, with the time to the render of the
// pages in view beside it.
// Without --corpus it writes a corpus of N entries (10,000 by default) into a scratch
// folder first.

// libvips (through glib) first: Qt's keywords would otherwise rename glib's fields.
#include <vips/vips8>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "CorpusGenerator.h"
#include "app/design/CodeArea.h"
#include "app/design/ColorsArea.h"
#include "app/design/HexColorControl.h"
#include "app/design/PageAreaInspector.h"
#include "app/design/ThemeStudioView.h"
#include "app/design/ThemeTextEditor.h"
#include "app/design/TypographyArea.h"
#include "ScratchFolder.h"
#include "ProcessFigures.h"
#include "app/editor/EntryEditorView.h"
#include "app/model/AppModel.h"
#include "app/platform/DesktopServices.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightApp.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/shell/ProjectWindow.h"
#include "app/settings/SettingsView.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/views/WebPreview.h"
#include "app/widgets/FieldFrameStyle.h"
#include "core/support/HeapPages.h"
#include "app/window/ContentView.h"

namespace {

namespace fs = std::filesystem;
using namespace loomwright::ProcessFigures;
using namespace loomwright;

void printMemory(const char* when) {
    // The heap in use, and what its arenas hold free: resident unless it was given back to
    // the system (the resident figure tells which).
    const struct mallinfo2 heap = mallinfo2();
    std::printf("memory %-22s resident %7.1f MiB, peak %7.1f MiB; heap in use %7.1f MiB, free in the heap %7.1f MiB; "
                "engine processes %7.1f MiB\n",
                when, statusKiB("VmRSS") / 1024.0, statusKiB("VmHWM") / 1024.0,
                double(heap.uordblks + heap.hblkhd) / 1048576.0, double(heap.fordblks) / 1048576.0,
                childrenKiB() / 1024.0);
}

// The main thread's heartbeat: how late each beat comes, the worst of them.
class Heartbeat : public QObject {
public:
    static constexpr int intervalMilliseconds = 5;

    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMilliseconds);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const double gap = double(clock_.nsecsElapsed()) / 1e6;
            clock_.restart();
            const double late = gap - intervalMilliseconds;
            worst_ = std::max(worst_, late);
            // The keys' own time is the keystroke latency; here only what runs in the pauses.
            const double afterKey = sinceKey_.isValid() ? double(sinceKey_.elapsed()) - gap : -1;
            if (late >= 30 && afterKey >= 150) stalls_.push_back({afterKey, late});
            ++beats_;
        });
    }
    void start() {
        worst_ = 0;
        beats_ = 0;
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    // The last key was typed now: stalls are placed after it.
    void keyTyped() { sinceKey_.start(); }
    double worst() const { return worst_; }
    // Stalls of 30 ms or more in the pauses: when each began after the last key, and how long it was.
    struct Stall {
        double afterKey;
        double length;
    };
    const std::vector<Stall>& stalls() const { return stalls_; }
    long beats() const { return beats_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    QElapsedTimer sinceKey_;
    std::vector<Stall> stalls_;
    double worst_ = 0;
    long beats_ = 0;
};

bool usable(ProjectWindow& window) {
    const ContentView* view = window.contentView();
    if (view->screen() != ContentView::Screen::workspace) return false;
    const auto* sidebar = view->findChild<EntrySidebarView*>();
    const auto* editor = view->findChild<EntryEditorView*>();
    return sidebar && editor && sidebar->listModel()->rowCount() > 0 && editor->page() == EntryEditorView::Page::form;
}

// Says what the window shows instead of the workspace, and fails.
int notUsable(ProjectWindow& window) {
    const AppModel& model = window.model();
    std::fprintf(stderr, "the window did not become usable: screen %d%s%s\n",
                 static_cast<int>(window.contentView()->screen()), model.showingAlert() ? ", alert: " : "",
                 model.showingAlert() ? model.alertMessage().c_str() : "");
    return 1;
}

// One key typed into the editor: the time until its paint is done.
double typeKey(QPlainTextEdit* editor, QChar character) {
    QElapsedTimer clock;
    clock.start();
    if (character == u'\n') QTest::keyClick(editor, Qt::Key_Return);
    else QTest::keyClick(editor, character.toLatin1());
    // The repaint the key asked for.
    QCoreApplication::sendPostedEvents();
    editor->viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

int measure(const fs::path& corpus, int seconds) {
    LoomwrightApp app(desktopServices);
    printMemory("before the window");
    QElapsedTimer clock;
    clock.start();
    ProjectWindow* window = app.controller().openWindow(ProjectWindowRequest::openingProject(corpus));
    if (!QTest::qWaitFor([&] { return usable(*window); }, 120'000)) return notUsable(*window);
    window->repaint();
    std::printf("window usable          %8.0f ms after it was asked for (%d entries listed)\n",
                double(clock.nsecsElapsed()) / 1e6,
                window->contentView()->findChild<EntrySidebarView*>()->listModel()->rowCount());
    // The first preview and the inspection of the build finish in the background.
    QTest::qWait(8000);
    printMemory("with the window open");

    auto* form = window->contentView()->findChild<EntryEditorView*>();
    MarkdownTextEditor* editor = form->textEditor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(500);

    // Bursts of a sentence or two at about eight keys a second, then a pause of four
    // seconds in which the autosave (three seconds after the last key) and the preview run.
    const QString sentence = QStringLiteral("\nThe ferry left late and the gulls followed it out past the breakwater. ");
    std::vector<double> latencies;
    Heartbeat heartbeat;
    heartbeat.start();
    QElapsedTimer typing;
    typing.start();
    int bursts = 0;
    while (typing.elapsed() < seconds * 1000LL) {
        for (QChar character : sentence) {
            latencies.push_back(typeKey(editor, character));
            heartbeat.keyTyped();
            QTest::qWait(120);
        }
        ++bursts;
        QTest::qWait(4000);
    }
    const double typed = double(typing.elapsed()) / 1000.0;
    // The write after the last burst, which a big site's file can take longer than a pause
    // for; the heartbeat goes on meanwhile.
    QElapsedTimer saving;
    saving.start();
    const bool saved = QTest::qWaitFor([&] { return !window->model().isDirty(); }, 60'000);
    heartbeat.stop();
    std::printf("keystroke latency      median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu keys)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0), latencies.size());
    std::printf("main-thread stall      worst %.1f ms over %.0f s of typing in %d bursts with pauses and the last "
                "autosave (%ld beats of %d ms)\n",
                heartbeat.worst(), typed, bursts, heartbeat.beats(), Heartbeat::intervalMilliseconds);
    for (const Heartbeat::Stall& stall : heartbeat.stalls())
        std::printf("  in a pause: stall of %5.1f ms, %6.0f ms after the last key\n", stall.length, stall.afterKey);
    if (saved)
        std::printf("autosaved              %.1f s after the last pause\n", double(saving.elapsed()) / 1000.0);
    else std::printf("autosaved              not within a minute after the last pause\n");
    printMemory("after the typing");
    const QString body = editor->toPlainText();
    window->close();
    QTest::qWait(500);

    // The yardstick: the same keys typed into a bare text widget holding the same body.
    QPlainTextEdit bare;
    bare.setPlainText(body);
    bare.moveCursor(QTextCursor::End);
    bare.resize(700, 800);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare)) return 1;
    bare.setFocus();
    std::vector<double> bareLatencies;
    for (int round = 0; round < 5; ++round) {
        for (QChar character : sentence) {
            bareLatencies.push_back(typeKey(&bare, character));
            QTest::qWait(20);
        }
    }
    std::printf("bare text widget       median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu keys)\n",
                percentile(bareLatencies, 0.5), percentile(bareLatencies, 0.99), percentile(bareLatencies, 1.0),
                bareLatencies.size());
    return 0;
}

// One key typed into a control of the window: the time until the whole window is painted again.
double typeKeyInWindow(QWidget* window, QWidget* control, QChar character) {
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(control, character.toLatin1());
    QCoreApplication::sendPostedEvents();
    window->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// A field to type into: found when its turn comes (a studio area makes its controls when it
// is shown), with the window whose repaint ends each key.
struct WindowField {
    const char* label;
    std::function<std::pair<QWidget*, QWidget*>()> find;
    std::vector<double> latencies;
};

template <typename W>
W* named(QWidget* root, const char* name) {
    return root ? root->findChild<W*>(QString::fromLatin1(name)) : nullptr;
}

// A custom theme made active, so that the studio shows its CSS editor.
void activateMeasuredTheme(AppModel& model) {
    const std::string id = "measure-window-theme";
    model.updateSite(AppModel::SiteChange::design, [&](LoomwrightSite& site) {
        SiteCustomTheme theme;
        theme.id = id;
        theme.name = "Measured";
        theme.baseTheme = site.theme.value_or(SiteTheme::collections);
        if (!site.customThemes) site.customThemes.emplace();
        site.customThemes->push_back(theme);
    });
    model.activateCustomTheme(id);
}

// The entry form's one-line fields and the body, every field of the settings window and of
// Theme Studio that a person types into, typed into in turns on the corpus.
int measureFields(const fs::path& corpus) {
    LoomwrightApp app(desktopServices);
    ProjectWindow* window = app.controller().openWindow(ProjectWindowRequest::openingProject(corpus));
    if (!QTest::qWaitFor([&] { return usable(*window); }, 120'000)) return notUsable(*window);
    // The first preview and the inspection of the build finish in the background.
    QTest::qWait(8000);
    printMemory("with the window open");
    AppModel& model = window->model();
    auto* form = window->contentView()->findChild<EntryEditorView*>();
    std::vector<WindowField> fields;
    for (const char* name : {"title-field", "slug-field", "excerpt-field"})
        fields.push_back({name, [=] { return std::pair<QWidget*, QWidget*>(window, named<QLineEdit>(form, name)); }, {}});
    fields.push_back({"body", [=] { return std::pair<QWidget*, QWidget*>(window, form->textEditor()); }, {}});

    // The settings window, on the tab that holds the field.
    const auto setting = [&app](const char* label, SettingsView::Tab tab, const char* holder, const char* name) {
        return WindowField{label, [&app, tab, holder, name]() -> std::pair<QWidget*, QWidget*> {
                               app.controller().openSettings();
                               SettingsView* view = app.controller().settingsHost()->settingsView();
                               if (!view) return {nullptr, nullptr};
                               view->setSelectedTab(tab);
                               QTest::qWait(300);
                               QWidget* root = holder ? named<QWidget>(view, holder) : view;
                               return {view->window(), named<QWidget>(root, name)};
                           },
                           {}};
    };
    fields.push_back(setting("site title", SettingsView::Tab::general, nullptr, "siteTitle"));
    fields.push_back(setting("nav label", SettingsView::Tab::structure, "headerNavigation", "linkLabel"));
    fields.push_back(setting("redirect", SettingsView::Tab::structure, "redirects", "redirectFrom"));
    fields.push_back(setting("introduction", SettingsView::Tab::discovery, nullptr, "llmsIntroduction"));

    // Theme Studio in the project window, on the area that holds the field.
    const auto studio = [&app, window]() -> ThemeStudioView* {
        if (ProjectSettingsHost* settings = app.controller().settingsHost()) settings->hide();
        window->model().setShowingThemeStudio(true);
        ThemeStudioView* view = nullptr;
        if (!QTest::qWaitFor([&] { return (view = window->contentView()->findChild<ThemeStudioView*>()) != nullptr; },
                             10'000))
            return nullptr;
        window->activateWindow();
        return view;
    };
    const auto inArea = [window, studio](ThemeStudioArea area, std::function<QWidget*(ThemeStudioView*)> control) {
        return [=]() -> std::pair<QWidget*, QWidget*> {
            ThemeStudioView* view = studio();
            if (!view) return {nullptr, nullptr};
            view->setStudioArea(area);
            QTest::qWait(500);
            return {window, control(view)};
        };
    };
    fields.push_back({"accent hex", inArea(ThemeStudioArea::colors, [](ThemeStudioView* view) -> QWidget* {
                          return view->colorsArea() ? view->colorsArea()->accentControl()->field() : nullptr;
                      }),
                      {}});
    fields.push_back({"body size", inArea(ThemeStudioArea::typography, [](ThemeStudioView* view) -> QWidget* {
                          return named<QLineEdit>(named<QWidget>(view->typographyArea(), "typography-row-body-size"),
                                                  "font-size-field");
                      }),
                      {}});
    fields.push_back({"head code", inArea(ThemeStudioArea::code, [](ThemeStudioView* view) -> QWidget* {
                          return view->codeArea() ? view->codeArea()->headEditor() : nullptr;
                      }),
                      {}});
    fields.push_back({"wording", [window, studio]() -> std::pair<QWidget*, QWidget*> {
                          ThemeStudioView* view = studio();
                          if (!view) return {nullptr, nullptr};
                          view->selectVisualSection(WebPreviewDesignSection::feed);
                          QTest::qWait(1000);
                          return {window, named<QLineEdit>(view->inspector()->themeTextEditor(), "theme-text-field")};
                      },
                      {}});
    fields.push_back({"custom CSS", inArea(ThemeStudioArea::code, [&model](ThemeStudioView* view) -> QWidget* {
                          activateMeasuredTheme(model);
                          QTest::qWait(500);
                          return view->codeArea() ? view->codeArea()->themeCSSEditor() : nullptr;
                      }),
                      {}});

    // Letters only: a space would end a slug's word, and a slug keeps its own rules.
    const QString letters = QStringLiteral("theferryleftlateandthegullsfolloweditout");
    constexpr int keysPerField = 160;
    for (WindowField& field : fields) {
        const auto [host, control] = field.find();
        if (!host || !control) {
            std::fprintf(stderr, "no field %s\n", field.label);
            return 1;
        }
        host->activateWindow();
        control->setFocus();
        QTest::keyClick(control, Qt::Key_End);
        QTest::qWait(300);
        auto* line = qobject_cast<QLineEdit*>(control);
        const QString original = line ? line->text() : QString();
        for (int key = 0; key < keysPerField; ++key) {
            field.latencies.push_back(typeKeyInWindow(host, control, letters[key % letters.size()]));
            QTest::qWait(40);
        }
        // A slug typed back as it was asks nothing about redirects when the focus moves on.
        if (line && line->objectName() == QStringLiteral("slug-field")) {
            line->selectAll();
            QTest::keyClicks(line, original);
        }
        // The autosave and the preview run between the fields, not in them.
        QTest::qWait(5000);
    }
    const WindowField& body = fields[3];
    const double bodyMedian = percentile(body.latencies, 0.5);
    std::printf("%-14s %8s %8s %8s %10s\n", "field", "median", "p99", "worst", "/ body");
    for (const WindowField& field : fields) {
        const double median = percentile(field.latencies, 0.5);
        std::printf("%-14s %5.2f ms %5.2f ms %5.2f ms %9.2fx  (%zu keys)\n", field.label, median,
                    percentile(field.latencies, 0.99), percentile(field.latencies, 1.0),
                    bodyMedian > 0 ? median / bodyMedian : 0.0, field.latencies.size());
    }
    printMemory("after the typing");
    window->close();
    QTest::qWait(500);
    return 0;
}

// Runs a script in the page and waits for its result.
QVariant evaluate(QWebEngineView* view, const QString& script) {
    const auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 30'000)) return {};
    return **result;
}

// Looks at one pixel of the engine's surface every two milliseconds until it has `colour`;
// the milliseconds on `clock` when it had, none after two minutes. The main thread stays
// free between the looks, so the engine's frames are not held up by the watching.
std::optional<double> waitForColour(QWidget* surface, QPoint pixel, QColor colour, const QElapsedTimer& clock) {
    std::optional<double> seen;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (surface->grab(QRect(pixel, QSize(1, 1))).toImage().pixelColor(0, 0).rgb() != colour.rgb()) {
            if (clock.elapsed() > 120'000) loop.quit();
            return;
        }
        seen = double(clock.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    look.start();
    loop.exec();
    return seen;
}

// Theme Studio on the corpus: keys typed into a wording field, and an accent colour on its
// way to the preview.
int measureStudio(const fs::path& corpus) {
    LoomwrightApp app(desktopServices);
    ProjectWindow* window = app.controller().openWindow(ProjectWindowRequest::openingProject(corpus));
    if (!QTest::qWaitFor([&] { return usable(*window); }, 120'000)) return notUsable(*window);
    QTest::qWait(8000);
    window->model().setShowingThemeStudio(true);
    ThemeStudioView* studio = nullptr;
    if (!QTest::qWaitFor([&] { return (studio = window->contentView()->findChild<ThemeStudioView*>()) != nullptr; },
                         10'000)) {
        std::fprintf(stderr, "the studio did not open\n");
        return 1;
    }
    studio->selectVisualSection(WebPreviewDesignSection::feed);
    QTest::qWait(3000);
    ThemeTextEditor* wording = studio->inspector()->themeTextEditor();
    QLineEdit* field = nullptr;
    for (QLineEdit* candidate : wording->findChildren<QLineEdit*>())
        if (candidate->objectName() == QStringLiteral("theme-text-field")) field = candidate;
    if (!field) return 1;
    field->setFocus();
    QTest::qWait(500);
    std::vector<double> latencies;
    const QString text = QStringLiteral("min read ");
    for (int key = 0; key < 200; ++key) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(field, text[key % text.size()].toLatin1());
        // The paint of what the key changed: the window's pending update, as the next frame
        // would draw it (a whole-window repaint would redraw the web page too).
        field->repaint();
        QCoreApplication::sendPostedEvents();
        latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(120);
    }
    std::printf("studio keystroke       median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu keys)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0), latencies.size());
    // Let the renders of the typing settle first.
    QTest::qWait(15'000);

    studio->selectVisualSection(WebPreviewDesignSection::header);
    QTest::qWait(2000);
    QWebEngineView* view = studio->preview()->webPreview()->webView();
    // The selected region's outline is drawn in the accent colour: the pixel just inside its
    // corner turns to the new colour with the first paint that shows it.
    const QVariantList corner =
        evaluate(view, QStringLiteral("(function () { var region = document.querySelector("
                                      "'[data-brae-design-selected=\"true\"]'); if (!region) return [];"
                                      " var box = region.getBoundingClientRect(); return [box.left + 1, box.top + 1]; })()"))
            .toList();
    if (corner.size() != 2) {
        std::fprintf(stderr, "the preview shows no selected region\n");
        return 1;
    }
    const QPoint pixel(int(corner[0].toDouble()), int(corner[1].toDouble()));
    QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
    const double delay = AppModel::previewDelay(window->model().previewRefreshCadence(), AppModel::PreviewScope::fullSite());
    std::vector<double> renderTimes;
    std::vector<double> paintTimes;
    const char* accents[] = {"#A23B3B", "#18794E", "#6750A4", "#C45A17", "#1473E6",
                             "#A23B3B", "#18794E", "#6750A4", "#C45A17", "#1473E6"};
    for (const char* accent : accents) {
        std::optional<double> rendered;
        QElapsedTimer clock;
        auto connection = QObject::connect(&window->model(), &AppModel::previewRevisionChanged,
                                           [&] { rendered = double(clock.nsecsElapsed()) / 1e6; });
        clock.start();
        studio->inspector()->accentControl()->field()->setText(QString::fromLatin1(accent));
        emit studio->inspector()->accentControl()->field()->returnPressed();
        const std::optional<double> painted = waitForColour(surface, pixel, QColor(QString::fromLatin1(accent)), clock);
        QObject::disconnect(connection);
        if (!painted || !rendered) {
            std::fprintf(stderr, "the preview did not show %s\n", accent);
            return 1;
        }
        renderTimes.push_back(*rendered - delay * 1000);
        paintTimes.push_back(*painted - delay * 1000);
        // The whole site's render follows the pages in view.
        if (!QTest::qWaitFor([&] { return !window->model().pendingPreviewScope(); }, 120'000)) {
            std::fprintf(stderr, "the whole site's preview did not follow\n");
            return 1;
        }
        QTest::qWait(1000);
    }
    std::printf("accent to preview      painted median %.0f ms, p90 %.0f ms, worst %.0f ms; pages rendered median %.0f ms "
                "(after the cadence delay of %.1f s, %zu changes)\n",
                percentile(paintTimes, 0.5), percentile(paintTimes, 0.9), percentile(paintTimes, 1.0),
                percentile(renderTimes, 0.5), delay, paintTimes.size());
    window->close();
    QTest::qWait(500);

    // The yardstick: the same keys typed into a bare field, measured the same way.
    QLineEdit bare;
    bare.resize(300, 30);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare)) return 1;
    bare.setFocus();
    std::vector<double> bareLatencies;
    for (int key = 0; key < 200; ++key) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(&bare, text[key % text.size()].toLatin1());
        bare.repaint();
        QCoreApplication::sendPostedEvents();
        bareLatencies.push_back(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(20);
    }
    std::printf("bare field             median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu keys)\n",
                percentile(bareLatencies, 0.5), percentile(bareLatencies, 0.99), percentile(bareLatencies, 1.0),
                bareLatencies.size());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    int entries = 10'000;
    int seconds = 60;
    fs::path corpus;
    bool studio = false;
    bool fields = false;
    for (int index = 1; index < argc; ++index) {
        if (std::string(argv[index]) == "--studio") studio = true;
        if (std::string(argv[index]) == "--fields") fields = true;
    }
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string option = argv[index];
        if (option == "--studio" || option == "--fields") {
            --index;
            continue;
        }
        if (option == "--entries") entries = std::stoi(argv[index + 1]);
        else if (option == "--corpus") corpus = argv[index + 1];
        else if (option == "--seconds") seconds = std::stoi(argv[index + 1]);
    }
    // As the program does.
    HeapPages::configureAllocator();
    if (VIPS_INIT(argv[0]) != 0) return 1;
    qputenv("BRAE_DISABLE_AUTO_UPDATE", "1");
    WebPreview::prepareBrowserEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomwright"));
    QApplication::setOrganizationName(QStringLiteral("Loomwright"));
    // The windows are drawn in the style the program sets on start.
    FieldFrameStyle::install();

    loomwright::bench::ScratchFolder scratch("measure-window");
    if (corpus.empty()) {
        corpus = scratch.path() / "Corpus.loomwright";
        loomwright::bench::writeCorpusProject(corpus, entries, 1);
    }
    if (fields) return measureFields(corpus);
    return studio ? measureStudio(corpus) : measure(corpus, seconds);
}
