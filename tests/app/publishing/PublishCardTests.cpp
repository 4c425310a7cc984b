/*
 * Checks the publish card: the address or readiness text, the status badge, the build row and the
 * elapsed time it counts. The card takes its clock as a function, so the tests choose the present
 * and most never wait for real time. Fixture sets up the site, then the model, then a visible
 * card, and later model changes must reach that card by themselves. The elapsed time is tested
 * first as plain functions of two dates, then through the card's timer. Tests that compare its
 * wording switch ICU's default locale to US English, as the text follows it.
 */
#include "app/publishing/PublishCard.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

using namespace std::chrono_literals;

// One fixed present for the whole file. Publishing times are written as offsets from it and the
// card's clock returns it, so no result depends on when the tests run.
const Date now(std::chrono::milliseconds(1'780'000'000'000));

// The failure is recorded and null goes back to the caller, since an ASSERT cannot leave a
// function that returns a pointer.
template <typename W>
W* child(QWidget& root, const char* name) {
    W* found = root.findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

// The order of the members matters. The model is built from the services, and the card, declared
// last, is destroyed first, while the model it refers to still exists.
struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    int settingsOpened = 0;
    std::unique_ptr<PublishCard> card;

    explicit Fixture(const std::function<void(LoomwrightSite&)>& adjust) {
        LoomwrightSite site = testing::siteWith("Harbour", {});
        // Cleared before adjust runs, so each test starts without a base address and can still set
        // one of its own.
        site.baseURL = "";
        if (adjust) adjust(site);
        model.setSite(site);
        // The card is made once the site is in the model, so it starts from the adjusted site. Its
        // settings callback holds this, so a Fixture has to stay where it was made.
        card = std::make_unique<PublishCard>(model, [this] { ++settingsOpened; }, [] { return now; });
        card->show();
    }

    // Visibility depends on the ancestors too, so this only means something because the
    // constructor has shown the card.
    bool shows(const char* name) { return child<QWidget>(*card, name)->isVisible(); }
    QString text(const char* name) { return child<QLabel>(*card, name)->text(); }
};

// Covers the part of the connection that is stored in the site. The API token is not, and has to
// be set on the model before the card offers the published versions.
void connectToCloudflare(LoomwrightSite& site) {
    site.cloudflare.accountID = "account-1";
    site.cloudflare.projectName = "harbour";
}

TEST(PublishCard, WithoutAnyPublishingSettingsItPointsToSettings) {
    Fixture fixture([](LoomwrightSite&) {});
    EXPECT_EQ(fixture.text("publishReadiness"), "Add the Cloudflare project and API token in Settings.");
    EXPECT_FALSE(fixture.shows("websiteLink"));
    EXPECT_FALSE(fixture.shows("publishStatus"));
    EXPECT_FALSE(fixture.shows("buildSize"));
    EXPECT_FALSE(fixture.shows("publishedVersions"));
    child<QPushButton>(*fixture.card, "openSettings")->click();
    EXPECT_EQ(fixture.settingsOpened, 1);
}

TEST(PublishCard, ShowsTheAddressAndTheBadgeByWhatIsSetAndWhetherPublishingIsPossible) {
    const struct {
        const char* name;
        std::function<void(LoomwrightSite&)> adjust;
        bool token;
        const char* link;  // none: the readiness text shows instead
        const char* badge;  // none: no badge
    } rows[] = {
        {"custom domain, not published", [](LoomwrightSite& site) {
             connectToCloudflare(site);
             site.cloudflare.customDomain = "www.harbour.example";
         }, true, "www.harbour.example", "Not published"},
        {"project name only", [](LoomwrightSite& site) { site.cloudflare.projectName = "harbour"; }, false,
         "harbour.pages.dev", nullptr},
        {"ready without an address", [](LoomwrightSite& site) {
             connectToCloudflare(site);
             // Replaces the name set just above. A name of only a space gives no address to link
             // to, so the readiness text appears in its place.
             site.cloudflare.projectName = " ";
         }, true, nullptr, "Not published"},
        {"published two hours ago", [](LoomwrightSite& site) {
             connectToCloudflare(site);
             // The five extra minutes show that the remainder is dropped: 2 h 5 min reads "2 hours
             // ago".
             site.cloudflare.lastPublishedAt = now - 2h - 5min;
         }, true, "harbour.pages.dev", "2 hours ago"},
    };
    // The default locale belongs to the whole process, so it is kept here and put back after the
    // loop. The rows use EXPECT, which lets a failing one still reach that step.
    icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture fixture(row.adjust);
        if (row.token) fixture.model.setCloudflareAPIToken("token");
        EXPECT_EQ(fixture.shows("websiteLink"), row.link != nullptr);
        EXPECT_EQ(fixture.shows("publishReadiness"), row.link == nullptr);
        // The label holds markup, so the address is looked for between a closing and an opening
        // bracket. That matches the text the reader sees and not merely the link's target.
        if (row.link) EXPECT_TRUE(fixture.text("websiteLink").contains(QStringLiteral(">%1<").arg(row.link)));
        else EXPECT_EQ(fixture.text("publishReadiness"), "Ready to build and publish this site.");
        // Once there is a token the settings button has to be gone. Without one this line accepts
        // either.
        EXPECT_FALSE(fixture.shows("openSettings") && row.token);
        EXPECT_EQ(fixture.shows("publishStatus"), row.badge != nullptr);
        if (row.badge) {
            EXPECT_EQ(fixture.text("publishStatus"), row.badge);
        }
        // Compared with the model's own answer instead of a column in the table, so the button and
        // the model cannot disagree.
        EXPECT_EQ(fixture.shows("publishedVersions"), fixture.model.canPublish());
    }
    icu::Locale::setDefault(previous, status);
}

TEST(PublishCard, WhileWorkTheVersionsButtonAndNotPublishedBadgeGoButAnElapsedBadgeStays) {
    // The two passes differ only in whether there is a publishing time, which is what decides if
    // the badge outlasts the start of work.
    for (const bool published : {false, true}) {
        SCOPED_TRACE(published);
        Fixture fixture([published](LoomwrightSite& site) {
            connectToCloudflare(site);
            if (published) site.cloudflare.lastPublishedAt = now - 1min;
        });
        fixture.model.setCloudflareAPIToken("token");
        EXPECT_TRUE(fixture.shows("publishedVersions"));
        fixture.model.setIsWorking(true);
        EXPECT_FALSE(fixture.shows("publishedVersions"));
        EXPECT_EQ(fixture.shows("publishStatus"), published);
        if (published) {
            EXPECT_EQ(child<CapsuleLabel>(*fixture.card, "publishStatus")->textColour(), TextStyles::green());
        }
    }
}

TEST(PublishCard, TheBuildRowAndTheReminderFollowTheLastBuild) {
    Fixture fixture([](LoomwrightSite&) {});
    fixture.model.setLastBuildReport(StaticSiteGenerator::SiteBuildReport{.filesWritten = 128, .publishedEntries = 12});
    EXPECT_EQ(fixture.text("buildSize"), "128 files · 12 published entries");
    EXPECT_FALSE(fixture.shows("buildReminder"));
    // A stale build adds the reminder but leaves the build row alone, because the row describes
    // the build that was made.
    fixture.model.setBuildNeedsUpdate(true);
    EXPECT_TRUE(fixture.shows("buildReminder"));
    EXPECT_EQ(fixture.text("buildSize"), "128 files · 12 published entries");
    EXPECT_EQ(child<QWidget>(*fixture.card, "buildReminder")->findChild<QLabel*>("text")->text(),
              "Your latest changes will be included when you publish.");
}

TEST(PublishCard, ElapsedTimeIsSaidInTheLargestWholeUnit) {
    icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // Units are rounded down, never up: 26 h is a day and 2 h, so "1 day ago", and 9 days are a
    // week and 2 days, so "1 week ago". 800 days hold two years of 365 days, with 70 days left
    // over.
    const struct {
        std::chrono::milliseconds ago;
        const char* text;
    } rows[] = {
        {0s, "0 seconds ago"},   {45s, "45 seconds ago"},       {1min, "1 minute ago"}, {59min, "59 minutes ago"},
        {26h, "1 day ago"},      {9 * 24h, "1 week ago"},       {40 * 24h, "1 month ago"},
        {800 * 24h, "2 years ago"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PublishCard::elapsedText(now - row.ago, now), QString::fromUtf8(row.text));
    }
    icu::Locale::setDefault(previous, status);
}

// The badge is read again the moment its text would change, not on a minute of its own.
TEST(PublishCard, TheElapsedTimeIsReadAgainWhenItsTextWouldChange) {
    // Each wait is the distance to the next age with a new text. At 20.5 s that is 21 s, so 500
    // ms. At 29 days it is the month at 30 days, so 24 h. A time 5 s ahead needs those 5 s and one
    // more before a whole second has passed, so 6 s.
    const struct {
        std::chrono::milliseconds ago;
        std::chrono::milliseconds until;
    } rows[] = {
        {0s, 1s},                    // "0 seconds ago" turns "1 second ago"
        {20'500ms, 500ms},           // within a second
        {8min + 59'500ms, 500ms},    // "8 minutes ago" turns "9 minutes ago"
        {59min + 59s, 1s},           // minutes give way to "1 hour ago"
        {6 * 24h + 23h, 1h},         // days to "1 week ago"
        {29 * 24h, 24h},             // weeks to "1 month ago", a day away
        {-5s, 6s},                   // a time still to come
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ago.count());
        const std::chrono::milliseconds wait = PublishCard::untilElapsedTextChanges(now - row.ago, now);
        // Just past the change, never before it.
        EXPECT_GE(wait, row.until);
        // The wait may run over by up to 2 ms but may not fall short, since a timer that fired
        // early would read the old text again.
        EXPECT_LE(wait, row.until + 2ms);
        // Ties the two functions together: after exactly this wait the text really is a different
        // one.
        EXPECT_NE(PublishCard::elapsedText(now - row.ago, now + wait), PublishCard::elapsedText(now - row.ago, now));
    }
}

TEST(PublishCard, APublishedBadgeCountsOnWhileTheCardShows) {
    icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // Fixture is not used here because its clock always returns the same moment, and this test has
    // to move time on.
    testing::ScriptedServices services;
    AppModel model{services.services()};
    LoomwrightSite site = testing::siteWith("Harbour", {});
    connectToCloudflare(site);
    site.cloudflare.lastPublishedAt = now;
    model.setSite(site);
    Date clock = now;
    // The clock is captured by reference, so assigning to it changes what the card reads next. It
    // is declared before the card and so outlives it.
    PublishCard card(model, {}, [&] { return clock; });
    auto* tick = card.findChild<QTimer*>(QStringLiteral("elapsedTimeTick"));
    ASSERT_NE(tick, nullptr);
    // Hidden, nothing is counted.
    EXPECT_FALSE(tick->isActive());
    card.show();
    auto* badge = child<CapsuleLabel>(card, "publishStatus");
    EXPECT_EQ(badge->text(), "0 seconds ago");
    // Showing the card is what starts the timer, as the check before show() found it at rest.
    ASSERT_TRUE(tick->isActive());

    // Twenty seconds on, the badge says so within the second, without any change to the site.
    clock = now + 20s;
    // Changing the clock signals nothing. The timer set for "0 seconds ago" runs out after about
    // one real second, reads the clock and finds 20 s gone, so the 3000 ms limit leaves room to
    // spare.
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge->text() == "20 seconds ago"; }, 3000)) << badge->text().toStdString();
    EXPECT_TRUE(tick->isActive());

    // Hiding has to stop the timer again, so that a card nobody sees does not keep waking up.
    card.hide();
    EXPECT_FALSE(tick->isActive());
    icu::Locale::setDefault(previous, status);
}

}  // namespace
}  // namespace loomwright
