#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/KeychainBackend.h"

namespace loomwright::testing {

// A keyring in memory: per account a synchronised and a local item. It can be told to
// refuse inserts of either kind, and it logs every call as "load sync account",
// "remove account", "insert local account" and so on.
class MemoryKeychain : public KeychainBackend {
public:
    // (account, synchronizable) → text.
    std::map<std::pair<std::string, bool>, std::string> items;
    bool refusesSynchronizedInserts = false;
    bool refusesLocalInserts = false;
    // Accounts whose inserts of either kind are refused.
    std::set<std::string> refusedAccounts;
    std::vector<std::string> calls;

    std::optional<std::string> load(const std::string& account, bool synchronizable) override {
        calls.push_back("load " + kind(synchronizable) + " " + account);
        const auto found = items.find({account, synchronizable});
        if (found == items.end()) return std::nullopt;
        return found->second;
    }

    void remove(const std::string& account) override {
        calls.push_back("remove " + account);
        items.erase({account, true});
        items.erase({account, false});
    }

    void insert(const std::string& text, const std::string& account, bool synchronizable) override {
        calls.push_back("insert " + kind(synchronizable) + " " + account);
        if ((synchronizable ? refusesSynchronizedInserts : refusesLocalInserts) || refusedAccounts.contains(account))
            throw KeychainError("The keyring refused the item.");
        if (items.contains({account, synchronizable})) throw KeychainError("The item already exists.");
        items[{account, synchronizable}] = text;
    }

private:
    static std::string kind(bool synchronizable) { return synchronizable ? "sync" : "local"; }
};

}  // namespace loomwright::testing
