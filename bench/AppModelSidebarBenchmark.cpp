// The entry sidebar on the 10,000-entry corpus, in a real window on the offscreen
// platform: the list read again from scratch (all 10,000 rows after a search that showed
// none; target under 20 ms), and one keystroke in the search field (target under 10 ms).
// Each time covers the model's filtering, the list model's reset, the selection shown
// again and one synchronous paint of the rows in view.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "QuietServices.h"
#include "app/model/AppModel.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/window/ContentView.h"

namespace {

using namespace loomwright;

struct Window {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ContentView> root;
    EntrySidebarView* sidebar = nullptr;

    explicit Window(const LoomwrightSite& site) {
        model = std::make_unique<AppModel>(quiet::services(quiet::confirming()));
        root = std::make_unique<ContentView>(*model, ContentView::Options{});
        root->resize(ContentView::minimumWindowSize);
        root->show();
        model->setSite(site);
        sidebar = root->findChild<EntrySidebarView*>();
        // One selected entry, as while editing.
        model->setEntrySelection({site.entries[site.entries.size() / 2].id});
        QApplication::processEvents();
    }

    void paint() { sidebar->list()->viewport()->repaint(); }
};

void resetAllRows(benchmark::State& state, const LoomwrightSite* site) {
    Window window(*site);
    for (auto _ : state) {
        state.PauseTiming();
        window.sidebar->searchField()->setText(QStringLiteral("no title holds this"));
        state.ResumeTiming();
        window.sidebar->searchField()->clear();
        window.paint();
    }
    state.counters["rows"] = window.sidebar->listModel()->rowCount();
}

// Typing the last letter of a word and taking it back again.
void searchKeystroke(benchmark::State& state, const LoomwrightSite* site) {
    Window window(*site);
    bool longer = false;
    for (auto _ : state) {
        window.sidebar->searchField()->setText(longer ? QStringLiteral("the") : QStringLiteral("th"));
        window.paint();
        longer = !longer;
    }
    state.counters["rows"] = window.sidebar->listModel()->rowCount();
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

    std::cerr << "Making a corpus of 10000 entries…\n";
    const LoomwrightSite site = bench::makeCorpusSite(10'000, 1);
    benchmark::RegisterBenchmark("AppModel/sidebar/resetAllRows/10000", resetAllRows, &site)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AppModel/sidebar/searchKeystroke/10000", searchKeystroke, &site)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
