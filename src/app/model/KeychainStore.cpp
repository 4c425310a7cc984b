#include "model/KeychainStore.h"

#include "model/KeychainBackend.h"

std::string loomwright::KeychainStore::readKey(KeychainBackend& keychain, const std::string& account) {
    if (auto synchronised = keychain.load(account, true)) return *synchronised;
    auto local = keychain.load(account, false);
    if (!local) return {};
    keychain.remove(account);
    try {
        keychain.insert(*local, account, true);
    } catch (const KeychainError&) {
        try {
            keychain.insert(*local, account, false);
        } catch (const KeychainError&) {
            // The key still serves this window; the next start tries again.
        }
    }
    return *local;
}

void loomwright::KeychainStore::storeKey(KeychainBackend& keychain, const std::string& text,
                                         const std::string& account) {
    keychain.remove(account);
    try {
        keychain.insert(text, account, true);
    } catch (const KeychainError&) {
        keychain.insert(text, account, false);
    }
}
