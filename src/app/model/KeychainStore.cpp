#include "app/model/KeychainStore.h"

#include "app/model/KeychainBackend.h"

std::string loomwright::KeychainStore::readKey(KeychainBackend& keychain, const std::string& account) {
    if (auto synchronised = keychain.load(account, true)) return *synchronised;
    auto local = keychain.load(account, false);
    if (!local) return {};
    try {
        keychain.replace(*local, account, true);
    } catch (const KeychainError&) {
        // The local item stays; the next start tries again.
        return *local;
    }
    try {
        keychain.removeVariant(account, false);
    } catch (const KeychainError&) {
        // The synchronised copy is read first, so the local one left behind is never used.
    }
    return *local;
}

void loomwright::KeychainStore::storeKey(KeychainBackend& keychain, const std::string& text,
                                         const std::string& account) {
    try {
        keychain.replace(text, account, true);
    } catch (const KeychainError&) {
        // A local item only, written before the synchronised one goes: a read prefers the
        // synchronised item, so the old key must not stay there.
        keychain.replace(text, account, false);
        keychain.removeVariant(account, true);
        return;
    }
    try {
        keychain.removeVariant(account, false);
    } catch (const KeychainError&) {
        // The new synchronised item is the one every read finds.
    }
}
