#include "model/KeychainStore.h"

#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/support/MemoryKeychain.h"

namespace loomwright {
namespace {

using Items = std::map<std::pair<std::string, bool>, std::string>;

TEST(KeychainStore, StoringReplacesTheItemsWithASynchronisedOneOrElseALocalOne) {
    const std::string account = KeychainStore::cloudflareAccount;
    const struct {
        const char* name;
        Items before;
        bool refusesSynchronized;
        bool refusesLocal;
        bool fails;
        Items after;
    } rows[] = {
        {"synchronised", {{{account, false}, "old"}}, false, false, false, {{{account, true}, "new"}}},
        {"synchronised refused: local", {{{account, true}, "old"}}, true, false, false, {{{account, false}, "new"}}},
        {"both refused: no item left", {{{account, true}, "old"}, {{account, false}, "old"}}, true, true, true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::MemoryKeychain keychain;
        keychain.items = row.before;
        keychain.refusesSynchronizedInserts = row.refusesSynchronized;
        keychain.refusesLocalInserts = row.refusesLocal;
        if (row.fails)
            EXPECT_THROW(KeychainStore::storeKey(keychain, "new", account), KeychainError);
        else
            EXPECT_NO_THROW(KeychainStore::storeKey(keychain, "new", account));
        EXPECT_EQ(keychain.items, row.after);
    }
}

}  // namespace
}  // namespace loomwright
