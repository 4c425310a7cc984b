// The live preview of a window on a synthetic project of 10,000 entries, in the real
// browser engine (run under scripts/with-desktop: it needs a display):
//   reloadAfterRender  from a finished preview render of an entry (the model's preview
//                      revision rises) to its page read again from disk and painted
//                      (target: under 300 ms); the render itself runs untimed before
//   loaded_ms          the share of that up to the engine's end of the load

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "app/model/AppModel.h"
#include "app/views/PreviewPaneView.h"
#include "app/views/WebPreview.h"
#include "app/window/ContentView.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectStore.h"

namespace {

using namespace loomwright;
using SteadyClock = std::chrono::steady_clock;

double millisecondsBetween(SteadyClock::time_point start, SteadyClock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// A project window's model and preview pane, shown at the default window's pane width.
struct PreviewWindow {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ContentView> window;
    std::unique_ptr<PreviewPaneView> pane;
    QWebEngineView* view = nullptr;
    int loads = 0;
    int paints = 0;
    SteadyClock::time_point loaded;
    SteadyClock::time_point painted;

    explicit PreviewWindow(const std::filesystem::path& folder) {
        model = std::make_unique<AppModel>(quiet::services(std::make_shared<quiet::AnsweringInteraction>()));
        model->openProject(folder, "Loading site…");
        quiet::waitUntil([&] { return !model->isLoadingProject(); });
        if (!model->selectedEntry()) throw std::runtime_error("the project was not adopted");
        QThreadPool::globalInstance()->waitForDone();
        window = std::make_unique<ContentView>(*model, ContentView::Options{});
        pane = std::make_unique<PreviewPaneView>(*model, *window);
        pane->resize(600, 860);
        pane->show();
        view = pane->webPreview()->webView();
        if (!view) throw std::runtime_error("no browser engine: run under scripts/with-desktop");
        // "Painted": two animation frames after the load, the first frame of the page is on
        // screen. The page's title carries the count back.
        QObject::connect(view->page(), &QWebEnginePage::loadFinished, [this](bool) {
            loaded = SteadyClock::now();
            ++loads;
            view->page()->runJavaScript(QStringLiteral(
                "requestAnimationFrame(function(){requestAnimationFrame(function(){document.title='painted-%1'})})")
                                            .arg(loads));
        });
        QObject::connect(view->page(), &QWebEnginePage::titleChanged, [this](const QString& title) {
            if (!title.startsWith(QStringLiteral("painted-"))) return;
            painted = SteadyClock::now();
            ++paints;
        });
        quiet::waitUntil([&] { return paints > 0; });
    }
};

void reloadAfterRender(benchmark::State& state, const std::filesystem::path& folder) {
    PreviewWindow preview(folder);
    AppModel& model = *preview.model;
    const std::string entryID = model.selectedEntry()->id;
    double loaded = 0;
    int reloads = 0;
    for (auto _ : state) {
        // The render of the edited entry, as the worker makes it, off the clock.
        StaticSiteGenerator::previewEntry(entryID, *model.site(), *model.projectURL());
        const int paints = preview.paints;
        const auto start = SteadyClock::now();
        model.setPreviewRevision(model.previewRevision() + 1);
        quiet::waitUntil([&] { return preview.paints > paints; });
        loaded += millisecondsBetween(start, preview.loaded);
        ++reloads;
        state.SetIterationTime(millisecondsBetween(start, preview.painted) / 1000);
    }
    state.counters["loaded_ms"] = loaded / reloads;
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    WebPreview::prepareBrowserEngine();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const bench::ScratchFolder scratch("app-model-preview");
    std::cerr << "Writing a corpus of 10000 entries and its preview…\n";
    const std::filesystem::path big = scratch.path() / "big.loomwright";
    bench::writeCorpusProject(big, 10'000, 1);
    StaticSiteGenerator::preview(ProjectStore::load(big), big);

    benchmark::RegisterBenchmark("AppModel/previewReloadAfterRender/10000", reloadAfterRender, big)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(30);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
