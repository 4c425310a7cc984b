#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/support/Date.h"

namespace loomwright {

// An account the API token can reach.
struct CloudflareAccount {
    std::string id;
    std::string name;  // the display name

    bool operator==(const CloudflareAccount&) const = default;
};

// A Pages project; identified by its name.
struct CloudflarePagesProject {
    std::string name;
    std::string productionBranch = "main";
    std::vector<std::string> domains;  // the custom domains Cloudflare reports

    bool operator==(const CloudflarePagesProject&) const = default;
};

// One deployment of a Pages project; identified by `id`.
struct CloudflareDeployment {
    std::string id;
    std::string url;
    std::string environment;          // "production", "preview", …
    std::optional<Date> createdAt;    // none when Cloudflare gave no readable time

    bool operator==(const CloudflareDeployment&) const = default;
};

}  // namespace loomwright
