#pragma once

#include <string>

namespace loomwright {

class KeychainBackend;

// The three service keys in the user's keyring, and the two ways every caller reads and
// stores them.
namespace KeychainStore {

inline constexpr const char* service = "com.brae.loomwright-cms";
inline constexpr const char* cloudflareAccount = "cloudflare-api-token";
inline constexpr const char* unsplashAccount = "unsplash-access-key";
inline constexpr const char* pexelsAccount = "pexels-api-key";

// The synchronised item's text, else the local item's, else "". A local item found is
// moved to a synchronised one (and stays where it is when that is refused); nothing of
// this fails visibly.
std::string readKey(KeychainBackend& keychain, const std::string& account);

// Replaces the account's items with a synchronised one, or a local one when the
// synchronised item is refused. The new item is written before the other kind is removed,
// so a refusal never loses the key stored before, and a later read never finds the old
// key again. Throws the second refusal's KeychainError when both are refused (the items
// stored before stay), or when a local item was written but the synchronised one holding
// the old key could not be removed.
void storeKey(KeychainBackend& keychain, const std::string& text, const std::string& account);

}  // namespace KeychainStore
}  // namespace loomwright
