#pragma once

#include <string>

namespace loomwright {

// The raw Ed25519 public key that update archives must be signed with, set when the program
// is built (LOOMWRIGHT_UPDATE_PUBLIC_KEY, 64 hexadecimal digits); empty in a build without
// one, which refuses every update. Nothing at run time can change it.
std::string updateSigningKey();

}  // namespace loomwright
