#pragma once

#include <functional>

#include "app/model/UpdateInstaller.h"
#include "app/updates/SelfUpdater.h"

namespace loomwright {

// The program's installer: the self-updater with this process's parameters, and the
// application's own way of closing its windows and quitting.
class SelfUpdaterInstaller final : public UpdateInstaller {
public:
    explicit SelfUpdaterInstaller(std::function<bool()> closeWindowsAndQuit);

    const HttpClient& session() const override { return parameters_.session; }
    std::shared_ptr<PendingSwap> install(const UpdateInfo& update, std::stop_token stop) override;
    bool closeWindowsAndQuit() override { return closeWindowsAndQuit_(); }

private:
    SelfUpdater::Parameters parameters_;
    std::function<bool()> closeWindowsAndQuit_;
};

}  // namespace loomwright
