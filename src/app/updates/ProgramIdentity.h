#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace loomwright {

// The identity file of an installed program folder, "identity.json": which program the
// folder holds, its version and the Qt version it was built against (it runs on the
// system's Qt libraries, so an update built against another one may not start).
//   {"identifier": "com.brae.loomwright-cms", "qtVersion": "6.4.2", "version": "0.5.88"}
struct ProgramIdentity {
    std::string identifier;
    std::string version;
    std::string qtVersion;

    bool operator==(const ProgramIdentity&) const = default;

    static constexpr std::string_view fileName = "identity.json";
    static constexpr std::string_view programIdentifier = "com.brae.loomwright-cms";

    // The identity file of `folder`; none when it is missing, unreadable, not a regular
    // file, or lacks one of the three strings.
    static std::optional<ProgramIdentity> read(const std::filesystem::path& folder);
    // This program: its identifier, its version and the Qt version it runs on.
    static ProgramIdentity running();
    // The file's text.
    std::string json() const;
};

}  // namespace loomwright
