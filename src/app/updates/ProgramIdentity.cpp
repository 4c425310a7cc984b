/*
 * Reads and writes the identity of a program folder as a JSON object of three strings, and builds
 * the same value for the running program. A missing file, bad JSON or an absent field gives no
 * identity rather than an exception.
 */
#include "app/updates/ProgramIdentity.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>
#include <QtGlobal>

namespace loomwright {

std::optional<ProgramIdentity> ProgramIdentity::read(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / fileName;
    std::error_code error;
    // symlink_status does not follow links, so a link to a regular file is refused too.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream && !stream.eof()) return std::nullopt;
    // The `false` turns exceptions off: text that doesn't parse gives a discarded value, which is
    // not an object.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto textOf = [&json](const char* key) -> std::optional<std::string> {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    const auto identifier = textOf("identifier");
    const auto version = textOf("version");
    const auto qtVersion = textOf("qtVersion");
    if (!identifier || !version || !qtVersion) return std::nullopt;
    return ProgramIdentity{*identifier, *version, *qtVersion};
}

ProgramIdentity ProgramIdentity::running() {
    // qVersion() reports the Qt library loaded at run time, not the headers compiled against.
    return {std::string(programIdentifier), LOOMWRIGHT_VERSION, qVersion()};
}

std::string ProgramIdentity::json() const {
    const nlohmann::json json{{"identifier", identifier}, {"qtVersion", qtVersion}, {"version", version}};
    return json.dump(2) + "\n";
}

}  // namespace loomwright
