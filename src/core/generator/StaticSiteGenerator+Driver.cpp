#include "core/generator/StaticSiteGenerator+Driver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/content/SiteContentComposer.h"
#include "core/content/SiteEntryText.h"
#include "core/content/SiteLanguageSupport.h"
#include "core/content/SitePublishing.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/generator/SiteBuildCache.h"
#include "core/generator/StaticSiteGenerator+Collections.h"
#include "core/generator/StaticSiteGenerator+DiscoveryFiles.h"
#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/generator/StaticSiteGenerator+HomeLayouts.h"
#include "core/generator/StaticSiteGenerator+HostingFiles.h"
#include "core/generator/StaticSiteGenerator+Images.h"
#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"
#include "core/generator/StaticSiteGenerator+Sitemap.h"
#include "core/generator/StaticSiteGenerator+Stylesheet.h"
#include "core/generator/StaticSiteGenerator+UnpublishedFiles.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/Cancellation.h"
#include "core/support/DateFormatting.h"
#include "core/support/HeapPages.h"
#include "core/support/ParallelWork.h"
#include "core/support/StagingFolder.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace fs = std::filesystem;
using StaticSiteGenerator::SiteBuildProgress;
using StaticSiteGenerator::SiteBuildReport;
using StaticSiteGenerator::SiteBuildValidationError;

namespace {

using GeneratorInternal::recencyKey;

std::string joinedProblems(const std::vector<std::string>& problems) {
    std::string text = "The site cannot be built yet:\n\n";
    for (std::size_t index = 0; index < problems.size(); ++index) {
        if (index > 0) text.push_back('\n');
        text.append("\u2022 ").append(problems[index]);
    }
    return text;
}

// ---- Paths ---------------------------------------------------------------------------

// Whether `candidate` names something below `folder` (never the folder itself), judged on
// the names alone after "." and ".." are resolved: a route can never climb out.
bool liesStrictlyInside(const fs::path& candidate, const fs::path& folder) {
    const fs::path relative = candidate.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty() || relative == ".") return false;
    return *relative.begin() != "..";
}

// Every file the generator writes goes through here first: a path outside the folder
// being filled is a problem of the site's addresses, never a write.
void requireWithinOutput(const fs::path& candidate, const fs::path& folder) {
    if (liesStrictlyInside(candidate, folder)) return;
    throw SiteBuildValidationError(
        {"The address \u201C" + candidate.lexically_relative(folder).generic_string() + "\u201D lies outside the site."});
}

// The same test with links followed as far as the path exists, for writes into a folder
// that has lived on disk between runs (".Preview"), where a link could lead elsewhere.
void requireWithinOutputOnDisk(const fs::path& candidate, const fs::path& folder) {
    std::error_code error;
    const fs::path realFolder = fs::weakly_canonical(folder, error);
    const fs::path realCandidate = error ? fs::path() : fs::weakly_canonical(candidate, error);
    if (!error && liesStrictlyInside(realCandidate, realFolder)) return;
    throw SiteBuildValidationError(
        {"The address \u201C" + candidate.lexically_relative(folder).generic_string() + "\u201D lies outside the site."});
}

// An output folder that is a link would have the site written where it leads, and the
// files found there linked into the new output; like a linked "Assets", it is refused,
// and left standing with everything behind it untouched.
void refuseLinkedOutput(const fs::path& output) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(output, error))) return;
    throw SiteBuildValidationError({"The folder \u201C" + output.filename().string() +
                                    "\u201D is a link; nothing was written into it."});
}

// ---- Entry order and groups ------------------------------------------------------------


// Newest first by the ISO 8601 text itself (not its date), ties in their given order.
bool isNewer(const SiteEntry& left, const SiteEntry& right) {
    return recencyKey(left) > recencyKey(right);
}

void sortNewestFirst(std::vector<const SiteEntry*>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SiteEntry* left, const SiteEntry* right) { return isNewer(*left, *right); });
}

// The positions of entries in the order their pages are written and listed: the posts
// newest first, then the pages in their order.
std::vector<std::size_t> inPageOrder(const LoomwrightSite& site, const std::vector<std::size_t>& positions) {
    std::vector<std::size_t> order;
    std::vector<std::size_t> pages;
    order.reserve(positions.size());
    for (const std::size_t position : positions)
        (site.entries[position].kind == SiteEntryKind::post ? order : pages).push_back(position);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        return isNewer(site.entries[left], site.entries[right]);
    });
    order.insert(order.end(), pages.begin(), pages.end());
    return order;
}

// Entries in page order split into their posts and their pages.
std::pair<std::vector<const SiteEntry*>, std::vector<const SiteEntry*>> postsAndPages(
    const std::vector<const SiteEntry*>& inPageOrder) {
    const auto firstPage = std::find_if(inPageOrder.begin(), inPageOrder.end(),
                                        [](const SiteEntry* entry) { return entry->kind != SiteEntryKind::post; });
    return {{inPageOrder.begin(), firstPage}, {firstPage, inPageOrder.end()}};
}

// The site's entries at the given positions with their plain text derived from the body
// (its block markers expanded from one lookup of the site's blocks), each derived once
// however many lists it is in; for an entry that gets a page showing its
// Markdown as written, also the HTML of that page's content, from the same reading of the
// Markdown. Deriving is left to the caller, a piece at a time, so that it can share the
// pieces out among threads with other work.
class ResolvedEntries {
public:
    ResolvedEntries(const LoomwrightSite& site, const std::vector<std::size_t>& pagePositions,
                    const std::vector<std::size_t>* listingPositions, unsigned threadCount)
        : site_(site), blocks_(site.resolvedReusableBlocks()), contents_(site.entries.size()),
          hasPage_(site.entries.size(), false),
          positions_(pagePositions), threadCount_(threadCount) {
        // A place for every entry's copy, megabytes that are filled on all threads at once.
        entries_.reserve(site.entries.size());
        HeapPages::prefault(entries_.data(), site.entries.size() * sizeof(std::optional<SiteEntry>));
        entries_.resize(site.entries.size());
        for (const std::size_t position : pagePositions) hasPage_[position] = true;
        if (listingPositions) positions_.insert(positions_.end(), listingPositions->begin(), listingPositions->end());
        std::sort(positions_.begin(), positions_.end());
        positions_.erase(std::unique(positions_.begin(), positions_.end()), positions_.end());
    }

    // The copies are freed on all threads, as they were made: on one, freeing ten thousand
    // of them takes as long as a page task.
    ~ResolvedEntries() {
        constexpr std::size_t entriesPerPiece = 256;
        try {
            ParallelWork::forEachRange(positions_.size(), entriesPerPiece, threadCount_, {},
                                       [&](std::size_t begin, std::size_t end) {
                                           for (std::size_t index = begin; index < end; ++index) {
                                               entries_[positions_[index]].reset();
                                               contents_[positions_[index]].reset();
                                           }
                                       });
        } catch (...) {
            // Only starting a thread can fail here; the members free what is left.
        }
    }
    ResolvedEntries(const ResolvedEntries&) = delete;
    ResolvedEntries& operator=(const ResolvedEntries&) = delete;

    std::size_t count() const { return positions_.size(); }

    // Derives the `index`-th entry's text: the one copy of each entry a build makes, which
    // every list after this points to. Each index is written by one thread only.
    void resolve(std::size_t index) {
        const std::size_t position = positions_[index];
        const SiteEntry& entry = site_.entries[position];
        // Content composed of more than the Markdown is rendered with its page: its text
        // needs a reading of its own anyway, and the page writers have time to spare while
        // the search files, the longest task after this, are made.
        if (!hasPage_[position] || !SiteContentComposer::showsMarkdownAsWritten(entry, site_)) {
            entries_[position] = SiteEntryText::resolvingPlainText(entry, blocks_);
            return;
        }
        SiteEntryText::RenderedEntry rendered = SiteEntryText::resolvingPlainText(entry, *entry.markdown, blocks_);
        entries_[position] = std::move(rendered.entry);
        contents_[position] = std::move(rendered.html);
    }

    std::vector<const SiteEntry*> at(const std::vector<std::size_t>& positions) const {
        std::vector<const SiteEntry*> result;
        result.reserve(positions.size());
        for (const std::size_t position : positions) result.push_back(&*entries_[position]);
        return result;
    }

    // The content rendered ahead, by the entry's resolved copy; the page writer takes it
    // out, so that it is freed as soon as the page is written.
    std::unordered_map<const SiteEntry*, std::string*> contentsByEntry() {
        std::unordered_map<const SiteEntry*, std::string*> contents;
        for (const std::size_t position : positions_)
            if (contents_[position]) contents.emplace(&*entries_[position], &*contents_[position]);
        return contents;
    }

private:
    const LoomwrightSite& site_;
    const SiteContentComposer::BlockIndex blocks_;
    std::vector<std::optional<SiteEntry>> entries_;
    std::vector<std::optional<std::string>> contents_;
    std::vector<bool> hasPage_;
    std::vector<std::size_t> positions_;
    unsigned threadCount_ = 1;
};

// ---- Generation ----------------------------------------------------------------------

// Makes the folder of every entry page below `staging`, in the order the pages are written,
// on a thread of its own while the entries' text is derived and the pages are written. The
// folders share a parent, whose lock lets only one be made at a time: made by the page
// writers, or shared out among threads, they would queue there; made one after another
// from the start, they are ready before their pages, and the build does not wait for them.
// A page whose folder is not there yet makes it itself, and what fails here is left to
// the page's own write to report.
void makePageFolders(const LoomwrightSite& site, const std::vector<std::size_t>& pagePositions, const fs::path& staging,
                     const std::stop_token& ownStop, const std::stop_token& stop) {
    for (std::size_t index = 0; index < pagePositions.size(); ++index) {
        if (index % 256 == 0 && (ownStop.stop_requested() || stop.stop_requested())) return;
        const fs::path folder = staging / StaticSiteGenerator::outputRoute(site.entries[pagePositions[index]], site);
        if (::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) continue;
        std::error_code ignored;
        fs::create_directories(folder, ignored);
    }
}

// What one generation works with, made once: the staging folder being filled, the running
// count, and the per-site values every page needs. Its writers may be called from any
// thread; progress is reported from the generating thread only.
struct Generation {
    const LoomwrightSite& site;
    fs::path staging;
    Date now;
    DateFormatter dates;
    std::stop_token stop;
    const SiteBuildProgress* progress = nullptr;
    const GeneratorInternal::GenerationContext* context = nullptr;
    // The project images with scaled copies, for the image tags of every page.
    const StaticSiteGenerator::ImageCatalog* images = nullptr;
    unsigned threadCount = 1;
    std::int64_t filesWritten = 0;
    // The output this generation replaces, whose unchanged files stand again as links.
    const StaticSiteGenerator::PreviousOutput* previous = nullptr;
    // The files of the output the upload leaves out, when there are any: each page notes
    // which of them it uses.
    StaticSiteGenerator::UnpublishedFiles* unpublished = nullptr;

    void reportProgress() const {
        if (progress && *progress) (*progress)(filesWritten);
    }

    // Writes one text file of the driver's own below the staging folder and adds one to
    // `count`, the writing task's own count.
    void write(std::string_view text, const fs::path& relativePath, std::int64_t& count) const {
        const fs::path target = staging / relativePath;
        requireWithinOutput(target, staging);
        // The home page is always written anew: its time tells later whether the project
        // changed since this build.
        if (!previous || relativePath == "index.html" || !previous->reuseIdenticalFile(relativePath, text, target))
            StaticSiteGenerator::writeUnpublished(text, target);
        ++count;
    }

    // Writes a page with its image tags finished, so no page is read back to finish them;
    // `entryID` names the entry whose page it is, if any.
    void writePage(std::string html, const fs::path& relativePath, std::int64_t& count,
                   std::string_view entryID = {}) const {
        if (images) StaticSiteGenerator::enhanceImages(html, *images, stop);
        if (unpublished) unpublished->noteUses(html, relativePath, entryID);
        write(html, relativePath, count);
    }
};

std::string stylesheet(const LoomwrightSite& site) {
    std::string css = StaticSiteGenerator::styles(site);
    const SiteCustomTheme* theme = site.activeCustomTheme();
    if (!theme) return css;
    const std::string_view customCSS = UnicodeText::trimmingWhiteSpace(theme->customCSS);
    if (customCSS.empty()) return css;
    // A name holding "*/" would end the comment early and turn the rest of it into rules.
    std::string name = theme->name;
    for (std::size_t end = name.find("*/"); end != std::string::npos; end = name.find("*/", end + 2))
        name.insert(end + 1, " ");
    css.reserve(css.size() + customCSS.size() + name.size() + 32);
    css.append("\n\n/* Custom theme: ").append(name).append(" */\n").append(customCSS).append("\n");
    return css;
}

// The files that depend on no entry (the stylesheet, the project's images with their
// scaled copies, the theme's files) written while the entries' plain text is derived, all
// on the build's threads. Returns the image catalog; its warnings come first in the
// report, then the theme's.
StaticSiteGenerator::ImageCatalog writeSiteFilesAndResolve(Generation& generation, const fs::path& projectDirectory,
                                                           const fs::path& output, ResolvedEntries& resolved,
                                                           std::vector<std::string>& warnings) {
    StaticSiteGenerator::ImageCatalog catalog;
    std::vector<std::string> themeWarnings;
    std::int64_t assetFiles = 0;
    std::int64_t themeFiles = 0;
    std::int64_t stylesheetFiles = 0;
    constexpr std::size_t siteFileTasks = 2;
    ParallelWork::forEachIndex(siteFileTasks + resolved.count(), generation.threadCount, generation.stop,
                               [&](std::size_t index) {
        switch (index) {
            case 0:
                // The images first: encoding scaled copies is the longest single piece. The
                // theme's files follow in the same task, since a folder "theme" of Assets
                // lands where they go: of two files of one name, the theme's is published,
                // whatever the timing.
                catalog = StaticSiteGenerator::copyLocalAssets(projectDirectory, generation.staging, output,
                                                               assetFiles,
                                                               StaticSiteGenerator::themeAssetNames(generation.site),
                                                               generation.stop);
                themeWarnings = StaticSiteGenerator::copyThemeAssets(generation.site, generation.staging, themeFiles,
                                                                     generation.stop);
                return;
            case 1:
                return generation.write(stylesheet(generation.site),
                                        fs::path(OutputNames::assets) / OutputNames::stylesheet, stylesheetFiles);
            default: return resolved.resolve(index - siteFileTasks);
        }
    });
    generation.filesWritten += stylesheetFiles + assetFiles + themeFiles;
    warnings.insert(warnings.end(), catalog.warnings.begin(), catalog.warnings.end());
    warnings.insert(warnings.end(), themeWarnings.begin(), themeWarnings.end());
    return catalog;
}

// One piece of the pages after the site files: a task, and the files it wrote and the
// warnings it produced, kept apart so that they can be joined in task order.
struct PageTask {
    std::function<void(PageTask&)> run;
    std::int64_t files = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> warningEntryIDs;  // beside `warnings`, as in the report
};

void addHomePages(std::vector<PageTask>& tasks, Generation& generation,
                  const std::vector<const SiteEntry*>& listingPosts, const std::vector<const SiteEntry*>& listingPages) {
    tasks.push_back({.run = [&generation, &listingPosts, &listingPages](PageTask& task) {
        const LoomwrightSite& site = generation.site;
        // Each entry's language worked out once, then the entries grouped by it.
        std::unordered_map<std::string, std::pair<std::vector<const SiteEntry*>, std::vector<const SiteEntry*>>>
            byLanguage;
        for (const SiteEntry* post : listingPosts)
            byLanguage[SiteLanguageSupport::languageCode(*post, site)].first.push_back(post);
        for (const SiteEntry* page : listingPages)
            byLanguage[SiteLanguageSupport::languageCode(*page, site)].second.push_back(page);

        const std::string defaultCode = SiteLanguageSupport::normalizedCode(site.locale);
        const StaticSiteGenerator::CollectionPages& collectionPages = generation.context->collectionPages;
        const auto home = [&](const std::string& code) {
            const auto found = byLanguage.find(code);
            const StaticSiteGenerator::MovedAddresses& moved = generation.context->movedAddresses;
            if (found == byLanguage.end())
                return StaticSiteGenerator::indexPage(site, {}, {}, code, collectionPages, moved, generation.now);
            return StaticSiteGenerator::indexPage(site, found->second.first, found->second.second, code,
                                                  collectionPages, moved, generation.now);
        };
        generation.writePage(home(defaultCode), OutputNames::homePage, task.files);
        for (const SiteLanguage& language : site.resolvedLanguages()) {
            const std::string code = SiteLanguageSupport::normalizedCode(language.code);
            if (code == defaultCode || !byLanguage.contains(code)) continue;
            throwIfCancelled(generation.stop);
            generation.writePage(home(code), fs::path(code) / "index.html", task.files);
        }
    }});
}

// Entry pages in small groups, each page a pure function of the site and the build's
// context, around the content rendered when its text was derived if it was; each group
// formats dates with its own formatter.
void addEntryPages(std::vector<PageTask>& tasks, Generation& generation, const std::vector<const SiteEntry*>& entries,
                   const std::unordered_map<const SiteEntry*, std::string*>& contents) {
    constexpr std::size_t groupSize = 16;
    for (std::size_t first = 0; first < entries.size(); first += groupSize) {
        const std::span<const SiteEntry* const> group(entries.data() + first, std::min(groupSize, entries.size() - first));
        tasks.push_back({.run = [&generation, &contents, group](PageTask& task) {
            const DateFormatter dates = generation.dates;
            for (const SiteEntry* entry : group) {
                throwIfCancelled(generation.stop);
                const std::string route = StaticSiteGenerator::outputRoute(*entry, generation.site);
                const auto rendered = contents.find(entry);
                const std::string content = rendered != contents.end() ? std::move(*rendered->second) : std::string();
                generation.writePage(
                    rendered != contents.end()
                        ? StaticSiteGenerator::entryPage(*entry, generation.site, dates, *generation.context, content)
                        : StaticSiteGenerator::entryPage(*entry, generation.site, dates, *generation.context),
                    fs::path(route) / "index.html", task.files, entry->id);
                if (UnicodeText::trimmingWhiteSpace(entry->title).empty()) {
                    task.warnings.push_back("An entry at /" + route + "/ has no title.");
                    task.warningEntryIDs.push_back(entry->id);
                }
                if (MarkdownRenderer::someRenderingPassedBound() &&
                    MarkdownRenderer::passedBoundWhenLastRendered(
                        SiteContentComposer::entryMarkdown(*entry, generation.site).markdown)) {
                    task.warnings.push_back("An entry at /" + route +
                                            "/ is too costly to render as written: parts of its Markdown are shown "
                                            "as plain text.");
                    task.warningEntryIDs.push_back(entry->id);
                }
            }
        }});
    }
}

// The pages of one collection in groups of consecutive pages, so that the archive of a
// large site is not one long task.
void addCollection(std::vector<PageTask>& tasks, Generation& generation, std::string title, std::string description,
                   std::span<const SiteEntry* const> posts, std::string basePath) {
    requireWithinOutput(generation.staging / basePath / "index.html", generation.staging);
    constexpr std::int64_t groupSize = 16;
    const std::int64_t pageCount = StaticSiteGenerator::collectionPageCount(posts.size(), generation.site);
    for (std::int64_t first = 1; first <= pageCount; first += groupSize) {
        const std::int64_t last = std::min(pageCount, first + groupSize - 1);
        tasks.push_back({.run = [&generation, title, description, posts, basePath, first, last](PageTask& task) {
            const DateFormatter dates = generation.dates;
            for (std::int64_t page = first; page <= last; ++page) {
                throwIfCancelled(generation.stop);
                StaticSiteGenerator::CollectionPage made = StaticSiteGenerator::collectionPage(
                    title, description, posts, generation.site, basePath, page, dates, *generation.context);
                // The site path without its leading "/" is the folder below the output folder.
                generation.writePage(std::move(made.html), fs::path(made.path.substr(1)) / "index.html", task.files);
            }
        }});
    }
}

// The collections of a build and the site paths of their pages, made once per build, before
// any page: every page links only the collections listed here. They must outlive the tasks
// that read them.
struct BuildCollections {
    std::vector<StaticSiteGenerator::CollectionListing> listings;
    std::vector<std::string> routes;
};

BuildCollections buildCollections(const Generation& generation, const std::vector<const SiteEntry*>& listingPosts) {
    BuildCollections collections;
    collections.listings =
        StaticSiteGenerator::collectionListings(generation.site, listingPosts, generation.threadCount);
    collections.routes = StaticSiteGenerator::collectionRoutes(collections.listings, generation.site);
    return collections;
}

void addCollections(std::vector<PageTask>& tasks, Generation& generation, const BuildCollections& collections) {
    for (const StaticSiteGenerator::CollectionListing& listing : collections.listings)
        addCollection(tasks, generation, listing.title, listing.description, listing.posts, listing.basePath);
}

// The files for search engines, feed readers and the host, each its own task but for the
// sitemap, which needs the collections' routes (see generate).
void addDiscoveryFiles(std::vector<PageTask>& tasks, Generation& generation,
                       const std::vector<const SiteEntry*>& indexEntries, const std::vector<const SiteEntry*>& listingPosts) {
    const LoomwrightSite& site = generation.site;
    const auto add = [&](auto run) { tasks.push_back({.run = run}); };
    add([&generation, &indexEntries](PageTask& task) {
        StaticSiteGenerator::SearchFiles search = StaticSiteGenerator::searchFiles(
            indexEntries, generation.site, *generation.context, generation.threadCount);
        generation.writePage(std::move(search.page), fs::path(OutputNames::search) / "index.html", task.files);
        generation.write(search.index, OutputNames::searchIndex, task.files);
        for (const StaticSiteGenerator::SearchRecordFile& file : search.recordFiles)
            generation.write(file.text, file.path, task.files);
    });
    add([&generation, &listingPosts](PageTask& task) {
        generation.write(StaticSiteGenerator::feed(generation.site, listingPosts), OutputNames::feed, task.files);
    });
    add([&generation](PageTask& task) {
        generation.write(StaticSiteGenerator::robotsFile(generation.site), OutputNames::robots, task.files);
    });
    if (!site.discovery || site.discovery->generatesLLMSText) {
        add([&generation, &indexEntries](PageTask& task) {
            generation.write(StaticSiteGenerator::llmsText(generation.site, indexEntries), OutputNames::llmsText, task.files);
        });
        if (site.discovery && site.discovery->generatesLLMSFullText) {
            add([&generation, &indexEntries](PageTask& task) {
                generation.write(StaticSiteGenerator::llmsFullText(generation.site, indexEntries), OutputNames::llmsFullText,
                                 task.files);
            });
        }
    }
    add([&generation](PageTask& task) {
        generation.write(StaticSiteGenerator::headersText(), OutputNames::headers, task.files);
    });
}

// Whether the folder below `output` holds a page the build wrote, its "index.html". A
// folder no route could be (an empty, "." or ".." segment, a control character) holds none.
bool holdsPage(const fs::path& output, std::string_view folder) {
    if (!folder.empty() && !StaticSiteGenerator::isSafeEntrySlug(folder)) return false;
    struct stat status {};
    const fs::path page = output / fs::path(std::string(folder)) / "index.html";
    return ::lstat(page.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Written once every page stands, so that only the rules that end on one of them are kept.
void writeRedirects(Generation& generation) {
    const fs::path& output = generation.staging;
    const std::string redirects = StaticSiteGenerator::redirectsText(
        generation.site, [&output](std::string_view folder) { return holdsPage(output, folder); });
    if (redirects.empty()) return;
    generation.write(redirects, OutputNames::redirects, generation.filesWritten);
    generation.reportProgress();
}

// Where the pages' links to moved addresses lead in a generation's output, which holds
// the pages of `pageEntries`, the home pages of the languages of `listingEntries`, the
// collection pages at `collectionRoutes` and the search page. The folders are gathered
// only when some rule moves an address.
StaticSiteGenerator::MovedAddresses movedAddressesAmong(const LoomwrightSite& site,
                                                        const std::vector<const SiteEntry*>& pageEntries,
                                                        const std::vector<const SiteEntry*>& listingEntries,
                                                        const std::vector<std::string>& collectionRoutes) {
    auto folders = std::make_shared<std::unordered_set<std::string>>();
    StaticSiteGenerator::MovedAddresses moved(
        site, [folders](std::string_view folder) { return folders->contains(std::string(folder)); });
    if (moved.empty()) return moved;
    folders->reserve(pageEntries.size() + collectionRoutes.size() + 8);
    for (const SiteEntry* entry : pageEntries) folders->insert(StaticSiteGenerator::outputRoute(*entry, site));
    folders->insert("");
    folders->insert(std::string(OutputNames::search));
    for (const std::string& route : collectionRoutes) folders->insert(std::string(trimmingSlashes(route)));
    std::unordered_set<std::string> listedLanguages;
    for (const SiteEntry* entry : listingEntries) listedLanguages.insert(SiteLanguageSupport::languageCode(*entry, site));
    for (const SiteLanguage& language : site.resolvedLanguages()) {
        std::string code = SiteLanguageSupport::normalizedCode(language.code);
        if (listedLanguages.contains(code)) folders->insert(std::move(code));
    }
    return moved;
}

// The same for pages added to an output on disk: what `output` holds decides.
StaticSiteGenerator::MovedAddresses movedAddressesIn(const LoomwrightSite& site, const fs::path& output) {
    return StaticSiteGenerator::MovedAddresses(site,
                                               [output](std::string_view folder) { return holdsPage(output, folder); });
}

// The problems that keep entries from being written where they belong: the route check,
// and any page that would land outside the output folder.
void validateRoutes(const LoomwrightSite& site, const std::vector<const SiteEntry*>& entries,
                    const std::vector<const SiteEntry*>& listingEntries) {
    std::vector<std::string> problems = StaticSiteGenerator::routeProblems(site, entries, listingEntries);
    if (!problems.empty()) throw SiteBuildValidationError(std::move(problems));
}

std::vector<const SiteEntry*> entriesAt(const LoomwrightSite& site, const std::vector<std::size_t>& positions) {
    std::vector<const SiteEntry*> result;
    result.reserve(positions.size());
    for (const std::size_t position : positions) result.push_back(&site.entries[position]);
    return result;
}

// Writes one complete site into the output folder's staging folder and swaps it into
// place. `pagePositions` are the site's entries that get a page; `listingPositions` those
// that feed the home pages, collections, search, sitemap, feed and llms files (the page
// entries when absent). Entries are named by position so that an entry in both lists has
// its plain text derived once. Every file is written once, on the build's threads; what a
// file holds never depends on which thread wrote it or when.
SiteBuildReport generate(const LoomwrightSite& site, const std::vector<std::size_t>& pagePositions,
                         const std::optional<std::vector<std::size_t>>& listingPositions,
                         const fs::path& projectDirectory, std::string_view outputDirectoryName, Date now,
                         std::stop_token stop, const SiteBuildProgress* progress, unsigned threadCount,
                         ReplacedOutput replaced = ReplacedOutput::removed) {
    throwIfCancelled(stop);
    validateRoutes(site, entriesAt(site, pagePositions), entriesAt(site, listingPositions.value_or(pagePositions)));

    const fs::path output = projectDirectory / outputDirectoryName;
    refuseLinkedOutput(output);
    StagingFolder staging(output);
    const std::vector<std::size_t> pageOrder = inPageOrder(site, pagePositions);
    std::jthread folders(
        [&](const std::stop_token& ownStop) { makePageFolders(site, pageOrder, staging.path(), ownStop, stop); });
    Generation generation{.site = site,
                          .staging = staging.path(),
                          .now = now,
                          .dates = StaticSiteGenerator::displayDateFormatter(site),
                          .stop = stop,
                          .progress = progress,
                          .threadCount = threadCount};
    const StaticSiteGenerator::PreviousOutput previous(output);
    if (previous.isOpen()) generation.previous = &previous;
    std::vector<std::string> warnings;
    ResolvedEntries resolved(site, pagePositions, listingPositions ? &*listingPositions : nullptr, threadCount);
    const StaticSiteGenerator::ImageCatalog catalog =
        writeSiteFilesAndResolve(generation, projectDirectory, output, resolved, warnings);
    generation.reportProgress();

    const std::vector<const SiteEntry*> entryPages = resolved.at(pageOrder);
    const std::vector<const SiteEntry*> listingEntries =
        listingPositions ? resolved.at(*listingPositions) : resolved.at(pagePositions);
    // A build lists the entries it gives pages: their order is made once.
    const auto [listingPosts, listingPages] =
        postsAndPages(listingPositions ? resolved.at(inPageOrder(site, *listingPositions)) : entryPages);
    BuildCollections collections = buildCollections(generation, listingPosts);
    throwIfCancelled(stop);

    const GeneratorInternal::GenerationContext context = GeneratorInternal::makeGenerationContext(
        site, now, StaticSiteGenerator::collectionPages(collections.listings),
        movedAddressesAmong(site, entryPages, listingEntries, collections.routes));
    generation.context = &context;
    generation.images = &catalog;
    StaticSiteGenerator::UnpublishedFiles unpublished(staging.path(), catalog);
    if (!unpublished.empty()) generation.unpublished = &unpublished;

    std::vector<const SiteEntry*> indexEntries;
    indexEntries.reserve(listingEntries.size());
    for (const SiteEntry* entry : listingEntries)
        if (entry->isIndexable()) indexEntries.push_back(entry);

    // The search files first, the longest single task, then the pages in a one-thread
    // run's order; whatever the timing, the error of the first failing task is thrown.
    std::vector<PageTask> tasks;
    addDiscoveryFiles(tasks, generation, indexEntries, listingPosts);
    // Early among the tasks, so that it does not run alone at the end; it is given its work
    // once the collections' routes are known.
    const std::size_t sitemapTask = tasks.size();
    tasks.emplace_back();
    addHomePages(tasks, generation, listingPosts, listingPages);
    const auto contents = resolved.contentsByEntry();
    addEntryPages(tasks, generation, entryPages, contents);
    addCollections(tasks, generation, collections);
    collections.routes.push_back("/search/");
    tasks[sitemapTask].run = [&generation, &indexEntries, &collections](PageTask& task) {
        for (const StaticSiteGenerator::SitemapFile& file :
             StaticSiteGenerator::sitemapFiles(generation.site, indexEntries, collections.routes))
            generation.write(file.text, file.name, task.files);
    };
    tasks.push_back({.run = [&](PageTask& task) {
        generation.writePage(StaticSiteGenerator::notFoundPage(site, context), OutputNames::notFoundPage, task.files);
    }});
    ParallelWork::forEachIndex(
        tasks.size(), threadCount, stop, [&](std::size_t index) { tasks[index].run(tasks[index]); },
        [&](std::size_t index) {
            generation.filesWritten += tasks[index].files;
            generation.reportProgress();
        });
    // The warnings of the site's files come first and concern no one entry.
    std::vector<std::string> warningEntryIDs(warnings.size());
    for (const PageTask& task : tasks) {
        warnings.insert(warnings.end(), task.warnings.begin(), task.warnings.end());
        warningEntryIDs.insert(warningEntryIDs.end(), task.warningEntryIDs.begin(), task.warningEntryIDs.end());
    }
    for (StaticSiteGenerator::UnpublishedFiles::Warning& warning : unpublished.warnings()) {
        warnings.push_back(std::move(warning.message));
        warningEntryIDs.push_back(std::move(warning.entryID));
    }
    throwIfCancelled(stop);
    writeRedirects(generation);

    // Generated pages had their image tags finished as they were written; only HTML files
    // copied from the project or the theme are left, and those lie below "assets".
    throwIfCancelled(stop);
    if (fs::is_directory(staging.path() / "assets"))
        StaticSiteGenerator::enhanceGeneratedImages(staging.path() / "assets", catalog, stop, threadCount);
    generation.reportProgress();
    throwIfCancelled(stop);
    // Every page is written, so every folder stands; none may be made once the staging
    // folder has its final name.
    folders.request_stop();
    folders.join();
    staging.commit(replaced);

    return SiteBuildReport{.outputDirectory = output,
                           .filesWritten = generation.filesWritten,
                           .publishedEntries = static_cast<std::int64_t>(listingEntries.size()),
                           .warnings = std::move(warnings),
                           .warningEntryIDs = std::move(warningEntryIDs)};
}


std::vector<std::size_t> positionsWhere(const LoomwrightSite& site, const auto& predicate) {
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < site.entries.size(); ++position)
        if (predicate(site.entries[position])) positions.push_back(position);
    return positions;
}

unsigned allThreads() {
    return ParallelWork::allThreads();
}

// Gives `to` the files and folders of `from` as `fs::copy` with `recursive` does, but as
// hard links where the file system allows them (a copy where not), on all cores, and
// without the links `from` holds. Safe because no writer changes a file of an output
// folder in place: every page and image written into an existing folder is a scratch file
// renamed over the old one, which parts the two folders' names. So the preview of a build
// of ten thousand pages costs no data written, and removing the previous preview later
// frees nothing the build still holds.
void shareFolder(const fs::path& from, const fs::path& to, const std::stop_token& stop) {
    std::error_code error;
    fs::create_directory(to, from, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotWrite, to, error.message());
    std::vector<fs::path> files;
    for (auto item = fs::recursive_directory_iterator(from, error); !error && item != fs::recursive_directory_iterator();
         item.increment(error)) {
        const fs::path relative = item->path().lexically_relative(from);
        const fs::file_type type = item->symlink_status(error).type();
        if (error) break;
        // A link is left out wherever it stands: followed, it would bring what it leads to,
        // from anywhere, into the preview.
        if (type == fs::file_type::symlink) continue;
        if (type == fs::file_type::directory) {
            fs::create_directory(to / relative, item->path(), error);
            if (error) throw FileSystemError(FileSystemError::Case::cannotWrite, to / relative, error.message());
        } else {
            files.push_back(relative);
        }
    }
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, from, error.message());
    ParallelWork::forEachIndex(files.size(), allThreads(), stop, [&](std::size_t index) {
        const fs::path source = from / files[index];
        const fs::path target = to / files[index];
        std::error_code copyError;
        if (!fs::is_symlink(source, copyError) && ::link(source.c_str(), target.c_str()) == 0) return;
        fs::copy(source, target, fs::copy_options::none, copyError);
        if (copyError) throw FileSystemError(FileSystemError::Case::cannotWrite, target, copyError.message());
    });
}

// The entries a preview made now lists: those public at this moment.
std::vector<const SiteEntry*> listedNow(const LoomwrightSite& site) {
    const Date now = currentDate();
    return entriesAt(site,
                     positionsWhere(site, [now](const SiteEntry& entry) { return SitePublishing::isPublic(entry, now); }));
}

bool isShown(const SiteEntry& entry) {
    return entry.visibility == "public";
}

// The collections that a generation listing `listedEntries` writes pages for, by the
// generation's own rule: what the pages of its output may link.
StaticSiteGenerator::CollectionPages collectionPagesListing(const LoomwrightSite& site,
                                                            const std::vector<const SiteEntry*>& listedEntries) {
    std::vector<const SiteEntry*> posts;
    posts.reserve(listedEntries.size());
    for (const SiteEntry* entry : listedEntries)
        if (entry->kind == SiteEntryKind::post) posts.push_back(entry);
    return StaticSiteGenerator::collectionPages(StaticSiteGenerator::collectionListings(site, posts));
}

// The site's topics, tags and authors whose first page `output` holds: what a page added
// on its own to an output written before may link. A look at one file per collection,
// where working them out from the listed entries would take a pass over all of them.
StaticSiteGenerator::CollectionPages collectionPagesIn(const fs::path& output, const LoomwrightSite& site) {
    StaticSiteGenerator::CollectionPages pages;
    const auto addHeld = [&](std::string_view folder, const auto& records) {
        for (const auto& record : records) {
            std::string basePath = std::string(folder) + "/" + record.slug;
            if (holdsPage(output, basePath)) pages.basePaths.insert(std::move(basePath));
        }
    };
    addHeld(OutputNames::topics, site.resolvedTopics());
    addHeld(OutputNames::tags, site.resolvedTags());
    addHeld(OutputNames::authors, site.authors);
    return pages;
}

// ---- Existing builds -------------------------------------------------------------------

fs::file_time_type modificationTime(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, file, error.message());
    return time;
}

Date asDate(fs::file_time_type time) {
    return std::chrono::floor<std::chrono::milliseconds>(std::chrono::file_clock::to_sys(time));
}

// Every regular file below the folder, hidden ones included; what cannot be read is
// skipped, and a folder that cannot be listed counts none.
std::int64_t regularFileCount(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator iterator(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return 0;
    std::int64_t count = 0;
    for (const fs::recursive_directory_iterator end; iterator != end; iterator.increment(error)) {
        if (error) break;
        std::error_code statusError;
        if (iterator->symlink_status(statusError).type() == fs::file_type::regular && !statusError) ++count;
    }
    return count;
}

bool scheduledEntryCameDue(const LoomwrightSite& site, Date builtAt, Date at) {
    return std::any_of(site.entries.begin(), site.entries.end(), [&](const SiteEntry& entry) {
        if (entry.status != SiteEntryStatus::scheduled || !isShown(entry)) return false;
        const auto publishedAt = SitePublishing::publicationDate(entry);
        return publishedAt && *publishedAt > builtAt && *publishedAt <= at;
    });
}

// ---- One-entry preview ---------------------------------------------------------------

// Whether the page of a hidden entry may be taken out of the preview: the shown entries
// (whose routes are sound) must stay sound with it among them, so its route is no
// reserved folder, no language's home, nothing empty or climbing out, and no address a
// shown entry lives at.
bool mayRemovePage(const SiteEntry& entry, const LoomwrightSite& site, std::vector<const SiteEntry*> shownEntries) {
    shownEntries.push_back(&entry);
    return StaticSiteGenerator::routeProblems(site, shownEntries).empty();
}

// Takes the hidden entry's own page out of the preview, and its folder when nothing else
// is left in it. Nothing is removed unless the folder resolves, links followed, to a place
// strictly inside the preview, and the page must be a regular file. Failures are ignored:
// a stale preview page is harmless.
void removeHiddenPage(const fs::path& previewFolder, const std::string& route) {
    const fs::path folder = previewFolder / route;
    const fs::path page = folder / "index.html";
    if (!liesStrictlyInside(folder, previewFolder)) return;
    std::error_code error;
    const fs::path realPreview = fs::canonical(previewFolder, error);
    if (error) return;
    const fs::path realFolder = fs::weakly_canonical(folder, error);
    if (error || !liesStrictlyInside(realFolder, realPreview)) return;
    const fs::file_type pageType = fs::symlink_status(realFolder / "index.html", error).type();
    if (pageType == fs::file_type::regular) {
        fs::remove(realFolder / "index.html", error);
        if (error) return;
    } else if (pageType != fs::file_type::not_found) {
        return;
    }
    // Fails, as intended, unless the folder is empty.
    fs::remove(realFolder, error);
}

// ---- Pages ahead of a whole preview ----------------------------------------------------

// The home page of the site's own language as a whole preview at `now`, with these
// collection pages and moved addresses, writes it: the same lists in the same order, with
// the text derived only for the entries the page can show (the featured posts, the newest
// ones up to the limit, the chosen home page).
std::string previewHomePage(const LoomwrightSite& site, const StaticSiteGenerator::CollectionPages& collectionPages,
                            const StaticSiteGenerator::MovedAddresses& movedAddresses, Date now) {
    const std::string code = SiteLanguageSupport::normalizedCode(site.locale);
    std::vector<const SiteEntry*> posts;
    std::vector<const SiteEntry*> pages;
    for (const SiteEntry& entry : site.entries) {
        if (!SitePublishing::isPublic(entry, now)) continue;
        if (entry.kind != SiteEntryKind::post && entry.kind != SiteEntryKind::page) continue;
        if (SiteLanguageSupport::languageCode(entry, site) != code) continue;
        (entry.kind == SiteEntryKind::post ? posts : pages).push_back(&entry);
    }
    sortNewestFirst(posts);

    const auto limit = static_cast<std::size_t>(site.resolvedHomepageEntryLimit());
    const SiteContentComposer::BlockIndex blocks(site.resolvedReusableBlocks());
    std::deque<SiteEntry> resolved;  // stays where it is as it grows
    for (std::size_t index = 0; index < posts.size(); ++index) {
        if (index >= limit && !posts[index]->featured) continue;
        posts[index] = &resolved.emplace_back(SiteEntryText::resolvingPlainText(*posts[index], blocks));
    }
    for (const SiteEntry*& page : pages) {
        if (site.homepagePageID && page->id == *site.homepagePageID)
            page = &resolved.emplace_back(SiteEntryText::resolvingPlainText(*page, blocks));
    }
    return StaticSiteGenerator::indexPage(site, posts, pages, code, collectionPages, movedAddresses, now);
}

// The bytes of `file`; none when it is missing or unreadable. Never throws.
std::optional<std::string> existingBytes(const fs::path& file) noexcept {
    try {
        std::error_code error;
        if (!fs::is_regular_file(file, error)) return std::nullopt;
        return AtomicFile::read(file);
    } catch (...) {
        return std::nullopt;
    }
}

// Whether two pages differ at most in their theme colour: a hint to the browser's own frame
// (a phone's address bar), never drawn in the page itself.
bool differOnlyInThemeColor(std::string_view before, std::string_view after) {
    constexpr std::string_view tag = "<meta name=\"theme-color\" content=\"";
    const std::size_t start = before.find(tag);
    if (start == std::string_view::npos || after.substr(0, start + tag.size()) != before.substr(0, start + tag.size()))
        return before == after;
    const std::size_t beforeEnd = before.find('"', start + tag.size());
    const std::size_t afterEnd = after.find('"', start + tag.size());
    if (beforeEnd == std::string_view::npos || afterEnd == std::string_view::npos) return before == after;
    return before.substr(beforeEnd) == after.substr(afterEnd);
}

// Writes one page of the preview in place with its image tags finished, after copying the
// project images it shows; a page that has these bytes already is left as it is. Returns
// whether the page may now be drawn differently: its markup or an image it shows changed.
bool writePreviewPage(std::string html, const fs::path& page, const fs::path& previewFolder,
                      const fs::path& projectDirectory, const StaticSiteGenerator::FileNames& themeNames,
                      const std::stop_token& stop) {
    requireWithinOutput(page, previewFolder);
    requireWithinOutputOnDisk(page, previewFolder);
    std::int64_t assetsWritten = 0;
    const auto catalog = StaticSiteGenerator::synchronizeEntryAssets(html, projectDirectory, previewFolder, assetsWritten,
                                                                     themeNames, stop);
    throwIfCancelled(stop);
    html = StaticSiteGenerator::enhancingImages(html, catalog, stop);
    const std::optional<std::string> before = existingBytes(page);
    if (before != html) StaticSiteGenerator::write(html, page);
    return assetsWritten > 0 || !before || !differOnlyInThemeColor(*before, html);
}

}  // namespace

SiteBuildValidationError::SiteBuildValidationError(std::vector<std::string> problems)
    : LoomwrightError(joinedProblems(problems)), problems_(std::move(problems)) {}

SiteBuildReport StaticSiteGenerator::build(const LoomwrightSite& site, const fs::path& projectDirectory, Date at,
                                           std::stop_token stop) {
    return build(site, projectDirectory, at, SiteBuildProgress{}, std::move(stop));
}

SiteBuildReport StaticSiteGenerator::build(const LoomwrightSite& site, const fs::path& projectDirectory, Date at,
                                           const SiteBuildProgress& progress, std::stop_token stop) {
    return build(site, projectDirectory, at, progress, std::move(stop), allThreads());
}

SiteBuildReport StaticSiteGenerator::build(const LoomwrightSite& site, const fs::path& projectDirectory, Date at,
                                           const SiteBuildProgress& progress, std::stop_token stop,
                                           unsigned threadCount, ReplacedOutput replaced) {
    const auto positions = positionsWhere(site, [at](const SiteEntry& entry) { return SitePublishing::isPublic(entry, at); });
    return generate(site, positions, std::nullopt, projectDirectory, ProjectStore::buildDirectoryName, at,
                    std::move(stop), &progress, std::max(1u, threadCount), replaced);
}

SiteBuildReport StaticSiteGenerator::build(const LoomwrightSite& site, const fs::path& projectDirectory, Date at,
                                           const SiteBuildProgress& progress, std::stop_token stop,
                                           unsigned threadCount, SiteBuildCache& cache, ReplacedOutput replaced) {
    throwIfCancelled(stop);
    auto positions = positionsWhere(site, [at](const SiteEntry& entry) { return SitePublishing::isPublic(entry, at); });
    // The build's moment reaches the pages only through the footer's year.
    const int footerYear = gregorianYear(at, site.timezone);
    if (auto report = cache.reusableReport(site, projectDirectory, positions, footerYear)) {
        if (progress) progress(report->filesWritten);
        return std::move(*report);
    }
    cache.forget();
    SiteBuildReport report = generate(site, positions, std::nullopt, projectDirectory, ProjectStore::buildDirectoryName,
                                      at, std::move(stop), &progress, std::max(1u, threadCount), replaced);
    cache.remember(site, projectDirectory, std::move(positions), footerYear, report);
    return report;
}

fs::path StaticSiteGenerator::preview(const LoomwrightSite& site, const fs::path& projectDirectory,
                                      std::stop_token stop, ReplacedOutput replaced) {
    const Date now = currentDate();
    const auto shown = positionsWhere(site, isShown);
    const auto listed = positionsWhere(site, [now](const SiteEntry& entry) { return SitePublishing::isPublic(entry, now); });
    return generate(site, shown, listed, projectDirectory, ProjectStore::previewDirectoryName, now, std::move(stop),
                    nullptr, allThreads(), replaced)
        .outputDirectory;
}

fs::path StaticSiteGenerator::previewEntry(const std::string& entryID, const LoomwrightSite& site,
                                           const fs::path& projectDirectory, std::stop_token stop) {
    const fs::path previewFolder = projectDirectory / ProjectStore::previewDirectoryName;
    refuseLinkedOutput(previewFolder);
    if (!fs::exists(previewFolder / "index.html")) return preview(site, projectDirectory, std::move(stop));

    const std::vector<const SiteEntry*> shownEntries = entriesAt(site, positionsWhere(site, isShown));
    validateRoutes(site, shownEntries, listedNow(site));

    const auto found = std::find_if(site.entries.begin(), site.entries.end(),
                                    [&](const SiteEntry& entry) { return entry.id == entryID; });
    if (found == site.entries.end()) return previewFolder;
    const SiteEntry& entry = *found;
    const std::string route = outputRoute(entry, site);

    if (!isShown(entry)) {
        if (mayRemovePage(entry, site, shownEntries)) removeHiddenPage(previewFolder, route);
        return previewFolder;
    }

    const fs::path page = previewFolder / route / "index.html";
    requireWithinOutput(page, previewFolder);
    requireWithinOutputOnDisk(page, previewFolder);
    throwIfCancelled(stop);
    std::string html =
        entryPage(SiteEntryText::resolvingPlainText(entry, site), site, collectionPagesIn(previewFolder, site),
                  movedAddressesIn(site, previewFolder), currentDate());
    std::int64_t assetsWritten = 0;
    const auto catalog =
        synchronizeEntryAssets(html, projectDirectory, previewFolder, assetsWritten, themeAssetNames(site), stop);
    throwIfCancelled(stop);
    html = enhancingImages(html, catalog, stop);
    write(html, page);
    return page;
}

StaticSiteGenerator::PreviewFirstPages StaticSiteGenerator::previewFirstPages(const LoomwrightSite& site,
                                                                               const fs::path& projectDirectory,
                                                                               const std::optional<std::string>& entryID,
                                                                               std::stop_token stop) {
    const fs::path previewFolder = projectDirectory / ProjectStore::previewDirectoryName;
    refuseLinkedOutput(previewFolder);
    if (!fs::exists(previewFolder / "index.html")) return {};
    const std::vector<const SiteEntry*> listed = listedNow(site);
    validateRoutes(site, entriesAt(site, positionsWhere(site, isShown)), listed);
    const CollectionPages collectionPages = collectionPagesListing(site, listed);
    // The pages go ahead of the whole preview that follows them, into the preview as it stands.
    const MovedAddresses movedAddresses = movedAddressesIn(site, previewFolder);
    throwIfCancelled(stop);

    PreviewFirstPages result;
    const fs::path css = previewFolder / OutputNames::assets / OutputNames::stylesheet;
    requireWithinOutputOnDisk(css, previewFolder);
    if (const std::string sheet = stylesheet(site); existingBytes(css) != sheet) write(sheet, css);
    result.files.push_back(css);

    throwIfCancelled(stop);
    const fs::path home = previewFolder / "index.html";
    const FileNames themeNames = themeAssetNames(site);
    bool pagesWritten =
        writePreviewPage(previewHomePage(site, collectionPages, movedAddresses, currentDate()), home, previewFolder,
                         projectDirectory, themeNames, stop);
    result.files.push_back(home);

    const auto found = !entryID ? site.entries.end()
                                : std::find_if(site.entries.begin(), site.entries.end(),
                                               [&](const SiteEntry& entry) { return entry.id == *entryID; });
    if (found != site.entries.end() && isShown(*found)) {
        throwIfCancelled(stop);
        const fs::path page = previewFolder / outputRoute(*found, site) / "index.html";
        if (page.lexically_normal() != home.lexically_normal()) {
            pagesWritten = writePreviewPage(entryPage(SiteEntryText::resolvingPlainText(*found, site), site,
                                                      collectionPages, movedAddresses, currentDate()),
                                            page, previewFolder, projectDirectory, themeNames, stop) ||
                           pagesWritten;
            result.files.push_back(page);
        }
    }
    result.onlyStylesheetChanged = !pagesWritten;
    return result;
}

std::optional<std::string> StaticSiteGenerator::entryAtPreviewFile(const LoomwrightSite& site,
                                                                   const fs::path& projectDirectory,
                                                                   const fs::path& file) {
    const fs::path previewFolder = (projectDirectory / ProjectStore::previewDirectoryName).lexically_normal();
    const fs::path relative = file.lexically_normal().lexically_relative(previewFolder);
    if (relative.empty() || *relative.begin() == ".." || relative.filename() != "index.html") return std::nullopt;
    const std::string route = relative.parent_path().generic_string();
    if (route.empty()) return std::nullopt;
    // Where two shown entries share a route, the later one's page stands.
    std::optional<std::string> found;
    for (const SiteEntry& entry : site.entries)
        if (isShown(entry) && outputRoute(entry, site) == route) found = entry.id;
    return found;
}

fs::path StaticSiteGenerator::previewFromBuild(const LoomwrightSite& site, const fs::path& projectDirectory,
                                               std::stop_token stop, ReplacedOutput replaced) {
    const fs::path buildFolder = projectDirectory / ProjectStore::buildDirectoryName;
    const fs::path previewFolder = projectDirectory / ProjectStore::previewDirectoryName;
    refuseLinkedOutput(buildFolder);
    refuseLinkedOutput(previewFolder);
    if (!fs::exists(buildFolder / "index.html")) return preview(site, projectDirectory, std::move(stop), replaced);
    // The build checked only the entries it published; the drafts added here are held to the
    // whole preview's check, so none of them takes the place of a built page or file.
    validateRoutes(site, entriesAt(site, positionsWhere(site, isShown)), listedNow(site));

    StagingFolder staging(previewFolder, StagingFolder::Preparation::clearedOnly);
    throwIfCancelled(stop);
    shareFolder(buildFolder, staging.path(), stop);

    const Date now = currentDate();
    const DateFormatter dates = displayDateFormatter(site);
    // The drafts' pages link only the collections the build has pages for.
    // The pages rendered on all cores, each with its own formatter; where two entries share
    // a route the later one's page stands, as when they were written one after the other.
    std::vector<std::pair<const SiteEntry*, fs::path>> pages;
    std::unordered_map<std::string, std::size_t> pageAtRoute;
    std::unordered_set<std::string> draftFolders;
    for (const SiteEntry& entry : site.entries) {
        if (!isShown(entry) || SitePublishing::isPublic(entry, now)) continue;
        std::string route = outputRoute(entry, site);
        fs::path page = staging.path() / route / "index.html";
        requireWithinOutput(page, staging.path());
        draftFolders.insert(std::move(route));
        const auto [found, added] = pageAtRoute.try_emplace(page.string(), pages.size());
        if (added)
            pages.emplace_back(&entry, std::move(page));
        else
            pages[found->second].first = &entry;
    }
    // Links lead to the build's pages and to the drafts' pages, which are written meanwhile:
    // those are known from the start, whatever the timing.
    const fs::path& copy = staging.path();
    const GeneratorInternal::GenerationContext context = GeneratorInternal::makeGenerationContext(
        site, now, collectionPagesIn(copy, site),
        MovedAddresses(site, [&copy, &draftFolders](std::string_view folder) {
            return draftFolders.contains(std::string(folder)) || holdsPage(copy, folder);
        }));
    const SiteContentComposer::BlockIndex blocks(site.resolvedReusableBlocks());
    ParallelWork::forEachIndex(pages.size(), allThreads(), stop, [&](std::size_t index) {
        const DateFormatter pageDates = dates;
        write(entryPage(SiteEntryText::resolvingPlainText(*pages[index].first, blocks), site, pageDates, context),
              pages[index].second);
    });
    throwIfCancelled(stop);
    staging.commit(replaced);
    return previewFolder;
}

std::optional<StaticSiteGenerator::ExistingSiteBuild> StaticSiteGenerator::inspectExistingBuild(
    const LoomwrightSite& site, const fs::path& projectDirectory, Date at) {
    const fs::path buildFolder = projectDirectory / ProjectStore::buildDirectoryName;
    const fs::path homePage = buildFolder / "index.html";
    // A linked "Build" is not this project's build, and is not looked into.
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(buildFolder, linkError))) return std::nullopt;
    if (!fs::exists(homePage)) return std::nullopt;

    const std::int64_t fileCount = regularFileCount(buildFolder);
    const fs::file_time_type projectChanged = modificationTime(projectDirectory / ProjectStore::projectFilename);
    const fs::file_time_type built = modificationTime(homePage);

    const bool needsUpdate = projectChanged > built || scheduledEntryCameDue(site, asDate(built), at);
    return ExistingSiteBuild{
        .report = {.outputDirectory = buildFolder,
                   .filesWritten = fileCount,
                   .publishedEntries = std::ranges::count_if(
                       site.entries, [at](const SiteEntry& entry) { return SitePublishing::isPublic(entry, at); }),
                   .warnings = {}},
        .needsUpdate = needsUpdate};
}

}  // namespace loomwright
