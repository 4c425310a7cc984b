#pragma once

#include <string_view>

namespace loomwright::ServiceKey {

// Whether a key or token can be stored and sent: no ASCII control character (a line break
// would end the Authorization header early and start one of its own). No service issues a
// key holding one, so such a text is a paste gone wrong or a file made to deceive.
bool isUsable(std::string_view key);

}  // namespace loomwright::ServiceKey
