#include <filesystem>

#include <QAbstractButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/media/StockPhotoPicker.h"
#include "app/support/StockPhotoStandIns.h"
#include "screenshots/ScreenshotSupport.h"

// The stock photo picker at its own size: searching, results, no results and a failed
// search, against local stand-ins of the two services.
namespace loomwright {
namespace {

TEST(Screenshots, stockPhotoPicker) {
    // Declared before the picker, so it is destroyed after it and the addresses given to the
    // picker stay served while it lives.
    testing::StockPhotoStandIns services;
    StockPhotoPicker picker({.unsplashAccessKey = "unsplash-key",
                             .pexelsAPIKey = "pexels-key",
                             .unsplashAPIBaseURL = services.unsplashBase(),
                             .pexelsAPIBaseURL = services.pexelsBase()});
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    // The wait lets pending events and repaints run before the grab. A picture that can't be
    // written fails the test but the later ones are still taken.
    const auto save = [&](const char* name) {
        QTest::qWait(150);
        const std::string file = (out / (std::string("stock-photos-") + name + ".png")).string();
        EXPECT_TRUE(picker.grab().save(QString::fromStdString(file))) << file;
    };
    const auto searchFor = [&](const QString& text) {
        picker.setQuery(text);
        picker.search();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isSearching(); }, 60'000));
    };

    save("empty");
    // Set before the search starts, so the search is still under way when the picture is taken. It
    // is then let go and waited for, so the next search starts from an idle picker.
    services.holdSearches = true;
    picker.setQuery(QStringLiteral("slow"));
    picker.search();
    save("searching");
    services.holdSearches = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isSearching(); }, 60'000));

    services.setReplies({.unsplashIDs = {"sea1", "hill2", "lake3", "dune4", "wood5", "snow6", "city7", "moor8"}});
    searchFor(QStringLiteral("coast"));
    // Every card in view has its preview.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A card counts as loaded once its first child widget is hidden. Cards that are hidden
            // themselves are skipped, or the wait could run out on them.
            for (QAbstractButton* card : picker.findChildren<QAbstractButton*>(QStringLiteral("thumbnail")))
                if (card->isVisible() && card->findChild<QWidget*>()->isVisible()) return false;
            return true;
        },
        60'000));
    save("results");

    services.setReplies({.unsplashIDs = {}});
    searchFor(QStringLiteral("nothing at all"));
    save("no-results");

    services.setReplies({.unsplashSearchStatus = 401});
    searchFor(QStringLiteral("coast"));
    save("error");
    // Lets work still in the global thread pool finish before the picker and the services are
    // destroyed.
    QThreadPool::globalInstance()->waitForDone(60'000);
}

}  // namespace
}  // namespace loomwright
