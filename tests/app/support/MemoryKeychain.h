#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/KeychainBackend.h"

namespace loomwright::testing {

// A keyring in memory: per account a synchronised and a local item. It can be told to
// refuse writes (inserts and replacements) of either kind, and removals, and it logs every
// call as "load sync account", "remove account", "insert local account", "replace sync
// account", "remove local account" and so on.
class MemoryKeychain : public KeychainBackend {
public:
    // (account, synchronizable) → text.
    std::map<std::pair<std::string, bool>, std::string> items;
    bool refusesSynchronizedInserts = false;
    bool refusesLocalInserts = false;
    // Accounts whose writes of either kind are refused.
    std::set<std::string> refusedAccounts;
    bool refusesRemovals = false;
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

    void replace(const std::string& text, const std::string& account, bool synchronizable) override {
        calls.push_back("replace " + kind(synchronizable) + " " + account);
        if ((synchronizable ? refusesSynchronizedInserts : refusesLocalInserts) || refusedAccounts.contains(account))
            throw KeychainError("The keyring refused the item.");
        items[{account, synchronizable}] = text;
    }

    void removeVariant(const std::string& account, bool synchronizable) override {
        calls.push_back("remove " + kind(synchronizable) + " " + account);
        if (refusesRemovals && items.contains({account, synchronizable}))
            throw KeychainError("The keyring refused to remove the item.");
        items.erase({account, synchronizable});
    }

private:
    static std::string kind(bool synchronizable) { return synchronizable ? "sync" : "local"; }
};

}  // namespace loomwright::testing
