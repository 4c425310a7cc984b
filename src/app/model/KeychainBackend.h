#pragma once

#include <optional>
#include <string>

#include "core/support/LoomwrightError.h"

namespace loomwright {

// The keyring refused to store an item; the text is the keyring's own, after a sentence a
// person can act on when no keyring could be reached at all.
class KeychainError : public LoomwrightError {
public:
    using LoomwrightError::LoomwrightError;
};

// The user's keyring: generic password items of the program's service, one per account,
// each either synchronised or local. Calls are made on the main thread and never hang:
// an unreachable keyring answers within two seconds.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // The item's text, or none when there is no such item or it cannot be read. Bytes that
    // are not UTF-8 read as replacement characters.
    virtual std::optional<std::string> load(const std::string& account, bool synchronizable) = 0;
    // Removes the account's synchronised and local items; a missing item is no error.
    virtual void remove(const std::string& account) = 0;
    // Adds an item; throws KeychainError when the keyring refuses it (an item exists already,
    // no keyring answers, ...).
    virtual void insert(const std::string& text, const std::string& account, bool synchronizable) = 0;
    // Writes the item, replacing one of the same kind in one step; throws KeychainError when
    // the keyring refuses it, and the item there stays as it was.
    virtual void replace(const std::string& text, const std::string& account, bool synchronizable) = 0;
    // Removes the account's item of one kind; a missing item is no error. Throws
    // KeychainError when the keyring refuses to remove an item that is there.
    virtual void removeVariant(const std::string& account, bool synchronizable) = 0;
};

}  // namespace loomwright
