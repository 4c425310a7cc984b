/*
 * Answers questions about a report by scanning its findings by severity on each call, so the
 * answers follow later changes to the list.
 */
#include "core/publishing/SiteCheckReport.h"

#include <algorithm>

namespace loomwright {

namespace {

std::vector<SiteCheckFinding> findingsOf(const std::vector<SiteCheckFinding>& findings, SiteCheckSeverity severity) {
    std::vector<SiteCheckFinding> result;
    // Copies matches in their original order; the report keeps its own findings.
    std::copy_if(findings.begin(), findings.end(), std::back_inserter(result),
                 [severity](const SiteCheckFinding& finding) { return finding.severity == severity; });
    return result;
}

}  // namespace

std::vector<SiteCheckFinding> SiteCheckReport::errors() const { return findingsOf(findings, SiteCheckSeverity::error); }

std::vector<SiteCheckFinding> SiteCheckReport::warnings() const {
    return findingsOf(findings, SiteCheckSeverity::warning);
}

bool SiteCheckReport::isReady() const {
    // Stops at the first error; an empty report counts as ready.
    return std::none_of(findings.begin(), findings.end(),
                        [](const SiteCheckFinding& finding) { return finding.severity == SiteCheckSeverity::error; });
}

}  // namespace loomwright
