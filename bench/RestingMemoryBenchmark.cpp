// What the window model keeps resident when the writer rests, on a synthetic project of
// 2,000 entries, with the allocator set up as the program sets it:
//   afterSaves   the project opened and left alone until the freed heap went back (its
//                resting size), then 60 one-letter edits, each rendered in the preview, saved
//                and built as Save and Build does, and left alone again. Counters: the resident size at both rests and
//                their ratio (residentRatio, target at most 1.5), and the heap in use at both.
// The rests run on virtual time: the model's delays and the wait for quiet are taken as they
// come due, and only the return of the freed heap itself runs as it does in the program.

#include <malloc.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QCoreApplication>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "ProcessFigures.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "app/model/AppModel.h"
#include "app/model/FreedMemory.h"
#include "app/support/VirtualScheduler.h"
#include "core/support/HeapPages.h"

namespace {

using namespace loomwright;

constexpr int corpusEntries = 2'000;
constexpr int saves = 60;
// Longer than the wait for quiet before the freed heap goes back.
constexpr double restSeconds = 40;

// Leaves the program alone for restSeconds: what was freed meanwhile reaches the wait for
// quiet, the wait comes due, and the heap goes back on the pool as in the program.
void rest(AppModel& model, testing::VirtualScheduler& quietTime) {
    quiet::settle(model);
    QCoreApplication::processEvents();
    quietTime.advance(restSeconds);
    QThreadPool::globalInstance()->waitForDone();
}

double residentMiB() { return static_cast<double>(ProcessFigures::statusKiB("VmRSS")) / 1024.0; }
double heapInUseMiB() { return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

void afterSaves(benchmark::State& state, const std::filesystem::path& folder) {
    const auto quietTime = std::make_shared<testing::VirtualScheduler>();
    setFreedMemoryScheduler(quietTime);
    double opened = 0;
    double saved = 0;
    double heapOpened = 0;
    double heapSaved = 0;
    for (auto _ : state) {
        quiet::OpenModel open(folder);
        rest(*open.model, *quietTime);
        opened = residentMiB();
        heapOpened = heapInUseMiB();
        std::string text = open.model->selectedEntry()->markdown.value_or("");
        for (int save = 0; save < saves; ++save) {
            text.push_back('a' + static_cast<char>(save % 26));
            open.model->updateSelectedContent(text);
            // The writer looks at the preview of the change, then saves it.
            if (std::function<void()> render = open.scheduler->take(2.0)) render();
            open.settle();
            open.model->saveAndBuild();
            quiet::waitUntil([&] { return !open.model->isWorking(); });
            if (open.model->showingAlert()) throw std::runtime_error("the build failed: " + open.model->alertMessage());
            open.settle();
        }
        rest(*open.model, *quietTime);
        saved = residentMiB();
        heapSaved = heapInUseMiB();
    }
    setFreedMemoryScheduler(nullptr);
    state.counters["restingAfterOpen_MiB"] = opened;
    state.counters["restingAfterSaves_MiB"] = saved;
    state.counters["residentRatio"] = saved / opened;
    state.counters["heapAfterOpen_MiB"] = heapOpened;
    state.counters["heapAfterSaves_MiB"] = heapSaved;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does before anything else.
    HeapPages::configureAllocator();
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const bench::ScratchFolder scratch("resting-memory");
    std::cerr << "Writing a corpus of " << corpusEntries << " entries…\n";
    const std::filesystem::path folder = scratch.path() / "corpus.loomwright";
    bench::writeCorpusProject(folder, corpusEntries, 1);

    benchmark::RegisterBenchmark("RestingMemory/afterSaves/2000", afterSaves, folder)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
