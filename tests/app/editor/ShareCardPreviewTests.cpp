/*
 * Checks how the share card derives its content and then how it shows it. The first two tests call
 * the static functions without a widget: an entry, a site and a project folder become values, and
 * the values become the displayed texts and the counter. Both fix the ICU default locale
 * beforehand, as their results depend on it. The last test gives ready-made values to a visible
 * card and checks which image area it picks.
 */
#include "app/editor/ShareCardPreview.h"

#include <fstream>

#include <QImage>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "app/support/ProjectFolders.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using Values = ShareCardPreview::Values;

// Upper case and grapheme rules depend on the default locale: each test sets it.
class DefaultLocale {
public:
    // The old locale is saved in the initialiser, before the body replaces it. The default belongs
    // to the whole process, so an object of this class should live only as long as the checks that
    // need it.
    explicit DefaultLocale(const char* name) : saved_(icu::Locale::getDefault()) {
        // ICU calls do nothing when handed a status that already holds an error, so it must start
        // at zero.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~DefaultLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    // Held by value, because ICU returns a reference to its default and that default is about to
    // change.
    icu::Locale saved_;
};

// Gives an empty string for a count of zero or less.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Each row edits a fresh entry that has a title and an excerpt, so a row states only what differs
// from that.
TEST(ShareCardPreview, valuesAndTextsFollowTheFallbacks) {
    DefaultLocale locale("en_US");
    const std::filesystem::path project = "/projects/Site.loomwright";
    LoomwrightSite site = testing::siteWith("Harbour notes", {});

    // The expected values are listed as title, description, site title, image file and whether the
    // image is a web address.
    struct Case {
        const char* name;
        std::function<void(SiteEntry&)> edit;
        Values expected;
        const char* counter;
    };
    // "é" written as e and a combining accent, and a family emoji of several code points:
    // each is one character as a person counts them.
    const std::string accented = "e\xCC\x81";
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const std::string longBody = repeated(accented + family, 100);  // 200 characters
    // The rows write no files, so an image path is derived from the text alone: "/assets/sea.jpg"
    // becomes "Assets/sea.jpg" under the project even though the test never creates it. An address
    // in upper case or a path that climbs out of the folder gives neither a file nor a web note.
    const Case cases[] = {
        {"search title and description win",
         [](SiteEntry& e) {
             e.metaTitle = "SEO";
             e.metaDescription = "Shared text";
         },
         {"SEO", "Shared text", "Harbour notes", std::nullopt, false}, "3 title · 11 description"},
        {"empty search title and description fall back to title and excerpt",
         [](SiteEntry& e) {
             // Empty counts as absent here. The fallbacks "Entry a" and "An excerpt" are what the
             // counter measures, giving 7 and 10.
             e.metaTitle = "";
             e.metaDescription = "";
         },
         {"Entry a", "An excerpt", "Harbour notes", std::nullopt, false}, "7 title · 10 description"},
        {"a single blank is a search title",
         [](SiteEntry& e) { e.metaTitle = " "; },
         {" ", "An excerpt", "Harbour notes", std::nullopt, false}, "1 title · 10 description"},
        {"without excerpt the body's first 180 characters",
         [&](SiteEntry& e) {
             // The excerpt must be empty for the body to be used. The body is 100 pairs of 3 + 18
             // bytes, 2100 bytes but 200 characters, and 180 characters are 90 whole pairs. A cut
             // at 180 bytes would fall inside the ninth emoji.
             e.excerpt = "";
             e.markdown = longBody;
         },
         {"Entry a", repeated(accented + family, 90), "Harbour notes", std::nullopt, false},
         "7 title · 180 description"},
        {"nothing at all",
         [](SiteEntry& e) {
             e.title = "";
             e.excerpt = "";
             e.markdown = "";
         },
         {"", "", "Harbour notes", std::nullopt, false}, "0 title · 0 description"},
        {"an image kept in the project",
         [](SiteEntry& e) { e.featureImage = "/assets/sea.jpg"; },
         {"Entry a", "An excerpt", "Harbour notes", project / "Assets" / "sea.jpg", false},
         "7 title · 10 description"},
        {"a web address is only mentioned",
         [](SiteEntry& e) { e.featureImage = "https://example.com/sea.jpg"; },
         {"Entry a", "An excerpt", "Harbour notes", std::nullopt, true}, "7 title · 10 description"},
        {"the scheme is compared as written",
         [](SiteEntry& e) { e.featureImage = "HTTPS://example.com/sea.jpg"; },
         {"Entry a", "An excerpt", "Harbour notes", std::nullopt, false}, "7 title · 10 description"},
        {"a path leaving the image folder names no file",
         [](SiteEntry& e) { e.featureImage = "/assets/../site.loomwright.json"; },
         {"Entry a", "An excerpt", "Harbour notes", std::nullopt, false}, "7 title · 10 description"},
    };
    for (const Case& row : cases) {
        // Names the row in a failure message, since the rows share the same checks.
        SCOPED_TRACE(row.name);
        SiteEntry entry = testing::entryNamed("a");
        entry.excerpt = "An excerpt";
        // Runs after the default excerpt is set, so that a row can clear it.
        row.edit(entry);
        const Values values = ShareCardPreview::values(entry, &site, project);
        EXPECT_EQ(values, row.expected);
        EXPECT_EQ(ShareCardPreview::texts(values).counter.toStdString(), row.counter);
    }

    // Placeholders are shown, never counted.
    const ShareCardPreview::Texts empty = ShareCardPreview::texts({"", "", "Harbour notes", std::nullopt, false});
    EXPECT_EQ(empty.title, "Untitled");
    EXPECT_EQ(empty.description, "Add a description to explain this page when it is shared.");
    EXPECT_EQ(empty.siteLine, "HARBOUR NOTES");
    // The accessible name takes the title as given, without the placeholder, so it ends in a blank
    // here.
    EXPECT_EQ(empty.accessibleName, "Sharing preview for ");

    // Without a site or project folder.
    SiteEntry entry = testing::entryNamed("a");
    entry.featureImage = "/assets/sea.jpg";
    // Without a project folder the image path has nothing to be resolved against, and the site
    // title falls back to a fixed word.
    const Values alone = ShareCardPreview::values(entry, nullptr, std::nullopt);
    EXPECT_EQ(alone.siteTitle, "Site");
    EXPECT_EQ(alone.imageURL, std::nullopt);
}

TEST(ShareCardPreview, upperCasesTheSiteNameByTheLocalesRules) {
    {
        // The inner braces end this locale before the next is set, so each object restores the one
        // it found.
        DefaultLocale locale("tr_TR");
        EXPECT_EQ(ShareCardPreview::uppercased("istanbul"), "\xC4\xB0STANBUL");  // dotted capital I
    }
    DefaultLocale locale("en_US");
    EXPECT_EQ(ShareCardPreview::uppercased("istanbul"), "ISTANBUL");
    // The result is longer than the input, 7 letters from 6, so the conversion cannot go letter by
    // letter.
    EXPECT_EQ(ShareCardPreview::uppercased("straße"), "STRASSE");
    EXPECT_EQ(ShareCardPreview::characterCount(""), 0u);
    // A limit beyond the length returns the whole text.
    EXPECT_EQ(ShareCardPreview::firstCharacters("ab", 5), "ab");
}

TEST(ShareCardPreview, drawsTheImageTheWebNoteOrNoImageArea) {
    testing::TemporaryFolder folder;
    const std::filesystem::path project = folder.path() / "Site.loomwright";
    std::filesystem::create_directories(project / "Assets");
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Stops the test here if the picture cannot be saved, as the first image check depends on it.
    ASSERT_TRUE(image.save(QString::fromStdString((project / "Assets" / "sea.png").string())));
    // Not an image at all.
    std::ofstream(project / "Assets" / "notes.png") << "plain text";

    ShareCardPreview card;
    card.resize(420, 300);
    // The bands report themselves visible only when the card around them is shown.
    card.show();
    card.setValues({"Title", "Text", "Site", project / "Assets" / "sea.png", false});
    EXPECT_EQ(card.imageArea(), ShareCardPreview::ImageArea::image);
    EXPECT_TRUE(card.imageBand()->isVisible());
    // A picture twice as wide as high would be 210 high across 420, so the band does not take its
    // height from the picture.
    EXPECT_EQ(card.imageBand()->height(), 128);
    EXPECT_EQ(card.accessibleName(), "Sharing preview for Title");

    // The file exists and has an image suffix but cannot be read as one, so the area depends on
    // loading it. The picture shown before must not remain either.
    card.setValues({"Title", "Text", "Site", project / "Assets" / "notes.png", false});
    EXPECT_EQ(card.imageArea(), ShareCardPreview::ImageArea::none);
    card.setValues({"Title", "Text", "Site", std::nullopt, true});
    EXPECT_EQ(card.imageArea(), ShareCardPreview::ImageArea::remoteNote);
    EXPECT_FALSE(card.imageBand()->isVisible());
    EXPECT_TRUE(card.remoteBand()->isVisible());
    // Only a lower bound, unlike the exact height of the image band.
    EXPECT_GE(card.remoteBand()->height(), 72);
    // Setting new values on the same card must also hide the note left by the previous ones.
    card.setValues({"Title", "Text", "Site", std::nullopt, false});
    EXPECT_EQ(card.imageArea(), ShareCardPreview::ImageArea::none);
    EXPECT_FALSE(card.remoteBand()->isVisible());
}

}  // namespace
}  // namespace loomwright
