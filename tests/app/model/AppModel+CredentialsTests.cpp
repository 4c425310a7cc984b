/*
 * Checks how the application model saves service keys to the keyring, asks for the password that
 * seals them, and carries them between computers in a project's credential file. A test queues
 * answers for the prompts and panels first, calls the model, then reads the recorded alerts,
 * panels and keychain items. Copying and importing return while the work still runs, so progress
 * texts are checked straight after the call and results after a wait. Keys can sit in three places
 * that the tests keep apart: the model's own values, the keychain items and the file in the
 * project folder.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/KeychainStore.h"
#include "app/support/ModelOnProject.h"
#include "core/services/PortableServiceCredentialStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::waitUntil;

// A password of `count` user-perceived characters, each two code points (e and an acute).
QString accented(int count) {
    // The acute is a separate combining character, so the string holds twice `count` code points.
    // accented(9) has 18 code points but reads as nine characters, which shows whether a length
    // rule counts what the user sees.
    QString text;
    for (int index = 0; index < count; ++index) text += QStringLiteral("e\u0301");
    return text;
}

// Button 0 is the accepting button of the prompt. The confirmation stays empty by default, which
// suits the prompt for an existing password, as that has no second field.
AlertResponse typed(const QString& password, const QString& confirmation = {}) {
    return {.button = 0, .text = password, .secondText = confirmation};
}

// The order is Cloudflare token, Unsplash key, Pexels key. The three values differ, so a key that
// ends up under another service's account fails a comparison.
const PortableServiceCredentials someKeys{"cf-token", "unsplash-key", "pexels-key"};

// Runs each test against a model that already has a project with one entry open.
class AppModelCredentials : public testing::ModelOnProject {
protected:
    void SetUp() override { open({entryNamed("A")}); }

    // Looks up the synchronised item alone, as `true` in the pair marks it; a key kept as a local
    // item counts as absent here. An absent item gives nullopt and a stored empty key gives "", so
    // the two can be told apart.
    std::optional<std::string> stored(const char* account) const {
        const auto found = scripted.keychain->items.find({account, true});
        if (found == scripted.keychain->items.end()) return std::nullopt;
        return found->second;
    }

    // Goes through the setters without calling a save method. Tests that need a key in the
    // keychain as well put it there themselves.
    void setKeys(const PortableServiceCredentials& keys) {
        model->setCloudflareAPIToken(keys.cloudflareAPIToken);
        model->setUnsplashAccessKey(keys.unsplashAccessKey);
        model->setPexelsAPIKey(keys.pexelsAPIKey);
    }

    // Covers the alerts asked through the scripted interaction, in the order they were asked.
    // Alerts that the model holds for its window are read from alertTitle() and showingAlert()
    // instead, and many tests depend on which of the two ways was used.
    std::vector<QString> alertTitles() const {
        std::vector<QString> titles;
        for (const AlertRequest& alert : scripted.interaction->alerts) titles.push_back(alert.message);
        return titles;
    }
};

// ---- Saving a key ---------------------------------------------------------------------

TEST_F(AppModelCredentials, EachSaveStoresItsKeyAsTypedAndReportsARefusalUnderItsOwnTitle) {
    // Pointers to members let one loop put the three setter and save pairs through the same steps,
    // so a new service needs a row and no new test body.
    const struct {
        const char* account;
        void (AppModel::*set)(std::string);
        void (AppModel::*save)();
        const char* failureTitle;
    } rows[] = {
        {KeychainStore::cloudflareAccount, &AppModel::setCloudflareAPIToken, &AppModel::saveCloudflareToken,
         "Could not save API token"},
        {KeychainStore::unsplashAccount, &AppModel::setUnsplashAccessKey, &AppModel::saveUnsplashAccessKey,
         "Could not save Unsplash key"},
        {KeychainStore::pexelsAccount, &AppModel::setPexelsAPIKey, &AppModel::savePexelsAPIKey,
         "Could not save Pexels key"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.account);
        auto& keychain = *scripted.keychain;
        // The row before ended with both kinds of insert refused. Without this reset the first
        // save of the next row would fail.
        keychain.refusesSynchronizedInserts = keychain.refusesLocalInserts = false;
        // Both kinds of item exist at the start, so the save has to replace one and delete the
        // other. A leftover local item would be a second, outdated key for the same account.
        keychain.items[{row.account, true}] = "old";
        keychain.items[{row.account, false}] = "older";

        // Untrimmed, replacing both items with one synchronised item.
        ((*model).*row.set)(" typed ");
        ((*model).*row.save)();
        EXPECT_EQ(stored(row.account), " typed ");
        EXPECT_FALSE(keychain.items.contains({row.account, false}));
        EXPECT_FALSE(model->showingAlert());

        // An empty key is stored like any other.
        ((*model).*row.set)("");
        ((*model).*row.save)();
        // Comparing with "" also proves that the item exists, since stored() would give nullopt
        // for a missing one.
        EXPECT_EQ(stored(row.account), "");

        // Refused as synchronised: kept as a local item, and nothing is said.
        keychain.refusesSynchronizedInserts = true;
        ((*model).*row.set)("local");
        ((*model).*row.save)();
        // The local item was deleted by the first save of this row, so finding "local" here shows
        // that the fallback wrote it anew.
        EXPECT_EQ((keychain.items[{row.account, false}]), "local");
        EXPECT_FALSE(model->showingAlert());

        // Refused both ways: the alert, the key stored before is kept, and the typed key
        // still serves the window.
        keychain.refusesLocalInserts = true;
        ((*model).*row.set)("refused");
        ((*model).*row.save)();
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), row.failureTitle);
        EXPECT_EQ(model->alertMessage(), "The keyring refused the item.");
        // The empty synchronised item from the second step is gone by now. The local item is
        // therefore the one key left, and a refused save must not remove it before a replacement
        // is in place.
        EXPECT_FALSE(keychain.items.contains({row.account, true}));
        EXPECT_EQ((keychain.items[{row.account, false}]), "local");
        // The alert is dismissed by hand because the next row begins by expecting that none is
        // showing.
        model->setShowingAlert(false);
    }
    // Read after the loop, so this also shows that the two later rows left the first row's value
    // alone.
    EXPECT_EQ(model->cloudflareAPIToken(), "refused");
    EXPECT_EQ(model->pexelsAPIKey(), "refused");
}

// A key holding a line break would add a header of its own to every request it is sent
// with: refused wherever it would be stored, and the key stored before stays.
TEST_F(AppModelCredentials, AKeyWithAControlCharacterIsNeverStored) {
    // The line break sits in the middle of the value, so trimming the ends would not make it
    // usable.
    const std::string hostile = "token\r\nX-Injected: yes";
    const struct {
        const char* account;
        void (AppModel::*set)(std::string);
        void (AppModel::*save)();
        const char* failureTitle;
    } rows[] = {
        {KeychainStore::cloudflareAccount, &AppModel::setCloudflareAPIToken, &AppModel::saveCloudflareToken,
         "Could not save API token"},
        {KeychainStore::unsplashAccount, &AppModel::setUnsplashAccessKey, &AppModel::saveUnsplashAccessKey,
         "Could not save Unsplash key"},
        {KeychainStore::pexelsAccount, &AppModel::setPexelsAPIKey, &AppModel::savePexelsAPIKey,
         "Could not save Pexels key"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.account);
        // Gives the save something to lose: had the key been written or the old item cleared
        // first, the comparison below would fail.
        scripted.keychain->items[{row.account, true}] = "stored before";
        ((*model).*row.set)(hostile);
        ((*model).*row.save)();
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), row.failureTitle);
        EXPECT_EQ(model->alertMessage(), AppModel::unusableServiceKeyMessage);
        EXPECT_EQ(stored(row.account), "stored before");
        model->setShowingAlert(false);
    }

    // Taken before the call, because a refused token must also leave the account ID of the open
    // site as it was.
    const std::string accountBefore = model->site()->cloudflare.accountID;
    // Here the token arrives together with the account and project values. The call returns false
    // as a whole, so no connection is left half changed with a new account ID beside the old
    // token. A lone line feed is enough for the refusal.
    EXPECT_FALSE(model->saveCloudflareConnection("token\nX-Injected: yes", "account-1", "harbour", "main", ""));
    EXPECT_EQ(model->alertTitle(), "Could not save Cloudflare connection");
    EXPECT_EQ(model->alertMessage(), AppModel::unusableServiceKeyMessage);
    EXPECT_EQ(stored(KeychainStore::cloudflareAccount), "stored before");
    EXPECT_EQ(model->site()->cloudflare.accountID, accountBefore);
}

// One unusable key rejects the whole file. The Unsplash key in it is well formed, yet it is not
// stored either, so the keys have to be checked before the first one is written.
TEST_F(AppModelCredentials, ACredentialFileWithAControlCharacterInAKeyImportsNothing) {
    // Writing accepts the key as it is; the refusal under test belongs to the import.
    PortableServiceCredentialStore::write({"cf-token\r\nX-Injected: yes", "unsplash-key", ""}, "secret", folder, 1);
    // The first answer gives the right password, so decryption succeeds and the key itself causes
    // the failure. The second answers the failure alert with Cancel; button 0 would be "Try Again"
    // and ask for the password once more.
    scripted.interaction->alertAnswers = {typed("secret"), {.button = 1}};
    model->importPortableServiceCredentials();
    // The failure is told in a second interaction alert, so the wait needs the count of alerts as
    // well as an idle model.
    ASSERT_TRUE(waitUntil([&] { return scripted.interaction->alerts.size() == 2 && !model->isWorking(); }));
    EXPECT_EQ(alertTitles(), (std::vector<QString>{"Import Service Credentials", "Could not import credentials"}));
    EXPECT_EQ(model->portableServiceCredentials(), PortableServiceCredentials{});
    EXPECT_EQ(stored(KeychainStore::cloudflareAccount), std::nullopt);
    EXPECT_EQ(stored(KeychainStore::unsplashAccount), std::nullopt);
}

// ---- The password prompt --------------------------------------------------------------

TEST_F(AppModelCredentials, APasswordIsAskedForUntilItMeetsItsRules) {
    // Ten characters are accepted for a new password and nine are refused, so this is the shortest
    // length that passes.
    const QString ten = accented(10);
    const struct {
        const char* name;
        AppModel::CredentialPasswordUse use;
        // Holds the answers to the password prompt alone; the loop below adds the OK for each
        // refusal in between.
        std::vector<AlertResponse> answers;
        std::vector<QString> refusals;
        // Without a value the request ended in a cancelled or closed prompt, even if text had been
        // typed, as the second row shows.
        std::optional<std::string> password;
    } rows[] = {
        {"a new password: empty, nine characters (18 code points), unconfirmed, then right",
         AppModel::CredentialPasswordUse::sealing,
         {typed(""), typed(accented(9), accented(9)), typed(ten, ten + "x"), typed(ten, ten)},
         {"Enter a password", "Use a longer password", "Passwords do not match"},
         ten.toStdString()},
        {"a new password, cancelled", AppModel::CredentialPasswordUse::sealing, {{.button = 1, .text = ten}}, {},
         std::nullopt},
        {"an existing password: one character will do", AppModel::CredentialPasswordUse::opening, {typed("x")}, {},
         "x"},
        {"an existing password, empty then closed", AppModel::CredentialPasswordUse::opening, {typed(""), {}},
         {"Enter a password"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto& interaction = *scripted.interaction;
        interaction.alerts.clear();
        // Each refusal is answered with OK before the prompt comes again.
        for (std::size_t index = 0; index < row.answers.size(); ++index) {
            interaction.alertAnswers.push_back(row.answers[index]);
            // No OK follows the last answer, because that one ends the request. The first row's
            // four answers thus become seven: prompt, OK, prompt, OK, prompt, OK, prompt.
            if (index + 1 < row.answers.size()) interaction.alertAnswers.push_back({.button = 0});
        }
        EXPECT_EQ(model->requestCredentialPassword("Title", "Message", row.use), row.password);
        // An empty queue proves that the request asked as often as the row foresees. Left-over
        // answers would also be taken by the next row's prompts.
        EXPECT_TRUE(interaction.alertAnswers.empty());

        std::vector<QString> refusals;
        for (const AlertRequest& alert : interaction.alerts) {
            // Prompts and refusals are recorded in one list. The prompt carries the title passed
            // in, so anything else is a refusal.
            if (alert.message == "Title") continue;
            EXPECT_EQ(alert.buttons, QStringList{"OK"});
            refusals.push_back(alert.message);
        }
        EXPECT_EQ(refusals, row.refusals);

        const AlertRequest& prompt = interaction.alerts.front();
        EXPECT_EQ(prompt.informativeText, "Message");
        const bool sealing = row.use == AppModel::CredentialPasswordUse::sealing;
        EXPECT_EQ(prompt.buttons, (QStringList{sealing ? "Continue" : "Import", "Cancel"}));
        // Has to be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(prompt.textField);
        EXPECT_EQ(*prompt.textField, (AlertRequest::TextField{.placeholder = "Password", .width = 360, .secure = true}));
        // A new password is typed twice because a slip would seal the keys under something nobody
        // knows. An existing one is proved by the decryption, so one field will do.
        EXPECT_EQ(prompt.secondTextField.has_value(), sealing);
        if (sealing) {
            EXPECT_EQ(prompt.secondTextField->placeholder, "Confirm password");
        }
    }
    // The refusals were asked through the interaction, and none was left behind as an alert of the
    // model.
    EXPECT_FALSE(model->showingAlert());
}

// ---- The portable copy ----------------------------------------------------------------

TEST_F(AppModelCredentials, APortableCopyCarriesTheKeysSealedInAnOwnerOnlyFile) {
    // The Unsplash key is left empty on purpose: one missing key neither stops the copy nor drops
    // the others, and it reads back as empty below.
    setKeys({"cf-token", "", "pexels-key"});
    // Makes the project dirty, so the check after the call can show a save. The title also
    // supplies the proposed file name and is looked for in the finished copy.
    model->editSiteText(&LoomwrightSite::title, "Field Notes");
    const QString password = QStringLiteral("correct horse");
    const fs::path copy = temporary / "Field Notes Portable.loomwright";
    scripted.interaction->alertAnswers.push_back(typed(password, password));
    scripted.interaction->savePanelAnswers.push_back(copy);

    model->createPortableCopy();
    // Checked before any waiting, so the save belongs to the call itself and comes ahead of the
    // background copying.
    EXPECT_FALSE(model->isDirty());  // saved before copying
    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    EXPECT_EQ(scripted.interaction->alerts[0].message, "Protect the Portable Copy");
    EXPECT_EQ(scripted.interaction->alerts[0].informativeText,
              "Choose a password for the encrypted service connections. You will enter it when the copy is first "
              "opened on another computer.");
    ASSERT_EQ(scripted.interaction->savePanels.size(), 1u);
    EXPECT_EQ(scripted.interaction->savePanels[0],
              (SavePanelRequest{.title = "Create Portable Site Copy",
                                .message = "Create one complete copy for another computer, including content, media, "
                                           "themes, settings, history, Build and encrypted service connections.",
                                .proposedName = "Field Notes Portable.loomwright"}));
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workTitle(), "Creating portable copy");
    EXPECT_EQ(model->workDetail(), "Copying project files and encrypting service credentials…");
    EXPECT_FALSE(model->canCancelWork());

    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    EXPECT_EQ(model->workTitle(), "");
    EXPECT_EQ(model->alertTitle(), "Portable copy created");
    EXPECT_EQ(model->alertMessage(),
              "The complete project and its password-encrypted service connections are ready to move. Loomwright "
              "will offer to restore the connections when the copy is opened on another computer.\n\n" +
                  copy.string());
    EXPECT_EQ(ProjectStore::load(copy).title, "Field Notes");
    // Reading with the typed password shows both that the file was sealed with it and that the
    // keys came from the model.
    EXPECT_EQ(PortableServiceCredentialStore::read(copy, password.toStdString()),
              (PortableServiceCredentials{"cf-token", "", "pexels-key"}));
    struct stat status {};
    ASSERT_EQ(::stat(PortableServiceCredentialStore::fileURL(copy).c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions; 0600 means that the owner may
    // read and write and nobody else has access.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The credential file is made for the copy alone, so the project it was made from does not
    // gain one.
    EXPECT_FALSE(PortableServiceCredentialStore::exists(folder));
}

TEST_F(AppModelCredentials, APortableCopyWithoutKeysAsksOnceAndCarriesNoCredentialFile) {
    // The project holds a credential file while the model has no keys. A plain copy of the folder
    // would take that file along, so the copying must leave it out and yet keep it in the source.
    PortableServiceCredentialStore::write(someKeys, "secret", folder, 1);
    auto& interaction = *scripted.interaction;

    interaction.alertAnswers.push_back({.button = 1});  // Cancel
    model->createPortableCopy();
    // The question comes before the save panel, so cancelling it means that no place is asked for.
    EXPECT_TRUE(interaction.savePanels.empty());

    const fs::path copy = temporary / "Copy.loomwright";
    interaction.alertAnswers.push_back({.button = 0});
    interaction.savePanelAnswers.push_back(copy);
    model->createPortableCopy();
    // One alert for each of the two attempts: with no keys to seal, no password is asked for.
    ASSERT_EQ(interaction.alerts.size(), 2u);
    EXPECT_EQ(interaction.alerts[1].message, "No service connections to include");
    EXPECT_EQ(interaction.alerts[1].informativeText,
              "No Cloudflare, Unsplash or Pexels credentials are saved on this computer. The portable copy can still "
              "include the complete site project.");
    EXPECT_EQ(interaction.alerts[1].buttons, (QStringList{"Create Copy", "Cancel"}));
    EXPECT_EQ(model->workTitle(), "Creating site copy");
    EXPECT_EQ(model->workDetail(), "Copying project files…");
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    EXPECT_EQ(model->alertTitle(), "Portable copy created");
    EXPECT_EQ(model->alertMessage(),
              "The complete project is ready to move. No service connections were available to include.\n\n" +
                  copy.string());
    EXPECT_TRUE(fs::exists(copy / "site.loomwright.json"));
    EXPECT_FALSE(PortableServiceCredentialStore::exists(copy));
    EXPECT_TRUE(PortableServiceCredentialStore::exists(folder));
}

TEST_F(AppModelCredentials, APortableCopyOntoSomethingThatExistsLeavesItUntouched) {
    setKeys(someKeys);
    const fs::path taken = temporary / "Taken.loomwright";
    testing::writeFile(taken / "keep.txt", "kept");
    // Recorded before the attempt so that the whole folder can be compared, which would also show
    // added or changed files that a look at keep.txt alone would miss.
    const auto before = testing::folderState(taken);
    // The panel's own question about replacing it has been answered yes by then.
    scripted.interaction->alertAnswers.push_back(typed("long enough!", "long enough!"));
    scripted.interaction->savePanelAnswers.push_back(taken);
    model->createPortableCopy();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    EXPECT_EQ(model->alertTitle(), "Could not create copy");
    EXPECT_EQ(model->alertMessage(),
              "The file couldn\u2019t be saved because a file with the same name already exists.");
    EXPECT_EQ(testing::folderState(taken), before);
    EXPECT_EQ(testing::readFile(taken / "keep.txt"), "kept");

    // Cancelling the password or the panel copies nothing.
    scripted.interaction->alertAnswers.push_back({.button = 1});
    // Cancelled at the password, so this attempt does not reach the save panel.
    model->createPortableCopy();
    scripted.interaction->alertAnswers.push_back(typed("long enough!", "long enough!"));
    model->createPortableCopy();  // the panel is cancelled
    EXPECT_FALSE(model->isWorking());
    // One panel comes from the copy onto the taken folder and one from the attempt whose panel was
    // cancelled.
    EXPECT_EQ(scripted.interaction->savePanels.size(), 2u);
}

// ---- Import and removal ---------------------------------------------------------------

TEST_F(AppModelCredentials, ImportingStoresTheFilesKeysAndKeepsThisComputersKeyWhereTheFileHasNone) {
    // The empty Unsplash key stands for a service that the other computer had no key for.
    PortableServiceCredentialStore::write({"cf-imported", "", "px-imported"}, "secret", folder, 1);
    scripted.keychain->items[{KeychainStore::unsplashAccount, true}] = "unsplash-mine";
    model->setUnsplashAccessKey("unsplash-mine");

    scripted.interaction->alertAnswers.push_back(typed("secret"));
    model->importPortableServiceCredentials();
    const AlertRequest& prompt = scripted.interaction->alerts.at(0);
    EXPECT_EQ(prompt.message, "Import Service Credentials");
    EXPECT_EQ(prompt.informativeText,
              "Enter the password used when this site copy was created. Credentials will be stored in this "
              "computer’s keyring.");
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workTitle(), "Importing service credentials");
    EXPECT_EQ(model->workDetail(), "Decrypting the portable credential package…");

    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    EXPECT_EQ(model->workTitle(), "");
    EXPECT_EQ(model->alertTitle(), "Services are ready");
    EXPECT_EQ(model->alertMessage(),
              "The encrypted credentials were imported into this computer’s keyring. The encrypted package remains "
              "in the project so it can also be used on another computer.");
    // The empty entry of the file must not wipe the key of this computer, in the model or in the
    // keyring.
    EXPECT_EQ(model->portableServiceCredentials(), (PortableServiceCredentials{"cf-imported", "unsplash-mine", "px-imported"}));
    EXPECT_EQ(stored(KeychainStore::cloudflareAccount), "cf-imported");
    EXPECT_EQ(stored(KeychainStore::unsplashAccount), "unsplash-mine");
    EXPECT_EQ(stored(KeychainStore::pexelsAccount), "px-imported");
    EXPECT_TRUE(PortableServiceCredentialStore::exists(folder));
}

TEST_F(AppModelCredentials, AFailedImportOffersTryAgainAndKeepsTheKeysStoredBeforeIt) {
    PortableServiceCredentialStore::write(someKeys, "secret", folder, 1);
    auto& interaction = *scripted.interaction;

    // A wrong password, then "Try Again" with the right one, while the keyring refuses the
    // Unsplash key: the token before it stays, the Pexels key after it is not handled.
    scripted.keychain->refusedAccounts = {KeychainStore::unsplashAccount};
    // The answers are used in turn: wrong password, Try Again, right password, Cancel. Try Again
    // leads back to the password prompt, which is why its title appears twice in the list below.
    interaction.alertAnswers = {typed("wrong"), {.button = 0}, typed("secret"), {.button = 1}};
    model->importPortableServiceCredentials();
    ASSERT_TRUE(waitUntil([&] { return interaction.alerts.size() == 4 && !model->isWorking(); }));
    EXPECT_EQ(alertTitles(), (std::vector<QString>{"Import Service Credentials", "Could not import credentials",
                                                   "Import Service Credentials", "Could not import credentials"}));
    EXPECT_EQ(interaction.alerts[1].informativeText,
              "The password may be incorrect, or the encrypted package may be damaged.");
    EXPECT_EQ(interaction.alerts[1].buttons, (QStringList{"Try Again", "Cancel"}));
    // A failed import asks its question through the interaction, as it needs two buttons, and
    // leaves no second alert in the model.
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(model->workTitle(), "");
    // The model holds the token that was stored and not the Unsplash key that was refused. This
    // differs from a key typed by the user, which stays in the model even when saving it fails.
    EXPECT_EQ(model->portableServiceCredentials(), (PortableServiceCredentials{"cf-token", "", ""}));
    EXPECT_EQ(stored(KeychainStore::cloudflareAccount), "cf-token");
    EXPECT_EQ(stored(KeychainStore::unsplashAccount), std::nullopt);
    EXPECT_EQ(stored(KeychainStore::pexelsAccount), std::nullopt);
}

TEST_F(AppModelCredentials, OpeningAProjectWithCredentialsOffersTheImportThatAsksForThePassword) {
    PortableServiceCredentialStore::write(someKeys, "secret", folder, 1);
    model.reset();  // its window closes, letting the project go
    AppModel fresh(scripted.services());
    // Queued before opening, because opening is what raises the offer. The first answer accepts it
    // and the second is the password.
    scripted.interaction->alertAnswers = {{.button = 0}, typed("secret")};
    testing::openAndSettle(fresh, folder);
    // Waits for the success alert and not just for an idle model, which could also be one whose
    // import has not begun.
    ASSERT_TRUE(waitUntil([&] { return fresh.alertTitle() == "Services are ready"; }));
    EXPECT_EQ(alertTitles(), (std::vector<QString>{"Set up services on this computer?", "Import Service Credentials"}));
    EXPECT_EQ(fresh.portableServiceCredentials(), someKeys);
}

TEST_F(AppModelCredentials, WithoutACredentialFileImportSaysSoAndRemovalDoesNothing) {
    model->importPortableServiceCredentials();
    EXPECT_EQ(model->alertTitle(), "No encrypted credentials found");
    EXPECT_EQ(model->alertMessage(), "This project does not contain a portable service-credential package.");
    model->removePortableServiceCredentials();
    // Covers both calls: without a file there is no password to ask for and no removal to confirm.
    EXPECT_TRUE(scripted.interaction->alerts.empty());
}

TEST_F(AppModelCredentials, RemovingAsksThenDeletesOnlyTheFile) {
    PortableServiceCredentialStore::write(someKeys, "secret", folder, 1);
    // A key in the keychain and all three in the model give the test something to compare once the
    // file is gone.
    scripted.keychain->items[{KeychainStore::pexelsAccount, true}] = "pexels-key";
    setKeys(someKeys);

    scripted.interaction->alertAnswers.push_back({.button = 1});
    model->removePortableServiceCredentials();
    EXPECT_TRUE(PortableServiceCredentialStore::exists(folder));
    const AlertRequest& question = scripted.interaction->alerts.at(0);
    EXPECT_EQ(question.message, "Remove encrypted credentials from this project?");
    EXPECT_EQ(question.informativeText, "Credentials already stored in this computer’s keyring are not affected.");
    EXPECT_EQ(question.buttons, (QStringList{"Remove Package", "Cancel"}));

    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->removePortableServiceCredentials();
    EXPECT_FALSE(PortableServiceCredentialStore::exists(folder));
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(model->portableServiceCredentials(), someKeys);
    EXPECT_EQ(stored(KeychainStore::pexelsAccount), "pexels-key");

    // A folder of that name with something in it cannot be removed.
    testing::writeFile(PortableServiceCredentialStore::fileURL(folder) / "inside", "x");
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->removePortableServiceCredentials();
    EXPECT_EQ(model->alertTitle(), "Could not remove credentials");
    EXPECT_FALSE(model->alertMessage().empty());
    EXPECT_TRUE(fs::exists(PortableServiceCredentialStore::fileURL(folder) / "inside"));
}

}  // namespace
}  // namespace loomwright
