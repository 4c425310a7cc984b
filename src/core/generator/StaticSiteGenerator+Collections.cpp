/*
 * Makes the listing pages of a site, its search page and its not-found page. collectionListings
 * gathers the posts of each collection, and page files, links and routes all come from pageCountOf
 * and pagePath, so they agree on which pages exist. Each page is first a PageDocument, which
 * document turns into HTML; some overloads work from a date, others from parts already prepared
 * for the whole generation. The search page carries JSON inside a script element, so that text is
 * escaped against ending the element early. searchPageFrame makes the surroundings once, and the
 * index is then put between its halves.
 */
#include "core/generator/StaticSiteGenerator+Collections.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/generator/StaticSiteGenerator+HomeLayouts.h"
#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"
#include "core/support/HeapPages.h"
#include "core/support/ParallelWork.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

using GeneratorInternal::appendEscaped;

// The longest 64-bit number, the lowest negative one, takes 20 characters, so 24 always suffice
// and the conversion cannot run out of room.
void appendNumber(std::string& text, std::int64_t number) {
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    text.append(digits.data(), written.ptr);
}

// The site path of page `page` of the collection: "/archive/", "/archive/page/2/".
std::string pagePath(std::string_view basePath, std::int64_t page) {
    std::string path;
    path.reserve(basePath.size() + 32);
    path.push_back('/');
    path.append(basePath);
    path.push_back('/');
    // The first page is the collection's own folder; no path "page/1/" is ever made, so links back
    // to page 1 lead here too.
    if (page < 2) return path;
    path.append("page/");
    appendNumber(path, page);
    path.push_back('/');
    return path;
}

// Only the document's title carries the number. makePage hands the plain title to collectionBody,
// so the heading stays the same from page to page.
std::string documentTitle(std::string_view title, std::int64_t page) {
    std::string result(title);
    if (page < 2) return result;
    result.append(" \u2014 Page ");
    appendNumber(result, page);
    return result;
}

// "../" once per folder between the page and the site root.
std::string rootPrefix(std::string_view basePath, std::int64_t page) {
    std::size_t depth = 0;
    std::size_t start = 0;
    // Counts the non-empty segments. Without a further "/", end becomes the size of the text and
    // start moves beyond it, which ends the loop; a doubled or trailing slash adds no depth.
    while (start <= basePath.size()) {
        const std::size_t end = std::min(basePath.find('/', start), basePath.size());
        if (end > start) ++depth;
        start = end + 1;
    }
    // Later pages lie two folders deeper, in "page" and the number: page 3 of "tag/cpp" has depth
    // 2 + 2 and gets "../../../../", page 1 gets "../../".
    if (page >= 2) depth += 2;
    std::string prefix;
    prefix.reserve(depth * 3);
    for (std::size_t level = 0; level < depth; ++level) prefix.append("../");
    return prefix;
}

// The two overloads let collectionBody and makePage run over entries as well as over pointers to
// entries. A pointer is followed unchecked, so a list of posts must hold no null.
const SiteEntry& entryOf(const SiteEntry& entry) { return entry; }
const SiteEntry& entryOf(const SiteEntry* entry) { return *entry; }

template <typename Posts>
std::string collectionBody(std::string_view title, std::string_view description, const Posts& posts,
                           const LoomwrightSite& site, const DateFormatter& dates, std::string_view basePath,
                           std::int64_t page, std::int64_t pageCount) {
    std::string body;
    // An estimate of about a kilobyte per card. A wrong guess costs at most memory or a
    // reallocation, never text.
    body.reserve(512 + title.size() + description.size() + posts.size() * 1024);
    body.append("<header class=\"hero compact\"><p class=\"eyebrow\">Collection</p><h1>");
    appendEscaped(body, title);
    body.append("</h1><p class=\"lede\">");
    appendEscaped(body, description);
    body.append("</p></header>\n<main class=\"post-grid\">");
    // Cards and the page bar are finished HTML and go in as they are; the title and description
    // are plain text and are escaped above.
    for (const auto& post : posts) body.append(StaticSiteGenerator::postCard(entryOf(post), site, dates));
    body.append("</main>\n");
    body.append(StaticSiteGenerator::pagination(basePath, page, pageCount));
    return body;
}

// Fills in what the listing, search and not-found pages have in common; fields not set here keep
// the defaults of PageDocument.
StaticSiteGenerator::PageDocument websitePage(std::string title, std::string description, std::string canonical,
                                              std::string rootPrefix, std::string body) {
    StaticSiteGenerator::PageDocument page;
    page.title = std::move(title);
    page.description = std::move(description);
    page.canonical = std::move(canonical);
    page.rootPrefix = std::move(rootPrefix);
    page.body = std::move(body);
    page.socialType = "website";
    return page;
}

// A "</script" in any letter case would end the data element early; "<!--" followed by a
// "<script" would keep the real end tag from ending it. Both can stand only inside JSON
// strings, where "<\/" reads as "</" and "\u003c" as "<".
void appendScriptSafeSearchIndex(std::string& result, std::string_view json) {
    // Everything before copied is already in the result. Text without a match is not copied
    // character by character but in one stretch when the next match or the end is reached.
    std::size_t copied = 0;
    for (std::size_t index = json.find('<'); index != std::string_view::npos; index = json.find('<', index + 1)) {
        const std::string_view rest = json.substr(index);
        // Cutting the rest to eight characters keeps the search at this "<"; a result of 0 means
        // the tag begins exactly here.
        if (GeneratorInternal::findIgnoringCase(rest.substr(0, 8), "</script") == 0) {
            result.append(json, copied, index - copied);
            result.append("<\\/script");
            copied = index + 8;
            // Puts index on the last character of the match, so that the loop's own step goes on
            // right behind it.
            index += 7;
        } else if (rest.starts_with("<!--")) {
            result.append(json, copied, index - copied);
            result.append("\\u003c");
            // Only the "<" is replaced. The "!--" stays behind copied and follows with the next
            // stretch.
            copied = index + 1;
        }
    }
    // Copies what follows the last match, or the whole text when there was none.
    result.append(json, copied);
}

// The folder the site is served from, site-rooted and escaped for an attribute: the path of
// the base address ("/blog/"), or "/" when the base address names no host. A host answers a
// missing address at any depth with the not-found page, so only addresses that start at
// the host's root reach the site's files from there.
std::string siteRootPath(const LoomwrightSite& site) {
    const std::optional<URL> root = URL::parse(percentEncodedURI(StaticSiteGenerator::absoluteURL("/", site)));
    // An address that cannot be parsed, names no host or has no rooted path gives no folder to
    // start from, so the host's root stands in.
    if (!root || !root->hasHost() || !root->path.starts_with('/')) return "/";
    std::string path = root->path;
    // The result is put before relative names, so it must end in a slash: "/blog" becomes
    // "/blog/".
    if (!path.ends_with('/')) path.push_back('/');
    return StaticSiteGenerator::escape(path);
}

std::string scriptSafeSearchIndex(std::string json) {
    // Without a "<" nothing can need escaping, and the text is handed back without being copied.
    // Otherwise the spare 64 bytes cover a few replacements; more only make the string grow.
    if (json.find('<') == std::string::npos) return json;
    std::string result;
    result.reserve(json.size() + 64);
    appendScriptSafeSearchIndex(result, json);
    return result;
}

}  // namespace

// Counts the added bytes without building the text, so that searchPageSize can tell a page's size
// beforehand. It must change together with appendScriptSafeSearchIndex.
std::size_t GeneratorInternal::scriptSafeGrowth(std::string_view text) {
    std::size_t growth = 0;
    // Found exactly as scriptSafeSearchIndex finds them.
    for (std::size_t index = text.find('<'); index != std::string_view::npos; index = text.find('<', index + 1)) {
        const std::string_view rest = text.substr(index);
        if (GeneratorInternal::findIgnoringCase(rest.substr(0, 8), "</script") == 0) {
            // Eight characters become nine through the added backslash.
            growth += 1;
            index += 7;
        } else if (rest.starts_with("<!--")) {
            growth += 5;
        }
    }
    return growth;
}

namespace {

// Begins by closing the heading that searchPageBody has opened and ends by opening the data
// element. The records must follow it directly, since the page's script parses all the text of
// that element as JSON.
constexpr std::string_view searchForm =
    "</h1><p class=\"lede\">Find articles and pages in this publication.</p></header>\n"
    "<main class=\"site-search\">\n"
    "  <label for=\"site-search-input\" class=\"eyebrow\">Search words</label>\n"
    "  <input id=\"site-search-input\" type=\"search\" autocomplete=\"off\" "
    "placeholder=\"Title, topic, author or text\">\n"
    "  <p id=\"site-search-status\" class=\"search-status\" aria-live=\"polite\"></p>\n"
    "  <div id=\"site-search-results\" class=\"search-results\"></div>\n"
    "</main>\n"
    "<script type=\"application/json\" id=\"brae-search-index\">";

// The parts of the search scripts. Both find the page's elements, make a result's element and
// search the same way; they differ in where the records come from. Each record's searchable
// text is joined and lower-cased once, when the records arrive, so that typing costs only the
// substring tests. A record's site-rooted address is followed from the search page, one
// folder below the site root, as every page's own links are written ("../post/index.html"):
// so a result reaches its entry under a base address with a path too, and from disk in the
// preview, where a site-rooted address names the root of the file system.
constexpr std::string_view searchScriptElements =
    "(function(){"
    "var input=document.getElementById(\"site-search-input\");"
    "var status=document.getElementById(\"site-search-status\");"
    "var results=document.getElementById(\"site-search-results\");";
// An assignment without a declaration of its own. The script with embedded records puts "var "
// before it, while the loading script declares the variable earlier and assigns it once the files
// have arrived.
constexpr std::string_view searchScriptHaystacks =
    "haystacks=records.map(function(record){"
    "return [record.title,record.excerpt,record.text].concat(record.topics,record.authors)"
    ".join(\" \").toLocaleLowerCase();});";
// A record matches when each word typed occurs somewhere in its text, and the search stops at 100
// matches. The part ends inside an open "if" block, which the next part must close: the embedded
// script runs the search there at once, the loading script closes it and searches after the last
// file. Its input listener is active before that, so records and haystacks must already be arrays
// by then.
constexpr std::string_view searchScriptSearch =
    "function pageAddress(url){return \"..\"+url+(url.slice(-1)===\"/\"?\"index.html\":\"\");}"
    "function resultElement(record){"
    "var article=document.createElement(\"article\");article.className=\"search-result\";"
    "var link=document.createElement(\"a\");link.href=pageAddress(record.url);"
    "var heading=document.createElement(\"h2\");heading.textContent=record.title;"
    "var excerpt=document.createElement(\"p\");excerpt.textContent=record.excerpt;"
    "link.append(heading,excerpt);article.append(link);return article;}"
    "function run(){"
    "var query=input.value.trim().toLocaleLowerCase();"
    "if(!query){status.textContent=\"\";results.replaceChildren();return;}"
    "var terms=query.split(/\\s+/);var matches=[];"
    "for(var index=0;index<records.length&&matches.length<100;index++){"
    "var haystack=haystacks[index];"
    "if(terms.every(function(term){return haystack.indexOf(term)!==-1;}))matches.push(records[index]);}"
    "status.textContent=matches.length===1?\"1 result\":matches.length+\" results\";"
    "results.replaceChildren.apply(results,matches.map(resultElement));}"
    "input.addEventListener(\"input\",run);"
    "if(window.location.search){"
    "input.value=new URLSearchParams(window.location.search).get(\"q\")||\"\";";

// The search page's script over the records embedded in the page.
constexpr std::array<std::string_view, 5> searchScript{
    searchScriptElements,
    "var records=JSON.parse(document.getElementById(\"brae-search-index\").textContent);var ",
    searchScriptHaystacks,
    searchScriptSearch,
    "run();}input.focus();})();"};

// The script of a search page whose records lie in files of their own (a site too big for
// one): the same search, over the records of every file named in the embedded list, once
// all have arrived. The addresses are site-rooted; the page sits one folder down.
constexpr std::array<std::string_view, 6> searchScriptLoadingRecordFiles{
    searchScriptElements,
    "var files=JSON.parse(document.getElementById(\"brae-search-index\").textContent);"
    "var records=[];var haystacks=[];",
    searchScriptSearch,
    "}input.focus();"
    "Promise.all(files.map(function(file){"
    "return fetch(\"..\"+file).then(function(response){return response.json();});}))"
    ".then(function(parts){"
    "records=[].concat.apply([],parts);",
    searchScriptHaystacks,
    "run();});"
    "})();"};

std::string searchPageBody(const LoomwrightSite& site, std::string_view records,
                           std::span<const std::string_view> script) {
    // Added up first so that the body is reserved once, although the records may be by far its
    // largest part.
    std::size_t scriptSize = 0;
    for (std::string_view part : script) scriptSize += part.size();
    std::string body;
    body.reserve(searchForm.size() + scriptSize + records.size() + 256 + site.title.size());
    body.append("<header class=\"hero compact\"><p class=\"eyebrow\">Search</p><h1>Search ");
    appendEscaped(body, site.title);
    body.append(searchForm);
    // Put in without HTML escaping, which would spoil the JSON inside a script element. The caller
    // must have passed the text through scriptSafeSearchIndex.
    body.append(records);
    body.append("</script>\n<script>\n");
    for (std::string_view part : script) body.append(part);
    body.append("\n</script>");
    return body;
}

// The page's address is "/search/", one folder below the root, which is why its root prefix is a
// single "../".
std::string searchDocument(const LoomwrightSite& site, std::string body,
                           const GeneratorInternal::SharedDocumentParts& shared) {
    std::string description = "Search ";
    description.append(site.title);
    return GeneratorInternal::document(
        websitePage("Search", std::move(description), StaticSiteGenerator::absoluteURL("/search/", site), "../",
                    std::move(body)),
        site, shared, std::string_view());
}

std::string searchPageAroundIndex(const LoomwrightSite& site, std::string_view searchIndexText,
                                  const GeneratorInternal::SharedDocumentParts& shared) {
    // The escaping takes a string of its own, so the index is copied here; the overload that takes
    // a SearchPageFrame avoids this.
    const std::string records = scriptSafeSearchIndex(std::string(searchIndexText));
    return searchDocument(site, searchPageBody(site, records, searchScript), shared);
}

}  // namespace

namespace {

std::int64_t pageCountOf(std::size_t postCount, const LoomwrightSite& site) {
    // A page size below 1 is raised to 1, which also keeps the division below from dividing by
    // zero.
    const auto pageSize = static_cast<std::size_t>(std::max<std::int64_t>(1, site.resolvedArchivePageSize()));
    // Rounds up, and a collection without posts still has one page. With a page size of 10, 21
    // posts give (21 + 9) / 10 = 3 pages, 20 posts give 2, and none give 1.
    return static_cast<std::int64_t>(std::max<std::size_t>(1, (postCount + pageSize - 1) / pageSize));
}

// Page `page` of `pageCount` of one collection, its document made by `makeDocument`.
template <typename Post, typename MakeDocument>
StaticSiteGenerator::CollectionPage makePage(std::string_view title, std::string_view description,
                                             std::span<Post> posts, const LoomwrightSite& site,
                                             std::string_view basePath, std::int64_t page, std::int64_t pageCount,
                                             const DateFormatter& dates, const MakeDocument& makeDocument) {
    using namespace StaticSiteGenerator;
    // The same lower limit as in pageCountOf; if the two differed, posts would be missing from the
    // pages or pages would stay empty.
    const auto pageSize = static_cast<std::size_t>(std::max<std::int64_t>(1, site.resolvedArchivePageSize()));
    // Pages count from 1, and page must not be lower. With 21 posts and a page size of 10, page 3
    // starts at 20 and holds min(10, 1) = 1 post; a page beyond the last starts at the end and
    // holds none.
    const std::size_t first = std::min(static_cast<std::size_t>(page - 1) * pageSize, posts.size());
    const std::span<Post> pagePosts = posts.subspan(first, std::min(pageSize, posts.size() - first));
    std::string path = pagePath(basePath, page);
    // The canonical address is percent-encoded, while the path returned stays as pagePath made it,
    // since it also names the folder and the route.
    std::string html = makeDocument(websitePage(documentTitle(title, page), std::string(description),
                                                encodedAbsoluteURL(path, site), rootPrefix(basePath, page),
                                                collectionBody(title, description, pagePosts, site, dates, basePath,
                                                               page, pageCount)));
    // The path may be moved only now, because the canonical address above was made from it.
    return {.path = std::move(path), .html = std::move(html)};
}

// Every page of one collection, each document made by `makeDocument`.
template <typename Post, typename MakeDocument>
void writePages(std::string_view title, std::string_view description, std::span<Post> posts,
                const LoomwrightSite& site, std::string_view basePath, const std::filesystem::path& output,
                std::int64_t& filesWritten, std::vector<std::string>& routes, const MakeDocument& makeDocument) {
    using namespace StaticSiteGenerator;
    // At least 1, so an empty collection gets its index page too and links to it find a file.
    const std::int64_t pageCount = pageCountOf(posts.size(), site);
    // Made once for all pages of the collection and shared by their cards.
    const DateFormatter dates = displayDateFormatter(site);
    for (std::int64_t page = 1; page <= pageCount; ++page) {
        CollectionPage made = makePage(title, description, posts, site, basePath, page, pageCount, dates, makeDocument);
        // The site path without its leading "/" is the folder below the output folder.
        write(made.html, output / std::filesystem::path(made.path.substr(1)) / "index.html");
        // Counted and listed after the write, so a page whose write throws appears neither in the
        // total nor among the routes.
        ++filesWritten;
        // Moved last: the file's place was worked out from this path above.
        routes.push_back(std::move(made.path));
    }
}

}  // namespace

// Both overloads go through writePages and differ in how a document is made: this one starts from
// the date, the other uses the parts prepared in the generation's context. Routes and the file
// count are added to what the caller already holds.
void StaticSiteGenerator::writeCollectionPages(std::string_view title, std::string_view description,
                                               const std::vector<SiteEntry>& posts, const LoomwrightSite& site,
                                               std::string_view basePath, const std::filesystem::path& output,
                                               std::int64_t& filesWritten, std::vector<std::string>& routes,
                                               Date now) {
    writePages(title, description, std::span<const SiteEntry>(posts), site, basePath, output, filesWritten, routes,
               [&](const PageDocument& page) { return document(page, site, now); });
}

void StaticSiteGenerator::writeCollectionPages(std::string_view title, std::string_view description,
                                               std::span<const SiteEntry* const> posts, const LoomwrightSite& site,
                                               std::string_view basePath, const std::filesystem::path& output,
                                               std::int64_t& filesWritten, std::vector<std::string>& routes,
                                               const GeneratorInternal::GenerationContext& context) {
    writePages(title, description, posts, site, basePath, output, filesWritten, routes,
               [&](const PageDocument& page) {
                   return GeneratorInternal::document(page, site, context.document,
                                                      std::string_view());
               });
}

// Gives callers the count that writing uses, so that they arrive at the same pages without
// repeating the rounding.
std::int64_t StaticSiteGenerator::collectionPageCount(std::size_t postCount, const LoomwrightSite& site) {
    return pageCountOf(postCount, site);
}

std::string StaticSiteGenerator::collectionPagePath(std::string_view basePath, std::int64_t page) {
    return pagePath(basePath, page);
}

namespace {

// For each identifier carried by the posts, the posts that carry it, in the posts' order
// (each post once, however often it names the identifier). Built once per generation, so
// that a collection costs its own posts and not a pass over every post.
template <typename IdentifiersOf>
std::unordered_map<std::string, std::vector<const SiteEntry*>> postsByIdentifier(
    std::span<const SiteEntry* const> posts, IdentifiersOf identifiersOf) {
    // The map holds pointers to the caller's entries, which must therefore outlive it and the
    // listings made from it.
    std::unordered_map<std::string, std::vector<const SiteEntry*>> result;
    for (const SiteEntry* post : posts) {
        for (const std::string& identifier : identifiersOf(*post)) {
            auto& carriers = result[identifier];
            // Looking at the last carrier is enough, because all identifiers of one post are
            // handled before the next post begins. A post that names "a", "b", "a" finds itself at
            // the end of the list for "a" and is not added again.
            if (carriers.empty() || carriers.back() != post) carriers.push_back(post);
        }
    }
    return result;
}

using PostsByIdentifier = std::unordered_map<std::string, std::vector<const SiteEntry*>>;

template <typename Item, typename Describe>
void appendCarried(std::vector<StaticSiteGenerator::CollectionListing>& listings, const std::vector<Item>& items,
                   std::string_view folder, const PostsByIdentifier& carriers, Describe describe) {
    // Follows the site's own list and not the map, whose order is unspecified, so the listings
    // come out in the same order each time.
    for (const Item& item : items) {
        const auto found = carriers.find(item.id);
        // An item no post carries gets no listing and so no page. An identifier the site does not
        // define is never looked up and gets none either.
        if (found == carriers.end()) continue;
        const auto [title, description] = describe(item);
        // The base path joins folder and slug without outer slashes, as pagePath and rootPrefix
        // expect: "topic" and "cpp" give "topic/cpp".
        listings.push_back({.title = std::string(title),
                            .description = std::string(description),
                            .posts = found->second,
                            .basePath = std::string(folder) + "/" + item.slug});
    }
}

}  // namespace

std::vector<StaticSiteGenerator::CollectionListing> StaticSiteGenerator::collectionListings(
    const LoomwrightSite& site, std::span<const SiteEntry* const> posts, unsigned threadCount) {
    // Each of the three tasks fills a map of its own and only reads the posts, so they need no
    // lock. The maps are read below, after all tasks have ended.
    PostsByIdentifier topics;
    PostsByIdentifier tags;
    PostsByIdentifier authors;
    // Three passes over every post, independent of each other: made at once.
    ParallelWork::forEachIndex(3, threadCount, {}, [&](std::size_t index) {
        using Identifiers = const std::vector<std::string>&;
        switch (index) {
            case 0:
                topics = postsByIdentifier(
                    posts, [](const SiteEntry& post) -> Identifiers { return post.resolvedTopicIDs(); });
                return;
            case 1:
                // Tags get pages only when site.topics is set. The same test stands before their
                // appendCarried below, and the two must agree.
                if (site.topics)
                    tags = postsByIdentifier(
                        posts, [](const SiteEntry& post) -> Identifiers { return post.resolvedTagIDs(); });
                return;
            default:
                authors = postsByIdentifier(posts, [](const SiteEntry& post) -> Identifiers { return post.authorIDs; });
                return;
        }
    });

    std::vector<CollectionListing> listings;
    // The archive comes first and takes every post. Unlike the other collections it is listed even
    // when there are no posts, and then has one empty page.
    listings.push_back({.title = site.themeText("latest"),
                        .description = site.description,
                        .posts = {posts.begin(), posts.end()},
                        .basePath = std::string(OutputNames::archive)});
    const auto describeTag = [](const SiteTag& tag) {
        return std::pair<std::string_view, std::string_view>(tag.name, tag.description);
    };
    appendCarried(listings, site.resolvedTopics(), OutputNames::topics, topics, describeTag);
    if (site.topics) appendCarried(listings, site.tags, OutputNames::tags, tags, describeTag);
    const auto describeAuthor = [](const SiteAuthor& author) {
        return std::pair<std::string_view, std::string_view>(author.name, author.bio);
    };
    appendCarried(listings, site.authors, OutputNames::authors, authors, describeAuthor);
    return listings;
}

StaticSiteGenerator::CollectionPages StaticSiteGenerator::collectionPages(
    std::span<const CollectionListing> collections) {
    CollectionPages pages;
    pages.basePaths.reserve(collections.size());
    for (const CollectionListing& collection : collections) pages.basePaths.insert(collection.basePath);
    return pages;
}

// Lists the paths without making a page, collection by collection and page by page, the order in
// which writePages adds its routes.
std::vector<std::string> StaticSiteGenerator::collectionRoutes(std::span<const CollectionListing> collections,
                                                               const LoomwrightSite& site) {
    std::vector<std::string> routes;
    for (const CollectionListing& collection : collections) {
        const std::int64_t pageCount = pageCountOf(collection.posts.size(), site);
        for (std::int64_t page = 1; page <= pageCount; ++page) routes.push_back(pagePath(collection.basePath, page));
    }
    return routes;
}

StaticSiteGenerator::CollectionPage StaticSiteGenerator::collectionPage(
    std::string_view title, std::string_view description, std::span<const SiteEntry* const> posts,
    const LoomwrightSite& site, std::string_view basePath, std::int64_t page, const DateFormatter& dates,
    const GeneratorInternal::GenerationContext& context) {
    // The page count comes from posts, so the whole collection must be passed and not just this
    // page's share; makePage cuts out the share itself.
    return makePage(title, description, posts, site, basePath, page, pageCountOf(posts.size(), site), dates,
                    [&](const PageDocument& document) {
                        return GeneratorInternal::document(document, site, context.document, std::string_view());
                    });
}

std::string StaticSiteGenerator::pagination(std::string_view basePath, std::int64_t page, std::int64_t pageCount) {
    // A collection that fits on one page needs no bar, and the empty text leaves no trace in the
    // body.
    if (pageCount < 2) return {};
    std::string bar;
    bar.reserve(256 + basePath.size() * 2);
    bar.append("<nav class=\"pagination\" aria-label=\"Pagination\">");
    if (page >= 2) {
        bar.append("<a rel=\"prev\" href=\"");
        // Encoded for use in an address first, then escaped for the attribute. On page 2 this link
        // leads to the collection's own folder, as pagePath adds no number for page 1.
        appendEscaped(bar, encodedPath(pagePath(basePath, page - 1)));
        bar.append("\">\u2190 Previous</a>");
    }
    bar.append("<span>Page ");
    appendNumber(bar, page);
    bar.append(" of ");
    appendNumber(bar, pageCount);
    bar.append("</span>");
    // The last page has no next link, so the bar never points to a page that was not made.
    if (page < pageCount) {
        bar.append("<a rel=\"next\" href=\"");
        appendEscaped(bar, encodedPath(pagePath(basePath, page + 1)));
        bar.append("\">Next \u2192</a>");
    }
    bar.append("</nav>");
    return bar;
}

namespace {

StaticSiteGenerator::PageDocument notFoundDocument(const LoomwrightSite& site) {
    using namespace StaticSiteGenerator;
    std::string body;
    body.reserve(192 + site.title.size());
    body.append("<header class=\"hero\"><p class=\"eyebrow\">404</p><h1>Page not found</h1>"
                "<p class=\"lede\"><a href=\"/\">Return to ");
    appendEscaped(body, site.title);
    body.append("</a></p></header>");
    // The root prefix is a rooted path here, unlike the "../" steps of the listing and search
    // pages, because the depth at which this page is shown is not known.
    return websitePage("Page not found", "The requested page could not be found.", absoluteURL("/404.html", site),
                       siteRootPath(site), std::move(body));
}

}  // namespace

std::string StaticSiteGenerator::notFoundPage(const LoomwrightSite& site, Date now) {
    return document(notFoundDocument(site), site, now);
}

std::string StaticSiteGenerator::notFoundPage(const LoomwrightSite& site,
                                              const GeneratorInternal::GenerationContext& context) {
    return GeneratorInternal::document(notFoundDocument(site), site, context.document, std::string_view());
}

std::string StaticSiteGenerator::searchPage(const LoomwrightSite& site, const std::vector<SiteEntry>& entries,
                                            Date now) {
    // The pointers refer to the caller's entries and are needed only during this call.
    return searchPage(site, GeneratorInternal::pointersTo(entries), now);
}

// The type parameter appears neither in the signature nor in the body, so it cannot be deduced and
// must have a default where the function is declared; the explicit instantiation at the end relies
// on that default too.
template <typename>
std::string StaticSiteGenerator::searchPage(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                                            Date now) {
    return searchPageWithIndex(site, searchIndex(entries, site), now);
}

std::string StaticSiteGenerator::searchPageWithIndex(const LoomwrightSite& site, std::string_view searchIndexText,
                                                     Date now) {
    return searchPageAroundIndex(site, searchIndexText, GeneratorInternal::sharedDocumentParts(site, now));
}

std::string StaticSiteGenerator::searchPageWithRecordFiles(const LoomwrightSite& site,
                                                           std::string_view recordFileList, Date now) {
    return searchPageWithRecordFiles(site, recordFileList, GeneratorInternal::sharedDocumentParts(site, now));
}

std::string StaticSiteGenerator::searchPageWithRecordFiles(const LoomwrightSite& site, std::string_view recordFileList,
                                                           const GeneratorInternal::SharedDocumentParts& shared) {
    // The list of files stands in the same data element as records would, so it needs the same
    // escaping. The script puts ".." before each address, which must therefore begin with a slash.
    const std::string list = scriptSafeSearchIndex(std::string(recordFileList));
    return searchDocument(site, searchPageBody(site, list, searchScriptLoadingRecordFiles), shared);
}

StaticSiteGenerator::SearchPageFrame StaticSiteGenerator::searchPageFrame(const LoomwrightSite& site, Date now) {
    return searchPageFrame(site, GeneratorInternal::sharedDocumentParts(site, now));
}

StaticSiteGenerator::SearchPageFrame StaticSiteGenerator::searchPageFrame(
    const LoomwrightSite& site, const GeneratorInternal::SharedDocumentParts& shared) {
    // The records stand right before the "</script>" that ends their element, so one
    // character of records is where a page with none first differs from a page with it.
    // Nothing in a JSON text changes how the page around it is made: its quotation marks
    // inside strings are escaped, so it holds no attribute for the links to rewrite.
    const std::string empty = searchPageAroundIndex(site, "", shared);
    // The "[" passes the escaping unchanged and differs from the "<" of the end tag that stands in
    // its place in the empty page, so the first difference marks exactly where the records go.
    const std::string withOne = searchPageAroundIndex(site, "[", shared);
    const auto difference = std::mismatch(empty.begin(), empty.end(), withOne.begin(), withOne.end()).first;
    const auto split = static_cast<std::size_t>(difference - empty.begin());
    // Both halves come from the page without records, so joining them around an escaped index
    // gives the complete page.
    return {.before = empty.substr(0, split), .after = empty.substr(split)};
}

std::string StaticSiteGenerator::searchPageWithIndex(const SearchPageFrame& frame, std::string_view searchIndexText) {
    // With room for the attributes that finishing the frame's image tags adds as the page
    // is written, so that tens of megabytes are not moved to new memory for them.
    constexpr std::size_t roomForImageAttributes = 4096;
    std::string page;
    // All memory is taken before the hint below, which concerns this one buffer. The appends stay
    // within the reserved size, so the text is not moved away from it.
    page.reserve(searchPageSize(frame, searchIndexText) + roomForImageAttributes);
    HeapPages::preferHugePages(page.data(), page.capacity());
    page.append(frame.before);
    // Escapes straight into the page, which spares a second copy of the whole index.
    appendScriptSafeSearchIndex(page, searchIndexText);
    page.append(frame.after);
    return page;
}

// Exact, not an estimate: a frame of 1000 and 200 bytes around an index of 500 bytes with one
// "<!--" gives 1000 + 500 + 5 + 200 = 1705.
std::size_t StaticSiteGenerator::searchPageSize(const SearchPageFrame& frame, std::string_view searchIndexText) {
    return frame.before.size() + searchIndexText.size() + GeneratorInternal::scriptSafeGrowth(searchIndexText) +
           frame.after.size();
}

// The template's body stands in this source file, so other sources can link to it only through
// this instantiation.
template std::string StaticSiteGenerator::searchPage<>(const LoomwrightSite&, std::span<const SiteEntry* const>, Date);

}  // namespace loomwright
