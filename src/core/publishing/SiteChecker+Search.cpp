/*
 * Decides whether the site's search files would leave out the entries' texts by running the
 * generator's own search step and reading one flag of its result. The entries are filtered and
 * given their plain text in place, then handed on as pointers into the same vector, so it must not
 * change after the pointers are taken. The result is an empty list or one warning.
 */
#include "core/publishing/SiteCheckerInternal.h"

#include <cstddef>
#include <vector>

#include "core/content/SiteEntryText.h"
#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"
#include "core/support/ParallelWork.h"

namespace loomwright {

std::vector<SiteCheckFinding> SiteChecker::searchFindings(const LoomwrightSite& site, std::vector<SiteEntry> entries,
                                                          Date at, std::size_t fileSizeLimit, std::size_t textBudget) {
    // The entries the build's search records are made of: the public ones search engines may
    // index, with the text a build derives from their bodies.
    std::vector<SiteEntry>& searchable = entries;
    std::erase_if(searchable, [](const SiteEntry& entry) { return !entry.isIndexable(); });
    const SiteContentComposer::BlockIndex blocks(site.resolvedReusableBlocks());
    // Each call moves out and writes back only its own element, and the vector keeps its size
    // meanwhile, so the threads need no lock.
    ParallelWork::forEachIndex(searchable.size(), ParallelWork::allThreads(), {}, [&](std::size_t index) {
        searchable[index] = SiteEntryText::resolvingPlainText(std::move(searchable[index]), blocks);
    });
    std::vector<const SiteEntry*> pointers;
    pointers.reserve(searchable.size());
    for (const SiteEntry& entry : searchable) pointers.push_back(&entry);
    const StaticSiteGenerator::SearchFiles files = StaticSiteGenerator::searchFiles(
        pointers, site, at, ParallelWork::allThreads(), fileSizeLimit, textBudget);
    if (!files.leavesOutTexts) return {};
    return {{.id = "search-text",
             .severity = SiteCheckSeverity::warning,
             .title = "Search covers titles and excerpts only",
             .detail = "The site holds more text than its search page can load, so words further into an entry "
                       "are not found. Excerpts that name what each entry is about help readers find it."}};
}

}  // namespace loomwright
