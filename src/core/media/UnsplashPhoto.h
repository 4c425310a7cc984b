#pragma once

#include <optional>
#include <string>

namespace loomwright {

// One Unsplash search result as the service's JSON gives it. Address fields are text that
// parses as an address; a missing or null required key fails the whole response.
struct UnsplashPhoto {
    struct URLs {
        std::string regular;
        std::string small;  // the preview the picker shows

        bool operator==(const URLs&) const = default;
    };

    struct Links {
        std::string html;
        std::string downloadLocation;  // the download-tracking address

        bool operator==(const Links&) const = default;
    };

    struct UserLinks {
        std::string html;  // the photographer's profile page

        bool operator==(const UserLinks&) const = default;
    };

    struct User {
        std::string name;
        UserLinks links;

        bool operator==(const User&) const = default;
    };

    std::string id;
    std::optional<std::string> description;
    std::optional<std::string> altDescription;
    URLs urls;
    Links links;
    User user;

    // The alternative description, else the description, else "Unsplash photo". Only an
    // absent text falls through; an empty one is returned as it is.
    std::string preferredDescription() const;

    bool operator==(const UnsplashPhoto&) const = default;
};

}  // namespace loomwright
