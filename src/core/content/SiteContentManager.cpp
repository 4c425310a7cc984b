#include "core/content/SiteContentManager.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <cctype>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>


#include "core/content/SiteContentComposer.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/project/ProjectAssetStore.h"
#include "core/support/HTMLDocument.h"
#include "core/support/HTMLSelector.h"
#include "core/support/ISO8601.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"
#include "core/support/UUID.h"

namespace loomwright {

namespace {

namespace fs = std::filesystem;

// Relative links are resolved against this address followed by the linking entry's slug.
// The reserved ".invalid" top-level domain never appears in a real link, so a resolved
// link still on this host is one that stays inside the site.
constexpr std::string_view placeholderHost = "loomwright-site.invalid";
constexpr std::string_view placeholderBaseAddress = "https://loomwright-site.invalid/";

using UnicodeText::trimmingWhiteSpace;

char asciiLowercased(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// Whether `lowercaseName` occurs anywhere in the text, ignoring ASCII case. Attribute
// names are never written with character references, so markup without the name cannot
// hold the attribute and need not be parsed.
bool mentions(std::string_view html, std::string_view lowercaseName) {
    const auto found = std::search(html.begin(), html.end(), lowercaseName.begin(), lowercaseName.end(),
                                   [](char written, char wanted) { return asciiLowercased(written) == wanted; });
    return found != html.end();
}

std::string decimal(int number) {
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    return std::string(digits, error == std::errc() ? end : digits);
}

// The base itself when unused, else the base with "-2", "-3", … and the first free number.
std::string uniqueSlug(const std::string& base, const std::unordered_set<std::string_view>& used) {
    if (!used.contains(base)) return base;
    for (int number = 2;; ++number) {
        std::string candidate = base + "-" + decimal(number);
        if (!used.contains(candidate)) return candidate;
    }
}

// "/" + the path without outer slashes. The path of an address is percent-decoded and
// loses its query and fragment; text that does not parse as an address is taken as it is.
std::string normalizedAssetPath(std::string_view text) {
    std::string path;
    if (const auto address = URL::parse(text)) {
        path = percentDecoded(address->path).value_or(address->path);
    } else {
        path = text;
    }
    std::string result = "/";
    result.append(trimmingSlashes(path));
    return result;
}

// "/" + the text without outer slashes + "/", or "/" when nothing is left.
std::string normalizedRoute(std::string_view text) {
    const std::string_view inner = trimmingSlashes(text);
    if (inner.empty()) return "/";
    std::string result;
    result.reserve(inner.size() + 2);
    result.push_back('/');
    result.append(inner);
    result.push_back('/');
    return result;
}

const HTMLSelector& linkSelector() {
    static const HTMLSelector selector = HTMLSelector::parse("a[href]");
    return selector;
}

// The values of one attribute of the elements that match, in document order.
std::vector<std::string> references(std::string_view html, const HTMLSelector& selector,
                                    std::string_view lowercaseAttribute) {
    if (!mentions(html, lowercaseAttribute)) return {};
    const auto document = HTMLDocument::parseFragment(html);
    std::vector<std::string> values;
    for (const HTMLNode& element : document.select(selector)) {
        if (const auto value = element.attribute(lowercaseAttribute)) values.emplace_back(*value);
    }
    return values;
}

// The address relative links of the entry's body are resolved against. The slug is
// percent-encoded, so that a slug with spaces or accents still gives an address.
std::optional<URL> linkBaseAddress(const SiteEntry& entry) {
    std::string text(placeholderBaseAddress);
    text.append(percentEncoded(entry.slug, "/"));
    text.push_back('/');
    return URL::parse(text);
}

bool linksToRoute(const SiteEntry& entry, std::string_view targetRoute) {
    const auto base = linkBaseAddress(entry);
    if (!base) return false;
    const std::string rendered = entry.markdown ? MarkdownRenderer::html(*entry.markdown) : std::string();
    const std::string_view html = entry.markdown ? std::string_view(rendered) : std::string_view(entry.html);

    for (const std::string& href : references(html, linkSelector(), "href")) {
        const auto link = URL::parse(href);
        if (!link || link->isAbsolute()) continue;
        const URL resolved = link->resolved(*base);
        if (resolved.host != placeholderHost) continue;
        const std::string path = percentDecoded(resolved.path).value_or(resolved.path);
        if (normalizedRoute(path) == targetRoute) return true;
    }
    return false;
}

// Whether the entry's body can hold a link to the slug's address at all, without rendering
// or parsing it: the link's text names the slug unless it is written percent-encoded, with
// character references or Markdown escapes, or it is relative to an address that holds the
// slug already. Most bodies of a large site fail every test here, and this look is a
// hundredth of what rendering and parsing each one costs.
bool mayLinkTo(const SiteEntry& entry, std::string_view slug) {
    // A slug of several segments can be put together from the base's and the link's.
    if (slug.empty() || slug.find('/') != std::string_view::npos) return true;
    if (entry.slug.find(slug) != std::string::npos) return true;
    const std::string_view body = entry.markdown ? std::string_view(*entry.markdown) : std::string_view(entry.html);
    // memmem rather than find: it does not stop at every letter the slug starts with.
    if (memmem(body.data(), body.size(), slug.data(), slug.size()) != nullptr) return true;

    const auto isHex = [](char character) { return std::isxdigit(static_cast<unsigned char>(character)) != 0; };
    const auto isAlphanumeric = [](char character) { return std::isalnum(static_cast<unsigned char>(character)) != 0; };
    const bool onlyLettersDigitsAndHyphens =
        std::ranges::all_of(slug, [&](char character) { return isAlphanumeric(character) || character == '-'; });
    const auto each = [&](char marker, const auto& found) {
        for (std::size_t position = body.find(marker); position != std::string_view::npos;
             position = body.find(marker, position + 1)) {
            if (found(position)) return true;
        }
        return false;
    };
    if (each('%', [&](std::size_t at) { return at + 2 < body.size() && isHex(body[at + 1]) && isHex(body[at + 2]); }))
        return true;
    // Named references stand for no ASCII letter, digit or hyphen; numeric ones for anything.
    if (each('&', [&](std::size_t at) {
            return (at + 1 < body.size() && body[at + 1] == '#') || !onlyLettersDigitsAndHyphens;
        }))
        return true;
    // A Markdown backslash escapes punctuation only: it matters before one the slug holds.
    return each('\\', [&](std::size_t at) {
        return at + 1 < body.size() && !isAlphanumeric(body[at + 1]) && slug.find(body[at + 1]) != std::string_view::npos;
    });
}

// The images the site refers to: local site paths in their normal form, web addresses
// as written. Sets keep both sorted and free of repeats.
struct ImageReferences {
    std::set<std::string> local;
    std::set<std::string> external;

    void add(std::string_view value) {
        const std::string_view trimmed = trimmingWhiteSpace(value);
        if (trimmed.empty()) return;
        if (trimmed.starts_with(ProjectAssetStore::sitePathPrefix)) {
            local.insert(normalizedAssetPath(trimmed));
            return;
        }
        const auto address = URL::parse(trimmed);
        if (!address) return;
        const std::string scheme = address->lowercasedScheme();
        if (scheme == "http" || scheme == "https") external.emplace(trimmed);
    }

    void add(const std::optional<std::string>& value) {
        if (value) add(std::string_view(*value));
    }

    void addImages(std::string_view markdown) {
        for (const std::string& source : MarkdownRenderer::imageSources(markdown)) add(std::string_view(source));
    }

    // Images named in code the site publishes as written (the active theme's stylesheet,
    // templates and files, the head and footer code): "assets/" and a file name, after a
    // slash or at the start of a value, as url(), src or href write it, relative or not.
    // They keep an image from counting as unused; code is not a place to report a missing
    // file from, since a name there may be built by script or lie under /assets/theme/.
    std::set<std::string> mentioned;

    void addMentions(std::string_view code) {
        static constexpr std::string_view marker = "assets/";
        static constexpr std::string_view nameEnd = "\"'()<>`,;?#\\ \t\r\n/";
        for (std::size_t at = code.find(marker); at != std::string_view::npos; at = code.find(marker, at + 1)) {
            const char before = at == 0 ? '"' : code[at - 1];
            if (before != '/' && nameEnd.find(before) == std::string_view::npos && before != '=') continue;
            const std::size_t start = at + marker.size();
            const std::size_t end = std::min(code.find_first_of(nameEnd, start), code.size());
            if (end == start) continue;
            std::string path(ProjectAssetStore::sitePathPrefix);
            path.append(code.substr(start, end - start));
            mentioned.insert(normalizedAssetPath(path));
        }
    }

    void addMentions(const std::optional<std::string>& code) {
        if (code) addMentions(std::string_view(*code));
    }

    bool uses(const std::string& file) const { return local.contains(file) || mentioned.contains(file); }
};

// The code of the site that is published as written.
void addCodeMentions(ImageReferences& references, const LoomwrightSite& site) {
    references.addMentions(site.customHeadCode);
    references.addMentions(site.customFooterCode);
    const SiteCustomTheme* theme = site.activeCustomTheme();
    if (!theme) return;
    references.addMentions(std::string_view(theme->customCSS));
    if (theme->templates) {
        for (const std::string* text : {&theme->templates->header, &theme->templates->feedItem,
                                        &theme->templates->article, &theme->templates->footer})
            references.addMentions(std::string_view(*text));
    }
    if (theme->assets) {
        for (const SiteThemeAsset& asset : *theme->assets) references.addMentions(std::string_view(asset.data));
    }
}

// The images of every entry. Reading a body means parsing its Markdown, which is most of a
// scan's work on a large site, so the entries are shared among threads, each gathering into
// sets of its own; the sets are merged after, so the result does not depend on the threads.
void addEntryImages(ImageReferences& references, const LoomwrightSite& site) {
    const std::vector<SiteEntry>& entries = site.entries;
    const std::size_t threadCount =
        std::min<std::size_t>(entries.size() / 256 + 1, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<ImageReferences> found(threadCount);
    std::vector<std::exception_ptr> failures(threadCount);
    std::atomic<std::size_t> next{0};
    const auto gather = [&](std::size_t slot) {
        try {
            for (std::size_t index = next++; index < entries.size(); index = next++) {
                found[slot].add(entries[index].featureImage);
                found[slot].addImages(SiteContentComposer::entryMarkdown(entries[index], site).markdown);
            }
        } catch (...) {
            failures[slot] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t slot = 1; slot < threadCount; ++slot) helpers.emplace_back(gather, slot);
        gather(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    for (ImageReferences& part : found) {
        references.local.merge(part.local);
        references.external.merge(part.external);
    }
}

ImageReferences imageReferences(const LoomwrightSite& site) {
    ImageReferences references;
    references.add(site.logoURL);
    references.add(site.iconURL);
    for (const SiteTag& topic : site.resolvedTopics()) references.add(topic.featureImage);
    if (site.topics) {
        for (const SiteTag& tag : site.tags) references.add(tag.featureImage);
    }
    for (const SiteAuthor& author : site.authors) references.add(author.profileImage);
    // Drafts and restricted entries count: their images are still in use.
    addEntryImages(references, site);
    for (const SiteGlobalSection& section : site.resolvedGlobalSections()) {
        if (!section.isEnabled) continue;
        references.addImages(SiteContentComposer::compose(section.markdown, site.resolvedReusableBlocks()).markdown);
    }
    addCodeMentions(references, site);
    return references;
}

bool fileExists(const std::optional<fs::path>& file) {
    std::error_code error;
    return file && fs::exists(*file, error);
}

}  // namespace

SiteEntry SiteContentManager::duplicate(const SiteEntry& entry, const std::vector<SiteEntry>& among) {
    std::unordered_set<std::string_view> usedSlugs;
    usedSlugs.reserve(among.size());
    for (const SiteEntry& each : among) usedSlugs.insert(each.slug);

    SiteEntry copy = entry;
    copy.id = UUID::random().uuidString();
    copy.title = trimmingWhiteSpace(entry.title).empty() ? "Untitled Copy" : entry.title + " Copy";
    copy.slug = uniqueSlug(entry.slug.empty() ? std::string("untitled-copy") : entry.slug + "-copy", usedSlugs);
    copy.status = SiteEntryStatus::draft;
    copy.featured = false;
    const std::string now = ISO8601::format(currentDate());
    copy.createdAt = now;
    copy.updatedAt = now;
    copy.publishedAt = std::nullopt;
    return copy;
}

std::vector<std::string> SiteContentManager::internalLinks(std::string_view toSlug, const LoomwrightSite& in,
                                                           const std::optional<std::string>& excluding) {
    std::string slugRoute = "/";
    slugRoute.append(toSlug);
    slugRoute.push_back('/');
    const std::string target = normalizedRoute(slugRoute);

    std::vector<std::string> titles;
    std::unordered_set<std::string_view> listed;
    for (const SiteEntry& entry : in.entries) {
        if (excluding && entry.id == *excluding) continue;
        if (listed.contains(entry.title)) continue;
        if (!mayLinkTo(entry, trimmingSlashes(toSlug))) continue;
        if (!linksToRoute(entry, target)) continue;
        titles.push_back(entry.title);
        listed.insert(entry.title);
    }
    return titles;
}

SiteMediaReport SiteContentManager::mediaReport(const LoomwrightSite& site,
                                                const std::filesystem::path& projectDirectory) {
    const ImageReferences references = imageReferences(site);

    std::set<std::string> files;
    for (const std::string& path : ProjectAssetStore::contentImagePaths(projectDirectory))
        files.insert(normalizedAssetPath(path));

    SiteMediaReport report;
    for (const std::string& file : files) {
        if (!references.uses(file)) report.unusedLocalImages.push_back(file);
    }
    // Names compare exactly above, while existence is the file system's answer: on a
    // case-insensitive volume a reference in other letter case still finds its file.
    for (const std::string& path : references.local) {
        if (!fileExists(ProjectAssetStore::localURL(path, projectDirectory)))
            report.missingLocalImages.push_back(path);
    }
    report.externalImages.assign(references.external.begin(), references.external.end());
    return report;
}

}  // namespace loomwright
