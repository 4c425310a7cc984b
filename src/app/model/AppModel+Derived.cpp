#include "app/model/AppModel.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "app/model/Workspace.h"
#include "core/content/SiteContentComposer.h"
#include "core/content/SiteEntryText.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/project/ProjectAssetStore.h"
#include "core/project/ProjectStore.h"
#include "core/support/UnicodeText.h"

namespace fs = std::filesystem;

namespace loomwright {

namespace {

int folderRank(const SiteContentFolder& folder) {
    if (folder.id == SiteContentFolder::postsID) return 0;
    if (folder.id == SiteContentFolder::pagesID) return 1;
    return 2;
}

bool passesFilter(const SiteEntry& entry, AppModel::ContentFilter filter) {
    switch (filter) {
    case AppModel::ContentFilter::all: return true;
    case AppModel::ContentFilter::posts: return entry.kind == SiteEntryKind::post;
    case AppModel::ContentFilter::pages: return entry.kind == SiteEntryKind::page;
    case AppModel::ContentFilter::drafts: return entry.status == SiteEntryStatus::draft;
    case AppModel::ContentFilter::scheduled: return entry.status == SiteEntryStatus::scheduled;
    case AppModel::ContentFilter::restricted: return entry.visibility != "public";
    }
    return false;
}

bool passesFolderFilter(const SiteEntry& entry, const std::optional<std::string>& folderID) {
    if (!folderID) return true;
    if (*folderID == AppModel::unfiledFolderID) return !entry.folderID;
    return entry.folderID == folderID;
}

bool isASCII(std::string_view text) {
    return std::ranges::all_of(text, [](char character) { return static_cast<unsigned char>(character) < 0x80; });
}

char asciiLower(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// The search of the entry list, with the query lower-cased once. Titles and slugs are
// nearly always ASCII, which is compared in place; other text is lower-cased in full.
class EntrySearch {
public:
    explicit EntrySearch(std::string_view query)
        : query_(UnicodeText::lowercased(query)), queryIsASCII_(isASCII(query_)) {}

    bool matches(const SiteEntry& entry) const { return contains(entry.title) || contains(entry.slug); }

private:
    bool contains(std::string_view text) const {
        if (queryIsASCII_ && isASCII(text)) {
            return !std::ranges::search(text, query_, [](char left, char right) {
                        return asciiLower(left) == right;
                    }).empty();
        }
        return UnicodeText::lowercased(text).find(query_) != std::string::npos;
    }

    std::string query_;
    bool queryIsASCII_;
};

// Newest first by publication time, else update time; entries without either come last.
std::string_view sortKey(const SiteEntry& entry) {
    if (entry.publishedAt) return *entry.publishedAt;
    if (entry.updatedAt) return *entry.updatedAt;
    return {};
}

std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (std::size_t position = 0; position < text.size();) {
        const bool isSpace = UnicodeText::isWhiteSpace(UnicodeText::decodeNext(text, position));
        if (!isSpace && !inWord) ++count;
        inWord = !isSpace;
    }
    return count;
}

// A body up to this size is read on the main thread: Markdown this short is rendered in the
// program itself, in well under a millisecond for an entry a person writes and in a few
// hundredths of a second for the costliest documents known to the parser library.
constexpr std::size_t largestBodyReadAtOnce = 12 * 1024;

bool namesBlock(const SiteEntry& entry) {
    return SiteContentComposer::containsMarker(entry.markdown ? std::string_view(*entry.markdown) : entry.html);
}

// The fields of an entry its plain text is read from, and no others: a body that names
// reusable blocks as Markdown with the site's blocks in it, since its text changes with
// theirs; any other body as it stands.
SiteEntry plainTextSource(const SiteEntry& entry, const LoomwrightSite& site) {
    SiteEntry source;
    if (namesBlock(entry)) {
        const SiteContentComposer::BlockIndex blocks(site.resolvedReusableBlocks());
        source.markdown = SiteEntryText::bodyWithBlocks(entry, blocks);
        return source;
    }
    if (entry.markdown) source.markdown = entry.markdown;
    else if (!entry.html.empty()) source.html = entry.html;
    else source.plainText = entry.plainText;
    return source;
}

// Whether the entry's plain text, in this site, is read from that source.
bool readsFrom(const SiteEntry& entry, const LoomwrightSite& site, const SiteEntry& source) {
    if (namesBlock(entry)) return plainTextSource(entry, site) == source;
    if (entry.markdown || source.markdown) return entry.markdown == source.markdown;
    if (!entry.html.empty() || !source.html.empty()) return entry.html == source.html;
    return entry.plainText == source.plainText;
}

// The length of what has to be rendered or parsed to read the entry's plain text.
std::size_t renderedLength(const SiteEntry& entry) {
    if (entry.markdown) return entry.markdown->size();
    return entry.html.size();
}

// The source holds the blocks it names already.
AppModel::SelectedPlainText readPlainText(const SiteEntry& source) {
    static const std::vector<SiteReusableBlock> noBlocks;
    std::string text = SiteEntryText::resolvedPlainText(source, SiteContentComposer::BlockIndex(noBlocks));
    const int words = static_cast<int>(wordCount(text));
    return {std::move(text), words};
}

}  // namespace

std::vector<SiteContentFolder> AppModel::contentFolders() const {
    if (!site_ || !site_->contentFolders) return {};
    std::vector<SiteContentFolder> folders = *site_->contentFolders;
    std::ranges::stable_sort(folders, [](const SiteContentFolder& left, const SiteContentFolder& right) {
        const int leftRank = folderRank(left);
        const int rightRank = folderRank(right);
        if (leftRank != rightRank) return leftRank < rightRank;
        return UnicodeText::localizedStandardCompare(left.name, right.name) < 0;
    });
    return folders;
}

std::string AppModel::selectedContentFolderName() const {
    if (!contentFolderFilterID_) return "All Folders";
    if (*contentFolderFilterID_ == unfiledFolderID) return "Unfiled";
    for (const SiteContentFolder& folder : contentFolders())
        if (folder.id == *contentFolderFilterID_) return folder.name;
    return "All Folders";
}

const std::vector<const SiteEntry*>& AppModel::filteredEntries() const {
    static const std::vector<const SiteEntry*> none;
    if (!site_) return none;

    const std::string query(UnicodeText::trimmingWhiteSpace(searchText_));
    const std::string_view filter = rawValue(contentFilter_);
    if (filteredEntriesCacheRevision_ == contentRevision_ && filteredEntriesCacheFilter_ == filter &&
        filteredEntriesCacheFolderID_ == contentFolderFilterID_ && filteredEntriesCacheQuery_ == query)
        return filteredEntriesCache_;

    const EntrySearch search(query);
    std::vector<const SiteEntry*> kept;
    for (const SiteEntry& entry : site_->entries) {
        if (!passesFilter(entry, contentFilter_) || !passesFolderFilter(entry, contentFolderFilterID_)) continue;
        if (!query.empty() && !search.matches(entry)) continue;
        kept.push_back(&entry);
    }
    std::ranges::stable_sort(kept, [](const SiteEntry* left, const SiteEntry* right) {
        return sortKey(*left) > sortKey(*right);
    });

    filteredEntriesCacheRevision_ = contentRevision_;
    filteredEntriesCacheFilter_ = filter;
    filteredEntriesCacheFolderID_ = contentFolderFilterID_;
    filteredEntriesCacheQuery_ = query;
    filteredEntriesCache_ = std::move(kept);
    ++filteredEntriesCacheGeneration_;
    return filteredEntriesCache_;
}

bool AppModel::entryKeepsItsListPlace(const SiteEntry& before, const SiteEntry& after) const {
    const std::string query(UnicodeText::trimmingWhiteSpace(searchText_));
    const auto shown = [&](const SiteEntry& entry) {
        if (!passesFilter(entry, contentFilter_) || !passesFolderFilter(entry, contentFolderFilterID_)) return false;
        return query.empty() || EntrySearch(query).matches(entry);
    };
    // The list is sorted stably by this key alone: an entry that keeps it keeps its place.
    return shown(before) == shown(after) && sortKey(before) == sortKey(after);
}

void AppModel::selectContentFolder(std::optional<std::string> folderID) {
    setContentFolderFilterID(std::move(folderID));
    const std::vector<const SiteEntry*>& visible = filteredEntries();
    std::unordered_set<std::string_view> visibleIDs;
    visibleIDs.reserve(visible.size());
    for (const SiteEntry* entry : visible) visibleIDs.insert(entry->id);
    if (std::ranges::all_of(selectedEntryIDs_, [&](const std::string& id) { return visibleIDs.contains(id); }))
        return;

    if (visible.empty()) {
        setSelectedEntryID(std::nullopt);
        setSelectedEntryIDs({});
        return;
    }
    const std::string first = visible.front()->id;
    setSelectedEntryID(first);
    setSelectedEntryIDs({first});
}

std::optional<std::size_t> AppModel::selectedEntryIndex() const {
    if (!selectedEntryID_ || !site_) return std::nullopt;
    // Identifiers are unique, so the entry found here before is the one a search would find;
    // the views read the selected entry at every keystroke.
    const std::vector<SiteEntry>& entries = site_->entries;
    if (editedEntryIndexHint_ < entries.size() && entries[editedEntryIndexHint_].id == *selectedEntryID_)
        return editedEntryIndexHint_;
    const auto found = std::ranges::find(entries, *selectedEntryID_, &SiteEntry::id);
    if (found == entries.end()) return std::nullopt;
    editedEntryIndexHint_ = static_cast<std::size_t>(found - entries.begin());
    return editedEntryIndexHint_;
}

const SiteEntry* AppModel::selectedEntry() const {
    const std::optional<std::size_t> index = selectedEntryIndex();
    return index ? &site_->entries[*index] : nullptr;
}

void AppModel::setEntrySelection(std::set<std::string> selection) {
    std::optional<std::string> edited;
    for (const std::string& id : selection) {
        if (selectedEntryIDs_.contains(id)) continue;
        edited = id;
        break;
    }
    if (!edited && !selection.empty()) edited = *selection.begin();
    setSelectedEntryIDs(std::move(selection));
    setSelectedEntryID(std::move(edited));
}

int AppModel::selectedWordCount() const {
    const SiteEntry* entry = selectedEntry();
    if (!entry) return 0;
    return static_cast<int>(wordCount(SiteEntryText::resolvedPlainText(*entry, *site_)));
}

const AppModel::SelectedPlainText* AppModel::selectedPlainText() {
    static const SelectedPlainText none;
    const SiteEntry* entry = selectedEntry();
    if (!entry) return &none;
    if (plainTextReading_ && readsFrom(*entry, *site_, plainTextReading_->source)) return &plainTextReading_->read;
    if (renderedLength(*entry) > largestBodyReadAtOnce) {
        startReadingPlainText(*entry);
        return nullptr;
    }
    SiteEntry source = plainTextSource(*entry, *site_);
    SelectedPlainText read = readPlainText(source);
    plainTextReading_ = PlainTextReading{std::move(source), std::move(read)};
    return &plainTextReading_->read;
}

void AppModel::startReadingPlainText(const SiteEntry& entry) {
    // A reading cannot be stopped half-way: rather than one more at every keystroke, the one
    // under way ends and the body as it is then is read next.
    if (isReadingPlainText_) return;
    isReadingPlainText_ = true;
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(this),
                                          source = plainTextSource(entry, *site_)]() mutable {
        SelectedPlainText read = readPlainText(source);
        auto reading = std::make_shared<PlainTextReading>(PlainTextReading{std::move(source), std::move(read)});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, reading] {
                if (model) model->finishReadingPlainText(std::move(*reading));
            },
            Qt::QueuedConnection);
    });
}

void AppModel::finishReadingPlainText(PlainTextReading reading) {
    isReadingPlainText_ = false;
    const SiteEntry* entry = selectedEntry();
    if (!entry) return;
    if (readsFrom(*entry, *site_, reading.source)) {
        plainTextReading_ = std::move(reading);
        emit selectedPlainTextChanged();
        return;
    }
    // Read for a body since changed, or for another entry: never shown. A long body edited now
    // is read next; a short one is read when it is asked for.
    if (renderedLength(*entry) > largestBodyReadAtOnce &&
        !(plainTextReading_ && readsFrom(*entry, *site_, plainTextReading_->source)))
        startReadingPlainText(*entry);
}

bool AppModel::selectedContentLooksLikeHTML() const {
    const SiteEntry* entry = selectedEntry();
    if (!entry || entry->markdown) return false;
    return HTMLMarkdownConverter::looksLikeHTML(entry->html);
}

std::optional<fs::path> AppModel::previewURL() const {
    if (!projectURL_) return std::nullopt;
    const fs::path preview = *projectURL_ / ProjectStore::previewDirectoryName;
    // The entry's page where a preview or build writes it, at its language route.
    if (const SiteEntry* entry = selectedEntry())
        return preview / StaticSiteGenerator::outputRoute(*entry, *site_) / "index.html";
    return preview / "index.html";
}

std::optional<fs::path> AppModel::sitePreviewURL() const {
    if (!projectURL_) return std::nullopt;
    return *projectURL_ / ProjectStore::previewDirectoryName / "index.html";
}

std::optional<fs::path> AppModel::builtSiteURL() const {
    if (!projectURL_) return std::nullopt;
    fs::path home = *projectURL_ / ProjectStore::buildDirectoryName / "index.html";
    std::error_code error;
    if (!fs::exists(home, error)) return std::nullopt;
    return home;
}

std::vector<AppModel::BuildWarning> AppModel::buildWarnings() const {
    std::vector<BuildWarning> warnings;
    if (!lastBuildReport_) return warnings;
    const StaticSiteGenerator::SiteBuildReport& report = *lastBuildReport_;
    // A build of a big site may warn of many of its entries.
    std::unordered_map<std::string_view, const SiteEntry*> entries;
    if (site_ && !report.warningEntryIDs.empty()) {
        entries.reserve(site_->entries.size());
        for (const SiteEntry& entry : site_->entries) entries.emplace(entry.id, &entry);
    }
    warnings.reserve(report.warnings.size());
    for (std::size_t index = 0; index < report.warnings.size(); ++index) {
        BuildWarning& warning = warnings.emplace_back(BuildWarning{.message = report.warnings[index]});
        if (index >= report.warningEntryIDs.size()) continue;
        const auto entry = entries.find(report.warningEntryIDs[index]);
        if (entry == entries.end()) continue;
        warning.entryID = entry->second->id;
        warning.entryTitle =
            UnicodeText::trimmingWhiteSpace(entry->second->title).empty() ? "Untitled" : entry->second->title;
    }
    return warnings;
}

std::optional<fs::path> AppModel::siteLogoPreviewURL() const {
    if (!projectURL_) return std::nullopt;
    return ProjectAssetStore::localURL(site_ ? site_->logoURL : std::nullopt, projectURL_);
}

std::optional<fs::path> AppModel::siteIconPreviewURL() const {
    if (!projectURL_) return std::nullopt;
    return ProjectAssetStore::localURL(site_ ? site_->iconURL : std::nullopt, projectURL_);
}

bool AppModel::canPublish() const {
    return site_ && !isWorking_ && !site_->cloudflare.accountID.empty() && !site_->cloudflare.projectName.empty() &&
           !cloudflareAPIToken_.empty();
}

std::string AppModel::statusText() const {
    if (!site_) return "No site open";
    if (statusCountsRevision_ != contentRevision_) {
        statusCounts_ = {};
        for (const SiteEntry& entry : site_->entries) {
            switch (entry.status) {
            case SiteEntryStatus::published: ++statusCounts_.published; break;
            case SiteEntryStatus::scheduled: ++statusCounts_.scheduled; break;
            case SiteEntryStatus::draft: ++statusCounts_.drafts; break;
            }
        }
        statusCountsRevision_ = contentRevision_;
    }
    return std::to_string(statusCounts_.published) + " published · " + std::to_string(statusCounts_.scheduled) +
           " scheduled · " + std::to_string(statusCounts_.drafts) + " drafts";
}

bool AppModel::isPenrillAvailable() const {
    return services_.workspace->applicationForDesktopID(std::string(penrillDesktopID)).has_value();
}

}  // namespace loomwright
