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
// moved to a synchronised one (put back as a local item when that is refused); nothing
// of this fails visibly.
std::string readKey(KeychainBackend& keychain, const std::string& account);

// Replaces the account's items with a synchronised one, or a local one when the
// synchronised item is refused. Throws the second refusal's KeychainError when both are
// refused; the account then holds no item.
void storeKey(KeychainBackend& keychain, const std::string& text, const std::string& account);

}  // namespace KeychainStore
}  // namespace loomwright
