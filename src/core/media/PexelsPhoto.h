#pragma once

#include <cstdint>
#include <string>

namespace loomwright {

// One Pexels search result as the service's JSON gives it. Every key is required (an empty
// `alt` is fine, a null one is not); address fields are text that parses as an address.
struct PexelsPhoto {
    struct Sources {
        std::string large2x;  // the rendition that is downloaded
        std::string medium;   // the preview the picker shows

        bool operator==(const Sources&) const = default;
    };

    std::int64_t id = 0;
    std::string url;
    std::string photographer;
    std::string photographerURL;
    Sources src;
    std::string alt;

    bool operator==(const PexelsPhoto&) const = default;
};

}  // namespace loomwright
