#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/support/RawValue.h"

namespace loomwright {

// `error` blocks publishing; `warning` is for review only.
enum class SiteCheckSeverity { error, warning };

template <>
struct EnumTable<SiteCheckSeverity> {
    static constexpr std::array cases{
        EnumCase<SiteCheckSeverity>{SiteCheckSeverity::error, "error"},
        EnumCase<SiteCheckSeverity>{SiteCheckSeverity::warning, "warning"},
    };
};

// One problem the site check found. `id` is stable across checks (a fixed prefix plus the
// identifier, name or position of what it concerns), so lists use it as the row identity.
struct SiteCheckFinding {
    std::string id;
    SiteCheckSeverity severity = SiteCheckSeverity::warning;
    std::string title;   // one line naming the problem
    std::string detail;  // what to do about it

    bool operator==(const SiteCheckFinding&) const = default;
};

// The findings of one site check, in the order the check emitted them. The empty report
// is what the application holds before any check has run.
struct SiteCheckReport {
    std::vector<SiteCheckFinding> findings;

    std::vector<SiteCheckFinding> errors() const;    // in report order
    std::vector<SiteCheckFinding> warnings() const;  // in report order
    // No errors: warnings never stop a publication.
    bool isReady() const;

    bool operator==(const SiteCheckReport&) const = default;
};

}  // namespace loomwright
