/*
 * Builds an invented site in English and German from an entry count and a seed, and can write it
 * to disk as a project with drawn images. Settings, folders, topics, tags, authors, blocks and
 * sections come first; their identifiers go into a CorpusCatalogue from which the entries are
 * made, and bodies are written once every slug is settled. These steps share one CorpusRandom, so
 * the order of draws is part of the result: a draw added, dropped or moved changes what follows.
 * Lengthened bodies and images use random streams of their own. Dates are counted from fixed days,
 * not from the clock.
 */
#include "CorpusGenerator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <glib.h>
#include <vips/vips8>

#include "CorpusProse.h"
#include "CorpusRandom.h"
#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/ISO8601.h"

namespace loomwright::bench {

namespace {

using namespace std::chrono_literals;

// An image file to be drawn: its bare filename, without a folder, and its exact size in pixels.
struct CorpusAsset {
    std::string name;
    int width = 0;
    int height = 0;
};

// The position in this list decides both the format and the size of a photograph, so inserting or
// moving a name changes the files of those after it.
constexpr std::array<std::string_view, 24> photographNames{
    "harbour-at-dusk", "orchard-in-autumn", "workshop-bench",  "morning-fog",     "coastline-walk",
    "printing-press",  "market-stalls",     "mountain-pass",   "kitchen-table",   "library-stacks",
    "river-crossing",  "lighthouse-beam",   "wooden-boats",    "village-square",  "forest-path",
    "train-platform",  "garden-shed",       "winter-field",    "paper-sketches",  "city-rooftops",
    "bicycle-ride",    "bakery-window",     "quiet-studio",    "island-ferry",
};

struct CorpusAuthorName {
    std::string_view name;
    bool hasWebsite;
};

// The name's slug ties three things together: the author's record, the portrait's filename and the
// invented website address. The first author also signs every page.
constexpr std::array<CorpusAuthorName, 5> corpusAuthors{{
    {"Ines Halloran", true},
    {"Tomas Verhoeven", false},
    {"Priya Castellan", true},
    {"Odile Marchetti", false},
    {"Jonah Whitcombe", true},
}};

constexpr std::array<std::string_view, 10> topicNames{
    "Craft", "Field Notes", "Kitchen", "Studio", "Technology", "Outdoors", "Essays", "Tutorials", "Reviews",
    "Weeknotes",
};

constexpr std::array<std::string_view, 40> tagNames{
    "Photography", "Travel",     "Cooking",      "Baking",       "Gardening",    "Woodworking", "Typography",
    "Printing",    "Bookbinding", "Sketching",   "Watercolour",  "Ceramics",     "Weaving",     "Knitting",
    "Cycling",     "Hiking",     "Sailing",      "Birdwatching", "Coffee",       "Tea",         "Reading",
    "Writing",     "Poetry",     "Letters",      "Maps",         "Archives",     "Web Design",  "CSS",
    "JavaScript",  "Python",     "Command Line", "Static Sites", "Privacy",      "Newsletters", "Podcasts",
    "Film",        "Music",      "Repair",       "Tools",        "Seasons",
};

// The first pages get the titles every small site has, so navigation has somewhere to go.
constexpr std::array<std::string_view, 7> standardPageTitles{
    "About", "Newsletter", "Colophon", "Contact", "Reading List", "Uses", "Now",
};

// One photograph in three is a PNG.
std::string photographFilename(std::size_t index) {
    // Index 22, quiet-studio, gives 22 % 3 = 1 and so a .jpg, which is the name makeSiteSettings
    // writes out for the logo. Reordering the names can turn that file into a .png and leave the
    // logo without an image.
    return std::string(photographNames[index]) + (index % 3 == 2 ? ".png" : ".jpg");
}

// Photographs are landscape in two sizes; portraits are square.
std::vector<CorpusAsset> corpusAssets() {
    std::vector<CorpusAsset> assets;
    for (std::size_t index = 0; index < photographNames.size(); ++index) {
        // Odd positions are large. Size and format vary independently: index 2 is a small PNG,
        // index 5 a large PNG and index 1 a large JPEG.
        const bool large = index % 2 == 1;
        assets.push_back({photographFilename(index), large ? 1200 : 640, large ? 800 : 400});
    }
    // The name built here must stay the same as the profileImage path in makeAuthors, or the
    // authors point at portraits that were not written.
    for (const auto& author : corpusAuthors)
        assets.push_back({"portrait-" + CorpusProse::slug(author.name) + ".jpg", 400, 400});
    return assets;
}

std::string assetPath(std::string_view name) {
    // Site content refers to images under "/assets/" in lower case, while writeCorpusProject
    // stores the files in the project's "Assets" folder.
    return "/assets/" + std::string(name);
}

std::string randomPhotographPath(CorpusRandom& random) {
    // Draws from the photographs alone, so a portrait is never used as a feature or body image.
    return assetPath(photographFilename(static_cast<std::size_t>(random.below(photographNames.size()))));
}

std::string identifier(CorpusRandom& random) {
    // Identifiers come from the seeded sequence instead of the system's generator, so each one
    // uses up part of the sequence like any other draw.
    return random.uuid().uuidString();
}

constexpr Date dateOn(std::chrono::year_month_day day) {
    return Date{std::chrono::sys_days{day}};
}

// Five years of writing, then a few posts scheduled for the months after.
constexpr Date historyStart = dateOn(std::chrono::year{2022} / 1 / 3);
// 1,705 days, held in minutes so that assignDates can divide it finely. The last entry is created
// by early September 2026; adding up to 3 days to publication, 60 to the last edit and 14 to a
// translation still ends in November, before the scheduled posts begin.
constexpr std::chrono::minutes historyLength = std::chrono::days{5 * 365 - 120};
constexpr Date scheduleStart = dateOn(std::chrono::year{2027} / 1 / 4);

std::string isoText(Date date) {
    return ISO8601::format(date);
}

// What every entry draws on besides the random sequence.
struct CorpusCatalogue {
    // The identifier lists are what pickDistinct and pick choose from, so they must hold no
    // duplicates and must be filled before the first entry is made.
    std::vector<std::string> topicIDs;
    std::vector<std::string> tagIDs;
    std::vector<std::string> authorIDs;
    // In the same order as authorIDs; used for photograph credits, which carry a name instead of
    // an identifier.
    std::vector<std::string> authorNames;
    std::vector<std::string> postFolderIDs;  // besides the default posts folder
    std::vector<std::string> blockIDs;
};

// Braced initialisers are evaluated in the order written, so the identifier is drawn before the
// description. An imageEvery of 3 gives images to topics 0, 3, 6 and 9; it must not be zero, since
// it is a divisor.
std::vector<SiteTag> makeTags(CorpusRandom& random, std::span<const std::string_view> names, int imageEvery) {
    std::vector<SiteTag> tags;
    for (std::size_t index = 0; index < names.size(); ++index) {
        SiteTag tag{
            .id = identifier(random),
            .name = std::string(names[index]),
            .slug = CorpusProse::slug(names[index]),
            .description = CorpusProse::sentence(random, CorpusLanguage::english),
        };
        if (index % static_cast<std::size_t>(imageEvery) == 0) tag.featureImage = randomPhotographPath(random);
        if (index % 4 == 1) tag.metaDescription = CorpusProse::sentence(random, CorpusLanguage::english);
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::vector<SiteAuthor> makeAuthors(CorpusRandom& random) {
    std::vector<SiteAuthor> authors;
    for (const auto& author : corpusAuthors) {
        const std::string slug = CorpusProse::slug(author.name);
        SiteAuthor record{
            .id = identifier(random),
            .name = std::string(author.name),
            .slug = slug,
            .bio = CorpusProse::sentence(random, CorpusLanguage::english),
            .profileImage = assetPath("portrait-" + slug + ".jpg"),
        };
        record.bio += " " + CorpusProse::sentence(random, CorpusLanguage::english);
        if (author.hasWebsite) record.website = "https://" + slug + ".example.net/";
        authors.push_back(std::move(record));
    }
    return authors;
}

std::vector<SiteReusableBlock> makeReusableBlocks(CorpusRandom& random) {
    // Drawn ahead of the list because two blocks need it: the sign-up block as its own identifier,
    // and the series introduction to embed that block. An entry that picks the introduction
    // therefore holds a block within a block.
    const std::string newsletterID = identifier(random);
    return {
        SiteReusableBlock{
            .id = newsletterID,
            .name = "Newsletter sign-up",
            .markdown = "**Enjoyed this?** The [newsletter](/newsletter/) brings a letter from the workshop "
                        "every other week.",
        },
        SiteReusableBlock{
            .id = identifier(random),
            .name = "Affiliate note",
            .markdown = "> Some links on this page are affiliate links. They cost you nothing and keep the "
                        "workshop running.",
        },
        SiteReusableBlock{
            .id = identifier(random),
            .name = "Series introduction",
            .markdown = "This post is part of a series on slow tools and the habits around them.\n\n{{block:" +
                        newsletterID + "}}",
        },
        SiteReusableBlock{
            .id = identifier(random),
            .name = "Author note",
            .markdown = "*Written in the workshop, edited at the kitchen table.*",
        },
    };
}

// Refers to blocks by position: 0 is the newsletter sign-up and 2 the series introduction.
// Reordering makeReusableBlocks changes what these sections show.
std::vector<SiteGlobalSection> makeGlobalSections(CorpusRandom& random, const std::vector<SiteReusableBlock>& blocks) {
    return {
        SiteGlobalSection{
            .id = identifier(random),
            .name = "Welcome",
            .placement = SiteGlobalSectionPlacement::homepageTop,
            .markdown = "## Welcome\n\nNotes on craft, tools, gardens and the occasional recipe.",
            .isEnabled = true,
        },
        SiteGlobalSection{
            .id = identifier(random),
            .name = "Subscribe",
            .placement = SiteGlobalSectionPlacement::afterEntry,
            .markdown = "{{block:" + blocks[0].id + "}}",
            .isEnabled = true,
        },
        SiteGlobalSection{
            .id = identifier(random),
            .name = "Series banner",
            .placement = SiteGlobalSectionPlacement::beforeEntry,
            .markdown = "{{block:" + blocks[2].id + "}}",
            .isEnabled = false,
        },
        SiteGlobalSection{
            .id = identifier(random),
            .name = "Footer note",
            .placement = SiteGlobalSectionPlacement::footer,
            .markdown = "Made slowly, by hand. Read the [colophon](/colophon/).",
            .isEnabled = true,
        },
    };
}

std::vector<std::string> identifiers(const std::vector<SiteTag>& tags) {
    std::vector<std::string> result;
    for (const auto& tag : tags) result.push_back(tag.id);
    return result;
}

// Distinct picks from `values`, in the order drawn.
std::vector<std::string> pickDistinct(CorpusRandom& random, const std::vector<std::string>& values, int count) {
    std::vector<std::string> result;
    // Draws again whenever a value is already taken, so the number of draws varies. The second
    // condition ends the loop when count exceeds the number of values; it relies on the values
    // being distinct, because a list with repeats could never fill up.
    while (result.size() < static_cast<std::size_t>(count) && result.size() < values.size()) {
        const std::string& value = random.pick(values);
        if (std::find(result.begin(), result.end(), value) == result.end()) result.push_back(value);
    }
    return result;
}

class SlugRegister {
public:
    // The slug of `title`, with "-2", "-3", … when an earlier entry has it.
    std::string unique(std::string_view title) {
        const std::string base = CorpusProse::slug(title);
        std::string candidate = base;
        // insert reports false for a slug already taken, so the loop both tests and claims.
        // Suffixes are added to the base, not to the last candidate: three entries titled "About"
        // get about, about-2 and about-3. A suffixed slug is claimed too, so a later title that
        // yields about-2 by itself moves on.
        for (int suffix = 2; !used_.insert(candidate).second; ++suffix) candidate = base + "-" + std::to_string(suffix);
        return candidate;
    }

private:
    std::set<std::string> used_;
};

// Entries are written in site order, spread evenly over the history.
void assignDates(CorpusRandom& random, SiteEntry& entry, int position, int count) {
    // Multiplies before dividing so that small steps are not lost. With 10,000 entries, position
    // 5,000 gives 1,227,600 minutes, or 852.5 days after the start. The step there is about 245
    // minutes while the next line adds 7 to 21 hours, so neighbouring entries can have creation
    // times out of order.
    const auto offset = historyLength * position / std::max(count, 1);
    const Date created = historyStart + offset + std::chrono::minutes{random.between(7 * 60, 21 * 60)};
    entry.createdAt = isoText(created);
    switch (entry.status) {
        // A draft gets no publishedAt. Every status sets updatedAt, which makeTranslation reads
        // without a check.
        case SiteEntryStatus::draft:
            entry.updatedAt = isoText(created + std::chrono::minutes{random.between(5, 10 * 24 * 60)});
            return;
        case SiteEntryStatus::scheduled: {
            // The publication day is independent of the entry's position: 09:00 on a day from 4
            // January to 3 July 2027.
            const Date planned = scheduleStart + std::chrono::days{random.between(0, 180)} + 9h;
            entry.updatedAt = isoText(created + std::chrono::minutes{random.between(5, 600)});
            entry.publishedAt = isoText(planned);
            return;
        }
        case SiteEntryStatus::published: {
            // Up to 864 steps of five minutes, which is three days after creation.
            const Date published = created + std::chrono::minutes{random.between(0, 3 * 24 * 12) * 5};
            // Either a late revision, whole days and up to 60 of them, or a touch-up within two
            // hours. Both are added to the publication time, so updatedAt never comes before
            // publishedAt.
            const auto edited = random.chance(1, 3) ? std::chrono::minutes{random.between(1, 60) * 24 * 60}
                                                    : std::chrono::minutes{random.between(0, 120)};
            entry.publishedAt = isoText(published);
            entry.updatedAt = isoText(published + edited);
            return;
        }
    }
}

void assignFeatureImage(CorpusRandom& random, SiteEntry& entry, const CorpusCatalogue& catalogue) {
    // Leaving early keeps the fields consistent: alternative text and credit are set just for
    // entries that have an image, and a credit always comes with its address.
    if (!random.chance(2, 5)) return;
    entry.featureImage = randomPhotographPath(random);
    entry.featureImageAlt = CorpusProse::phrase(random, CorpusLanguage::english);
    if (!random.chance(1, 4)) return;
    const std::string& photographer = random.pick(catalogue.authorNames);
    entry.featureImageCredit = "Photograph by " + photographer;
    entry.featureImageCreditURL = "https://" + CorpusProse::slug(photographer) + ".example.net/";
}

// A post or page in the site language, without its body.
SiteEntry makeEntry(CorpusRandom& random, const CorpusCatalogue& catalogue, SlugRegister& slugs,
                    int& standardPagesUsed, int position, int count) {
    // Decided first because much of what follows depends on it: pages are never scheduled,
    // members-only or featured, and they have no topics or tags. The && tests skip the draw for
    // pages, so a page uses up fewer random numbers than a post.
    const bool isPage = random.chance(1, 10);
    SiteEntry entry{.id = identifier(random), .kind = isPage ? SiteEntryKind::page : SiteEntryKind::post};
    const bool isStandardPage = isPage && standardPagesUsed < static_cast<int>(standardPageTitles.size());
    // The counter advances only when a standard title is handed out. Those pages draw no title;
    // later pages get a random one.
    entry.title = isStandardPage ? std::string(standardPageTitles[static_cast<std::size_t>(standardPagesUsed++)])
                                 : CorpusProse::title(random, CorpusLanguage::english);
    // Claimed as soon as the title is final, since the canonical address below is built from the
    // slug.
    entry.slug = slugs.unique(entry.title);
    entry.status = SiteEntryStatus::published;
    if (random.chance(1, 25))
        entry.status = SiteEntryStatus::draft;
    else if (!isPage && random.chance(1, 60))
        entry.status = SiteEntryStatus::scheduled;
    entry.visibility = !isPage && random.chance(1, 30) ? "members" : "public";
    entry.excerpt = CorpusProse::sentence(random, CorpusLanguage::english);
    entry.featured = !isPage && random.chance(1, 20);
    assignDates(random, entry, position, count);
    assignFeatureImage(random, entry, catalogue);
    if (isPage) {
        entry.topicIDs = std::vector<std::string>{};
        entry.authorIDs = {catalogue.authorIDs.front()};
        entry.folderID = std::string(SiteContentFolder::pagesID);
    } else {
        entry.topicIDs = pickDistinct(random, catalogue.topicIDs, static_cast<int>(random.between(1, 2)));
        entry.tagIDs = pickDistinct(random, catalogue.tagIDs, static_cast<int>(random.between(0, 5)));
        entry.authorIDs = pickDistinct(random, catalogue.authorIDs, random.chance(1, 10) ? 2 : 1);
        entry.folderID = random.chance(1, 5) ? random.pick(catalogue.postFolderIDs)
                                             : std::string(SiteContentFolder::postsID);
    }
    if (random.chance(1, 10)) entry.metaTitle = entry.title + " · Field Notes";
    if (random.chance(1, 4)) entry.metaDescription = CorpusProse::sentence(random, CorpusLanguage::english);
    if (random.chance(1, 100)) entry.canonicalURL = "https://archive.example.org/" + entry.slug + "/";
    if (random.chance(1, 50)) entry.excludeFromIndex = true;
    return entry;
}

// The German version of `original`, which joins its translation group. It gets a slug of
// its own title: slugs are unique across languages.
SiteEntry makeTranslation(CorpusRandom& random, SlugRegister& slugs, SiteEntry& original) {
    // Changes the original as well: it is marked as English and put in the group before the copy
    // is taken, so both carry the same group. An entry that was never translated keeps no language
    // code.
    const std::string group = identifier(random);
    original.languageCode = "en";
    original.translationGroupID = group;

    // The copy keeps status, visibility, topics, tags, authors, folder and feature image. Whatever
    // holds the original's own wording or address is replaced or cleared below. The body is still
    // empty here; writeBodies later writes one for each language.
    SiteEntry translation = original;
    translation.id = identifier(random);
    translation.title = CorpusProse::title(random, CorpusLanguage::german);
    translation.slug = slugs.unique(translation.title);
    translation.excerpt = CorpusProse::sentence(random, CorpusLanguage::german);
    translation.languageCode = "de";
    translation.featured = false;
    translation.metaTitle.reset();
    translation.metaDescription.reset();
    translation.canonicalURL.reset();
    // Both dereferences rely on assignDates having run on the original. The translation starts 1
    // to 14 days after the original's last edit, so it is always the later of the two.
    const Date translated = *ISO8601::parse(*original.updatedAt) + std::chrono::days{random.between(1, 14)};
    translation.createdAt = isoText(translated);
    translation.updatedAt = isoText(translated + std::chrono::minutes{random.between(5, 300)});
    if (translation.status == SiteEntryStatus::published) translation.publishedAt = translation.updatedAt;
    return translation;
}

bool isTranslatable(const SiteEntry& entry) {
    return entry.status == SiteEntryStatus::published && entry.visibility == "public";
}

std::string route(const SiteEntry& entry) {
    // Just the German entries get a language prefix; English ones and those without a language
    // code sit at the root.
    if (entry.languageCode == "de") return "/de/" + entry.slug + "/";
    return "/" + entry.slug + "/";
}

// Runs after all entries exist, so that a body can link to later entries as well as earlier ones.
void writeBodies(CorpusRandom& random, std::vector<SiteEntry>& entries, const CorpusCatalogue& catalogue) {
    // Links point only at entries that are always public, as an author links to what
    // readers can see; drafts, scheduled and members-only entries are never linked.
    std::vector<std::string> routes;
    routes.reserve(entries.size());
    for (const auto& entry : entries)
        if (entry.status == SiteEntryStatus::published && entry.visibility == "public") routes.push_back(route(entry));
    // Keeps the pick below from facing an empty list, as when the one entry of a tiny corpus is a
    // draft.
    if (routes.empty()) routes.push_back("/");

    for (std::size_t index = 0; index < entries.size(); ++index) {
        SiteEntry& entry = entries[index];
        CorpusBodyOptions options{
            .language = entry.languageCode == "de" ? CorpusLanguage::german : CorpusLanguage::english,
            // The last paragraph overshoots the target by about forty words.
            .targetWords = static_cast<int>(random.between(600, 860)),
            .imagePath = randomPhotographPath(random),
            .imageAlt = CorpusProse::phrase(random, CorpusLanguage::english),
            .includesMathematics = random.chance(1, 20),
        };
        for (int link = 0; link < 5; ++link) {
            const std::string& target = random.pick(routes);
            // An entry that draws its own route links to the home page instead. The five links may
            // repeat a target.
            options.linkRoutes.push_back(target == route(entry) ? "/" : target);
        }
        if (random.chance(1, 6)) options.blockMarker = "{{block:" + random.pick(catalogue.blockIDs) + "}}";
        entry.markdown = CorpusProse::markdownBody(random, options);
    }
}

std::vector<SiteEntry> makeEntries(CorpusRandom& random, int count, const CorpusCatalogue& catalogue) {
    std::vector<SiteEntry> entries;
    // A negative count would become a huge size when cast; clamped to zero, it gives an empty
    // list.
    entries.reserve(static_cast<std::size_t>(std::max(count, 0)));
    SlugRegister slugs;
    int standardPagesUsed = 0;
    // Counts entries instead of turns, because a turn adds one or two.
    while (static_cast<int>(entries.size()) < count) {
        const int position = static_cast<int>(entries.size());
        SiteEntry entry = makeEntry(random, catalogue, slugs, standardPagesUsed, position, count);
        // The first test leaves room for the second entry, so the list ends at exactly count: with
        // a count of 10, position 9 fails 10 < 10 and is not translated.
        const bool translated = position + 1 < count && isTranslatable(entry) && random.chance(1, 10);
        // Must come before the original is moved into the list, since makeTranslation both reads
        // and changes it.
        SiteEntry translation = translated ? makeTranslation(random, slugs, entry) : SiteEntry{};
        entries.push_back(std::move(entry));
        if (translated) entries.push_back(std::move(translation));
    }
    writeBodies(random, entries, catalogue);
    return entries;
}

SiteNavigationItem navigationItem(CorpusRandom& random, std::string label, std::string url) {
    return SiteNavigationItem{.id = random.uuid(), .label = std::move(label), .url = std::move(url)};
}

LoomwrightSite makeSiteSettings(CorpusRandom& random) {
    LoomwrightSite site{
        .id = random.uuid(),
        .title = "Field Notes from the Workshop",
        .description = "Craft, tools, gardens and the occasional recipe, written down slowly.",
        .baseURL = "https://fieldnotes.example.com",
        .locale = "en_US",
        .timezone = "Europe/Berlin",
        .accentColor = "#1473E6",
        .theme = SiteTheme::journal,
        .announcement = SiteAnnouncement{.enabled = true,
                                         .message = "The spring letter is out.",
                                         .linkText = "Read it",
                                         .linkURL = "/newsletter/"},
        .homepageEntryLimit = 12,
        .archivePageSize = 20,
        .footerText = "© Field Notes from the Workshop",
        .logoURL = assetPath("quiet-studio.jpg"),
    };
    site.navigation = {navigationItem(random, "Home", "/"), navigationItem(random, "About", "/about/"),
                       navigationItem(random, "Newsletter", "/newsletter/")};
    site.secondaryNavigation = {navigationItem(random, "Colophon", "/colophon/"),
                                navigationItem(random, "Feed", "/rss.xml")};
    site.redirects = std::vector<SiteRedirect>{
        {.from = "/blog/", .to = "/archive/", .createdAt = historyStart + std::chrono::days{40}},
        {.from = "/about-me/", .to = "/about/", .createdAt = historyStart + std::chrono::days{41}},
        {.from = "/feed/", .to = "/rss.xml", .createdAt = historyStart + std::chrono::days{400}},
    };
    site.discovery = SiteDiscoverySettings{
        .searchIndexing = true,
        .aiAnswers = true,
        .aiTraining = false,
        .aiContentUse = AIContentUse::reference,
        .generatesLLMSText = true,
        .generatesLLMSFullText = false,
        .llmsIntroduction = "A personal site about craft and tools.",
        .customRobotsRules = "",
    };
    // The codes must match those makeTranslation sets and route tests for.
    site.languages = std::vector<SiteLanguage>{{.code = "en", .name = "English"}, {.code = "de", .name = "German"}};
    site.source = GhostSource{.importedAt = historyStart - std::chrono::days{2} + 10h, .exportFilename = "Created locally"};
    site.cloudflare = CloudflareConfiguration{.projectName = "field-notes", .productionBranch = "main"};
    return site;
}

void createFolder(const std::filesystem::path& folder) {
    // With an error code the call does not throw by itself, and a folder that already exists is no
    // error; a real failure is raised as the project's own error type with the path.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileSystemError(FileSystemErrorCase::cannotCreateFolder, folder, error.message());
}

std::vector<double> randomColour(CorpusRandom& random) {
    return {static_cast<double>(random.between(20, 235)), static_cast<double>(random.between(20, 235)),
            static_cast<double>(random.between(20, 235))};
}

// A diagonal gradient between two colours with a disc on it: simple, but a real photograph
// size and a real encoder's work.
vips::VImage drawImage(CorpusRandom& random, const CorpusAsset& asset) {
    using vips::VImage;
    // Each pixel of this two-band image holds its own position: x in band 0, y in band 1.
    const VImage coordinates = VImage::xyz(asset.width, asset.height);
    const VImage x = coordinates[0];
    const VImage y = coordinates[1];
    // Runs from 0 at the top left to nearly 1 at the bottom right. At the centre of a 1200 by 800
    // image it is (0.5 + 0.5) * 0.5 = 0.5, midway between the colours.
    const VImage blend = (x * (1.0 / asset.width) + y * (1.0 / asset.height)) * 0.5;
    const std::vector<double> from = randomColour(random);
    const std::vector<double> to = randomColour(random);
    const std::vector<double> difference{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    // Multiplying one band by a vector of three yields three bands, one for each colour channel.
    const VImage background = blend * difference + from;

    const double centreX = static_cast<double>(random.between(asset.width / 4, asset.width * 3 / 4));
    const double centreY = static_cast<double>(random.between(asset.height / 4, asset.height * 3 / 4));
    const double radius = static_cast<double>(random.between(asset.height / 8, asset.height / 3));
    const VImage distance = (x - centreX).pow(2.0) + (y - centreY).pow(2.0);
    // Compares squared distances, which spares a square root. At a height of 800 the radius lies
    // between 100 and 266 pixels.
    const VImage image = (distance < radius * radius).ifthenelse(randomColour(random), background);
    // The arithmetic above yields floating-point pixels. Colours stay between 20 and 235, so the
    // cast to bytes clips nothing; the copy changes the colour tag, not the pixels.
    return image.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

std::string encodeImage(const vips::VImage& image, std::string_view name) {
    const bool isPNG = name.ends_with(".png");
    void* buffer = nullptr;
    std::size_t size = 0;
    // libvips takes over the options object and frees it during the write, so it is not deleted
    // here and must not be used again.
    auto* options = vips::VImage::option()->set("strip", true);
    if (isPNG)
        options->set("compression", 6);
    else
        options->set("Q", 82);
    image.write_to_buffer(isPNG ? ".png" : ".jpg", &buffer, &size, options);
    std::string bytes(static_cast<const char*>(buffer), size);
    // The buffer was allocated by glib and belongs to the caller, so it goes back through g_free
    // once its bytes are copied.
    g_free(buffer);
    return bytes;
}

void writeAssets(const std::filesystem::path& folder, std::uint64_t seed) {
    createFolder(folder);
    // A stream of its own, so the images do not depend on the number of entries.
    CorpusRandom random(seed ^ 0xA55E7F01DE5ULL);
    // Images are drawn in list order from one stream, photographs before portraits, so one more
    // photograph also changes how every portrait looks.
    for (const auto& asset : corpusAssets())
        AtomicFile::write(folder / asset.name, encodeImage(drawImage(random, asset), asset.name));
}

}  // namespace

LoomwrightSite makeCorpusSite(int entries, std::uint64_t seed) {
    CorpusRandom random(seed);
    LoomwrightSite site = makeSiteSettings(random);

    auto folders = SiteContentFolder::defaultEditorialFolders();
    folders.push_back({.id = identifier(random), .name = "Field Notes Archive"});
    folders.push_back({.id = identifier(random), .name = "Tutorials"});
    site.contentFolders = folders;
    site.topics = makeTags(random, topicNames, 3);
    site.tags = makeTags(random, tagNames, 5);
    site.authors = makeAuthors(random);
    site.reusableBlocks = makeReusableBlocks(random);
    site.globalSections = makeGlobalSections(random, *site.reusableBlocks);

    // Positions 2 and 3 are the folders added above as long as defaultEditorialFolders returns
    // two.
    CorpusCatalogue catalogue{
        .topicIDs = identifiers(*site.topics),
        .tagIDs = identifiers(site.tags),
        .postFolderIDs = {folders[2].id, folders[3].id},
    };
    for (const auto& author : site.authors) {
        catalogue.authorIDs.push_back(author.id);
        catalogue.authorNames.push_back(author.name);
    }
    for (const auto& block : *site.reusableBlocks) catalogue.blockIDs.push_back(block.id);

    // Made last, so for a given seed the entry count has no influence on the settings, tags,
    // authors and blocks drawn before.
    site.entries = makeEntries(random, entries, catalogue);
    return site;
}

void lengthenEntries(LoomwrightSite& site, int count, std::uint64_t seed) {
    // Pointers into site.entries, valid because nothing is added or removed while they are in use.
    std::vector<SiteEntry*> posts;
    for (SiteEntry& entry : site.entries) {
        if (entry.status == SiteEntryStatus::published && entry.kind == SiteEntryKind::post) posts.push_back(&entry);
    }
    if (count <= 0 || posts.empty()) return;
    CorpusRandom random(seed);
    constexpr double longestBytes = 1'000'000;
    // Prose with its Markdown runs to about six and a half bytes a word.
    constexpr double bytesPerWord = 6.5;
    for (int index = 0; index < count; ++index) {
        // Spreads the choices evenly: 4 out of 100 posts gives 0, 25, 50 and 75. When count
        // exceeds the number of posts, a post is chosen more than once and keeps the last, shorter
        // body.
        SiteEntry& entry = *posts[static_cast<std::size_t>(index) * posts.size() / static_cast<std::size_t>(count)];
        // Sizes fall off by a power of the rank: 1,000,000 bytes for the first, about 536,000 for
        // the second and 126,000 for the tenth, or roughly 153,800, 82,400 and 19,400 words.
        const double bytes = longestBytes / std::pow(index + 1, 0.9);
        CorpusBodyOptions options{
            .language = entry.languageCode == "de" ? CorpusLanguage::german : CorpusLanguage::english,
            .targetWords = static_cast<int>(bytes / bytesPerWord),
            .linkRoutes = {"/"},
            .imagePath = randomPhotographPath(random),
            .imageAlt = CorpusProse::phrase(random, CorpusLanguage::english),
        };
        entry.markdown = CorpusProse::markdownBody(random, options);
    }
}

void writeCorpusProject(const std::filesystem::path& folder, int entries, std::uint64_t seed, int longEntries) {
    LoomwrightSite site = makeCorpusSite(entries, seed);
    // Must come before the save to reach the disk. It replaces bodies and leaves titles, slugs and
    // dates alone; a longEntries of zero changes nothing.
    lengthenEntries(site, longEntries, seed);
    ProjectStore::save(site, folder);
    writeAssets(folder / "Assets", seed);
}

}  // namespace loomwright::bench
