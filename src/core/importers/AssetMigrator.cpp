/*
 * Finds the media a site refers to on other web servers, stores copies in the project's Assets
 * folder and points the site at them. A migration collects a sorted set of addresses, tries them
 * one after the other, and records an address with its site path only once its file is written.
 * The rewriting works from that record alone, so an address that failed keeps its web form.
 * Collecting and rewriting walk the site through one shared field visitor, which keeps them in
 * step. The rewriting changes a copy of the site and needs nothing but the record, so it can be
 * applied again to another state of the site.
 */
#include "core/importers/AssetMigrator.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <system_error>
#include <unordered_map>

#include "core/importers/HTMLAssetScanner.h"
#include "core/importers/MarkdownAssetScanner.h"
#include "core/support/AtomicFile.h"
#include "core/support/Digest.h"
#include "core/support/HttpClient.h"
#include "core/support/MediaSignature.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

bool isWebAddress(std::string_view text) { return text.starts_with("https://") || text.starts_with("http://"); }

// Plain range comparisons keep the answer independent of the locale and refuse the bytes of a
// multi-byte UTF-8 character.
bool isASCIIAlphanumeric(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9');
}

// The extension of the last segment of the address's path, lower-cased, when it is 1 to 5
// ASCII letters or digits: anything else could carry a separator or a control character
// into a file name.
std::optional<std::string> pathExtension(std::string_view address) {
    const std::optional<URL> url = URL::parse(address);
    if (!url) return std::nullopt;
    std::string_view segment = url->path;
    // The segment is cut before decoding, so an escaped slash stays inside it: "a%2Fb.png" is one
    // segment, decoded to "a/b.png", with the extension "png".
    if (const auto slash = segment.rfind('/'); slash != std::string_view::npos) segment.remove_prefix(slash + 1);
    const std::optional<std::string> decoded = percentDecoded(segment);
    // A segment whose escapes cannot be decoded is judged as it is written.
    const std::string name = decoded ? *decoded : std::string(segment);
    const auto dot = name.rfind('.');
    // The last dot counts, so "archive.tar.gz" gives "gz". A name whose only dot comes first, such
    // as ".png", has no extension; "photo." passes here and is refused below for its empty
    // extension.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (extension.empty() || extension.size() > 5) return std::nullopt;
    if (!std::all_of(extension.begin(), extension.end(), isASCIIAlphanumeric)) return std::nullopt;
    return UnicodeText::asciiLowercased(extension);
}

void addIfWebAddress(std::set<std::string>& addresses, const std::optional<std::string>& candidate) {
    if (candidate && isWebAddress(*candidate)) addresses.insert(*candidate);
}

// Takes the candidates by value so that their nodes can be moved into the result without copying
// strings. An address already present stays there once, and the extracted duplicate is dropped.
void addWebAddresses(std::set<std::string>& addresses, std::set<std::string> candidates) {
    for (auto node = candidates.begin(); node != candidates.end();) {
        // The loop steps on before the extraction, because taking a node out invalidates the
        // iterator to it.
        const auto current = node++;
        if (isWebAddress(*current)) addresses.insert(candidates.extract(current));
    }
}

// The fields holding one whole image address, and the texts the scanners read, in one place
// so that counting, downloading and rewriting always look at the same fields.
template <typename Site, typename WholeField, typename EntryTexts>
void visitReferences(Site& site, WholeField&& wholeField, EntryTexts&& entryTexts) {
    // Site is deduced as const when addresses are collected and as mutable when they are
    // rewritten, so the callbacks receive read-only or writable fields from the same walk. A new
    // field holding an image address belongs here; otherwise it is neither downloaded nor
    // rewritten.
    wholeField(site.logoURL);
    wholeField(site.iconURL);
    for (auto& entry : site.entries) {
        wholeField(entry.featureImage);
        entryTexts(entry);
    }
    if (site.topics)
        for (auto& topic : *site.topics) wholeField(topic.featureImage);
    for (auto& tag : site.tags) wholeField(tag.featureImage);
    for (auto& author : site.authors) wholeField(author.profileImage);
}

// Whether the character after an address continues it, so that the text there is a longer
// address (the same image with a query, a deeper path) and not this one.
bool continuesAddress(std::string_view text, std::size_t position) {
    if (position >= text.size()) return false;
    const char next = text[position];
    if (isASCIIAlphanumeric(next)) return true;
    if (std::string_view("/?#&=%+~_@-").find(next) != std::string_view::npos) return true;
    // A full stop that ends a sentence does not continue the address, but one followed by a letter
    // or digit does: "a.png. Then" ends after "png", while "a.png.webp" is a longer name.
    return next == '.' && position + 1 < text.size() && isASCIIAlphanumeric(text[position + 1]);
}

// Every occurrence of a recorded web address in the text replaced by its site path,
// longest address first at each position. Keys view the strings of the map it was made
// from, which outlives it.
class AddressRewriter {
public:
    explicit AddressRewriter(const std::map<std::string, std::string>& replacements) {
        for (const auto& [address, path] : replacements) {
            // The search stops only where "http" stands, so a key that begins otherwise could not
            // be found in a text.
            if (!address.starts_with(addressStart)) continue;
            byAddress_.emplace(address, path);
            lengths_.push_back(address.size());
        }
        // Descending order puts the longest address first, and removing duplicates means one
        // lookup per distinct length instead of one per address.
        std::sort(lengths_.begin(), lengths_.end(), std::greater<>());
        lengths_.erase(std::unique(lengths_.begin(), lengths_.end()), lengths_.end());
    }

    bool isEmpty() const { return byAddress_.empty(); }

    std::string rewrite(std::string_view text) const {
        std::size_t position = text.find(addressStart);
        if (position == std::string_view::npos) return std::string(text);
        std::string result;
        // Marks how far the input has been carried into the result. With nothing copied yet and a
        // 20-byte address at position 10, bytes 0 to 9 are appended, then the site path; this
        // becomes 30 and the search resumes there, so inserted paths are not searched again.
        std::size_t copied = 0;
        while (position != std::string_view::npos) {
            const auto found = longestAt(text, position);
            if (!found) {
                position = text.find(addressStart, position + 1);
                continue;
            }
            if (result.empty()) result.reserve(text.size());
            result.append(text, copied, position - copied).append(found->second);
            copied = position + found->first;
            position = text.find(addressStart, copied);
        }
        result.append(text, copied);
        return result;
    }

private:
    static constexpr std::string_view addressStart = "http";

    // The length of the recorded address at `position` and its site path.
    std::optional<std::pair<std::size_t, std::string_view>> longestAt(std::string_view text,
                                                                       std::size_t position) const {
        for (const std::size_t length : lengths_) {
            if (position + length > text.size()) continue;
            const auto found = byAddress_.find(text.substr(position, length));
            // A refused match lets shorter lengths have their turn, under the same check. With
            // "a.png?w=2" and "a.png" as the ends of two recorded addresses, a text ending in
            // "a.png?w=20" matches neither: "0" continues the first and "?" the second.
            if (found == byAddress_.end() || continuesAddress(text, position + length)) continue;
            return std::pair{length, found->second};
        }
        return std::nullopt;
    }

    std::unordered_map<std::string_view, std::string_view> byAddress_;
    std::vector<std::size_t> lengths_;
};

// A failed address is reported to the caller, while a skipped one appears neither in the count nor
// among the failures.
enum class DownloadOutcome { written, failed, skipped };

// Sets sitePath only when the outcome is written; for the other outcomes the caller must not use
// it.
DownloadOutcome download(const HttpClient& client, const std::string& address, const std::filesystem::path& assets,
                         const AssetDownloadLimits& limits, const std::stop_token& stop, std::string& sitePath) {
    const std::optional<URL> url = URL::parse(address);
    if (!url) return DownloadOutcome::skipped;
    const std::string scheme = url->lowercasedScheme();
    if (scheme != "http" && scheme != "https") return DownloadOutcome::skipped;

    HttpRequest request;
    request.url = address;
    request.headers = {{"User-Agent", std::string(AssetMigrator::userAgent)}};
    request.timeout = std::chrono::milliseconds(0);
    request.idleTimeout = limits.idleTimeout;
    request.maximumResponseBytes = limits.maximumBytes;
    request.maximumRedirects = limits.maximumRedirects;
    // The request, the naming and the write share this block, so a standard exception from one of
    // them costs this address alone and the caller's loop goes on.
    try {
        const HttpResponse response = client.send(request, stop);
        if (response.status < 200 || response.status > 299 || response.body.empty()) return DownloadOutcome::failed;
        // A media reference answered with a web page (a login wall, a soft 404, a page of an
        // attacker's) would be served from the site's own origin; the reference is better
        // left pointing at the web.
        const std::optional<std::string> filename = AssetMigrator::localFilename(address, response.body);
        if (!filename) return DownloadOutcome::failed;
        // The write comes before the path is set, so a write that throws leaves no path to a file
        // that was not stored.
        AtomicFile::write(assets / *filename, response.body);
        sitePath = "/assets/" + *filename;
        return DownloadOutcome::written;
    } catch (const std::exception&) {
        return DownloadOutcome::failed;
    }
}

}  // namespace

bool AssetMigrator::hasMediaExtension(std::string_view address) {
    // Entries must be lower-case and at most five characters long, as "woff2" is, because
    // pathExtension yields nothing else. The array size has to follow the list: too small does not
    // compile, too large leaves empty entries.
    static constexpr std::array<std::string_view, 38> mediaExtensions{
        "jpg", "jpeg", "png", "gif", "webp", "svg", "avif", "bmp", "ico", "tif", "tiff", "heic", "heif",
        "jxl", "mp3", "m4a", "aac", "wav", "ogg", "oga", "opus", "flac", "mp4", "m4v", "mov", "webm",
        "ogv", "avi", "mkv", "mpg", "mpeg", "woff", "woff2", "ttf", "otf", "eot", "pdf", "svgz"};
    const std::optional<std::string> extension = pathExtension(address);
    return extension && std::find(mediaExtensions.begin(), mediaExtensions.end(), *extension) != mediaExtensions.end();
}

std::set<std::string> AssetMigrator::remoteAssetURLs(const LoomwrightSite& site) {
    std::set<std::string> addresses;
    visitReferences(
        site, [&](const std::optional<std::string>& field) { addIfWebAddress(addresses, field); },
        [&](const SiteEntry& entry) {
            addWebAddresses(addresses, HTMLAssetScanner::urls(entry.html));
            // Missing Markdown is scanned as empty text. An address found in both the HTML and the
            // Markdown is kept once.
            addWebAddresses(addresses, MarkdownAssetScanner::urls(entry.markdown.value_or("")));
        });
    return addresses;
}

// Whole fields are taken whatever their extension, since they hold images by their role; only the
// texts go through the narrower media scanners.
std::set<std::string> AssetMigrator::mediaAssetURLs(const LoomwrightSite& site) {
    std::set<std::string> addresses;
    visitReferences(
        site, [&](const std::optional<std::string>& field) { addIfWebAddress(addresses, field); },
        [&](const SiteEntry& entry) {
            addWebAddresses(addresses, HTMLAssetScanner::mediaURLs(entry.html));
            addWebAddresses(addresses, MarkdownAssetScanner::mediaURLs(entry.markdown.value_or("")));
        });
    return addresses;
}

std::optional<std::string> AssetMigrator::localFilename(std::string_view address, std::string_view body) {
    const std::optional<std::string_view> extension = MediaSignature::extension(body);
    if (!extension) return std::nullopt;
    // The digest is of the address, not the body, so a repeated download of the same kind of media
    // gets the same name, and two addresses with identical bytes get separate files. A PNG body
    // gives 16 digits and ".png", 20 characters in all.
    return Digest::sha256Hex(address).substr(0, 16) + "." + std::string(*extension);
}

LoomwrightSite AssetMigrator::replacingAssets(const LoomwrightSite& site,
                                              const std::map<std::string, std::string>& replacements) {
    LoomwrightSite rewritten = site;
    const AddressRewriter rewriter(replacements);
    if (rewriter.isEmpty()) return rewritten;
    visitReferences(
        rewritten,
        [&](std::optional<std::string>& field) {
            if (!field) return;
            // A whole field must equal a recorded address exactly, so the check for a continuing
            // address is not needed here.
            if (const auto found = replacements.find(*field); found != replacements.end()) field = found->second;
        },
        [&](SiteEntry& entry) {
            entry.html = rewriter.rewrite(entry.html);
            // Markdown that is absent stays absent instead of becoming an empty text.
            if (entry.markdown) entry.markdown = rewriter.rewrite(*entry.markdown);
        });
    return rewritten;
}

AssetMigrationResult AssetMigrator::migrateRemoteAssets(const LoomwrightSite& site,
                                                        const std::filesystem::path& projectDirectory,
                                                        const AssetDownloadLimits& limits, std::stop_token stop) {
    const std::filesystem::path assets = projectDirectory / "Assets";
    std::error_code error;
    std::filesystem::create_directories(assets, error);
    // Something other than a folder may already bear the name. The second look at the error keeps
    // a failure of the check itself from being overwritten by "not a directory".
    if (!error && !std::filesystem::is_directory(assets, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        // Without the folder no copy could be kept, so the run ends before the first request and
        // hands back the site unchanged.
        const FileSystemError failure(FileSystemErrorCase::cannotCreateFolder, assets, error.message());
        return {.site = site, .downloaded = 0, .failures = {failure.what()}};
    }

    const HttpClient client;
    std::map<std::string, std::string> replacements;
    std::vector<std::string> failures;
    for (const std::string& address : mediaAssetURLs(site)) {
        std::string sitePath;
        switch (download(client, address, assets, limits, stop, sitePath)) {
        case DownloadOutcome::written: replacements.emplace(address, std::move(sitePath)); break;
        case DownloadOutcome::failed: failures.push_back(address); break;
        case DownloadOutcome::skipped: break;
        }
    }
    // The count and the rewriting both read the record, so they must come before it is moved into
    // the result. Of five addresses with three written, one failed and one skipped, the count is 3
    // and the failures hold one.
    const auto downloaded = static_cast<std::int64_t>(replacements.size());
    LoomwrightSite rewritten = replacingAssets(site, replacements);
    return {.site = std::move(rewritten),
            .downloaded = downloaded,
            .failures = std::move(failures),
            .replacements = std::move(replacements)};
}

}  // namespace loomwright
