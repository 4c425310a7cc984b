/*
 * Adapts the self-updater to the UpdateInstaller interface, using parameters gathered once, at
 * construction, for each install.
 */
#include "app/updates/SelfUpdaterInstaller.h"

namespace loomwright {

namespace {

// Dropping this handle does not stop the script; that takes a call to abandon.
class StartedSwapHandle final : public UpdateInstaller::PendingSwap {
public:
    explicit StartedSwapHandle(SelfUpdater::StartedSwap swap) : swap_(std::move(swap)) {}
    void abandon() override { swap_.abandon(); }

private:
    SelfUpdater::StartedSwap swap_;
};

}  // namespace

SelfUpdaterInstaller::SelfUpdaterInstaller(std::function<bool()> closeWindowsAndQuit)
    : parameters_(SelfUpdater::forRunningProgram()), closeWindowsAndQuit_(std::move(closeWindowsAndQuit)) {}

std::shared_ptr<UpdateInstaller::PendingSwap> SelfUpdaterInstaller::install(const UpdateInfo& update,
                                                                            std::stop_token stop) {
    // Blocks until the swap is started; exceptions from the checks pass through, and then no
    // handle exists.
    return std::make_shared<StartedSwapHandle>(SelfUpdater::install(update, parameters_, stop));
}

}  // namespace loomwright
