// Typing in the entry editor of a 10,000-entry site, and opening an entry of one long line there;
// typing side by side with a bare QPlainTextEdit holding the same text, offscreen:
//   typing/10000       one key event to the model updated and the editor's viewport
//                      repainted, against the same key event and repaint in the bare widget;
//                      counters give the median and 99th percentile of each and their ratios
//                      (target: both ratios under 1.2)
//   typing/100000words the same on an entry of 100,000 words (target: no keystroke over 16 ms)
//   selectOneLine/1MB  selecting, in the sidebar's way, an entry whose body is one line of a
//                      million "[" (no break opportunity in it), from another entry: the time
//                      until the editor has painted it (shown_ms), then until a click in the
//                      body and a typed key have reached the model (editable_ms), with
//                      whatever the selection starts beside it (the body's word count)
//                      (target: editable_ms under 100)
//   selectOneLine/100KB the same with a line of 100,000 "x"
//   plainTextDifferential long random sequences of edits in the entry editor and in a plain
//                      text box given the same body (lines of 4,095 to 300,000 units, line
//                      feeds, "\r\n" and lone "\r"), each iteration new seeds; fails at the
//                      first difference; counters give the steps and the stored units compared

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "app/editor/EntryEditorView.h"
#include "app/editor/PlainTextDifferential.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/window/ContentView.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;

// One typed letter: the key press and release, then a synchronous repaint of what shows it.
double typeLetter(QWidget* target, QWidget* viewport, char letter) {
    const auto start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
    QApplication::sendEvent(target, &release);
    viewport->repaint();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void typing(benchmark::State& state, const std::filesystem::path& folder, int words) {
    quiet::OpenModel open(folder);
    AppModel& model = *open.model;
    model.setSelectedEntryID(model.site()->entries.back().id);
    model.setSelectedEntryIDs({model.site()->entries.back().id});
    if (words > 0) {
        std::string body;
        body.reserve(std::size_t(words) * 7);
        const char* const sample[] = {"quiet", "river", "stone", "lantern", "meadow", "the", "of", "harbour"};
        for (int word = 0; word < words; ++word) {
            body += sample[word % 8];
            body += (word % 14 == 13) ? ".\n\n" : " ";
        }
        model.updateSelectedContent(body);
    }
    ContentView view(model, {});
    view.resize(1400, 900);
    view.show();
    auto* editor = view.findChild<MarkdownTextEditor*>();
    const QString text = editor->text();
    QPlainTextEdit bare(text);
    bare.setFont(editor->font());
    bare.resize(editor->size());
    bare.show();
    QApplication::processEvents();
    // Both carets in the middle of the text, where a person edits.
    for (QPlainTextEdit* widget : {static_cast<QPlainTextEdit*>(editor), &bare}) {
        QTextCursor cursor = widget->textCursor();
        cursor.setPosition(int(text.size() / 2));
        widget->setTextCursor(cursor);
        widget->setFocus();
    }
    std::vector<double> times[2];
    int typed = 0;
    for (auto _ : state) {
        const char letter = char('a' + typed++ % 26);
        times[0].push_back(typeLetter(editor, editor->viewport(), letter));
        times[1].push_back(typeLetter(&bare, bare.viewport(), letter));
        state.PauseTiming();
        // What waits for the next turn of the event loop (the word count after a pause).
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (QString::fromStdString(*model.selectedEntry()->markdown) != editor->text())
        throw std::runtime_error("the model did not follow the editor");

    // What the status line costs once the typing pauses: the word count of the whole body.
    const auto countStart = Clock::now();
    benchmark::DoNotOptimize(model.selectedWordCount());
    state.counters["wordCount_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - countStart).count();
    const double median = quiet::percentile(times[0], 0.5);
    const double p99 = quiet::percentile(times[0], 0.99);
    state.counters["editorMedian_ms"] = median;
    state.counters["editorP99_ms"] = p99;
    state.counters["editorMax_ms"] = *std::max_element(times[0].begin(), times[0].end());
    state.counters["bareMedian_ms"] = quiet::percentile(times[1], 0.5);
    state.counters["bareP99_ms"] = quiet::percentile(times[1], 0.99);
    state.counters["medianRatio"] = median / quiet::percentile(times[1], 0.5);
    state.counters["p99Ratio"] = p99 / quiet::percentile(times[1], 0.99);
}

// Selects the entry, waits for the editor to paint it, then clicks into the middle of its
// body and types a key, as a person does on opening it.
void selectOneLine(benchmark::State& state, const std::filesystem::path& folder, QChar character, int length) {
    quiet::OpenModel open(folder);
    AppModel& model = *open.model;
    const std::string ordinary = model.site()->entries.front().id;
    model.addEntry(SiteEntryKind::post);
    const std::string longLine = model.selectedEntry()->id;
    model.updateSelectedContent(QString(length, character).toStdString());
    ContentView view(model, {});
    view.resize(1440, 900);
    view.show();
    QApplication::processEvents();
    auto* editor = view.findChild<MarkdownTextEditor*>();
    std::vector<double> shown;
    std::vector<double> editable;
    for (auto _ : state) {
        state.PauseTiming();
        model.setEntrySelection({ordinary});
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        state.ResumeTiming();

        const auto start = Clock::now();
        model.setEntrySelection({longLine});
        QApplication::processEvents();
        editor->viewport()->repaint();
        shown.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const QPoint middle = editor->viewport()->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, middle, editor->viewport()->mapToGlobal(middle), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, middle, editor->viewport()->mapToGlobal(middle),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &release);
        typeLetter(editor, editor->viewport(), 'a');
        QApplication::processEvents();
        editable.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

        state.PauseTiming();
        if (model.selectedEntry()->markdown->size() != std::size_t(length) + 1)
            throw std::runtime_error("the typed key did not reach the model");
        model.updateSelectedContent(QString(length, character).toStdString());
        // What that edit set going in the background (the body's reading, memory given
        // back) ends before the next selection, as it has long ended when a person selects.
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["shownMedian_ms"] = quiet::percentile(shown, 0.5);
    state.counters["shownMax_ms"] = *std::max_element(shown.begin(), shown.end());
    state.counters["editableMedian_ms"] = quiet::percentile(editable, 0.5);
    state.counters["editableMax_ms"] = *std::max_element(editable.begin(), editable.end());
}

void plainTextDifferential(benchmark::State& state, const std::filesystem::path& folder) {
    quiet::OpenModel open(folder);
    AppModel& model = *open.model;
    model.addEntry(SiteEntryKind::post);
    ContentView view(model, {});
    view.resize(1440, 900);
    view.show();
    QApplication::processEvents();
    auto* editor = view.findChild<MarkdownTextEditor*>();
    editor->setFocus();
    QPlainTextEdit plain;
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    const struct {
        int lines;
        int longest;
        QString lineEnding;
        int steps;
    } bodies[] = {
        {12, 40'000, QStringLiteral("\n"), 3000},
        {12, 40'000, QStringLiteral("\r\n"), 3000},
        {12, 40'000, QStringLiteral("\r"), 2000},
        {12, 40'000, QString(), 3000},
        {4, 300'000, QString(), 400},
    };
    long steps = 0;
    long units = 0;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        for (const auto& body : bodies) {
            std::mt19937 shaping(seed);
            differential::Run run(model, view, *editor, plain, seed++);
            const differential::Counts counts =
                run.run(differential::randomBody(shaping, body.lines, body.longest, body.lineEnding), body.steps);
            steps += counts.steps;
            units += counts.comparedUnits;
            if (!run.failure().empty()) {
                state.SkipWithError(("seed " + std::to_string(seed - 1) + ": " + run.failure()).c_str());
                return;
            }
        }
    }
    state.counters["steps"] = double(steps);
    state.counters["comparedUnits"] = double(units);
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

    const bench::ScratchFolder scratch("app-model-editor");
    std::cerr << "Writing a corpus of 10000 entries…\n";
    const std::filesystem::path big = scratch.path() / "big.loomwright";
    bench::writeCorpusProject(big, 10'000, 1);

    benchmark::RegisterBenchmark("AppModelEditor/typing/10000", typing, big, 0)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1000);
    benchmark::RegisterBenchmark("AppModelEditor/typing/100000words", typing, big, 100'000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(300);
    benchmark::RegisterBenchmark("AppModelEditor/selectOneLine/1MB", selectOneLine, big, QChar(u'['), 1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("AppModelEditor/selectOneLine/100KB", selectOneLine, big, QChar(u'x'), 100'000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("AppModelEditor/plainTextDifferential", plainTextDifferential, big)
        ->Unit(benchmark::kSecond)
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
