#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/services/UpdateInfo.h"
#include "core/support/HttpClient.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class UpdateCheckErrorCase { badServerResponse, cannotParseResponse };

class UpdateCheckError : public CaseError<UpdateCheckErrorCase> {
public:
    explicit UpdateCheckError(Case errorCase);
};

// Learns from the update manifest, a small JSON object on the update server, whether a
// newer version of the program exists:
//   {"version": "0.5.89", "url": "https://…/Loomwright-0.5.89.zip", "notes": "…", "sha256": "…"}
// "version" and "url" are required strings; "notes" and "sha256" are read only when they
// are strings.
namespace Updater {

// The version of this build.
inline constexpr std::string_view runningVersion = LOOMWRIGHT_VERSION;

// Fetches the manifest (GET, 10-second limit, over https only: redirects followed to https
// addresses only) and returns the update it offers when its version is newer than
// `currentVersion`. Throws HttpError(invalidURL) for a manifest address that is not https,
// the HttpError of a failed exchange and CancellationError unchanged;
// UpdateCheckError(badServerResponse) for a status other than 200 or a manifest too large
// to be one; JSONDecodingError(malformed) for a body that is not JSON; and
// UpdateCheckError(cannotParseResponse) for a manifest without the required strings or
// whose "url" is not an https address with a host, newer or not.
std::optional<UpdateInfo> check(const std::string& manifest, std::string_view currentVersion,
                                 const HttpClient& session, std::stop_token stop = {});

// The update a manifest's body offers, newer or not, read as `check` reads it: throws
// JSONDecodingError(malformed) for a body that is not JSON and
// UpdateCheckError(cannotParseResponse) for a manifest without the required strings or
// whose "url" is not an https address with a host.
UpdateInfo decodeManifest(std::string_view body);

// Whether `candidate` is strictly newer than `current`, comparing the numbers between the
// points from the left, a missing one counting as 0: "0.5.10" is newer than "0.5.9",
// "1.2.0" equals "1.2". A version with an empty part or a character that is not a number
// ("1.0-beta", "1..2", "") is never newer, and no version is newer than such a one.
bool isNewer(std::string_view candidate, std::string_view current);

}  // namespace Updater

}  // namespace loomwright
