/*
 * Runs KeychainStore::storeKey and readKey against an in-memory keychain, whose refusal flags
 * stand for a system keychain that turns requests down. Each table row gives the items before,
 * which requests are refused, whether storing throws, the items left afterwards and the key that a
 * later read returns. Items are keyed by account and a flag that is true for the synchronised
 * item, so one account can hold two.
 */
#include "app/model/KeychainStore.h"

#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/support/MemoryKeychain.h"

namespace loomwright {
namespace {

using Items = std::map<std::pair<std::string, bool>, std::string>;

// When both kinds exist, the synchronised item is the one read. A stale local item that cannot be
// removed is therefore harmless, but a stale synchronised one hides the new local key, so that row
// expects a KeychainError although "new" was written.
TEST(KeychainStore, StoringReplacesTheItemsWithASynchronisedOneOrElseALocalOne) {
    const std::string account = KeychainStore::cloudflareAccount;
    const struct {
        const char* name;
        Items before;
        bool refusesSynchronized;
        bool refusesLocal;
        bool refusesRemovals;
        bool fails;
        Items after;
        const char* read;  // what the next start reads
    } rows[] = {
        {"synchronised", {{{account, false}, "old"}}, false, false, false, false, {{{account, true}, "new"}}, "new"},
        {"replaces a synchronised item", {{{account, true}, "old"}}, false, false, false, false,
         {{{account, true}, "new"}}, "new"},
        {"synchronised refused: local", {{{account, true}, "old"}}, true, false, false, false,
         {{{account, false}, "new"}}, "new"},
        {"both refused: the old key stays", {{{account, true}, "old"}, {{account, false}, "older"}}, true, true, false,
         true, {{{account, true}, "old"}, {{account, false}, "older"}}, "old"},
        {"both refused, nothing stored before", {}, true, true, false, true, {}, ""},
        {"the old local item cannot go: the synchronised one is read", {{{account, false}, "old"}}, false, false, true,
         false, {{{account, true}, "new"}, {{account, false}, "old"}}, "new"},
        {"local written, the old synchronised item cannot go: a failure", {{{account, true}, "old"}}, true, false, true,
         true, {{{account, true}, "old"}, {{account, false}, "new"}}, "old"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::MemoryKeychain keychain;
        keychain.items = row.before;
        keychain.refusesSynchronizedInserts = row.refusesSynchronized;
        keychain.refusesLocalInserts = row.refusesLocal;
        keychain.refusesRemovals = row.refusesRemovals;
        if (row.fails)
            EXPECT_THROW(KeychainStore::storeKey(keychain, "new", account), KeychainError);
        else
            EXPECT_NO_THROW(KeychainStore::storeKey(keychain, "new", account));
        EXPECT_EQ(keychain.items, row.after);
        // Set only after the items are compared, since it overrides the row's own flag.
        keychain.refusesSynchronizedInserts = true;  // the read moves nothing
        EXPECT_EQ(KeychainStore::readKey(keychain, account), row.read);
    }
}

}  // namespace
}  // namespace loomwright
