// Hostile blog exports, end to end: a Ghost export and a WordPress export whose every field
// holds a script payload go through the real importers and the real build, and every page
// of the site is parsed as HTML. The site must build; no page may carry an event-handler
// attribute or a script element that the generator did not write itself, and every link
// and source must stay on the site or be an http(s) address. Each export has 21 posts under
// every topic, tag and author, so that every collection has a second page and its
// pagination links.

#include <expat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/importers/GhostImporter.h"
#include "core/importers/WordPressImporter.h"
#include "core/support/HTMLDocument.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::TemporaryFolder;

// Post dates are built as January day 10 + index, so 21 posts run from the 10th to the 30th. A
// count above 22 would produce a January 32nd.
constexpr int postCount = 21;  // one more than a collection page holds

// Slugs become folders, so these hold no "/" (a slash in a topic slug is refused with a
// route problem of its own); the control characters and the overlong one must be given a
// safe form by the importers.
const std::vector<std::string>& slugPayloads() {
    // The length of this list shapes both exports: Ghost gets one tag and one author for each
    // payload, WordPress one category and one tag. The tests therefore expect 2 * 7 = 14 second
    // collection pages, a number that follows the list when a payload is added. Payloads must stay
    // distinct, or two collections would share a slug.
    static const std::vector<std::string> payloads{
        "x\"><img src=x onerror=alert(1)>",
        "x'><svg onload=alert(2)>",
        "javascript:alert(3)",
        "<!--<script>alert(4)",
        "&quot;><b onmouseover=alert(5)>",
        "tab\tline\nbreak\rx",
        std::string(300, 'z') + "\"><img src=x onerror=alert(6)>",
    };
    return payloads;
}

// Titles, names, descriptions and addresses may hold anything.
const std::vector<std::string>& textPayloads() {
    // Each payload aims at a different place in a page: the end of a script element, a
    // double-quoted attribute, a single-quoted attribute, an address, a comment opened inside a
    // script, and template braces. The alert numbers differ between payloads, so the markup quoted
    // in a failure shows which one came through.
    static const std::vector<std::string> payloads{
        "</script><script>alert(11)</script>",
        "x\"><img src=x onerror=alert(12)>",
        "x'><svg/onload=alert(13)>",
        "javascript:alert(14)",
        "<!--<script>alert(15)//-->",
        "{{site.title}}<iframe src=javascript:alert(16)>",
    };
    return payloads;
}

// Wraps round the list, so callers may pass a post number or a shifted index: with six texts,
// index 7 gives the second one. Shifting by one or two gives neighbouring fields of one record
// different payloads. The list must not be empty, because its size is the divisor.
const std::string& payload(const std::vector<std::string>& payloads, std::size_t index) {
    return payloads[index % payloads.size()];
}

// ---- The exports ----

fs::path writeGhostExport(const TemporaryFolder& folder) {
    json tags = json::array();
    json users = json::array();
    // One tag and one user for each slug payload, so that both kinds of collection meet all seven
    // slugs. There are six texts for seven slugs, so the last record starts again with the first
    // text.
    for (std::size_t index = 0; index < slugPayloads().size(); ++index) {
        const std::string id = std::to_string(index);
        tags.push_back({{"id", "tag-" + id}, {"name", payload(textPayloads(), index)},
                        {"slug", slugPayloads()[index]}, {"description", payload(textPayloads(), index + 1)},
                        {"feature_image", "javascript:alert(21)"}, {"meta_title", payload(textPayloads(), index)},
                        {"meta_description", payload(textPayloads(), index)}});
        users.push_back({{"id", "user-" + id}, {"name", payload(textPayloads(), index)}, {"slug", slugPayloads()[index]},
                         {"bio", payload(textPayloads(), index)}, {"profile_image", "javascript:alert(22)"},
                         {"website", "javascript:alert(23)"}});
    }
    json posts = json::array();
    json postsTags = json::array();
    json postsAuthors = json::array();
    // Titles repeat after six posts and slugs after seven, so the same title meets a different
    // slug as the numbers climb: post 0 and post 6 share a title but not a slug.
    for (int index = 0; index < postCount; ++index) {
        const std::string id = "post-" + std::to_string(index);
        const std::string day = std::to_string(10 + index);
        posts.push_back({{"id", id},
                         {"title", payload(textPayloads(), index)},
                         // Entry slugs may hold "/", so the tab that would lead a search link
                         // to another host is among them.
                         {"slug", index == 0 ? std::string("\t/evil.example/x") : payload(slugPayloads(), index)},
                         {"type", "post"},
                         {"status", "published"},
                         {"visibility", "public"},
                         {"html", "<p>Plain words of post " + std::to_string(index) + ".</p>"},
                         {"plaintext", payload(textPayloads(), index)},
                         {"custom_excerpt", payload(textPayloads(), index + 2)},
                         {"feature_image", index % 2 == 0 ? "javascript:alert(24)" : " java\tscript:alert(25)"},
                         {"featured", index < 3},
                         {"published_at", "2025-01-" + day + "T10:00:00.000Z"},
                         {"updated_at", "2025-01-" + day + "T10:00:00.000Z"},
                         {"canonical_url", "javascript:alert(26)"}});
        // Links the post to all tags and all users, giving 21 * 7 = 147 rows in each table. One
        // loop serves both, because tags and users were made from the same list and share their
        // numbering.
        for (std::size_t tag = 0; tag < slugPayloads().size(); ++tag) {
            postsTags.push_back({{"post_id", id}, {"tag_id", "tag-" + std::to_string(tag)}});
            postsAuthors.push_back({{"post_id", id}, {"author_id", "user-" + std::to_string(tag)}});
        }
    }
    // Two hostile entries sit beside an ordinary one, so the navigation mixes addresses that must
    // not reach a page as links with one that may.
    const json navigation = json::array({{{"label", textPayloads()[0]}, {"url", "javascript:alert(27)"}},
                                         {{"label", textPayloads()[1]}, {"url", "\t/evil.example/"}},
                                         {{"label", "Home"}, {"url", "/"}}});
    json settings = json::array();
    // Settings are rows of key and value rather than one object, so each call appends a row to the
    // captured array.
    const auto setting = [&](std::string key, json value) { settings.push_back({{"key", key}, {"value", value}}); };
    setting("title", textPayloads()[0]);
    setting("description", textPayloads()[1]);
    setting("url", "https://blog.example");
    setting("logo", "javascript:alert(28)");
    setting("icon", textPayloads()[2]);
    // The navigation goes in as a string that itself holds JSON, hence the dump here and a second
    // round of escaping when the whole export is written.
    setting("navigation", navigation.dump());
    setting("secondary_navigation", navigation.dump());
    setting("announcement_content", textPayloads()[4]);
    const json data{{"posts", posts}, {"tags", tags},     {"users", users},      {"posts_tags", postsTags},
                    {"posts_authors", postsAuthors}, {"settings", settings}};
    const fs::path path = folder / "ghost.json";
    // Writing through the JSON library escapes quotes, tabs and line breaks in the payloads. The
    // file is therefore valid JSON, and what the importer reads back is the payload itself rather
    // than a syntax error.
    testing::writeFile(path, json{{"db", json::array({json{{"meta", json::object()}, {"data", data}}})}}.dump());
    return path;
}

// Keeps the export well-formed while the parser still hands the importer the exact payload: a
// quote followed by > is written as &quot;&gt; and read back unchanged. The apostrophe is left as
// it is, so attribute values built with this must stand in double quotes.
std::string xmlEscaped(std::string_view text) {
    std::string result;
    for (const char character : text) {
        switch (character) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\t': result += "&#9;"; break;  // kept through attribute normalisation
        case '\n': result += "&#10;"; break;
        // An XML parser turns a raw carriage return into a line feed, in element text as well as
        // in attributes, so it has to be written as a reference to survive.
        case '\r': result += "&#13;"; break;
        default: result.push_back(character);
        }
    }
    return result;
}

fs::path writeWordPressExport(const TemporaryFolder& folder) {
    std::string items;
    for (int index = 0; index < postCount; ++index) {
        const std::string day = std::to_string(10 + index);
        items += "<item><title>" + xmlEscaped(payload(textPayloads(), index)) + "</title>";
        // The creator has to equal one of the three author logins written further down, which are
        // texts 0 to 2. Taking the index modulo 3 gives each author 21 / 3 = 7 posts.
        items += "<dc:creator>" + xmlEscaped(payload(textPayloads(), index % 3)) + "</dc:creator>";
        // The body is harmless and sits in CDATA, so its markup needs no escaping. The hostile
        // text is in the fields around it.
        items += "<content:encoded><![CDATA[<p>Plain words of post " + std::to_string(index) + ".</p>]]></content:encoded>";
        items += "<excerpt:encoded>" + xmlEscaped(payload(textPayloads(), index + 1)) + "</excerpt:encoded>";
        items += "<wp:post_id>" + std::to_string(100 + index) + "</wp:post_id>";
        items += "<wp:post_date>2025-01-" + day + " 10:00:00</wp:post_date>";
        items += "<wp:post_date_gmt>2025-01-" + day + " 10:00:00</wp:post_date_gmt>";
        // The first post gets a slug of 400 letters instead of its payload. That payload is still
        // covered, by posts 7 and 14.
        items += "<wp:post_name>" + xmlEscaped(index == 0 ? std::string(400, 'p') : payload(slugPayloads(), index)) +
                 "</wp:post_name>";
        items += "<wp:status>publish</wp:status><wp:post_type>post</wp:post_type>";
        // Puts the post into a category and a tag for each slug payload, so all fourteen
        // collections hold all 21 posts. The "tag-" prefix keeps a tag's slug different from that
        // of the category made from the same payload.
        for (std::size_t category = 0; category < slugPayloads().size(); ++category) {
            const std::string nicename = xmlEscaped(slugPayloads()[category]);
            const std::string name = xmlEscaped(payload(textPayloads(), category));
            items += "<category domain=\"category\" nicename=\"" + nicename + "\">" + name + "</category>";
            items += "<category domain=\"post_tag\" nicename=\"tag-" + nicename + "\">" + name + "</category>";
        }
        items += "</item>";
    }
    std::string authors;
    // The display name is the text after the login, so a login shown in place of the name can be
    // told apart in a failure.
    for (std::size_t index = 0; index < 3; ++index)
        authors += "<wp:author><wp:author_login>" + xmlEscaped(textPayloads()[index]) +
                   "</wp:author_login><wp:author_display_name>" + xmlEscaped(textPayloads()[index + 1]) +
                   "</wp:author_display_name></wp:author>";
    // The prefixes used by the items are declared on the root element, because a parser that
    // handles namespaces refuses an undeclared one. The channel's title, link, description and
    // language are hostile too.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
        "xmlns:wp=\"http://wordpress.org/export/1.2/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:excerpt=\"http://wordpress.org/export/1.2/excerpt/\"><channel><title>" +
        xmlEscaped(textPayloads()[0]) + "</title><link>javascript:alert(31)</link><description>" +
        xmlEscaped(textPayloads()[1]) + "</description><language>" + xmlEscaped(textPayloads()[2]) + "</language>" +
        authors + items + "</channel></rss>\n";
    const fs::path path = folder / "wordpress.xml";
    testing::writeFile(path, xml);
    return path;
}

// ---- The checks ----

// The address as a browser reads it: tabs and line breaks dropped, C0 controls and spaces
// trimmed at both ends.
std::string browserForm(std::string_view value) {
    // Tabs and line breaks go first, from anywhere in the value, and the ends are trimmed
    // afterwards. A space, "java", a tab and "script:alert(25)" become "javascript:alert(25)",
    // which the scheme check can then recognise.
    std::string address;
    for (const char character : value)
        if (character != '\t' && character != '\n' && character != '\r') address.push_back(character);
    // The cast matters where char is signed: bytes of non-ASCII letters would be negative, count
    // as below 0x20 and be trimmed away.
    const auto isTrimmed = [](char character) { return static_cast<unsigned char>(character) <= 0x20; };
    while (!address.empty() && isTrimmed(address.front())) address.erase(address.begin());
    while (!address.empty() && isTrimmed(address.back())) address.pop_back();
    return address;
}

// Whether a link or source stays on the site (a relative or site-rooted address) or is an
// http(s) address; never another host through "//" or "/\", never javascript: or data:.
bool staysOnTheSiteOrIsWeb(std::string_view value) {
    const std::string address = browserForm(value);
    // Browsers read a backslash here as a slash, so all four pairs of the two characters lead to
    // another host. This has to come before the scheme check, which finds no scheme in such an
    // address and would accept it.
    if (address.size() >= 2 && (address[0] == '/' || address[0] == '\\') && (address[1] == '/' || address[1] == '\\'))
        return false;
    // A colon marks a scheme only if it comes before any slash, question mark or hash. "/a:b"
    // stops at the slash and counts as relative, while "javascript:alert(3)" stops at the colon
    // and has its scheme compared.
    const std::size_t end = address.find_first_of(":/?#");
    if (end == std::string::npos || address[end] != ':') return true;
    std::string scheme = address.substr(0, end);
    // Schemes ignore case, so "JavaScript:" has to compare like "javascript:". The inner cast is
    // needed because std::tolower is undefined for negative values.
    for (char& character : scheme) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return scheme == "http" || scheme == "https";
}

// Compares only the opening of the script, so its later text may change freely. If the generator's
// opening words change, this prefix has to change with them.
bool isSearchScript(std::string_view text) { return text.starts_with("\n(function(){var input=document.getElementById"); }

// Accepts three kinds of script: structured data on any page, and the search index and the search
// code on the search page. Anything else is a failure. The caller's counter is raised for
// structured data, so that the caller can check how many a page holds.
void expectOnlyTheGeneratorsScripts(const HTMLNode& script, bool searchPage, int& structuredData) {
    const std::string type(script.attribute("type").value_or(""));
    std::string text;
    for (const HTMLNode child : script.children()) text += child.text();
    if (type == "application/ld+json") {
        ++structuredData;
        // A payload that closed the script element early would cut the JSON off in the middle of a
        // string, and the remaining text would no longer parse. json::accept reports that as false
        // instead of throwing.
        EXPECT_TRUE(json::accept(text)) << text;
        return;
    }
    if (searchPage && type == "application/json" && script.attribute("id") == "brae-search-index") {
        EXPECT_TRUE(json::accept(text)) << text;
        return;
    }
    // An inline script without a type must also lack a src, since a source would run other code
    // whatever the text between the tags says.
    if (searchPage && type.empty() && !script.attribute("src") && isSearchScript(text)) return;
    ADD_FAILURE() << "a script the generator did not write: " << script.outerHTML();
}

void expectSafePage(const fs::path& file, const std::string& page) {
    // Works because the caller passes the path relative to the build folder. An absolute path
    // would not match, and the search page's own scripts would be reported.
    const bool searchPage = file == fs::path("search/index.html");
    const HTMLDocument document = HTMLDocument::parse(page);
    int structuredData = 0;
    for (const HTMLNode element : document.select("*")) {
        for (const HTMLAttribute& attribute : element.attributes()) {
            // Tests the prefix rather than a list of known events, so a handler of any name is
            // caught.
            if (attribute.name.starts_with("on"))
                ADD_FAILURE() << "an event handler: " << element.outerHTML().substr(0, 300);
            const bool address = attribute.name == "href" || attribute.name == "src" || attribute.name == "action" ||
                                 attribute.name == "formaction" || attribute.name == "poster" ||
                                 attribute.name == "xlink:href";
            if (address && !staysOnTheSiteOrIsWeb(attribute.value))
                ADD_FAILURE() << "an address off the site: " << element.outerHTML().substr(0, 300);
        }
        // The elements refused below could load or draw foreign content, and a base element would
        // redirect the page's relative links, which the address check accepts as staying on the
        // site.
        const std::string_view tag = element.tagName();
        if (tag == "script") expectOnlyTheGeneratorsScripts(element, searchPage, structuredData);
        if (tag == "iframe" || tag == "object" || tag == "embed" || tag == "base" || tag == "svg")
            ADD_FAILURE() << "an element the generator did not write: " << element.outerHTML().substr(0, 300);
        // Any http-equiv is refused, whatever its value, not just a refresh.
        if (tag == "meta" && element.attribute("http-equiv"))
            ADD_FAILURE() << "a meta refresh: " << element.outerHTML();
    }
    // Zero fails as well as two: a page that lost its structured data is reported like one that
    // gained a second block.
    EXPECT_EQ(structuredData, 1);
}

bool isWellFormedXML(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    // XML_TRUE marks this as the last piece of input, so elements left open count as errors. The
    // length is passed as an int, which limits the size of text this can take.
    const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

// Counts that the tests compare with the size of the export, so that a build which wrote few pages
// cannot pass merely because nothing bad was found in them.
struct BuiltSite {
    int pages = 0;
    int secondCollectionPages = 0;
};

BuiltSite expectSafeBuild(const fs::path& build) {
    BuiltSite built;
    for (const auto& item : fs::recursive_directory_iterator(build)) {
        if (!item.is_regular_file()) continue;
        // The relative path names the file in failure messages, and both the search page test and
        // the count of path parts below depend on it.
        const fs::path file = item.path().lexically_relative(build);
        SCOPED_TRACE(file.string());
        const std::string text = testing::readFile(item.path());
        if (file.extension() == ".html") {
            ++built.pages;
            expectSafePage(file, text);
            const auto parts = std::vector<fs::path>(file.begin(), file.end());
            // A second collection page has five parts, as in kind/slug/page/2/index.html. Archive
            // pages may have the same shape, so they are left out by their first folder.
            if (parts.size() == 5 && parts[0] != "archive" && parts[2] == "page" && parts[3] == "2")
                ++built.secondCollectionPages;
        }
        if (file.extension() == ".xml") {
            EXPECT_TRUE(isWellFormedXML(text));
        }
    }
    // The search page's links are made by script from these records.
    for (const auto& record : json::parse(testing::readFile(build / "search-index.json"))) {
        // A record without a url, or with one that is not a string, throws here and fails the
        // test.
        const std::string url = record.at("url");
        // Both halves are needed: the first refuses full web addresses, the second "//host". A
        // slash followed by the first Ghost post's slug, which starts with a tab and a slash,
        // reads as "//evil.example/x" and is refused.
        EXPECT_TRUE(url.starts_with("/") && staysOnTheSiteOrIsWeb(url)) << url;
    }
    return built;
}

// A fixed moment, later than all the posts' dates in January 2025, so the outcome does not depend
// on the day the tests run.
Date buildMoment() { return ISO8601::parse("2026-01-01T00:00:00Z").value(); }

TEST(HostileExport, AGhostExportOfScriptPayloadsBuildsASiteWhereNothingRuns) {
    TemporaryFolder folder;
    const auto [site, report] = GhostImporter::importExport(writeGhostExport(folder));
    // Stops the test at once if a post was lost, since the page counts below assume that all 21
    // arrived.
    ASSERT_EQ(site.entries.size(), static_cast<std::size_t>(postCount));
    // The control characters and the overlong slugs of entries, topics and authors.
    EXPECT_GE(report.unbuildableRoutes, 5);

    const StaticSiteGenerator::SiteBuildReport built = StaticSiteGenerator::build(site, folder.path(), buildMoment());
    EXPECT_GT(built.filesWritten, 0);
    // The builder is given the project folder, and its pages are read from the Build folder inside
    // it. The export file lies beside that folder, so it is not checked as a page.
    const BuiltSite pages = expectSafeBuild(folder / "Build");
    EXPECT_GT(pages.pages, postCount);
    // Every topic and author collection has its second page, behind pagination links.
    EXPECT_EQ(pages.secondCollectionPages, static_cast<int>(2 * slugPayloads().size()));
}

TEST(HostileExport, AWordPressExportOfScriptPayloadsBuildsASiteWhereNothingRuns) {
    TemporaryFolder folder;
    const auto [site, report] = WordPressImporter::importExport(writeWordPressExport(folder));
    ASSERT_EQ(site.entries.size(), static_cast<std::size_t>(postCount));
    // A lower bound, so an importer that reports further routes still passes. The overlong slug of
    // the first post and the slugs with control characters are among the candidates.
    EXPECT_GE(report.unbuildableRoutes, 3);

    const StaticSiteGenerator::SiteBuildReport built = StaticSiteGenerator::build(site, folder.path(), buildMoment());
    EXPECT_GT(built.filesWritten, 0);
    const BuiltSite pages = expectSafeBuild(folder / "Build");
    EXPECT_GT(pages.pages, postCount);
    // Every category and tag; the three authors have seven posts each, one page.
    EXPECT_EQ(pages.secondCollectionPages, static_cast<int>(2 * slugPayloads().size()));
}

}  // namespace
}  // namespace loomwright
