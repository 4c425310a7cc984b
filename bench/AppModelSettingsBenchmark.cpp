// Typing in the settings window beside a project window of a 10,000-entry site, offscreen.
// Each keystroke is timed from the key event to the repaint of both windows:
//   settingsKey    a letter typed into the site's title on the General tab
//   bodyKey        a letter typed into the edited entry's body, side by side
//   unscopedTitle  the same title edit made through the funnel that touches everything, as
//                  every settings keystroke did before a change said what it touched
// Counters give the median, 99th percentile and longest of each (target: a settings key
// under 16 ms at the 99th percentile over 200 keys).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/settings/SettingsView.h"
#include "app/window/ContentView.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;

void sendLetter(QWidget* target, char letter) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
    QApplication::sendEvent(target, &release);
}

void recordCounters(benchmark::State& state, const char* name, std::vector<double> times) {
    state.counters[std::string(name) + "Median_ms"] = quiet::percentile(times, 0.5);
    state.counters[std::string(name) + "P99_ms"] = quiet::percentile(times, 0.99);
    state.counters[std::string(name) + "Max_ms"] = *std::max_element(times.begin(), times.end());
}

void typing(benchmark::State& state, const std::filesystem::path& folder) {
    quiet::OpenModel open(folder);
    AppModel& model = *open.model;
    model.setSelectedEntryID(model.site()->entries.back().id);
    model.setSelectedEntryIDs({model.site()->entries.back().id});
    ContentView window(model, {});
    window.resize(1400, 900);
    window.show();
    SettingsView settings(model);
    settings.show();
    QApplication::processEvents();
    auto* title = settings.findChild<QLineEdit*>(QStringLiteral("siteTitle"));
    auto* editor = window.findChild<MarkdownTextEditor*>();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(editor->text().size() / 2));
    editor->setTextCursor(cursor);
    // Both windows count as shown; the key events go straight to the field being typed in.
    auto repaint = [&] {
        window.repaint();
        settings.repaint();
    };

    std::vector<double> times[3];
    int typed = 0;
    for (auto _ : state) {
        const char letter = char('a' + typed++ % 26);
        auto start = Clock::now();
        sendLetter(title, letter);
        repaint();
        times[0].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

        start = Clock::now();
        sendLetter(editor, letter);
        repaint();
        times[1].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

        start = Clock::now();
        model.updateSite([&](LoomwrightSite& site) { site.title += letter; });
        repaint();
        times[2].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (title->text().toStdString() != model.site()->title) throw std::runtime_error("the title field fell behind");
    recordCounters(state, "settingsKey", times[0]);
    recordCounters(state, "bodyKey", times[1]);
    recordCounters(state, "unscopedTitle", times[2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const bench::ScratchFolder scratch("app-model-settings");
    std::cerr << "Writing a corpus of 10000 entries…\n";
    const std::filesystem::path big = scratch.path() / "big.loomwright";
    bench::writeCorpusProject(big, 10'000, 1);

    benchmark::RegisterBenchmark("AppModelSettings/typing/10000", typing, big)->Unit(benchmark::kMillisecond)->Iterations(200);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
