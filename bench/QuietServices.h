#pragma once

// The desktop seams of a window model that runs without anybody at the window: for the
// benchmarks and the crash-safety programs, which time or kill the model, not the desktop.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QThreadPool>
#include <QEventLoop>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QVariant>

#include "app/model/AppModel.h"
#include "app/model/AppServices.h"
#include "app/model/KeychainBackend.h"
#include "app/model/ProjectFileWorker.h"
#include "app/model/Scheduler.h"
#include "app/model/SettingsStore.h"
#include "app/model/UserInteraction.h"
#include "app/model/Workspace.h"
#include "app/platform/SystemClock.h"

namespace loomwright::quiet {

// A zero delay is the next turn of the event loop, as at the window: work the model spreads
// over turns (the copy of a big site) goes on, and only the real delays are held.
inline bool runsOnNextTurn(double seconds, std::function<void()>& action) {
    if (seconds > 0) return false;
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(action));
    return true;
}

// Delays that never come due: what is timed is the operation, not what it schedules.
class HeldScheduler : public Scheduler {
public:
    Handle schedule(double seconds, std::function<void()> action) override {
        runsOnNextTurn(seconds, action);
        return ++last_;
    }
    void cancel(Handle) override {}
    double now() const override { return 0; }

private:
    Handle last_ = 0;
};

// Delays that run only when the benchmark says so, by the length they were asked for.
class TakingScheduler : public Scheduler {
public:
    Handle schedule(double seconds, std::function<void()> action) override {
        if (runsOnNextTurn(seconds, action)) return ++last_;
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

// Answers every alert with `button` (-1: closed without one) and `text`; cancels panels.
class AnsweringInteraction : public UserInteraction {
public:
    int button = -1;
    QString text;
    int alerts = 0;
    std::chrono::steady_clock::time_point lastAlert;

    AlertResponse runAlert(const AlertRequest&) override {
        lastAlert = std::chrono::steady_clock::now();
        ++alerts;
        return {.button = button, .text = text};
    }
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

// Only the switch that keeps the automatic update check off the network.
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
    void replace(const std::string&, const std::string&, bool) override {}
    void removeVariant(const std::string&, bool) override {}
};

// Answers every alert with its first button and the name "Bench" (folder prompts).
inline std::shared_ptr<AnsweringInteraction> confirming() {
    auto interaction = std::make_shared<AnsweringInteraction>();
    interaction->button = 0;
    interaction->text = QStringLiteral("Bench");
    return interaction;
}

inline AppServices services(std::shared_ptr<UserInteraction> interaction = std::make_shared<AnsweringInteraction>(),
                            std::shared_ptr<Scheduler> scheduler = std::make_shared<HeldScheduler>()) {
    return {std::move(interaction),           std::move(scheduler),
            std::make_shared<MemorySettings>(), std::make_shared<NoWorkspace>(),
            std::make_shared<SystemClock>(),    std::make_shared<NoUpdateCheck>(),
            std::make_shared<EmptyKeychain>()};
}

// Runs the event loop until `condition` holds.
inline void waitUntil(const std::function<bool()>& condition) {
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Waits until the jobs handed to the model's worker so far, and the background loads, have
// run and their results came back.
inline void settle(AppModel& model) {
    bool done = false;
    model.projectFileWorker().run<int>([] { return 0; }, &model, [&](JobOutcome<int>) { done = true; });
    waitUntil([&] { return done; });
    QThreadPool::globalInstance()->waitForDone();
}

// The value below which `fraction` of the values lie.
inline double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// A model with the project open, its first entry being edited; its scheduler holds every delay.
struct OpenModel {
    std::shared_ptr<TakingScheduler> scheduler = std::make_shared<TakingScheduler>();
    std::unique_ptr<AppModel> model;

    explicit OpenModel(const std::filesystem::path& folder) {
        model = std::make_unique<AppModel>(services(std::make_shared<AnsweringInteraction>(), scheduler));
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

    void settle() { quiet::settle(*model); }
};

}  // namespace loomwright::quiet
