#include "app/media/StockPhotoPicker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/StockPhotoOperations.h"
#include "app/support/ModelOnProject.h"
#include "app/support/StockPhotoStandIns.h"
#include "core/media/MediaLibraryStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using Provider = StockPhotoPicker::Provider;
using testing::StockPhotoStandIns;
using testing::waitUntil;

// Runs the picker without a model. The callbacks only append to the two vectors, so a test sees
// exactly which photo was chosen and for which service.
class StockPhotoPickerSheet : public ::testing::Test {
protected:
    // May be called again within a test: the new picker then replaces the old one.
    void show(std::string unsplashKey = "unsplash-key", std::string pexelsKey = "pexels-key") {
        picker = std::make_unique<StockPhotoPicker>(StockPhotoPicker::Configuration{
            .unsplashAccessKey = std::move(unsplashKey),
            .pexelsAPIKey = std::move(pexelsKey),
            .unsplashAPIBaseURL = services.unsplashBase(),
            .pexelsAPIBaseURL = services.pexelsBase(),
            .onChooseUnsplash = [this](const UnsplashPhoto& photo) { chosenUnsplash.push_back(photo); },
            .onChoosePexels = [this](const PexelsPhoto& photo) { chosenPexels.push_back(photo); },
        });
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }

    // Relies on search() marking the picker as busy before it returns; otherwise the wait would
    // end at once, with the old list still in place. It does not tell success from failure, so
    // callers check the page or the photos.
    void searchFor(const QString& text) {
        picker->setQuery(text);
        picker->search();
        ASSERT_TRUE(waitUntil([&] { return !picker->isSearching(); }));
    }

    QString page() const {
        // The object name of the stack's current page tells the state: "findAPhoto", "results" or
        // "searchFailed".
        return picker->findChild<QStackedWidget*>(QStringLiteral("content"))->currentWidget()->objectName();
    }

    QString shownText() const {
        QStringList texts;
        // Looks only at the current page, so a text left on another page cannot satisfy a check.
        for (QLabel* label : picker->findChild<QStackedWidget*>(QStringLiteral("content"))
                                 ->currentWidget()
                                 ->findChildren<QLabel*>())
            if (label->isVisibleTo(picker.get())) texts << label->text();
        // The separator keeps the end of one label and the start of the next from reading as one
        // phrase.
        return texts.join(QStringLiteral(" | "));
    }

    // The search requests the stand-ins received, of either service. The previews of the
    // cards in view are fetched from the same server, on threads of their own, whenever
    // those get to it: counting every request would count them or not by chance.
    std::vector<testing::LocalWebServer::ReceivedRequest> searches() const {
        std::vector<testing::LocalWebServer::ReceivedRequest> found;
        // The first path is Unsplash's search, the second is Pexels'.
        for (auto& request : services.server.received())
            if (request.path == "/search/photos" || request.path == "/v1/search") found.push_back(std::move(request));
        return found;
    }

    std::vector<QAbstractButton*> thumbnails() const {
        std::vector<QAbstractButton*> found;
        // Cards that are not on show at the moment, such as those of the other service, are left
        // out.
        for (QAbstractButton* button : picker->findChildren<QAbstractButton*>(QStringLiteral("thumbnail")))
            if (button->isVisibleTo(picker.get())) found.push_back(button);
        return found;
    }

    // Declared before the picker, so the server outlives the picker that sends requests to it.
    StockPhotoStandIns services;
    std::unique_ptr<StockPhotoPicker> picker;
    std::vector<UnsplashPhoto> chosenUnsplash;
    std::vector<PexelsPhoto> chosenPexels;
};

TEST_F(StockPhotoPickerSheet, offersTheServicesWhoseKeysAreSetAndSelectsTheFirst) {
    // An empty key takes Unsplash off the list, so Pexels is the only choice and is selected
    // without any action.
    show("", "pexels-key");
    EXPECT_EQ(picker->availableProviders(), std::vector<Provider>{Provider::pexels});
    EXPECT_EQ(picker->provider(), Provider::pexels);
    auto* source = picker->findChild<QWidget*>(QStringLiteral("source"));
    ASSERT_EQ(source->findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(source->findChildren<QPushButton*>().front()->text(), "Pexels");
    EXPECT_EQ(picker->findChild<QLineEdit*>(QStringLiteral("query"))->placeholderText(), "Search Pexels");
    EXPECT_EQ(page(), "findAPhoto");
    EXPECT_TRUE(shownText().contains("Search Pexels, then choose an image for the site.")) << shownText().toStdString();

    // A key of one space still counts as set: only an empty one removes the service. With both on
    // offer the first, Unsplash, is selected.
    show(" ", "pexels-key");
    EXPECT_EQ(picker->availableProviders(), (std::vector<Provider>{Provider::unsplash, Provider::pexels}));
    EXPECT_EQ(picker->provider(), Provider::unsplash);
}

TEST_F(StockPhotoPickerSheet, aBlankQueryStartsNoSearch) {
    show();
    auto* searchButton = picker->findChild<QPushButton*>(QStringLiteral("search"));
    EXPECT_FALSE(searchButton->isEnabled());
    // Spaces and line breaks alone are as good as no query.
    picker->setQuery(QStringLiteral(" \n "));
    EXPECT_FALSE(searchButton->isEnabled());
    // Called directly, because the disabled button would not get this far: search() has to refuse
    // a blank query by itself.
    picker->search();
    EXPECT_FALSE(picker->isSearching());
    // With no cards there are no previews to fetch, so here every request can be counted.
    EXPECT_TRUE(services.server.received().empty());
    picker->setQuery(QStringLiteral("sea"));
    EXPECT_TRUE(searchButton->isEnabled());
}

TEST_F(StockPhotoPickerSheet, resultsShowAsCardsWithReferralLinksAndChooseThePhoto) {
    show();
    // The spaces around the word have to be trimmed before the request is made.
    searchFor(QStringLiteral("  sea  "));
    EXPECT_EQ(page(), "results");
    ASSERT_EQ(picker->photos().size(), 2u);
    const auto requests = searches();
    ASSERT_EQ(requests.size(), 1u);
    // The "&" right after "sea" proves that nothing trails the word; a space left there would be
    // encoded in between.
    EXPECT_NE(requests.front().target.find("query=sea&"), std::string::npos) << requests.front().target;
    EXPECT_NE(requests.front().target.find("per_page=24"), std::string::npos) << requests.front().target;

    const std::vector<QAbstractButton*> cards = thumbnails();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards.front()->accessibleName(), "Choose photo by Ada Lens sea1");
    // The credit label is not inside the button but shares its parent, so the search starts one
    // level up.
    const QLabel* credit = cards.front()->parentWidget()->findChild<QLabel*>(QStringLiteral("credit"));
    // This address already has a query, "ref=x", so the referral values are joined with "&". The
    // service's own address below has none and gets them after "?".
    EXPECT_EQ(credit->property("photographerURL").toString(),
              "https://unsplash.example/@ada?ref=x&utm_source=brae_loomwright_cms&utm_medium=referral");
    EXPECT_EQ(credit->property("sourceURL").toString(),
              "https://unsplash.com/?utm_source=brae_loomwright_cms&utm_medium=referral");
    // The previews are fetched for the cards in view.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& request : services.server.received())
            if (request.path == "/preview/sea1.png") return true;
        return false;
    }));

    // Clicking the second card shows that a card hands over its own photo and not simply the first
    // of the list.
    QTest::mouseClick(cards[1], Qt::LeftButton);
    ASSERT_EQ(chosenUnsplash.size(), 1u);
    EXPECT_EQ(chosenUnsplash.front().id, "hill2");

    // Pexels has its own list; Unsplash's comes back without a new request.
    picker->setProvider(Provider::pexels);
    // Pexels has not been searched yet, so its page is the opening one, although Unsplash has
    // results.
    EXPECT_EQ(page(), "findAPhoto");
    searchFor(QStringLiteral("sea"));
    const std::vector<QAbstractButton*> pexelsCards = thumbnails();
    ASSERT_EQ(pexelsCards.size(), 2u);
    const QLabel* pexelsCredit = pexelsCards.front()->parentWidget()->findChild<QLabel*>(QStringLiteral("credit"));
    EXPECT_EQ(pexelsCredit->property("photographerURL").toString(), "https://pexels.example/photo/101/");
    // The referral values belong to Unsplash's links; those of Pexels stay as they are.
    EXPECT_EQ(pexelsCredit->property("sourceURL").toString(), "https://www.pexels.com/");
    QTest::mouseClick(pexelsCards.front(), Qt::LeftButton);
    ASSERT_EQ(chosenPexels.size(), 1u);
    EXPECT_EQ(chosenPexels.front().id, 101);

    // Taken after both services were searched, so any further search raises the count.
    const std::size_t before = searches().size();
    picker->setProvider(Provider::unsplash);
    EXPECT_EQ(page(), "results");
    EXPECT_EQ(thumbnails().size(), 2u);
    EXPECT_FALSE(picker->isSearching());
    EXPECT_EQ(searches().size(), before) << "searched again";
}

TEST_F(StockPhotoPickerSheet, noResultsAndFailuresHaveTheirOwnStates) {
    show();
    // An empty list of ids makes a search that succeeds and finds nothing.
    services.setReplies({.unsplashIDs = {}});
    searchFor(QStringLiteral("nothing"));
    // Finding nothing is not a failure: the picker goes back to its opening page.
    EXPECT_EQ(page(), "findAPhoto");

    services.setReplies({});
    searchFor(QStringLiteral("sea"));
    // There must be photos in the list first, or the check that the failure empties it would prove
    // nothing.
    ASSERT_EQ(picker->photos().size(), 2u);
    services.setReplies({.unsplashSearchStatus = 401});
    searchFor(QStringLiteral("sea"));
    EXPECT_EQ(page(), "searchFailed");
    ASSERT_TRUE(picker->errorMessage().has_value());
    EXPECT_TRUE(shownText().contains("Search failed"));
    EXPECT_TRUE(shownText().contains(QString::fromStdString(*picker->errorMessage())));
    // A failed search leaves no old photos behind, for either service.
    EXPECT_TRUE(picker->photos().empty());
    EXPECT_TRUE(picker->pexelsPhotos().empty());
    // The message stays for the other service too, until the next search.
    picker->setProvider(Provider::pexels);
    EXPECT_EQ(page(), "searchFailed");
    // The text on show must not contain the key that the search was made with.
    EXPECT_EQ(shownText().toStdString().find("unsplash-key"), std::string::npos);
}

TEST_F(StockPhotoPickerSheet, onlyTheNewestSearchDecidesTheListAndTheBusyState) {
    show();
    services.holdSearches = true;
    picker->setQuery(QStringLiteral("slow"));
    picker->search();
    // Waits until the first request has reached the server, so that the two searches really
    // overlap and the replies set next cannot come too early.
    ASSERT_TRUE(waitUntil([&] { return !services.server.received().empty(); }));
    services.setReplies({.unsplashIDs = {"new1"}});
    picker->setQuery(QStringLiteral("sea"));
    picker->search();
    // The newer search ends first; the older one is still running and decides nothing.
    ASSERT_TRUE(waitUntil([&] { return picker->photos().size() == 1; }));
    // The older search is still held, so the busy state must follow the newest one alone.
    EXPECT_FALSE(picker->isSearching());
    // Three photos with other ids: if the late answer were taken, both the count and the id would
    // show it.
    services.setReplies({.unsplashIDs = {"old1", "old2", "old3"}});
    services.holdSearches = false;
    // The late answer arrives and is handed to the main thread, which drops it.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60'000));
    // The end of the worker threads is not enough: what they handed over is dealt with only when
    // the main thread processes events.
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker->isSearching());
    ASSERT_EQ(picker->photos().size(), 1u);
    EXPECT_EQ(picker->photos().front().id, "new1");
}

TEST_F(StockPhotoPickerSheet, aSearchThatEndsAfterTheSheetClosedChangesNothing) {
    show();
    services.holdSearches = true;
    picker->setQuery(QStringLiteral("slow"));
    picker->search();
    ASSERT_TRUE(waitUntil([&] { return !services.server.received().empty(); }));
    // Destroys the picker while its search is held at the server, so the answer finds no picker
    // left.
    picker.reset();
    services.holdSearches = false;
    // Waits up to a minute, 60'000 ms, for the worker, and then runs the events, so that a late
    // result would be delivered here and not during some later test.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60'000));
    QCoreApplication::processEvents();
    show();
    // A new picker starts with no photos and no query: the late answer left nothing behind for it.
    EXPECT_TRUE(picker->photos().empty());
    EXPECT_EQ(picker->query(), "");
}

// The sheet as the window presents it: a choice goes through the model's stock photo
// operation, which closes the sheet; refusals of the client reach the alert.
class StockPhotoPickerOnModel : public testing::ModelOnProject {
protected:
    void SetUp() override {
        // The model's picker gets no addresses passed in, so the environment points it at the
        // local server. This has to happen before a test creates the picker.
        qputenv("LOOMWRIGHT_UNSPLASH_API_URL", QByteArray::fromStdString(services.unsplashBase()));
        qputenv("LOOMWRIGHT_PEXELS_API_URL", QByteArray::fromStdString(services.pexelsBase()));
        model->setUnsplashAccessKey("unsplash-key-0123456789");
        model->setPexelsAPIKey("pexels-key-0123456789");
        // The entry is opened as the selected one, so that a photo meant for the content has a
        // text to go into.
        SiteEntry a = testing::entryNamed("a");
        a.markdown = "Text\n\n";
        open({a}, "a");
    }
    // The variables belong to the whole process; left set, they would send later tests to a server
    // that has gone.
    void TearDown() override {
        qunsetenv("LOOMWRIGHT_UNSPLASH_API_URL");
        qunsetenv("LOOMWRIGHT_PEXELS_API_URL");
    }

    StockPhotoStandIns services;
};

TEST_F(StockPhotoPickerOnModel, aChosenPhotoIsAddedAndARefusedOneIsReported) {
    StockPhotoPicker picker(*model);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    picker.setQuery(QStringLiteral("sea"));
    picker.search();
    ASSERT_TRUE(waitUntil([&] { return !picker.isSearching(); }));
    ASSERT_EQ(picker.photos().size(), 2u);

    // A "photo" that is no image.
    services.setReplies({.imageBytes = "<html>not a photo</html>"});
    // Raises the flag that the click has to clear, and sends the photo to the entry's text.
    model->openStockPhotos(AppModel::MediaDestination::content);
    QTest::mouseClick(picker.findChildren<QAbstractButton*>(QStringLiteral("thumbnail")).front(), Qt::LeftButton);
    EXPECT_FALSE(model->showingStockPhotos());
    ASSERT_TRUE(waitUntil([&] { return model->showingAlert(); }));
    EXPECT_EQ(model->alertTitle(), "Could not add Unsplash photo");
    // The data is refused before anything is written, so not even the folder is created.
    EXPECT_FALSE(fs::exists(folder / "Assets"));

    services.setReplies({});
    // Puts the first alert away, so that one seen at the end must come from the second attempt.
    model->setShowingAlert(false);
    QTest::mouseClick(picker.findChildren<QAbstractButton*>(QStringLiteral("thumbnail")).front(), Qt::LeftButton);
    // The library file is the sign that the photo was recorded. The waits after it let the
    // remaining work end before the entry is read.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(folder / "media.json"); }));
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    settle();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    EXPECT_FALSE(model->showingAlert()) << model->alertMessage();
    // The file name is made from the service and the photo's id, here "unsplash" and "sea1".
    EXPECT_TRUE(fs::exists(folder / "Assets" / "unsplash-sea1.jpg"));
    // An entry without any text counts as empty and so fails the check in the ordinary way.
    EXPECT_NE(stored("a").markdown.value_or("").find("/assets/unsplash-sea1.jpg"), std::string::npos);
}

TEST_F(StockPhotoPickerOnModel, aDownloadAddressOnAnotherHostIsRefusedWithoutTheKey) {
    // A second server that no search goes to; its only purpose is to record whether anything
    // contacts it.
    StockPhotoStandIns elsewhere;
    // The search replies come from the usual server, but the download address in them points to
    // the other one.
    services.setReplies({.downloadOrigin = elsewhere.server.url()});
    StockPhotoPicker picker(*model);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    picker.setQuery(QStringLiteral("sea"));
    picker.search();
    ASSERT_TRUE(waitUntil([&] { return !picker.isSearching(); }));
    ASSERT_EQ(picker.photos().size(), 2u);

    QTest::mouseClick(picker.findChildren<QAbstractButton*>(QStringLiteral("thumbnail")).front(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->showingAlert(); }));
    EXPECT_EQ(model->alertTitle(), "Could not add Unsplash photo");
    EXPECT_EQ(model->alertMessage().find("unsplash-key-0123456789"), std::string::npos);
    // Not a single request arrived there, so the key cannot have been sent along with one.
    EXPECT_TRUE(elsewhere.server.received().empty());
    EXPECT_FALSE(fs::exists(folder / "Assets"));
}

}  // namespace
}  // namespace loomwright
