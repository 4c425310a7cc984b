// Typing in the entry editor of a 10,000-entry site, side by side with a bare
// QPlainTextEdit holding the same text, offscreen:
//   typing/10000       one key event to the model updated and the editor's viewport
//                      repainted, against the same key event and repaint in the bare widget;
//                      counters give the median and 99th percentile of each and their ratios
//                      (target: both ratios under 1.2)
//   typing/100000words the same on an entry of 100,000 words (target: no keystroke over 16 ms)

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
#include <QMap>
#include <QPlainTextEdit>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "ScratchFolder.h"
#include "editor/EntryEditorView.h"
#include "editor/MarkdownTextEditor.h"
#include "model/AppModel.h"
#include "model/KeychainBackend.h"
#include "model/ProjectFileWorker.h"
#include "model/Scheduler.h"
#include "model/SettingsStore.h"
#include "model/UserInteraction.h"
#include "model/Workspace.h"
#include "views/ContentView.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;

// Delays that run only when the benchmark says so, by the length they were asked for.
class HeldScheduler : public Scheduler {
public:
    Handle schedule(double seconds, std::function<void()> action) override {
        pending_[++last_] = {seconds, std::move(action)};
        return last_;
    }
    void cancel(Handle handle) override { pending_.erase(handle); }
    double now() const override { return 0; }

    // Takes out the action waiting `seconds`; empty when there is none.
    std::function<void()> take(double seconds) {
        for (auto item = pending_.begin(); item != pending_.end(); ++item) {
            if (item->second.first != seconds) continue;
            std::function<void()> action = std::move(item->second.second);
            pending_.erase(item);
            return action;
        }
        return {};
    }

private:
    Handle last_ = 0;
    std::map<Handle, std::pair<double, std::function<void()>>> pending_;
};

class SilentInteraction : public UserInteraction {
public:
    AlertResponse runAlert(const AlertRequest&) override { return {}; }
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest&) override { return {}; }
    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest&) override { return std::nullopt; }
};

class MemorySettings : public SettingsStore {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override { values_[key] = value; }
    void remove(const QString& key) override { values_.remove(key); }

private:
    QMap<QString, QVariant> values_;
};

class NoWorkspace : public Workspace {
public:
    bool openURL(const std::string&) override { return false; }
    void revealInFileManager(const std::filesystem::path&) override {}
    bool moveToTrash(const std::filesystem::path&) override { return false; }
    std::optional<std::filesystem::path> applicationForDesktopID(const std::string&) override { return std::nullopt; }
    bool openFiles(const std::vector<std::filesystem::path>&, const std::filesystem::path&) override { return false; }
};

class SystemClock : public loomwright::Clock {
public:
    Date now() const override { return currentDate(); }
};

class NoUpdateCheck : public Environment {
public:
    std::optional<std::string> value(const std::string& name) const override {
        if (name == "BRAE_DISABLE_AUTO_UPDATE") return "1";
        return std::nullopt;
    }
};

class EmptyKeychain : public KeychainBackend {
public:
    std::optional<std::string> load(const std::string&, bool) override { return std::nullopt; }
    void remove(const std::string&) override {}
    void insert(const std::string&, const std::string&, bool) override {}
};

void waitUntil(const std::function<bool()>& condition) {
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A model with the project open, its first entry being edited; its scheduler holds every delay.
struct OpenModel {
    std::shared_ptr<HeldScheduler> scheduler = std::make_shared<HeldScheduler>();
    std::unique_ptr<AppModel> model;

    explicit OpenModel(const std::filesystem::path& folder) {
        model = std::make_unique<AppModel>(AppServices{
            std::make_shared<SilentInteraction>(), scheduler, std::make_shared<MemorySettings>(),
            std::make_shared<NoWorkspace>(), std::make_shared<SystemClock>(), std::make_shared<NoUpdateCheck>(),
            std::make_shared<EmptyKeychain>()});
        model->openProject(folder, "Loading site…");
        waitUntil([&] { return !model->isLoadingProject(); });
        if (!model->selectedEntry()) throw std::runtime_error("the project was not adopted");
        settle();
        // The first preview of the whole site, so that later renders are of one entry.
        if (std::function<void()> render = scheduler->take(5.0)) {
            render();
            settle();
        }
    }

    // Waits for whatever the worker has been given.
    void settle() {
        bool done = false;
        model->projectFileWorker().run<int>([] { return 0; }, model.get(), [&](JobOutcome<int>) { done = true; });
        waitUntil([&] { return done; });
        QThreadPool::globalInstance()->waitForDone();
    }
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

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
    OpenModel open(folder);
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
    if (model.selectedEntry()->markdown->size() != std::size_t(editor->text().toUtf8().size()))
        throw std::runtime_error("the model did not follow the editor");
    const double median = percentile(times[0], 0.5);
    const double p99 = percentile(times[0], 0.99);
    state.counters["editorMedian_ms"] = median;
    state.counters["editorP99_ms"] = p99;
    state.counters["editorMax_ms"] = *std::max_element(times[0].begin(), times[0].end());
    state.counters["bareMedian_ms"] = percentile(times[1], 0.5);
    state.counters["bareP99_ms"] = percentile(times[1], 0.99);
    state.counters["medianRatio"] = median / percentile(times[1], 0.5);
    state.counters["p99Ratio"] = p99 / percentile(times[1], 0.99);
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
