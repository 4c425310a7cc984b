#pragma once

#include <memory>
#include <stop_token>

#include "core/services/UpdateInfo.h"
#include "core/support/HttpClient.h"

namespace loomwright {

// Reads the update manifest and installs updates for the model. The program installs with
// the self-updater and quits through the application; tests script both.
class UpdateInstaller {
public:
    // An installed update whose swap waits for the program to end.
    class PendingSwap {
    public:
        virtual ~PendingSwap() = default;
        // Ends the waiting swap and removes its work: the installed program stays as it is.
        virtual void abandon() = 0;
    };

    virtual ~UpdateInstaller() = default;

    // The client the manifest is read with.
    virtual const HttpClient& session() const = 0;
    // Downloads, checks and unpacks the update and starts its swap; blocks, off the main
    // thread. Throws what failed.
    virtual std::shared_ptr<PendingSwap> install(const UpdateInfo& update, std::stop_token stop) = 0;
    // On the main thread: closes every window through its own close path (unsaved projects
    // are saved), then quits. False, quitting nothing, when a window stayed open because its
    // project could not be saved; that window shows why.
    virtual bool closeWindowsAndQuit() = 0;
};

}  // namespace loomwright
