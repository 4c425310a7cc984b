#pragma once

#include <chrono>
#include <memory>

#include <QPointer>

#include "app/model/KeychainBackend.h"

namespace QKeychain {
class Job;
}

namespace loomwright {

// The program's keychain: items in the user's keyring through the Secret Service
// (QtKeychain), never anywhere else. QtKeychain's plain-text fallback is off, so a key is
// never written in clear: where no keyring answers, storing fails.
//
// Synchronised items belong to the program's service; local ones to a second service
// beside it, since the Secret Service has no notion of synchronising.
//
// QtKeychain works asynchronously; each call here runs its request in a local event loop
// (user input excluded) and gives up after `timeout`, so a keyring that never answers
// costs the window at most that long.
class SecretServiceKeychain final : public KeychainBackend {
public:
    static constexpr const char* localService = "com.brae.loomwright-cms.local";

    explicit SecretServiceKeychain(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    ~SecretServiceKeychain() override;

    std::optional<std::string> load(const std::string& account, bool synchronizable) override;
    void remove(const std::string& account) override;
    void insert(const std::string& text, const std::string& account, bool synchronizable) override;
    void replace(const std::string& text, const std::string& account, bool synchronizable) override;
    void removeVariant(const std::string& account, bool synchronizable) override;

private:
    struct Outcome;

    // Writes the item whether or not one is there; throws KeychainError when refused.
    void write(const std::string& text, const std::string& account, bool synchronizable);

    // The error for a request that failed: the keyring's own words, or `otherwise` when it
    // gave none; when no keyring could be reached, a sentence saying so and what starts one
    // comes first.
    KeychainError refusal(const Outcome& outcome, const char* otherwise) const;

    // Runs the job to its end. A job that does not end in time is left to finish on its
    // own and delete itself.
    Outcome run(std::unique_ptr<QKeychain::Job> job);

    std::chrono::milliseconds timeout_;
    // A request that timed out and has not ended. QtKeychain runs requests one after
    // another, so every later one would wait behind it: they fail at once instead.
    QPointer<QKeychain::Job> unanswered_;
};

}  // namespace loomwright
