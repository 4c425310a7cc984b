#pragma once

#include <string>
#include <tuple>

#include "core/support/JSONCoding.h"

namespace loomwright {

// The user's three service keys as one value; an empty text means no key.
struct PortableServiceCredentials {
    std::string cloudflareAPIToken;
    std::string unsplashAccessKey;
    std::string pexelsAPIKey;

    // All three empty; a key made of spaces counts as present.
    bool isEmpty() const { return cloudflareAPIToken.empty() && unsplashAccessKey.empty() && pexelsAPIKey.empty(); }

    bool operator==(const PortableServiceCredentials&) const = default;
};

template <>
struct JSONFields<PortableServiceCredentials> {
    static constexpr auto fields =
        std::make_tuple(jsonField("cloudflareAPIToken", &PortableServiceCredentials::cloudflareAPIToken),
                        jsonField("unsplashAccessKey", &PortableServiceCredentials::unsplashAccessKey),
                        jsonField("pexelsAPIKey", &PortableServiceCredentials::pexelsAPIKey));
};

}  // namespace loomwright
