/*
 * Turns fields of the selected entry into pairs of closures that a form control can read and
 * write. A getter asks the model for the selected entry and answers for a null one itself; a
 * setter passes `updateEntry` a lambda that edits the entry it is given. The closures hold the
 * model by reference, so it must outlive them, while ids, member pointers and clocks are copied
 * in.
 */
#include "app/editor/EntryFieldBindings.h"

#include <algorithm>
#include <chrono>

#include "app/model/AppModel.h"
#include "core/support/ISO8601.h"

namespace loomwright::EntryFieldBindings {

// Cuts off what the clock counts below a millisecond: 12.3459 s becomes 12.345 s.
Date systemNow() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

template <typename T>
Binding<T> entryBinding(AppModel& model, T SiteEntry::*field, T fallback) {
    return {
        [&model, field, fallback] {
            const SiteEntry* entry = model.selectedEntry();
            return entry ? entry->*field : fallback;
        },
        [&model, field](T value) { model.updateEntry([&](SiteEntry& entry) { entry.*field = std::move(value); }); },
    };
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here; a field of another type needs its own line.
template Binding<std::string> entryBinding(AppModel&, std::string SiteEntry::*, std::string);
template Binding<bool> entryBinding(AppModel&, bool SiteEntry::*, bool);
template Binding<SiteEntryStatus> entryBinding(AppModel&, SiteEntryStatus SiteEntry::*, SiteEntryStatus);

Binding<std::string> optionalEntryBinding(AppModel& model, std::optional<std::string> SiteEntry::*field) {
    return {
        [&model, field] {
            const SiteEntry* entry = model.selectedEntry();
            return entry ? (entry->*field).value_or(std::string()) : std::string();
        },
        [&model, field](std::string text) {
            // The lambda borrows `text` and moves from it, so it relies on `updateEntry` running
            // it before returning, and once at most.
            model.updateEntry([&](SiteEntry& entry) {
                entry.*field = text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
            });
        },
    };
}

Binding<bool> includeInDiscoveryBinding(AppModel& model) {
    return {
        [&model] {
            const SiteEntry* entry = model.selectedEntry();
            return !entry || !entry->excludeFromIndex.value_or(false);
        },
        [&model](bool on) {
            model.updateEntry([&](SiteEntry& entry) {
                // A stored `false` reads as on too, and switching on replaces it with an absent
                // value.
                entry.excludeFromIndex = on ? std::nullopt : std::optional<bool>(true);
            });
        },
    };
}

std::optional<Date> publicationDate(std::string_view text) { return ISO8601::parse(text); }

Binding<bool> hasPublishedDateBinding(AppModel& model, Now now) {
    return {
        [&model] {
            const SiteEntry* entry = model.selectedEntry();
            // Tests presence, not readability: text that is no date still counts as on, while
            // `publishedDateBinding` then shows `now`.
            return entry && entry->publishedAt.has_value();
        },
        [&model, now](bool on) {
            model.updateEntry([&](SiteEntry& entry) {
                if (!on) {
                    entry.publishedAt.reset();
                    return;
                }
                // Switching on keeps a readable date and only rewrites its text; a stored "soon"
                // does not parse and gives way to `now()`.
                std::optional<Date> date = entry.publishedAt ? publicationDate(*entry.publishedAt) : std::nullopt;
                entry.publishedAt = ISO8601::format(date.value_or(now()));
            });
        },
    };
}

Binding<Date> publishedDateBinding(AppModel& model, Now now) {
    return {
        [&model, now] {
            const SiteEntry* entry = model.selectedEntry();
            std::optional<Date> date =
                entry && entry->publishedAt ? publicationDate(*entry->publishedAt) : std::nullopt;
            return date ? *date : now();
        },
        [&model](Date date) {
            model.updateEntry([&](SiteEntry& entry) { entry.publishedAt = ISO8601::format(date); });
        },
    };
}

namespace {

// With [a, b, a], switching a off leaves [b], and switching b on changes nothing; a new id goes to
// the end.
void applyMembership(std::vector<std::string>& list, const std::string& id, bool on) {
    if (on) {
        if (std::ranges::find(list, id) == list.end()) list.push_back(id);
    } else {
        std::erase(list, id);
    }
}

}  // namespace

Binding<bool> membershipBinding(AppModel& model, std::string id, std::vector<std::string> SiteEntry::*keyPath) {
    return {
        [&model, id, keyPath] {
            const SiteEntry* entry = model.selectedEntry();
            return entry && std::ranges::find(entry->*keyPath, id) != (entry->*keyPath).end();
        },
        [&model, id, keyPath](bool on) {
            model.updateEntry([&](SiteEntry& entry) { applyMembership(entry.*keyPath, id, on); });
        },
    };
}

Binding<bool> topicMembershipBinding(AppModel& model, std::string id) {
    return {
        [&model, id] {
            const SiteEntry* entry = model.selectedEntry();
            if (!entry) return false;
            const std::vector<std::string>& topics = entry->resolvedTopicIDs();
            return std::ranges::find(topics, id) != topics.end();
        },
        [&model, id](bool on) {
            model.updateEntry([&](SiteEntry& entry) {
                // Edits a copy of the resolved list: an entry with only `tagIDs` [x, y] that gains
                // z ends with `topicIDs` [x, y, z], and its `tagIDs` are not touched here.
                std::vector<std::string> topics = entry.resolvedTopicIDs();
                applyMembership(topics, id, on);
                entry.topicIDs = std::move(topics);
            });
        },
    };
}

std::string assignmentSummary(const std::vector<std::string>& ids,
                              const std::vector<std::pair<std::string, std::string>>& names,
                              const std::string& empty) {
    std::string summary;
    for (const auto& [id, name] : names) {
        if (std::ranges::find(ids, id) == ids.end()) continue;
        if (!summary.empty()) summary += ", ";
        summary += name;
    }
    // An empty summary can also come from a match whose name is empty, so the pairs are searched
    // again: `empty` is returned only if no id matched.
    return summary.empty() && std::ranges::none_of(names, [&](const auto& pair) {
               return std::ranges::find(ids, pair.first) != ids.end();
           })
               ? empty
               : summary;
}

}  // namespace loomwright::EntryFieldBindings
