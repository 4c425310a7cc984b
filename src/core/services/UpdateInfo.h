#pragma once

#include <optional>
#include <string>

namespace loomwright {

// A newer version of the program offered by the update manifest.
struct UpdateInfo {
    std::string version;      // as the manifest writes it
    std::string downloadURL;  // an absolute https address with a host
    std::string notes;        // empty when the manifest has none
    std::optional<std::string> sha256;  // the archive's digest as given, unchecked here

    bool operator==(const UpdateInfo&) const = default;
};

}  // namespace loomwright
