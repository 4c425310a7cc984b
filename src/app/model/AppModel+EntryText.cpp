#include "app/model/AppModel.h"

#include <algorithm>
#include <functional>

#include <QPointer>

#include "app/model/UndoRecorder.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

void AppModel::convertSelectedContentToMarkdown(UndoRecorder* undo) {
    if (!site_) return;
    const std::optional<std::size_t> index = editedEntryIndex();
    if (!index) return;
    const SiteEntry& entry = site_->entries[*index];
    if (entry.markdown || !HTMLMarkdownConverter::looksLikeHTML(entry.html)) return;
    setMarkdown(HTMLMarkdownConverter::markdown(entry.html), entry.id, undo);
}

void AppModel::setMarkdown(std::optional<std::string> markdown, const std::string& entryID, UndoRecorder* undo) {
    if (!site_) return;
    // The undo step names the entry, not its place: the list may be re-sorted or the entry
    // deleted before it runs.
    const std::optional<std::size_t> index = indexOfEntry(entryID);
    if (!index) return;
    SiteEntry& entry = site_->entries[*index];
    if (entry.markdown == markdown) return;
    std::optional<std::string> old = std::move(entry.markdown);
    entry.markdown = std::move(markdown);
    // Taking the change back applies while the body is as the change left it: once typed
    // on, it would throw the typing away.
    std::function<bool()> stillApplies;
    if (undo) {
        stillApplies = [model = QPointer<AppModel>(this), entryID, made = entry.markdown, html = entry.html] {
            if (!model) return true;
            const std::optional<std::size_t> now = model->indexOfEntry(entryID);
            // A step of a deleted entry does nothing, and so throws nothing away.
            if (!now) return true;
            const SiteEntry& current = model->site_->entries[*now];
            return current.markdown == made && current.html == html;
        };
    }
    siteChangedInPlace(true);
    setIsDirty(true);
    setBuildNeedsUpdate(true);
    schedulePreview(entryID);
    scheduleAutosave();
    if (undo) {
        undo->registerUndo(
            [model = QPointer<AppModel>(this), old = std::move(old), entryID, undo] {
                if (model) model->setMarkdown(old, entryID, undo);
            },
            std::string(convertToMarkdownActionName), std::move(stillApplies));
    }
}

void AppModel::appendMarkdown(const std::string& snippet) {
    updateEntry([&](SiteEntry& entry) {
        const std::string base = entry.markdown ? *entry.markdown : HTMLMarkdownConverter::markdown(entry.html);
        const std::string_view trimmed = UnicodeText::trimmingWhiteSpace(base);
        if (trimmed.empty()) {
            entry.markdown = snippet + "\n";
        } else {
            entry.markdown = std::string(trimmed) + "\n\n" + snippet + "\n";
        }
    });
}

std::optional<std::size_t> AppModel::indexOfEntry(const std::string& id) {
    if (!site_) return std::nullopt;
    const std::vector<SiteEntry>& entries = site_->entries;
    // The edited entry is the one most operations look for.
    if (editedEntryIndexHint_ < entries.size() && entries[editedEntryIndexHint_].id == id) return editedEntryIndexHint_;
    const auto found = std::ranges::find(entries, id, &SiteEntry::id);
    if (found == entries.end()) return std::nullopt;
    return static_cast<std::size_t>(found - entries.begin());
}

}  // namespace loomwright
