/*
 * Joins a page's body and metadata with the site's header, footer, fonts and custom code into one
 * HTML document, and holds the escaping, address and template helpers this needs. The work has two
 * stages: sharedDocumentParts computes what does not depend on the page, then document adds the
 * page's own parts. Shared markup keeps its rooted addresses, and relativeDocument rewrites them
 * as the last step for the page at hand. Plain text is escaped at the point where it enters
 * markup, while brand, links, footer content and custom code travel as ready markup and must not
 * be escaped again.
 */
#include "core/generator/StaticSiteGenerator+Document.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>

#include "core/content/SiteContentComposer.h"
#include "core/content/SiteLanguageSupport.h"
#include "core/generator/GeneratorInternal.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/support/DateFormatting.h"
#include "core/support/HTMLTags.h"
#include "core/support/JSONWriter.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

// ---- Helpers shared by the page writers -----------------------------------------------------

void GeneratorInternal::appendEscaped(std::string& markup, std::string_view text) {
    // Everything before this position is already written, so unchanged stretches go over in one
    // piece: "a<b" appends "a", then "&lt;", and the last append adds "b". Callers must pass raw
    // text, because an "&" that belongs to an entity is escaped too and "&amp;" would become
    // "&amp;amp;".
    std::size_t copied = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        std::string_view entity;
        switch (text[index]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\'': entity = "&#39;"; break;
            default: continue;
        }
        markup.append(text, copied, index - copied);
        markup.append(entity);
        copied = index + 1;
    }
    // Adds the tail after the last special character, or the whole text when there was none.
    markup.append(text, copied);
}

// Replaces each "{{key}}" whose key is among the values. Values go in unescaped, so they must be
// ready markup, and they are not searched again: a title that contains "{{site.year}}" shows it as
// written. A placeholder with an unknown key, or with spaces inside its braces, stays in the
// result.
std::string GeneratorInternal::fillTemplate(std::string_view templateText, std::span<const TemplateValue> values) {
    std::string result;
    result.reserve(templateText.size() + templateText.size() / 2);
    std::size_t copied = 0;
    std::size_t search = 0;
    while ((search = templateText.find("{{", search)) != std::string_view::npos) {
        const std::string_view rest = templateText.substr(search + 2);
        // The closing braces must follow the key directly, so "site.title" does not match
        // "{{site.titles}}".
        const auto value = std::find_if(values.begin(), values.end(), [&](const TemplateValue& candidate) {
            return rest.starts_with(candidate.key) && rest.substr(candidate.key.size()).starts_with("}}");
        });
        if (value == values.end()) {
            // "{{{key}}}" holds the placeholder one brace further on.
            ++search;
            continue;
        }
        result.append(templateText, copied, search - copied);
        result.append(value->value);
        // Moves past both pairs of braces and the key: for "{{a}}" found at 10, the search and the
        // next copy go on from 15.
        search += 2 + value->key.size() + 2;
        copied = search;
    }
    result.append(templateText, copied);
    return result;
}

namespace {

// Changes ASCII letters alone and ignores the locale, so the bytes of a longer UTF-8 character
// pass through untouched.
char asciiLowercase(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t index = 0; index < prefix.size(); ++index)
        if (asciiLowercase(text[index]) != asciiLowercase(prefix[index])) return false;
    return true;
}

// The scheme as a browser reads it (lower-cased, with tabs and line breaks taken out and
// leading controls and spaces skipped), and the position after its colon; an empty
// scheme when the address has none.
struct ReadScheme {
    std::string scheme;
    // Counts in the address as given, not in the shortened scheme, so a caller can cut the
    // original text at this position.
    std::size_t rest = 0;
};

ReadScheme readScheme(std::string_view url) {
    // As long as "javascript", the longest name isUnsafeURL compares with. A check for a longer
    // name needs a higher limit here, or that scheme would be read as no scheme at all.
    constexpr std::size_t longestSchemeOfInterest = 10;
    // The cast below keeps bytes above 0x7F from turning negative where char is signed, which
    // would make them count as leading blanks.
    std::size_t index = 0;
    while (index < url.size() && static_cast<unsigned char>(url[index]) <= 0x20) ++index;
    std::string scheme;
    for (; index < url.size(); ++index) {
        const char character = url[index];
        // Browsers drop these characters anywhere in an address, so "java", a tab and "script:"
        // must be read as "javascript".
        if (character == '\t' || character == '\n' || character == '\r') continue;
        if (character == ':') return {scheme, index + 1};
        const bool isSchemeCharacter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
                                       || (character >= '0' && character <= '9') || character == '+'
                                       || character == '-' || character == '.';
        // Any other character before a colon means that the address has no scheme: "/a:b" ends at
        // its slash. The colon is tested earlier in the loop, so a name of exactly ten characters
        // is still returned.
        if (!isSchemeCharacter || scheme.size() == longestSchemeOfInterest) return {};
        scheme.push_back(asciiLowercase(character));
    }
    return {};
}

// Reads just enough to compare with "image/", leaving out tabs and line breaks as readScheme does.
// A space is kept, so " image/png" does not count as an image, and neither does a text shorter
// than six characters.
bool isImageData(std::string_view afterScheme) {
    std::string compact;
    for (const char character : afterScheme) {
        if (character == '\t' || character == '\n' || character == '\r') continue;
        compact.push_back(character);
        if (compact.size() == 6) break;
    }
    return startsWithIgnoringCase(compact, "image/");
}

}  // namespace

// Refuses the two script schemes and data addresses other than images. An address with another
// scheme, or with none, passes, so relative paths are accepted.
bool GeneratorInternal::isUnsafeURL(std::string_view url) {
    const ReadScheme read = readScheme(url);
    if (read.scheme == "javascript" || read.scheme == "vbscript") return true;
    if (read.scheme == "data") return !isImageData(url.substr(read.rest));
    return false;
}

// The result is a view of the given address or of the constant "#", so the address must outlive
// it. It is not escaped yet.
std::string_view GeneratorInternal::safeLinkURL(std::string_view url) {
    return isUnsafeURL(url) ? std::string_view("#") : url;
}

// A refused source becomes an empty address, where safeLinkURL gives "#". The result still has to
// be escaped for its attribute.
std::string GeneratorInternal::safeSourceURL(std::string_view url) {
    // Judged as written: encoding could hide a scheme from the check, never add one.
    return isUnsafeURL(url) ? std::string() : StaticSiteGenerator::encodedImageAddress(url);
}

// Counts grapheme clusters rather than bytes, so the cut cannot separate a letter from its
// combining marks. The result is a view into the given text.
std::string_view GeneratorInternal::prefixCharacters(std::string_view text, std::size_t count) {
    // A cluster takes at least one byte.
    if (text.size() <= count) return text;
    UnicodeText::GraphemeClusters clusters(text);
    clusters.skip(count);
    return text.substr(0, clusters.offset());
}

// Compares at one position after another, ignoring the case of ASCII letters, and returns a
// position in the original text. An empty needle is found at the starting position if that lies
// within the text, as with the standard find.
std::size_t GeneratorInternal::findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
    // Adding on the left avoids subtracting the sizes, which would wrap around to a huge number
    // for a text shorter than the needle.
    for (std::size_t index = from; index + needle.size() <= text.size(); ++index)
        if (startsWithIgnoringCase(text.substr(index), needle)) return index;
    return std::string_view::npos;
}

// ---- Shared text operations -----------------------------------------------------------------

namespace {

using GeneratorInternal::appendEscaped;
using GeneratorInternal::safeLinkURL;
using GeneratorInternal::safeSourceURL;
using UnicodeText::trimmingWhiteSpace;

// Whether an address names the web's own schemes, in any letter case, read from its text
// alone: an address of a web image may hold what a strict reading refuses (a space, an
// "é"), and is still nobody's site path.
bool hasWebScheme(std::string_view address) {
    // All text before the first colon is compared, so "/a:b" yields "/a" and is no web address.
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = address.substr(0, colon);
    const auto equalsIgnoringCase = [&](std::string_view name) {
        // The names to compare with must be lower case, since just the address side is lowered.
        // This form of std::equal also compares the lengths, so "https" does not equal "http". The
        // cast is needed because std::tolower is undefined for negative values.
        return std::equal(scheme.begin(), scheme.end(), name.begin(), name.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    return equalsIgnoringCase("http") || equalsIgnoringCase("https");
}

// A "</script" in any letter case would end the script element early, and a "<!--"
// followed by "<script" would keep a later "</script>" from ending it. Both can only
// stand inside JSON strings, where "\/" and "\u003c" are the same characters.
std::string scriptSafeJSON(std::string json) {
    if (json.find('<') == std::string::npos) return json;
    std::string result;
    result.reserve(json.size() + 16);
    std::size_t copied = 0;
    // The search runs over the original text while the replacements go to the result, so nothing
    // inserted is examined again.
    for (std::size_t index = json.find('<'); index != std::string::npos; index = json.find('<', index + 1)) {
        const std::string_view rest = std::string_view(json).substr(index);
        if (startsWithIgnoringCase(rest, "</script")) {
            result.append(json, copied, index - copied);
            // Stands for the "</" alone; the name after it is copied later in its own letter case,
            // so "</SCRIPT>" becomes "<\/SCRIPT>".
            result.append("<\\/");
            copied = index + 2;
        } else if (rest.starts_with("<!--")) {
            result.append(json, copied, index - copied);
            // Replaces just the "<", and the "!--" follows with the next copy.
            result.append("\\u003c");
            copied = index + 1;
        }
    }
    result.append(json, copied);
    return result;
}

// The year is taken in the site's time zone, so around New Year it can differ from the year in
// UTC. Sixteen characters are enough for a 32-bit number, which takes eleven at most, sign
// included.
std::string yearText(const LoomwrightSite& site, Date now) {
    std::array<char, 16> digits{};
    const int year = gregorianYear(now, site.timezone);
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), year);
    return std::string(digits.data(), written.ptr);
}

// The title, description and footer text are escaped here because fillTemplate does not do it. The
// brand and navigation are markup already, and escaping them would show their tags as text. A
// missing footer text gives an empty value, so its placeholder disappears instead of staying
// visible.
std::map<std::string, std::string> templateValues(const LoomwrightSite& site, std::string_view navigation,
                                                  std::string_view brand, std::string year) {
    return {
        {"site.title", StaticSiteGenerator::escape(site.title)},
        {"site.description", StaticSiteGenerator::escape(site.description)},
        {"site.brand", std::string(brand)},
        {"site.navigation", std::string(navigation)},
        {"site.footerText", site.footerText ? StaticSiteGenerator::escape(trimmingWhiteSpace(*site.footerText)) : ""},
        {"site.year", std::move(year)},
    };
}

std::string filledSiteTemplate(std::string_view templateText, const std::map<std::string, std::string>& values) {
    std::vector<GeneratorInternal::TemplateValue> placeholders;
    placeholders.reserve(values.size());
    for (const auto& [key, value] : values) placeholders.push_back({key, value});
    return GeneratorInternal::fillTemplate(templateText, placeholders);
}

// Whether the attribute value that the text starts with (up to its closing double quote)
// is a site-rooted folder address: it ends in "/" and has no query or fragment.
bool isRootedFolderAddress(std::string_view value) {
    // The second test matters for a value such as "/search/?q=a/", which ends in a slash that
    // belongs to the query; a file name added there would change the query.
    return value.ends_with('/') && value.find_first_of("?#") == std::string_view::npos;
}

}  // namespace

std::string StaticSiteGenerator::escape(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    appendEscaped(result, text);
    return result;
}

// Takes slashes off the base and adds one where the path has none, so "rss.xml" and "/rss.xml"
// give the same address. With an empty base the path comes back unchanged, without an added slash.
// Nothing is encoded here, so the path must be encoded beforehand.
std::string StaticSiteGenerator::absoluteURL(std::string_view path, const LoomwrightSite& site) {
    const std::string_view base = trimmingSlashes(site.baseURL);
    if (base.empty()) return std::string(path);
    std::string result;
    result.reserve(base.size() + path.size() + 1);
    result.append(base);
    if (!path.starts_with('/')) result.push_back('/');
    result.append(path);
    return result;
}

std::string StaticSiteGenerator::encodedPath(std::string_view path) {
    return percentEncodedURI(path, "?#[]+()%");
}

std::string StaticSiteGenerator::encodedRoute(const SiteEntry& entry, const LoomwrightSite& site) {
    return encodedPath(SiteLanguageSupport::route(entry, site));
}

std::string StaticSiteGenerator::encodedAbsoluteURL(std::string_view path, const LoomwrightSite& site) {
    return absoluteURL(encodedPath(path), site);
}

std::string StaticSiteGenerator::encodedImageAddress(std::string_view address) {
    return percentEncodedURI(address);
}

// An http or https address is returned once encoded. Anything else is taken as a path within the
// site: "images/a.png" becomes "/images/a.png" and is then joined to the base address, or stays
// like that if the base is empty.
std::string StaticSiteGenerator::socialImageURL(std::string_view imageAddressOrPath, const LoomwrightSite& site) {
    std::string address = encodedImageAddress(imageAddressOrPath);
    if (hasWebScheme(address)) return address;
    if (!address.starts_with('/')) address.insert(0, 1, '/');
    return absoluteURL(address, site);
}

// When writing throws, the page gets an empty object, which is still valid JSON, and the build
// goes on. Slashes are written unescaped, so the text must pass through scriptSafeJSON before it
// may stand in a script element.
std::string StaticSiteGenerator::jsonScript(const nlohmann::json& object) {
    std::string text;
    try {
        text = JSONWriter::write(object, {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped});
    } catch (const std::exception&) {
        return "{}";
    }
    return scriptSafeJSON(std::move(text));
}

// Describes the site as a whole; documentParts falls back to it for a page without structured data
// of its own.
std::string StaticSiteGenerator::siteStructuredData(const LoomwrightSite& site) {
    nlohmann::json data = {
        {"@context", "https://schema.org"},
        {"@type", "WebSite"},
        {"name", site.title},
        {"description", site.description},
        {"url", absoluteURL("/", site)},
        {"inLanguage", site.locale},
    };
    // Without an icon the key is left out rather than written as null.
    if (site.iconURL) data["image"] = socialImageURL(*site.iconURL, site);
    return jsonScript(data);
}

std::map<std::string, std::string> StaticSiteGenerator::siteTemplateValues(const LoomwrightSite& site,
                                                                           std::string_view navigation,
                                                                           std::string_view brand, Date now) {
    return templateValues(site, navigation, brand, yearText(site, now));
}

// The prefix takes the place of the leading slash, so it must be empty or end in a slash. With
// "../", "/assets/site.css" becomes "../assets/site.css" and "/posts/" becomes
// "../posts/index.html"; with an empty prefix, "/" becomes "index.html". The prefix is inserted
// without escaping.
std::string StaticSiteGenerator::relativeDocument(std::string_view html, std::string_view rootPrefix) {
    // One pass over the real tags: every attribute written name="…" whose name ends in href
    // or src is looked at once, and nothing inserted is looked at again. Markup shown as
    // text, comments and scripts are no tags, so a code sample keeps its addresses.
    std::string result;
    result.reserve(html.size() + html.size() / 16);
    std::size_t copied = 0;
    // The copy position moves forward only, so this relies on tags and attributes arriving in the
    // order in which they stand in the text.
    HTMLTags::forEachStartTag(html, [&](const HTMLTag& tag) {
        for (const HTMLTagAttribute& attribute : tag.attributes) {
            // The value must begin two characters after the name, leaving room for the equals sign
            // and the quote alone. An attribute written with spaces around the equals sign, or
            // with single quotes, stays unchanged.
            if (attribute.quote != '"' || attribute.valueStart != attribute.nameEnd + 2) continue;
            const bool isHref = attribute.name.ends_with("href");
            // Testing the end of the name also covers names such as "data-src", but not "srcset",
            // whose value is a list of addresses.
            if (!isHref && !attribute.name.ends_with("src")) continue;
            const std::string_view value = attribute.value;
            // Two slashes begin an address on another host, which must not get the prefix.
            if (!value.starts_with('/') || value.starts_with("//")) continue;

            result.append(html, copied, attribute.valueStart - copied);
            result.append(rootPrefix);
            // Leaves out the leading slash that the prefix has replaced.
            copied = attribute.valueStart + 1;
            // Opened straight from a disk, a folder address has no server to choose its index
            // page, so the file is named. For the value "/" the copy below is empty and the name
            // directly follows the prefix. The value's size must be its length as written in the
            // text, or the closing quote would be missed.
            if (isHref && isRootedFolderAddress(value)) {
                const std::size_t closingQuote = attribute.valueStart + value.size();
                result.append(html, copied, closingQuote - copied);
                result.append("index.html");
                copied = closingQuote;
            }
        }
    });
    result.append(html, copied);
    return result;
}

// ---- The document ---------------------------------------------------------------------------

namespace {

// Begins each line that appendLine and appendElement write, and separates lines within parts that
// span several.
constexpr std::string_view newLine = "\n  ";
constexpr std::string_view webFontOrigin = "https://fonts.bunny.net";
// The settings must come before the loader, because MathJax reads window.MathJax when it starts.
// Four backslashes here are two in the page and one in the JavaScript string, which gives the
// delimiters \( \) and \[ \].
constexpr std::string_view mathematicsScript =
    "  <script>\n"
    "  window.MathJax = {tex: {inlineMath: [['\\\\(', '\\\\)']], displayMath: [['\\\\[', '\\\\]']]}, "
    "options: {skipHtmlTags: ['script','noscript','style','textarea','pre','code']}};\n"
    "  </script>\n"
    "  <script defer src=\"https://cdn.jsdelivr.net/npm/mathjax@3.2.2/es5/tex-svg.js\"></script>";

// The scheme is judged on the raw address, and escaping comes afterwards so that a quote in the
// address cannot end the attribute.
void appendLink(std::string& markup, const SiteNavigationItem& item) {
    markup.append("<a href=\"");
    appendEscaped(markup, safeLinkURL(item.url));
    markup.append("\">");
    appendEscaped(markup, item.label);
    markup.append("</a>");
}

bool isSearchAddress(std::string_view url) { return trimmingSlashes(url) == "search"; }

// Puts a search link at the end unless an item already leads there, in which case that item keeps
// its own label and place. A site without navigation items still gets the search link.
std::string primaryLinks(const LoomwrightSite& site) {
    std::string markup;
    markup.reserve(site.navigation.size() * 48 + 40);
    for (const auto& item : site.navigation) appendLink(markup, item);
    const bool hasSearch = std::any_of(site.navigation.begin(), site.navigation.end(),
                                       [](const SiteNavigationItem& item) { return isSearchAddress(item.url); });
    if (!hasSearch) markup.append("<a href=\"/search/\">Search</a>");
    return markup;
}

// Adds no search link of its own. Without items the result is empty, and defaultFooter then omits
// its navigation element.
std::string secondaryLinks(const LoomwrightSite& site) {
    std::string markup;
    markup.reserve(site.secondaryNavigation.size() * 48);
    for (const auto& item : site.secondaryNavigation) appendLink(markup, item);
    return markup;
}

std::string fontBlock(const LoomwrightSite& site) {
    const std::array fonts{site.resolvedHeadingFont(), site.resolvedBodyFont(), site.resolvedBrandFont(),
                           site.resolvedNavigationFont(), site.resolvedFooterFont()};
    std::vector<std::string_view> families;
    // The list holds views that outlast each round of the loop, so webFontFamily must return text
    // that lives on, such as constants.
    for (const SiteFontStyle font : fonts)
        if (const auto family = webFontFamily(font)) families.push_back(*family);
    if (families.empty()) return {};
    // std::unique removes neighbouring duplicates alone, so the sort has to come first. A heading
    // and a body font of the same family are then requested once, and the order no longer depends
    // on which part of the page uses which font.
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());

    std::string block = "  <link rel=\"preconnect\" href=\"";
    block.append(webFontOrigin);
    block.append("\">\n  <link href=\"");
    block.append(webFontOrigin);
    block.append("/css?family=");
    for (std::size_t index = 0; index < families.size(); ++index) {
        if (index > 0) block.push_back('|');
        // This escapes for the attribute but does no percent-encoding, so a family's text must
        // already be fit for a query.
        appendEscaped(block, families[index]);
    }
    block.append("\" rel=\"stylesheet\">");
    return block;
}

std::string announcement(const LoomwrightSite& site) {
    if (!site.announcement || !site.announcement->enabled || site.announcement->message.empty()) return {};
    const SiteAnnouncement& bar = *site.announcement;
    std::string markup = "<aside class=\"site-announcement\"><p>";
    appendEscaped(markup, bar.message);
    // The link needs both a text and an address; with one of them missing, the message stands
    // alone.
    if (!bar.linkText.empty() && !bar.linkURL.empty()) {
        markup.append(" <a href=\"");
        appendEscaped(markup, safeLinkURL(bar.linkURL));
        markup.append("\">");
        appendEscaped(markup, bar.linkText);
        markup.append("</a>");
    }
    markup.append("</p></aside>");
    return markup;
}

// Expects a finished address, which documentParts gets from socialImageURL. The second line brings
// its own line break, since appendLine writes just the one before the first.
std::string socialImageLines(const std::optional<std::string>& address) {
    if (!address) return {};
    std::string lines = "<meta property=\"og:image\" content=\"";
    appendEscaped(lines, *address);
    lines.append("\">");
    lines.append(newLine);
    lines.append("<meta name=\"twitter:image\" content=\"");
    appendEscaped(lines, *address);
    lines.append("\">");
    return lines;
}

std::string brand(const LoomwrightSite& site) {
    std::string titleSpan = "<span class=\"brand-title\">";
    appendEscaped(titleSpan, site.title);
    titleSpan.append("</span>");
    // Without a logo the title is shown whatever the brand style says, so the home link is not
    // left without content.
    if (!site.logoURL) return titleSpan;

    const SiteBrandStyle style = site.resolvedBrandStyle();
    const auto logoImage = [&] {
        std::string image = "<img class=\"nav-logo\" src=\"";
        appendEscaped(image, safeSourceURL(*site.logoURL));
        image.append("\" alt=\"");
        // A logo standing alone needs the title as its alternative text. Beside the written title
        // it stays empty, or a screen reader would read the title twice.
        if (style == SiteBrandStyle::logo) appendEscaped(image, site.title);
        image.append("\">");
        return image;
    };
    switch (style) {
        case SiteBrandStyle::text: return titleSpan;
        case SiteBrandStyle::logo: return logoImage();
        case SiteBrandStyle::logoAndText: return logoImage() + titleSpan;
    }
    return titleSpan;
}

std::string trimmedCode(const std::optional<std::string>& code) {
    return code ? std::string(trimmingWhiteSpace(*code)) : std::string();
}

// Either the page or the site can forbid indexing, and neither can lift the other's ban. A site
// without discovery settings forbids nothing here.
bool preventsIndexing(const StaticSiteGenerator::PageDocument& page, const LoomwrightSite& site) {
    return page.preventsIndexing || (site.discovery && !site.discovery->searchIndexing);
}

// Does the same as GeneratorInternal::alternateLinks, but for entries held by value. The two must
// be changed together, or a page's links would depend on which document overload wrote it.
std::string alternateLinks(const std::vector<SiteEntry>& entries, const LoomwrightSite& site) {
    std::string links;
    for (const SiteEntry& entry : entries) {
        // The break goes between links and not before the first, because appendLine supplies that
        // one.
        if (!links.empty()) links.append(newLine);
        links.append("<link rel=\"alternate\" hreflang=\"");
        appendEscaped(links, SiteLanguageSupport::languageCode(entry, site));
        links.append("\" href=\"");
        // A base address such as "javascript:" must not make the link a script address.
        const std::string address =
            StaticSiteGenerator::absoluteURL(StaticSiteGenerator::encodedRoute(entry, site), site);
        appendEscaped(links, safeLinkURL(address));
        links.append("\">");
    }
    return links;
}

// Null when there is no active custom theme or when it has no templates. Otherwise the pointer
// leads into the theme, which must outlive it.
const SiteThemeTemplates* activeTemplates(const LoomwrightSite& site) {
    const SiteCustomTheme* theme = site.activeCustomTheme();
    return theme && theme->templates ? &*theme->templates : nullptr;
}

std::string defaultHeader(std::string_view brandMarkup, std::string_view links) {
    std::string header = "<nav class=\"site-nav\"><a class=\"brand\" href=\"/\">";
    header.append(brandMarkup);
    header.append("</a><div>");
    header.append(links);
    header.append("</div></nav>");
    return header;
}

std::string footerContent(const LoomwrightSite& site) {
    const std::string markdown = SiteContentComposer::footerMarkdown(site).markdown;
    // A view into the string above, which is why that string is kept in a variable of its own. An
    // empty result has a meaning for both footers: defaultFooter then shows the footer note, and
    // customFooter leaves the template as it is.
    const std::string_view trimmed = trimmingWhiteSpace(markdown);
    if (trimmed.empty()) return {};
    std::string content = "<div class=\"footer-content content\">";
    content.append(MarkdownRenderer::html(trimmed));
    content.append("</div>");
    return content;
}

std::string defaultFooter(const LoomwrightSite& site, std::string_view content, std::string_view year,
                          std::string_view links) {
    std::string footer = "<footer><p>\u00A9 ";
    footer.append(year);
    footer.push_back(' ');
    appendEscaped(footer, site.title);
    footer.append("</p>");
    footer.append(content);
    const std::string_view note = site.footerText ? trimmingWhiteSpace(*site.footerText) : std::string_view();
    // The footer sections take the place of the plain note, so the two are not shown together.
    if (content.empty() && !note.empty()) {
        footer.append("<p class=\"footer-note\">");
        appendEscaped(footer, note);
        footer.append("</p>");
    }
    if (!links.empty()) {
        footer.append("<nav class=\"footer-links\">");
        footer.append(links);
        footer.append("</nav>");
    }
    footer.append("</footer>");
    return footer;
}

// The footer sections go inside the template's own footer element when it has one.
std::string customFooter(std::string filledTemplate, std::string_view content) {
    if (content.empty()) return filledTemplate;
    // The first closing tag counts, in any letter case. A template without one gets the sections
    // after its markup.
    const std::size_t closingTag = GeneratorInternal::findIgnoringCase(filledTemplate, "</footer>");
    if (closingTag == std::string::npos) return filledTemplate.append(content);
    filledTemplate.insert(closingTag, content);
    return filledTemplate;
}

// These names are put into the class attribute without escaping, so the raw values must be plain
// class names. Stylesheets that select on them depend on both the prefixes and the values.
std::string bodyClasses(const LoomwrightSite& site) {
    std::string classes = "theme-";
    classes.append(rawValue(site.resolvedTheme()));
    classes.append(" palette-");
    classes.append(rawValue(site.resolvedPalette()));
    classes.append(" header-");
    classes.append(rawValue(site.resolvedHeaderStyle()));
    classes.append(" surface-");
    classes.append(rawValue(site.resolvedSurfaceStyle()));
    classes.append(" image-");
    classes.append(rawValue(site.resolvedImageShape()));
    return classes;
}

// The page's own parts, worked out before the layout joins them.
struct DocumentParts {
    std::string language;
    // Empty when the page may be indexed.
    std::string robots;
    // Already a complete address where the site has a base; its presence also selects the large
    // card format.
    std::optional<std::string> socialImage;
    // JSON that may stand in a script element as it is.
    std::string structuredData;
    // A view of a constant, so it needs no copy; empty for a page without formulas.
    std::string_view mathematics;
};

DocumentParts documentParts(const StaticSiteGenerator::PageDocument& page, const LoomwrightSite& site,
                            const GeneratorInternal::SharedDocumentParts& shared) {
    DocumentParts parts;
    // The page's language comes before the site's locale.
    parts.language = SiteLanguageSupport::normalizedCode(page.languageCode ? *page.languageCode : site.locale);
    if (preventsIndexing(page, site)) parts.robots = "<meta name=\"robots\" content=\"noindex, follow\">";
    if (page.socialImage) parts.socialImage = StaticSiteGenerator::socialImageURL(*page.socialImage, site);
    // The page's JSON arrives as text and is made fit for a script element here. The site's went
    // through jsonScript and has had that treatment already.
    parts.structuredData = page.structuredData ? scriptSafeJSON(*page.structuredData) : shared.siteStructuredData;
    // Loads the script just for pages that need it. The class must come first in a double-quoted
    // attribute to be found; the open end of the search text lets further letters or classes
    // follow.
    if (page.body.find("class=\"brae-math") != std::string::npos) parts.mathematics = mathematicsScript;
    return parts;
}

// An empty part still writes its line break and indent, so a missing part leaves a blank line and
// the others keep their places.
void appendLine(std::string& markup, std::string_view line) {
    markup.append(newLine);
    markup.append(line);
}

// The value is escaped in here despite its name, so callers pass raw text; text escaped beforehand
// would be escaped twice. The start and end are written as they are.
void appendElement(std::string& markup, std::string_view start, std::string_view escapedValue, std::string_view end) {
    markup.append(newLine);
    markup.append(start);
    appendEscaped(markup, escapedValue);
    markup.append(end);
}

void appendHead(std::string& markup, const StaticSiteGenerator::PageDocument& page, const LoomwrightSite& site,
                const DocumentParts& parts, const GeneratorInternal::SharedDocumentParts& shared,
                std::string_view alternates) {
    // Browsers look for the encoding within the first 1024 bytes, so this line has to stay ahead
    // of the title and other text of free length.
    appendLine(markup, "<meta charset=\"utf-8\">");
    appendLine(markup, "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">");
    appendElement(markup, "<title>", page.title, "</title>");
    appendElement(markup, "<meta name=\"description\" content=\"", page.description, "\">");
    appendLine(markup, parts.robots);
    appendElement(markup, "<link rel=\"canonical\" href=\"", safeLinkURL(page.canonical), "\">");
    appendLine(markup, alternates);
    appendElement(markup, "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"", site.title,
                  "\" href=\"/rss.xml\">");
    appendElement(markup, "<meta property=\"og:title\" content=\"", page.title, "\">");
    appendElement(markup, "<meta property=\"og:description\" content=\"", page.description, "\">");
    appendElement(markup, "<meta property=\"og:url\" content=\"", page.canonical, "\">");
    appendElement(markup, "<meta property=\"og:type\" content=\"", page.socialType, "\">");
    appendElement(markup, "<meta property=\"og:site_name\" content=\"", site.title, "\">");
    appendLine(markup, parts.socialImage ? "<meta name=\"twitter:card\" content=\"summary_large_image\">"
                                         : "<meta name=\"twitter:card\" content=\"summary\">");
    appendElement(markup, "<meta name=\"twitter:title\" content=\"", page.title, "\">");
    appendElement(markup, "<meta name=\"twitter:description\" content=\"", page.description, "\">");
    appendLine(markup, socialImageLines(parts.socialImage));
    appendElement(markup, "<meta name=\"theme-color\" content=\"", site.accentColor, "\">");
    appendLine(markup, shared.fonts);
    appendLine(markup, "<link rel=\"stylesheet\" href=\"/assets/site.css\">");
    if (site.iconURL)
        appendElement(markup, "<link rel=\"icon\" href=\"", safeSourceURL(*site.iconURL), "\">");
    else
        appendLine(markup, "");
    appendLine(markup, "<script type=\"application/ld+json\">");
    // Entities are not decoded inside a script element, so escaping would damage the JSON;
    // scriptSafeJSON has done what is needed instead.
    markup.append(parts.structuredData);
    markup.append("</script>");
    appendLine(markup, parts.mathematics);
    // Comes after the site's stylesheet, so that rules in the owner's code win over rules of equal
    // specificity there.
    appendLine(markup, shared.headCode);
}

}  // namespace

// Reads nothing from a page, so one result can serve many pages as long as the site, the time and
// the moved addresses stay the same.
GeneratorInternal::SharedDocumentParts GeneratorInternal::sharedDocumentParts(
    const LoomwrightSite& site, Date now, const StaticSiteGenerator::MovedAddresses* movedAddresses) {
    // The site's own links lead where an entry's would; a theme template's markup is the
    // theme's and stays as written.
    const auto followingMovedAddresses = [movedAddresses](std::string markup) {
        if (!movedAddresses) return markup;
        // Without a returned value the markup is used unchanged.
        std::optional<std::string> followed = movedAddresses->followingLinks(markup);
        return followed ? std::move(*followed) : markup;
    };
    SharedDocumentParts parts;
    parts.fonts = fontBlock(site);
    parts.siteStructuredData = StaticSiteGenerator::siteStructuredData(site);
    parts.headCode = trimmedCode(site.customHeadCode);
    parts.announcement = followingMovedAddresses(announcement(site));
    parts.bodyClasses = bodyClasses(site);

    const std::string primary = followingMovedAddresses(primaryLinks(site));
    const std::string secondary = followingMovedAddresses(secondaryLinks(site));
    const std::string brandMarkup = brand(site);
    const std::string year = yearText(site, now);
    const std::string content = followingMovedAddresses(footerContent(site));
    const SiteThemeTemplates* templates = activeTemplates(site);
    // An empty template counts as none, and the header and footer are decided separately, so a
    // theme can replace one and keep the default for the other.
    parts.header = templates && !templates->header.empty()
                       ? filledSiteTemplate(templates->header, templateValues(site, primary, brandMarkup, year))
                       : defaultHeader(brandMarkup, primary);
    // In a footer template "{{site.navigation}}" stands for the secondary links, while in a header
    // template it stands for the primary ones. The footer sections are added after filling, so
    // braces in the owner's text are not taken for placeholders.
    parts.footer = templates && !templates->footer.empty()
                       ? customFooter(filledSiteTemplate(templates->footer,
                                                         templateValues(site, secondary, brandMarkup, year)),
                                      content)
                       : defaultFooter(site, content, year, secondary);
    parts.footerCode = trimmedCode(site.customFooterCode);
    return parts;
}

// Takes the build's pointers, none of which may be null, as each is dereferenced. The result is
// empty without entries.
std::string GeneratorInternal::alternateLinks(std::span<const SiteEntry* const> entries, const LoomwrightSite& site) {
    std::string links;
    for (const SiteEntry* entry : entries) {
        if (!links.empty()) links.append(newLine);
        links.append("<link rel=\"alternate\" hreflang=\"");
        appendEscaped(links, SiteLanguageSupport::languageCode(*entry, site));
        links.append("\" href=\"");
        const std::string address =
            StaticSiteGenerator::absoluteURL(StaticSiteGenerator::encodedRoute(*entry, site), site);
        appendEscaped(links, safeLinkURL(address));
        links.append("\">");
    }
    return links;
}

std::string GeneratorInternal::document(const StaticSiteGenerator::PageDocument& page, const LoomwrightSite& site,
                                        const SharedDocumentParts& shared, std::string_view alternates) {
    const DocumentParts parts = documentParts(page, site, shared);

    std::string markup;
    // An estimate that spares repeated growth; a low one costs time but not correctness. The
    // description counts three times because the head repeats it for search, Open Graph and
    // Twitter.
    markup.reserve(page.body.size() + shared.header.size() + shared.footer.size() + parts.structuredData.size()
                   + shared.headCode.size() + shared.footerCode.size() + 3 * page.description.size() + 3072);
    markup.append("<!doctype html>\n<html lang=\"");
    appendEscaped(markup, parts.language);
    markup.append("\">\n<head>");
    appendHead(markup, page, site, parts, shared, alternates);
    markup.append("\n</head>\n<body class=\"");
    markup.append(shared.bodyClasses);
    markup.append("\">");
    appendLine(markup, shared.announcement);
    appendLine(markup, shared.header);
    // The body goes in as ready markup, without escaping.
    appendLine(markup, page.body);
    appendLine(markup, shared.footer);
    appendLine(markup, shared.footerCode);
    markup.append("\n</body>\n</html>");
    // Runs over the joined text, so the head, header, body and footer all get the prefix of this
    // page. Done earlier on the shared parts, it would tie them to pages of a single folder depth.
    return StaticSiteGenerator::relativeDocument(markup, page.rootPrefix);
}

// Passes no moved addresses, so the site's own links stay as they were entered.
std::string StaticSiteGenerator::document(const PageDocument& page, const LoomwrightSite& site, Date now) {
    return GeneratorInternal::document(page, site, now, nullptr);
}

// Works out the shared parts anew on each call. To write many pages, call sharedDocumentParts once
// and hand its result to the other overload.
std::string GeneratorInternal::document(const StaticSiteGenerator::PageDocument& page, const LoomwrightSite& site,
                                        Date now, const StaticSiteGenerator::MovedAddresses* movedAddresses) {
    // The page's own entries, not the build's pointers, hence the file's own overload.
    return document(page, site, sharedDocumentParts(site, now, movedAddresses),
                    loomwright::alternateLinks(page.alternateEntries, site));
}

}  // namespace loomwright
