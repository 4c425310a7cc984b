#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/content/SiteContentComposer.h"
#include "core/content/SiteLanguageSupport.h"
#include "core/generator/OutputNames.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/generator/StaticSiteGenerator+HostingFiles.h"
#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/publishing/SiteCheckerInternal.h"
#include "core/support/HTMLDocument.h"
#include "core/support/HTMLSelector.h"
#include "core/support/HostLimits.h"
#include "core/support/ParallelWork.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

constexpr std::string_view assetsPrefix = "/assets/";

// The path of an address, or the text itself when it is not an address.
std::string pathOrText(std::string_view reference) {
    const auto url = URL::parse(reference);
    return url ? url->path : std::string(reference);
}

bool isAssetRoute(std::string_view path) { return SiteChecker::normalizedRoute(path).starts_with(assetsPrefix); }

// What a reference under "/assets/" names inside the project's "Assets" folder, with its
// escapes decoded as a host decodes them ("%2Edot.png" is ".dot.png"); none for the folder
// itself, a reference elsewhere, or one holding ".." or NUL, which could lead outside it.
std::optional<std::string> assetName(std::string_view reference) {
    std::string path(reference);
    if (const auto url = URL::parse(reference)) {
        if (auto decoded = percentDecoded(url->path)) path = std::move(*decoded);
    }
    if (!isAssetRoute(path)) return std::nullopt;
    const std::string_view trimmed = trimmingSlashes(path);
    const std::size_t folderLength = assetsPrefix.size() - 1;  // "assets/"
    if (trimmed.size() <= folderLength) return std::nullopt;
    const std::string_view rest = trimmed.substr(folderLength);
    if (rest.find("..") != std::string_view::npos || rest.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(rest);
}

// Whether the upload publishes the copy the build makes of the asset a reference names.
bool isPublishedAsset(std::string_view reference) {
    const auto name = assetName(reference);
    return !name || HostLimits::isPublishedFile(std::string(assetsPrefix.substr(1)) + *name);
}

constexpr std::string_view leftOutOfUpload = "Names beginning with a dot are left out of the upload. ";

// What to rename so that the upload takes the file a reference names: the folder whose
// name begins with a dot when it lies on the way (renaming the file alone would not help),
// otherwise the file itself.
std::string whatToRename(std::string_view reference) {
    constexpr std::string_view inAssets = " in the project\u2019s Assets folder";
    const auto name = assetName(reference);
    const auto folder = name ? HostLimits::hiddenFolder(*name) : std::nullopt;
    if (!folder) return std::string(reference) + std::string(inAssets);
    return "the folder \u201C" + std::string(*folder) + "\u201D" + std::string(inAssets) + ", which holds " +
           std::string(reference) + ",";
}

// The link on the way to the file a reference names in "Assets", which the build refuses to
// follow: its path below "Assets" ("linked.png", "photos/elsewhere"), empty when "Assets"
// itself is a link; none when the way holds no link.
std::optional<std::string> linkOnTheWay(std::string_view reference, const std::filesystem::path& projectDirectory) {
    const auto name = assetName(reference);
    if (!name) return std::nullopt;
    std::filesystem::path reached = projectDirectory / "Assets";
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(reached, error))) return std::string();
    for (std::size_t start = 0; start < name->size();) {
        const std::size_t end = std::min(name->find('/', start), name->size());
        if (end > start) {
            reached /= name->substr(start, end - start);
            const std::filesystem::file_status status = std::filesystem::symlink_status(reached, error);
            if (std::filesystem::is_symlink(status)) return name->substr(0, end);
            if (!std::filesystem::exists(status)) return std::nullopt;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Whether the build copies, and the upload publishes, the asset a reference names.
bool isPublishedFromAssets(std::string_view reference, const std::filesystem::path& projectDirectory) {
    return !linkOnTheWay(reference, projectDirectory) && isPublishedAsset(reference);
}

constexpr std::string_view linksNotFollowed = "The build does not follow links. ";

// What to replace so that the build copies the file a reference names: the link that leads
// to it, be it the file itself, a folder on the way or the Assets folder. A link that leads
// nowhere (to nothing, or round in a loop) is named as such: there is nothing to copy.
std::string linkToReplace(std::string_view reference, const std::string& link,
                          const std::filesystem::path& projectDirectory) {
    constexpr std::string_view inAssets = " in the project\u2019s Assets folder";
    const std::filesystem::path folder = projectDirectory / "Assets";
    std::error_code error;
    const bool leadsNowhere =
        !std::filesystem::exists(link.empty() ? folder : std::filesystem::path(folder.string() + "/" + link), error);
    if (link.empty()) {
        return leadsNowhere ? "Replace the link that is the project\u2019s Assets folder, which leads nowhere, with a "
                              "folder of the site\u2019s images"
                            : "Replace the link that is the project\u2019s Assets folder with a copy of the folder it "
                              "leads to";
    }
    if (link == assetName(reference)) {
        return "Replace the link " + std::string(reference) + std::string(inAssets) +
               (leadsNowhere ? ", which leads nowhere, with the image file itself"
                             : " with a copy of the file it leads to");
    }
    return "Replace the link \u201C" + link + "\u201D" + std::string(inAssets) +
           (leadsNowhere ? ", which leads nowhere, with a folder that holds " + std::string(reference)
                         : ", which holds " + std::string(reference) + ", with a copy of the folder it leads to");
}

// The address an image of an entry names, for its lookups: as written when it is under
// "/assets/" (or has a scheme, whatever its host); otherwise resolved against the entry's
// page as a browser resolves it, so that "../assets/photo.png" from /post/ is
// "/assets/photo.png" (its path, escapes kept, without query and fragment).
std::string imageAddress(const std::string& image, std::string_view base) {
    if (isAssetRoute(pathOrText(image))) return image;
    const auto parsed = URL::parse(image);
    if (!parsed || parsed->isAbsolute()) return image;
    const auto resolved = URL::resolve(image, base);
    if (!resolved || !resolved->host || *resolved->host != SiteChecker::placeholderHost) return image;
    return resolved->path;
}

// The address an entry's links are resolved against: its page's address as the build writes
// it, so that decoding a resolved path gives the route back.
std::string entryBase(const SiteEntry& entry, const LoomwrightSite& site) {
    return std::string(SiteChecker::placeholderBase) + StaticSiteGenerator::encodedRoute(entry, site);
}

SiteCheckFinding finding(std::string id, SiteCheckSeverity severity, std::string title, std::string detail) {
    return {.id = std::move(id), .severity = severity, .title = std::move(title), .detail = std::move(detail)};
}

void addTopicRoutes(const LoomwrightSite& site, const std::vector<const SiteEntry*>& posts,
                    std::set<std::string>& routes) {
    const std::vector<SiteTag>& topics = site.resolvedTopics();
    const std::vector<SiteTag>& tags = site.resolvedTags();
    std::unordered_set<std::string> usedTopics;
    std::unordered_set<std::string> usedTags;
    for (const SiteEntry* post : posts) {
        const std::vector<std::string>& topicIDs = post->topicIDs ? *post->topicIDs : post->tagIDs;
        usedTopics.insert(topicIDs.begin(), topicIDs.end());
        if (post->topicIDs) usedTags.insert(post->tagIDs.begin(), post->tagIDs.end());
    }
    std::unordered_set<std::string> tagSlugs;
    for (const SiteTag& tag : tags) {
        tagSlugs.insert(tag.slug);
        if (usedTags.contains(tag.id)) routes.insert(SiteChecker::normalizedRoute("/tag/" + tag.slug + "/"));
    }
    for (const SiteTag& topic : topics) {
        if (usedTopics.contains(topic.id)) routes.insert(SiteChecker::normalizedRoute("/topic/" + topic.slug + "/"));
        // Every topic keeps a page under /tag/ too, unless a tag of the same slug has it.
        if (!tagSlugs.contains(topic.slug)) routes.insert(SiteChecker::normalizedRoute("/tag/" + topic.slug + "/"));
    }
}

void addIdentityImageFindings(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                              std::vector<SiteCheckFinding>& findings) {
    const std::pair<std::string_view, const std::optional<std::string>*> images[] = {
        {"site logo", &site.logoURL}, {"browser icon", &site.iconURL}};
    for (const auto& [name, address] : images) {
        if (!*address || !isAssetRoute(pathOrText(**address))) continue;
        std::string dashed(name);
        std::replace(dashed.begin(), dashed.end(), ' ', '-');
        // A link first: one that leads nowhere is no file to restore, but a link to replace.
        if (const auto link = linkOnTheWay(**address, projectDirectory)) {
            findings.push_back(finding("linked-" + dashed, SiteCheckSeverity::error,
                                       "The " + std::string(name) + " file will not be published",
                                       std::string(linksNotFollowed) +
                                           linkToReplace(**address, *link, projectDirectory) + "."));
            continue;
        }
        if (!SiteChecker::assetExists(**address, projectDirectory)) {
            findings.push_back(finding("missing-" + dashed, SiteCheckSeverity::error,
                                       "The " + std::string(name) + " file is missing",
                                       "Choose the " + std::string(name) + " again or restore " + **address +
                                           " in the project\u2019s Assets folder."));
            continue;
        }
        if (isPublishedAsset(**address)) continue;
        findings.push_back(finding("unpublished-" + dashed, SiteCheckSeverity::error,
                                   "The " + std::string(name) + " file will not be published",
                                   std::string(leftOutOfUpload) + "Rename " + whatToRename(**address) +
                                       " and choose the " + std::string(name) + " again."));
    }
}

void addEntryReferenceFindings(const LoomwrightSite& site, const SiteEntry& entry, const std::set<std::string>& routes,
                               const StaticSiteGenerator::MovedAddresses& movedAddresses,
                               const std::optional<std::filesystem::path>& projectDirectory,
                               std::vector<SiteCheckFinding>& findings) {
    const std::string& name = UnicodeText::trimmingWhiteSpace(entry.title).empty() ? entry.slug : entry.title;
    SiteChecker::ContentReferences references =
        SiteChecker::contentReferences(SiteContentComposer::entryMarkdown(entry, site).markdown);
    if (entry.featureImage) references.images.push_back(*entry.featureImage);
    if (references.passedBound) {
        findings.push_back(finding("costly-markdown-" + entry.id, SiteCheckSeverity::warning,
                                   name + " is too costly to render as written",
                                   "Its Markdown took more time or memory than a page of its length may take, so parts "
                                   "of it are shown as plain text. Shorten it, or break up long runs of links, "
                                   "references or emphasis."));
    }

    const std::string base = entryBase(entry, site);
    if (projectDirectory) {
        for (std::size_t position = 0; position < references.images.size(); ++position) {
            const std::string image = imageAddress(references.images[position], base);
            if (!isAssetRoute(pathOrText(image))) continue;
            // A link first: one that leads nowhere is no file to restore, but a link to replace.
            if (const auto link = linkOnTheWay(image, *projectDirectory)) {
                findings.push_back(finding("linked-asset-" + entry.id + "-" + std::to_string(position),
                                           SiteCheckSeverity::error, name + " uses an image that will not be published",
                                           std::string(linksNotFollowed) +
                                               linkToReplace(image, *link, *projectDirectory) +
                                               ", or choose another image."));
                continue;
            }
            if (!SiteChecker::assetExists(image, *projectDirectory)) {
                findings.push_back(finding("missing-asset-" + entry.id + "-" + std::to_string(position),
                                           SiteCheckSeverity::error, name + " uses a missing image",
                                           "Restore " + image +
                                               " in the project\u2019s Assets folder or choose another image."));
                continue;
            }
            if (isPublishedAsset(image)) continue;
            findings.push_back(finding("unpublished-asset-" + entry.id + "-" + std::to_string(position),
                                       SiteCheckSeverity::error, name + " uses an image that will not be published",
                                       std::string(leftOutOfUpload) + "Rename " + whatToRename(image) +
                                           " or choose another image."));
        }
    }

    for (std::size_t position = 0; position < references.links.size(); ++position) {
        const std::string& link = references.links[position];
        const auto route = SiteChecker::internalRoute(link, base);
        if (!route || routes.contains(*route)) continue;
        if (route->starts_with(assetsPrefix) && projectDirectory && SiteChecker::assetExists(*route, *projectDirectory) &&
            isPublishedFromAssets(*route, *projectDirectory))
            continue;
        // The build writes a link to an address a redirect moved to where the rules lead; a
        // link it leaves as written (one relative to its page) stays dead.
        if (movedAddresses.linkDestination(link)) continue;
        findings.push_back(finding("broken-link-" + entry.id + "-" + std::to_string(position),
                                   SiteCheckSeverity::warning, name + " links to a page that will not be published",
                                   "The link " + link +
                                       " does not match a published page, article, topic, author or local asset."));
    }
}

// A file of the active theme is published at its address in "assets/theme" in place of the
// project's file of the same name in the folder "theme" of Assets.
void addThemeFileFindings(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                          std::vector<SiteCheckFinding>& findings) {
    for (const std::string& name : StaticSiteGenerator::themeAssetNames(site)) {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(projectDirectory / "Assets/theme" / name, error)))
            continue;
        findings.push_back(finding("theme-file-" + name, SiteCheckSeverity::warning,
                                   "A theme file takes the place of /assets/theme/" + name,
                                   "The active theme publishes its own " + name + " at that address, so theme/" + name +
                                       " in the project\u2019s Assets folder is never published. Rename it or move it "
                                       "out of the folder \u201Ctheme\u201D, then choose it again where it is used."));
    }
}

// The generator's own files take their places in "assets" before the project's files: the
// stylesheet, and the theme's folder when the active theme has files.
void addGeneratedFileFindings(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                              std::vector<SiteCheckFinding>& findings) {
    std::error_code error;
    const std::filesystem::file_status stylesheet =
        std::filesystem::symlink_status(projectDirectory / "Assets" / OutputNames::stylesheet, error);
    if (std::filesystem::exists(stylesheet)) {
        findings.push_back(finding("generated-file-site.css", SiteCheckSeverity::warning,
                                   "The site\u2019s stylesheet takes the place of /assets/site.css",
                                   "The build publishes the site\u2019s own stylesheet at that address, so site.css in "
                                   "the project\u2019s Assets folder is never published. Rename it, then choose it "
                                   "again where it is used."));
    }
    const std::filesystem::file_status theme =
        std::filesystem::symlink_status(projectDirectory / "Assets" / OutputNames::themeFiles, error);
    if (std::filesystem::exists(theme) && !std::filesystem::is_directory(theme) &&
        !StaticSiteGenerator::themeAssetNames(site).empty()) {
        findings.push_back(finding("generated-file-theme", SiteCheckSeverity::warning,
                                   "The theme\u2019s files take the place of /assets/theme",
                                   "The active theme publishes its own files in the folder /assets/theme/, so the file "
                                   "theme in the project\u2019s Assets folder is never published. Rename it, then "
                                   "choose it again where it is used."));
    }
}

void addNavigationFindings(const LoomwrightSite& site, const std::set<std::string>& routes,
                           const StaticSiteGenerator::MovedAddresses& movedAddresses,
                           std::vector<SiteCheckFinding>& findings) {
    const std::string base = std::string(SiteChecker::placeholderBase) + "/";
    std::size_t number = 0;
    for (const auto* items : {&site.navigation, &site.secondaryNavigation}) {
        for (const SiteNavigationItem& item : *items) {
            const std::size_t position = number++;
            const auto route = SiteChecker::internalRoute(item.url, base);
            // No exception for files under /assets/: a menu should lead to pages.
            if (!route || routes.contains(*route)) continue;
            // The build writes a link to an address a redirect moved to where the rules lead.
            if (movedAddresses.linkDestination(item.url)) continue;
            findings.push_back(finding("broken-navigation-" + std::to_string(position), SiteCheckSeverity::warning,
                                       "Navigation link \u201C" + item.label + "\u201D has no published destination",
                                       "The link " + item.url +
                                           " does not match a page that will be included in the current Build."));
        }
    }
}

}  // namespace

std::string SiteChecker::normalizedRoute(std::string_view path) {
    // The folder as the build reads it, so that both find the same page.
    const std::string_view folder = StaticSiteGenerator::pageFolder(path);
    if (folder.empty()) return "/";
    std::string route;
    route.reserve(folder.size() + 2);
    return route.append("/").append(folder).append("/");
}

std::set<std::string> SiteChecker::publicRoutes(const LoomwrightSite& site, const std::vector<SiteEntry>& entries) {
    std::set<std::string> routes{"/", "/404.html/", "/sitemap.xml/", "/rss.xml/", "/robots.txt/", "/llms.txt/",
                                 "/llms-full.txt/"};
    std::vector<const SiteEntry*> posts;
    for (const SiteEntry& entry : entries) {
        routes.insert(normalizedRoute(SiteLanguageSupport::route(entry, site)));
        if (entry.kind == SiteEntryKind::post) posts.push_back(&entry);
    }
    addTopicRoutes(site, posts, routes);
    std::unordered_set<std::string> authorIDs;
    for (const SiteEntry* post : posts) authorIDs.insert(post->authorIDs.begin(), post->authorIDs.end());
    for (const SiteAuthor& author : site.authors)
        if (authorIDs.contains(author.id)) routes.insert(normalizedRoute("/author/" + author.slug + "/"));
    return routes;
}

std::optional<std::string> SiteChecker::internalRoute(std::string_view link, std::string_view base) {
    const std::string_view text = UnicodeText::trimmingWhiteSpace(link);
    if (text.empty() || text.starts_with('#') || text.starts_with('?') || text.starts_with("//")) return std::nullopt;
    if (const auto parsed = URL::parse(text); parsed && parsed->isAbsolute()) return std::nullopt;
    const auto resolved = URL::resolve(text, base);
    if (!resolved || !resolved->host || *resolved->host != placeholderHost) return std::nullopt;
    const std::string path = percentDecoded(resolved->path).value_or(resolved->path);
    return normalizedRoute(path);
}

SiteChecker::ContentReferences SiteChecker::contentReferences(std::string_view markdown) {
    static const HTMLSelector images = HTMLSelector::parse("img[src]");
    static const HTMLSelector links = HTMLSelector::parse("a[href]");
    const MarkdownRenderer::BoundedHTML rendered = MarkdownRenderer::boundedHTML(markdown);
    const HTMLDocument document = HTMLDocument::parseFragment(rendered.html);
    ContentReferences references;
    references.passedBound = rendered.passedBound;
    for (const HTMLNode& node : document.select(images)) references.images.emplace_back(*node.attribute("src"));
    for (const HTMLNode& node : document.select(links)) references.links.emplace_back(*node.attribute("href"));
    return references;
}

bool SiteChecker::assetExists(std::string_view reference, const std::filesystem::path& projectDirectory) {
    const auto name = assetName(reference);
    if (!name) return false;
    // Joined as text: a name that starts with "/" ("assets//x") must stay inside the folder.
    const std::filesystem::path file = (projectDirectory / "Assets").string() + "/" + *name;
    std::error_code error;
    return std::filesystem::exists(file, error);
}

std::vector<SiteCheckFinding> SiteChecker::referenceFindings(const LoomwrightSite& site,
                                                             const std::vector<SiteEntry>& entries,
                                                             const std::optional<std::filesystem::path>& projectDirectory) {
    const std::set<std::string> routes = publicRoutes(site, entries);
    const StaticSiteGenerator::MovedAddresses movedAddresses(
        site, [&routes](std::string_view folder) { return routes.contains(normalizedRoute(folder)); });
    std::vector<SiteCheckFinding> findings;
    if (projectDirectory) {
        addIdentityImageFindings(site, *projectDirectory, findings);
        addThemeFileFindings(site, *projectDirectory, findings);
        addGeneratedFileFindings(site, *projectDirectory, findings);
    }
    // Rendering every entry's Markdown is most of a check's time: the entries are looked at
    // on all threads, each into its own list, and the lists joined in the entries' order.
    std::vector<std::vector<SiteCheckFinding>> perEntry(entries.size());
    ParallelWork::forEachIndex(entries.size(), ParallelWork::allThreads(), {}, [&](std::size_t index) {
        addEntryReferenceFindings(site, entries[index], routes, movedAddresses, projectDirectory, perEntry[index]);
    });
    for (std::vector<SiteCheckFinding>& found : perEntry)
        findings.insert(findings.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    addNavigationFindings(site, routes, movedAddresses, findings);
    return findings;
}

}  // namespace loomwright
