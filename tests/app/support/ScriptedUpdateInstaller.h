#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/model/UpdateInstaller.h"
#include "core/support/LoomwrightError.h"

namespace loomwright::testing {

// Reads manifests with a client that trusts the test's certificate authority, and plays
// the installation: it records each update, fails with `failure` when set, and answers the
// request to close the windows and quit with `windowsClose`.
class ScriptedUpdateInstaller : public UpdateInstaller {
public:
    explicit ScriptedUpdateInstaller(const std::filesystem::path& authorities) : session_(authorities) {}

    std::optional<std::string> failure;
    bool windowsClose = true;
    std::atomic<int> abandoned = 0;
    int quitRequests = 0;

    std::vector<UpdateInfo> installed() const {
        const std::lock_guard lock(mutex_);
        return installed_;
    }

    const HttpClient& session() const override { return session_; }

    std::shared_ptr<PendingSwap> install(const UpdateInfo& update, std::stop_token) override {
        {
            const std::lock_guard lock(mutex_);
            installed_.push_back(update);
        }
        if (failure) throw LoomwrightError(*failure);
        return std::make_shared<Swap>(abandoned);
    }

    bool closeWindowsAndQuit() override {
        ++quitRequests;
        return windowsClose;
    }

private:
    class Swap : public PendingSwap {
    public:
        explicit Swap(std::atomic<int>& abandoned) : abandoned_(abandoned) {}
        void abandon() override { ++abandoned_; }

    private:
        std::atomic<int>& abandoned_;
    };

    HttpClient session_;
    mutable std::mutex mutex_;
    std::vector<UpdateInfo> installed_;
};

}  // namespace loomwright::testing
