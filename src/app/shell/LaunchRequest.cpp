/*
 * Turns a launch request into one string of bytes and back. Writing puts a header first and then a
 * record for each field that is set; reading checks the size and the header, then takes records
 * off the front until nothing is left, and refuses the whole request at the first one it cannot
 * accept.
 */
#include "app/shell/LaunchRequest.h"

namespace loomwright {
namespace {

constexpr std::string_view header = "loomwright-launch 1";

void appendField(std::string& into, char kind, std::string_view value) {
    into += kind;
    into += value;
    into += '\0';
}

}  // namespace

std::string LaunchRequest::encoded() const {
    std::string bytes(header);
    bytes += '\0';
    for (const std::string& path : paths) appendField(bytes, 'p', path);
    if (newSite) appendField(bytes, 'n', {});
    if (!activationToken.empty()) appendField(bytes, 'a', activationToken);
    if (!startupID.empty()) appendField(bytes, 's', startupID);
    return bytes;
}

std::optional<LaunchRequest> LaunchRequest::decoded(std::string_view bytes) {
    if (bytes.size() > maximumEncodedSize) return std::nullopt;
    if (!bytes.starts_with(header) || bytes.size() == header.size() || bytes[header.size()] != '\0') {
        return std::nullopt;
    }
    bytes.remove_prefix(header.size() + 1);
    LaunchRequest request;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        if (end == std::string_view::npos) return std::nullopt;
        const char kind = bytes.front();
        // For "p/a" and its NUL, end is 3 and the value is the 2 bytes after the letter. A lone
        // NUL gives end 0: the length wraps round, substr clips it, and the switch refuses that
        // kind.
        const std::string_view value = bytes.substr(1, end - 1);
        bytes.remove_prefix(end + 1);
        switch (kind) {
        case 'p':
            // The running program has another working folder: only absolute paths mean the same there.
            if (!value.starts_with('/')) return std::nullopt;
            request.paths.emplace_back(value);
            break;
        case 'n':
            if (!value.empty()) return std::nullopt;
            request.newSite = true;
            break;
        // A repeated token replaces the earlier one, while repeated paths add up.
        case 'a': request.activationToken = value; break;
        case 's': request.startupID = value; break;
        default: return std::nullopt;
        }
    }
    return request;
}

}  // namespace loomwright
