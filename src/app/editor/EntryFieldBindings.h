#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/SiteEntry.h"
#include "core/support/Date.h"

namespace loomwright {

class AppModel;

// A control's two-way connection to the selected entry: `get` reads the model afresh on
// every call, `set` writes through the model's entry funnel. Neither keeps a value.
template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;
};

// The bindings of the entry form's controls. Writes made while no entry is selected are
// dropped by the model; reads then fall back as each builder says.
namespace EntryFieldBindings {

// The current time in milliseconds; the date bindings take it so tests can fix it.
using Now = std::function<Date()>;
Date systemNow();

// The field as it is; `fallback` without a selected entry.
template <typename T>
Binding<T> entryBinding(AppModel& model, T SiteEntry::*field, T fallback);

// Empty text for an absent field; writing empty text makes the field absent.
Binding<std::string> optionalEntryBinding(AppModel& model, std::optional<std::string> SiteEntry::*field);

// On unless `excludeFromIndex` is true; writes only absent (on) or true (off).
Binding<bool> includeInDiscoveryBinding(AppModel& model);

// Whether `publishedAt` is present; switching on stores the entry's date in normal form,
// or `now` when it has none that reads as a date.
Binding<bool> hasPublishedDateBinding(AppModel& model, Now now = systemNow);

// `publishedAt` as a date, else `now`; writes whole-second UTC text.
Binding<Date> publishedDateBinding(AppModel& model, Now now = systemNow);

// Whether the list holds `id`; on appends it once, off removes every copy.
Binding<bool> membershipBinding(AppModel& model, std::string id, std::vector<std::string> SiteEntry::*keyPath);

// As `membershipBinding` over the entry's topics (`topicIDs`, else `tagIDs`); every write
// stores the result as `topicIDs`.
Binding<bool> topicMembershipBinding(AppModel& model, std::string id);

// A publication time as a date: ISO 8601 with date, time and zone, with or without a
// fraction of a second; nothing for anything else.
std::optional<Date> publicationDate(std::string_view text);

// The names of the pairs whose identifier is in `ids`, in the pairs' order, joined with
// ", "; `empty` when none matches.
std::string assignmentSummary(const std::vector<std::string>& ids,
                              const std::vector<std::pair<std::string, std::string>>& names,
                              const std::string& empty);

}  // namespace EntryFieldBindings

}  // namespace loomwright
