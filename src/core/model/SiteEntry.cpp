/*
 * Turns a Ghost status word into the entry status, with draft as the fallback.
 */
#include "core/model/SiteEntry.h"

namespace loomwright {

SiteEntryStatus statusFromGhostValue(std::string_view ghostValue) {
    if (ghostValue == "published") return SiteEntryStatus::published;
    if (ghostValue == "scheduled") return SiteEntryStatus::scheduled;
    return SiteEntryStatus::draft;
}

}  // namespace loomwright
