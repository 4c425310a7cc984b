// make-test-site FOLDER.loomwright [--theme NAME] [--base-address URL]
//                [--corpus ENTRIES | --hostile | --record-files | --long-words]
// Builds a site into FOLDER.loomwright/Build for a real browser to open. Without --corpus
// the site is a handful of entries with words found nowhere else, which the search page
// test looks for; with --corpus it is the benchmarks' synthetic project of that many
// entries, images included, for looking at a theme the way a real site fills it; with
// --hostile it is 21 posts under a topic and an author whose slugs and names are script
// payloads, so that their collections have two pages. With --record-files the small site
// gains a long letter, and its search files are made again with limits as small as a
// site of a hundred thousand entries meets at full size: the records go into files the
// page loads, each text cut to a share of a small budget. With --long-words every text of
// the site's own (title, description, navigation, entry titles, excerpts, author, topic
// and tag names) holds words of 45 and 85 letters, which nothing but the boxes holding them
// can break, and an entry holds wide code and a wide table. --base-address gives the small
// site another base address than https://example.com (one with a folder, to be served
// below it).

#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vips/vips8>

#include "CorpusGenerator.h"

#include "core/content/SiteEntryText.h"
#include "core/content/SitePublishing.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"
#include "core/model/LoomwrightSite.h"
#include "core/project/SiteProjectFactory.h"
#include "core/support/AtomicFile.h"
#include "core/support/ISO8601.h"
#include "core/support/RawValue.h"

namespace {

using namespace loomwright;

constexpr std::string_view usage =
    "usage: make-test-site FOLDER.loomwright [--theme NAME] [--base-address URL]\n"
    "                      [--corpus ENTRIES | --hostile | --record-files | --long-words]\n"
    "  Builds a small site with distinctive words (or, with --corpus, a synthetic site of\n"
    "  that many entries; with --hostile, collections named and addressed by script\n"
    "  payloads; with --record-files, search records in files of their own with their\n"
    "  texts cut; with --long-words, words of 45 and 85 letters in every text of its own)\n"
    "  into FOLDER.loomwright/Build and prints that folder.\n";

// Later than every entry of both sites, and fixed, so two runs build the same pages.
constexpr std::string_view buildMoment = "2026-06-01T12:00:00Z";

struct Arguments {
    std::filesystem::path project;
    SiteTheme theme = SiteTheme::journal;
    std::optional<std::string> baseAddress;
    int corpusEntries = 0;
    bool hostile = false;
    bool recordFiles = false;
    bool longWords = false;
};

// Why the command line cannot be used.
struct UsageError {
    std::string message;
};

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int index = 1; index < argc; ++index) {
        const std::string_view option = argv[index];
        if (option == "--theme" || option == "--corpus" || option == "--base-address") {
            if (index + 1 >= argc) throw UsageError{std::string(option) + " needs a value"};
            const std::string_view value = argv[++index];
            if (option == "--base-address") {
                arguments.baseAddress = value;
                continue;
            }
            if (option == "--theme") {
                const auto theme = fromRaw<SiteTheme>(value);
                if (!theme) throw UsageError{"unknown theme \"" + std::string(value) + "\""};
                arguments.theme = *theme;
                continue;
            }
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), arguments.corpusEntries);
            if (error != std::errc{} || end != value.data() + value.size() || arguments.corpusEntries < 1)
                throw UsageError{"--corpus needs a whole number of at least 1"};
            continue;
        }
        if (option == "--hostile") {
            arguments.hostile = true;
            continue;
        }
        if (option == "--record-files") {
            arguments.recordFiles = true;
            continue;
        }
        if (option == "--long-words") {
            arguments.longWords = true;
            continue;
        }
        if (option.starts_with("-")) throw UsageError{"unknown option " + std::string(option)};
        if (!arguments.project.empty()) throw UsageError{"only one project folder, please"};
        arguments.project = option;
    }
    if (arguments.project.empty()) throw UsageError{"the project folder is missing"};
    if (int(arguments.hostile) + int(arguments.corpusEntries > 0) + int(arguments.recordFiles) +
            int(arguments.longWords) >
        1)
        throw UsageError{"--hostile, --corpus, --record-files and --long-words exclude each other"};
    if (arguments.baseAddress && (arguments.hostile || arguments.corpusEntries > 0 || arguments.longWords))
        throw UsageError{"--base-address is for the small site alone"};
    return arguments;
}

SiteEntry publishedEntry(std::string slug, std::string title, std::string markdown, std::string publishedAt,
                         SiteEntryKind kind = SiteEntryKind::post) {
    SiteEntry entry;
    entry.id = "entry-" + slug;
    entry.slug = std::move(slug);
    entry.title = std::move(title);
    entry.kind = kind;
    entry.status = SiteEntryStatus::published;
    entry.visibility = "public";
    entry.markdown = std::move(markdown);
    entry.publishedAt = publishedAt;
    entry.createdAt = std::move(publishedAt);
    return entry;
}

// The search page test relies on these words: "zephyrine" in two posts (one of them also
// says "pomegranate"), "cobblestone" in one, the author's name on two entries, and a
// draft whose word "quarantined" must never be found.
LoomwrightSite distinctiveSite(SiteTheme theme, std::string baseAddress, Date now) {
    LoomwrightSite site = SiteProjectFactory::newSite("Harbour Notebook", "Small notes from a small harbour.",
                                                      std::move(baseAddress), "en_US", "UTC", theme, now);
    site.authors = {SiteAuthor{.id = "author-ysolde", .name = "Ysolde Marchbank", .slug = "ysolde-marchbank"}};

    SiteEntry lanterns = publishedEntry("harbour-lanterns", "Harbour lanterns at dusk",
                                        "The zephyrine light settles on the water.\n\nBoats come home one by one.",
                                        "2025-03-02T18:00:00Z");
    lanterns.authorIDs = {"author-ysolde"};
    SiteEntry orchard = publishedEntry("quillon-orchard", "Notes on the Quillon orchard",
                                       "A zephyrine morning among the pomegranate trees.", "2025-04-11T08:30:00Z");
    SiteEntry walk = publishedEntry("brackenholt-walk", "A walk through Brackenholt",
                                    "Up the cobblestone lane to the chapel and back.", "2025-05-20T10:15:00Z");
    walk.authorIDs = {"author-ysolde"};
    SiteEntry bread = publishedEntry("winter-bread", "Winter bread", "Flour, water, salt and patience.",
                                     "2025-01-15T07:00:00Z");
    SiteEntry about = publishedEntry("about", "About this notebook", "Written at the harbour wall.",
                                     "2025-01-01T09:00:00Z", SiteEntryKind::page);
    SiteEntry draft = publishedEntry("unfinished", "Unfinished thoughts", "A quarantined word in a draft.",
                                     "2025-05-30T09:00:00Z");
    draft.status = SiteEntryStatus::draft;
    site.entries = {lanterns, orchard, walk, bread, about, draft};
    return site;
}

// The hostile-collection test opens the topic and author pages of these slugs: every
// payload calls alert(), which the test treats as a failure.
constexpr std::string_view hostileTopicSlug = "x\"><img src=x onerror=alert(1)>";
constexpr std::string_view hostileAuthorSlug = "x'><svg onload=alert(2)>";

LoomwrightSite hostileSite(SiteTheme theme, Date now) {
    LoomwrightSite site = SiteProjectFactory::newSite("</title><script>alert(3)</script>", "x\"><img src=x onerror=alert(4)>",
                                                      "https://example.com", "en_US", "UTC", theme, now);
    site.topics = std::vector<SiteTag>{SiteTag{.id = "topic-hostile",
                                               .name = "<img src=x onerror=alert(5)>",
                                               .slug = std::string(hostileTopicSlug),
                                               .description = "x\"><img src=x onerror=alert(6)>"}};
    site.authors = {SiteAuthor{.id = "author-hostile", .name = "<svg onload=alert(7)>",
                               .slug = std::string(hostileAuthorSlug), .bio = "'><img src=x onerror=alert(8)>"}};
    site.entries.clear();
    for (int index = 0; index < 21; ++index) {
        const std::string number = std::to_string(index + 10);
        SiteEntry post = publishedEntry("post-" + number, "Post " + number, "Plain words.",
                                        "2025-03-" + number + "T08:00:00Z");
        post.topicIDs = std::vector<std::string>{"topic-hostile"};
        post.authorIDs = {"author-hostile"};
        site.entries.push_back(std::move(post));
    }
    return site;
}

// A word of `letters` letters made of `stem` again and again, capitalised once: a name
// or a compound no browser may break at a hyphen or a syllable of its own.
std::string longWord(std::string_view stem, std::size_t letters) {
    std::string word;
    while (word.size() < letters) word += stem;
    word.resize(letters);
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// A landscape picture for the entries that have one: the lead cards of some themes lay
// their text out beside or over it.
constexpr std::string_view pictureSVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200\" height=\"750\" viewBox=\"0 0 1200 750\">"
    "<rect width=\"1200\" height=\"750\" fill=\"#5b7c99\"/><circle cx=\"900\" cy=\"220\" r=\"110\" "
    "fill=\"#f2d27a\"/><rect y=\"520\" width=\"1200\" height=\"230\" fill=\"#2f4a5e\"/></svg>\n";

// The long-words test opens every page of this site in each theme: the newest post is
// titled by one 85-letter word alone, as a well-known theme test post is, and every text
// the site shows of its own holds a word of 45 and one of 85 letters.
LoomwrightSite longWordsSite(const std::filesystem::path& project, SiteTheme theme, Date now) {
    const std::string short1 = longWord("lanternkeeper", 45);
    const std::string long1 = longWord("harbourmasterslighthouse", 85);
    const std::string short2 = longWord("tidewatercompound", 45);
    const std::string long2 = longWord("donaudampfschifffahrt", 85);
    LoomwrightSite site = SiteProjectFactory::newSite("Notes " + short1 + " " + long1,
                                                      "Small notes " + short2 + " from " + long2 + ".",
                                                      "https://example.com", "en_US", "UTC", theme, now);
    site.navigation = {SiteNavigationItem{.label = short1, .url = "/about/"},
                       SiteNavigationItem{.label = long1, .url = "/archive/"}};
    site.secondaryNavigation = {SiteNavigationItem{.label = short2, .url = "/about/"},
                                SiteNavigationItem{.label = long2, .url = "/search/"}};
    site.authors = {SiteAuthor{.id = "author-short", .name = longWord("ysoldemarchbank", 45), .slug = "ysolde"},
                    SiteAuthor{.id = "author-long", .name = longWord("bartholomewquillon", 85), .slug = "bartholomew"}};
    site.topics = std::vector<SiteTag>{
        SiteTag{.id = "topic-short", .name = longWord("seafaring", 45), .slug = "seafaring",
                .description = "Topic " + short2 + " " + long2},
        SiteTag{.id = "topic-long", .name = longWord("coastalweather", 85), .slug = "weather"}};
    site.tags = {SiteTag{.id = "tag-short", .name = longWord("knotsandropes", 45), .slug = "knots"},
                 SiteTag{.id = "tag-long", .name = longWord("brackishestuary", 85), .slug = "estuary"}};

    std::filesystem::create_directories(project / "Assets");
    AtomicFile::write(project / "Assets" / "harbour.svg", pictureSVG);
    const std::string code = "```\n" + std::string(160, 'x') + " = " + long1 + long2 + "\n```";
    std::string table = "| " + short1;
    for (int column = 0; column < 8; ++column) table += " | " + long1.substr(0, 24);
    table += " |\n|";
    for (int column = 0; column < 9; ++column) table += " --- |";
    table += "\n| " + short2;
    for (int column = 0; column < 8; ++column) table += " | " + long2.substr(0, 24);
    table += " |";

    site.entries.clear();
    const char* moments[] = {"2025-05-20T10:15:00Z", "2025-05-02T18:00:00Z", "2025-04-11T08:30:00Z",
                             "2025-03-02T18:00:00Z", "2025-02-15T07:00:00Z", "2025-01-15T07:00:00Z"};
    for (int index = 0; index < 6; ++index) {
        const std::string number = std::to_string(index + 1);
        // The newest has no picture, so that its title is all the lead card holds.
        SiteEntry post = publishedEntry(
            "post-" + number, index == 0 ? long1 : "Entry " + number + " " + short1 + " and " + long2,
            "A paragraph with " + short2 + " and " + long1 + " in it.\n\n" + (index == 2 ? code + "\n\n" + table : ""),
            moments[index]);
        post.excerpt = "An excerpt " + short1 + " with " + long2 + ".";
        post.authorIDs = {"author-short", "author-long"};
        post.topicIDs = std::vector<std::string>{"topic-short", "topic-long"};
        post.tagIDs = {"tag-short", "tag-long"};
        post.featured = index < 3;
        if (index > 0) post.featureImage = "/assets/harbour.svg";
        site.entries.push_back(std::move(post));
    }
    site.entries.push_back(publishedEntry("about", "About " + short2 + " " + long1, "Written at the harbour wall.",
                                          "2025-01-01T09:00:00Z", SiteEntryKind::page));
    return site;
}

// The search page test with record files relies on these words of the letter: "marjoram"
// early in its text, within every record's share, and "tarragon" at its end, past it.
// Neither is in its excerpt.
SiteEntry longLetter() {
    std::string body = "The keeper writes of marjoram drying in the lamp room.";
    while (body.size() < 4'000) body += "\n\nThe tide turned twice and the gulls kept their distance from the glass.";
    body += "\n\nA postscript on tarragon.";
    SiteEntry letter = publishedEntry("lighthouse-letter", "A letter from the lighthouse", std::move(body),
                                      "2025-02-10T16:00:00Z");
    letter.excerpt = "News from the lamp room.";
    return letter;
}

// The search files of a site's build made again as a site too big for one file would have
// them: the entries a build searches (the public ones that may be indexed, in site order,
// their text derived from their bodies), in files of 2,000 bytes at most, every text cut to
// a share of 1,500 bytes, which leaves the letter about a thousand graphemes.
void rewriteSearchFilesAsRecordFiles(const LoomwrightSite& site, const std::filesystem::path& output, Date now) {
    std::vector<SiteEntry> entries;
    for (const SiteEntry& entry : SitePublishing::publicEntries(site, now))
        if (entry.isIndexable()) entries.push_back(SiteEntryText::resolvingPlainText(entry, site));
    std::vector<const SiteEntry*> pointers;
    for (const SiteEntry& entry : entries) pointers.push_back(&entry);
    const StaticSiteGenerator::SearchFiles files = StaticSiteGenerator::searchFiles(pointers, site, now, 1, 2'000, 1'500);
    if (files.recordFiles.empty()) throw std::runtime_error("the search records should be in record files");
    AtomicFile::write(output / "search-index.json", files.index);
    AtomicFile::write(output / "search" / "index.html", files.page);
    for (const StaticSiteGenerator::SearchRecordFile& file : files.recordFiles)
        AtomicFile::write(output / file.path, file.text);
}

// The corpus writes its images with libvips, which has to be started first.
LoomwrightSite corpusSite(const std::filesystem::path& project, int entries, SiteTheme theme) {
    constexpr std::uint64_t seed = 1;
    bench::writeCorpusProject(project, entries, seed);
    LoomwrightSite site = bench::makeCorpusSite(entries, seed);
    site.theme = theme;
    return site;
}

int run(const char* programName, const Arguments& arguments) {
    const Date now = *ISO8601::parse(buildMoment);
    std::filesystem::create_directories(arguments.project);
    if (arguments.corpusEntries == 0) {
        const std::string baseAddress = arguments.baseAddress.value_or("https://example.com");
        LoomwrightSite site = arguments.hostile     ? hostileSite(arguments.theme, now)
                              : arguments.longWords ? longWordsSite(arguments.project, arguments.theme, now)
                                                    : distinctiveSite(arguments.theme, baseAddress, now);
        if (arguments.recordFiles) site.entries.push_back(longLetter());
        const auto report = StaticSiteGenerator::build(site, arguments.project, now);
        if (arguments.recordFiles) rewriteSearchFilesAsRecordFiles(site, report.outputDirectory, now);
        std::cout << report.outputDirectory.string() << "\n";
        return 0;
    }
    if (VIPS_INIT(programName) != 0) {
        std::cerr << "make-test-site: libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    const LoomwrightSite site = corpusSite(arguments.project, arguments.corpusEntries, arguments.theme);
    const auto report = StaticSiteGenerator::build(site, arguments.project, now);
    vips_shutdown();
    std::cout << report.outputDirectory.string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    try {
        arguments = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "make-test-site: " << error.message << "\n" << usage;
        return 2;
    }
    try {
        return run(argv[0], arguments);
    } catch (const std::exception& error) {
        std::cerr << "make-test-site: " << error.what() << "\n";
        return 1;
    }
}
