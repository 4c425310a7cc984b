/*
 * Drives the Cloudflare setup sheet through its widgets against a fake Pages service, and checks
 * what it shows, which requests it sends and what it leaves in the model, the keyring and on disk.
 * The fixture points the model at the fake through an environment variable, opens a project and
 * then builds the sheet on that model. A first press of the primary button discovers accounts and
 * projects, a second one connects. Requests run off the window's thread, so tests wait for the
 * sheet to go idle before they judge. Holding a reply at the fake lets a test look at the sheet in
 * between.
 */
#include "app/publishing/CloudflareSetupView.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QUuid>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/model/AppModel.h"
#include "app/model/KeychainStore.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/project/ProjectStore.h"
#include "support/FakeCloudflarePages.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/QtText.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

using KeychainItems = std::map<std::pair<std::string, bool>, std::string>;

// Finds a widget by type and object name. ADD_FAILURE reports a missing one because the ASSERT
// macros need a function that returns void.
template <typename W>
W* child(QWidget* root, const char* name) {
    W* found = root->findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

// The body of a successful reply around the given result; failure builds the counterpart.
std::string envelope(const nlohmann::json& result) {
    return nlohmann::json{{"success", true}, {"errors", nlohmann::json::array()}, {"result", result}}.dump();
}

// The nested braces make errors an array of one object with code and message. The sheet shows such
// a pair as "Invalid domain (8000018)".
std::string failure(int code, const std::string& message) {
    return nlohmann::json{{"success", false}, {"errors", {{{"code", code}, {"message", message}}}}, {"result", nullptr}}
        .dump();
}

nlohmann::json projectJSON(const std::string& name, const std::string& branch) {
    return {{"name", name}, {"production_branch", branch}, {"domains", nlohmann::json::array()}};
}

// Replaces the field's text as a person types it.
void type(QLineEdit* field, const QString& text) {
    // Selecting and pressing Backspace empties the field as an edit, so QLineEdit emits
    // textEdited, which setText would not.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // One key press carrying the whole text, as an input method sends it: letters outside
    // ASCII included.
    if (text.isEmpty()) return;
    // The key code is left unknown because the text of the event decides what is inserted.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
}

// Picks an entry as a person does. Changing the index in code does not emit activated, so the
// signal is sent by hand once the index has moved. A text that is not in the list fails and leaves
// this helper, but the calling test goes on.
void choose(QComboBox* picker, const QString& text) {
    const int index = picker->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

// Entries without user data are skipped, which is how a QComboBox separator looks, so the result
// compares with the choices alone.
QStringList items(QComboBox* picker) {
    QStringList texts;
    for (int index = 0; index < picker->count(); ++index) {
        if (picker->itemData(index).isValid()) texts << picker->itemText(index);
    }
    return texts;
}

// Lets every request already sent come back and be delivered, including those whose
// outcome the sheet drops.
void drainRequests() {
    // The order matters: the pool threads must finish before the events that deliver their results
    // can be processed. A reply still held at the fake would keep this wait going, so release
    // comes first.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// One fake service, one model, one project folder and one sheet for each test. The order of the
// members counts: the model is initialised from the scripted services, so those are declared
// before it and destroyed after it.
class CloudflareSetupViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The model has already been built when the fake's address is stored here, so the tests
        // depend on the address being looked up later than that.
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = fake.baseURL();
        fake.addAccount("account-1", "Field Notes Studio");
    }

    // Opens a project of the site and gives the model the fake's token.
    void open(LoomwrightSite site) {
        folder = temporary.path() / "Field Notes.loomwright";
        testing::writeProject(folder, site);
        testing::openAndSettle(*model, folder);
        // Must come before makeSheet, as the sheet fills its token field from the model.
        model->setCloudflareAPIToken(fake.apiToken());
    }

    LoomwrightSite fieldNotes() const {
        LoomwrightSite site = testing::siteWith("Field Notes", {testing::entryNamed("a")});
        site.baseURL = "https://www.field-notes.example/";
        return site;
    }

    CloudflareSetupView* makeSheet() {
        sheet = new CloudflareSetupView(*model);
        // A closed sheet deletes itself, and the QPointer member then reads null. That is how
        // tests see that it has closed.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        return sheet;
    }

    QPushButton* primary() const { return child<QPushButton>(sheet, "primary"); }
    // What the primary button reads ("&&" shows one "&").
    QString primaryText() const { return primary()->text().replace(QStringLiteral("&&"), QStringLiteral("&")); }
    // Reads whichever status line is visible, the token step's first. With neither visible the
    // answer is empty, which tests take as no message.
    QString status() const {
        for (const char* name : {"tokenStatus", "destinationStatus"}) {
            QWidget* line = child<QWidget>(sheet, name);
            if (line->isVisible()) return child<QLabel>(line, "statusText")->text();
        }
        return {};
    }

    // Presses the primary button and waits until the sheet is idle again.
    void press() {
        // A click on a disabled button does nothing and the wait below would end at once, so the
        // button is checked first.
        ASSERT_TRUE(primary()->isEnabled());
        QTest::mouseClick(primary(), Qt::LeftButton);
        // A successful connection can close and delete the sheet during this wait, so the pointer
        // is tested before the sheet is asked. The wait also relies on the click having set the
        // working state before it returned.
        ASSERT_TRUE(testing::waitUntil([&] { return !sheet || !sheet->isWorking(); }));
    }

    // Method and path of the requests in the order the fake lists them, the path without a leading
    // slash.
    std::vector<std::string> routes() const {
        std::vector<std::string> list;
        for (const auto& request : fake.requests()) list.push_back(request.method + " " + request.path);
        return list;
    }

    testing::FakeCloudflarePages fake;
    testing::TemporaryFolder temporary;
    testing::ScriptedServices scripted;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(scripted.services());
    std::filesystem::path folder;
    QPointer<CloudflareSetupView> sheet;
};

TEST_F(CloudflareSetupViewTest, OpensOnTheTokenStepSeededFromTheModelAndSendsNothing) {
    LoomwrightSite site = fieldNotes();
    // The fake knows no such account, project or domain, so finding these values in the state
    // shows that they came from the model and not from a reply.
    site.cloudflare.accountID = "account-9";
    site.cloudflare.projectName = "old-notes";
    site.cloudflare.customDomain = "notes.example";
    // An empty stored branch comes out as "main" in the state below.
    site.cloudflare.productionBranch = "";
    open(site);
    makeSheet();
    EXPECT_TRUE(child<QWidget>(sheet, "tokenStep")->isVisible());
    EXPECT_FALSE(child<QWidget>(sheet, "destinationStep")->isVisible());
    EXPECT_FALSE(child<QPushButton>(sheet, "back")->isVisible());
    EXPECT_EQ(child<QLabel>(sheet, "subtitle")->text(), "Add one token. Loomwright finds the rest.");
    EXPECT_EQ(child<QLineEdit>(sheet, "apiToken")->text(), qstring(fake.apiToken()));
    EXPECT_EQ(child<QLineEdit>(sheet, "apiToken")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(primaryText(), "Find My Projects");
    EXPECT_TRUE(primary()->isEnabled());
    EXPECT_EQ(sheet->state().selectedAccountID, "account-9");
    EXPECT_EQ(sheet->state().selectedProjectName, "old-notes");
    EXPECT_EQ(sheet->state().customDomain, "notes.example");
    EXPECT_EQ(sheet->state().productionBranch, "main");
    EXPECT_EQ(sheet->state().newProjectName, "field-notes-example");
    EXPECT_EQ(status(), "");
    // Texts are shown as written, markup and all; only the link is a link.
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->objectName().isEmpty() || label->objectName() == "openAPITokens")
            continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }

    // Return in the token field presses nothing; only the button starts a request.
    QTest::keyClick(child<QLineEdit>(sheet, "apiToken"), Qt::Key_Return);
    // Draining first gives the empty request list its meaning: a request started by Return would
    // have reached the fake by now.
    drainRequests();
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_TRUE(sheet->isVisible());

    // Without a site: an empty connection on "main", and the name "my-site".
    AppModel empty(scripted.services());
    CloudflareSetupView bare(empty);
    EXPECT_EQ(bare.state().selectedAccountID, "");
    EXPECT_EQ(bare.state().productionBranch, "main");
    EXPECT_EQ(bare.state().newProjectName, "my-site");
}

TEST_F(CloudflareSetupViewTest, SendsTheTokenTrimmedAndNeedsOneToStart) {
    open(fieldNotes());
    makeSheet();
    auto* token = child<QLineEdit>(sheet, "apiToken");
    // Spaces alone count as no token.
    type(token, QStringLiteral("    "));
    EXPECT_FALSE(primary()->isEnabled());
    type(token, QStringLiteral("  ") + qstring(fake.apiToken()) + QStringLiteral("  "));
    EXPECT_TRUE(primary()->isEnabled());
    press();
    const auto requests = fake.requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) EXPECT_EQ(request.authorization, "Bearer " + fake.apiToken());
    // One press runs the whole discovery in this order: check the token, list the accounts, then
    // read the projects of the account that was picked.
    EXPECT_EQ(routes(), (std::vector<std::string>{"GET user/tokens/verify", "GET accounts",
                                                  "GET accounts/account-1/pages/projects"}));
}

TEST_F(CloudflareSetupViewTest, ListsTheAccountsAndPreselectsTheStoredAccountAndProject) {
    fake.addAccount("account-0", "Agency");  // sorts first
    fake.addProject("zeta-notes", "trunk");
    fake.addProject("field-notes", "production");
    const struct {
        const char* name;
        std::string storedAccount;
        std::string storedProject;
        std::string account;
        std::string project;
        std::string branch;
    } rows[] = {
        {"both stored and reachable", "account-1", "zeta-notes", "account-1", "zeta-notes", "trunk"},
        // Another site's project is never picked for this one: connecting would replace it.
        {"stored project gone, none of the suggested name: a new one", "account-1", "gone", "account-1", "", ""},
        {"none stored, none of the suggested name: a new one", "account-1", "", "account-1", "", ""},
        {"stored account unreachable: the first listed", "account-9", "", "account-0", "", ""},
    };
    // Gives "Agency" an empty list of its own, so the two projects added above show up for
    // account-1 alone.
    fake.script("GET", "accounts/account-0/pages/projects", {200, envelope(nlohmann::json::array())});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = fieldNotes();
        site.cloudflare.accountID = row.storedAccount;
        site.cloudflare.projectName = row.storedProject;
        // Tells where the branch comes from: an existing project brings its own, such as "trunk",
        // while a new one keeps this stored value.
        site.cloudflare.productionBranch = "stored-branch";
        // A new model for each row keeps the token and connection of the row before out of this
        // one.
        model = std::make_unique<AppModel>(scripted.services());
        open(site);
        makeSheet();
        press();
        EXPECT_TRUE(child<QWidget>(sheet, "destinationStep")->isVisible());
        EXPECT_EQ(child<QLabel>(sheet, "subtitle")->text(), "Choose where this site should be published.");
        EXPECT_EQ(items(child<QComboBox>(sheet, "accountPicker")), (QStringList{"Agency", "Field Notes Studio"}));
        EXPECT_EQ(sheet->state().selectedAccountID, row.account);
        EXPECT_EQ(status(), "");
        // An empty project column stands for a row in which the sheet should offer to create one.
        if (row.project.empty()) {
            // A new one, named as suggested, without a message.
            EXPECT_EQ(child<QComboBox>(sheet, "projectPicker")->currentText(), "Create a new project…");
            EXPECT_EQ(child<QLineEdit>(sheet, "newProjectName")->text(), "field-notes-example");
            EXPECT_TRUE(sheet->state().createsNewProject);
            EXPECT_EQ(primaryText(), "Create & Connect");
            EXPECT_TRUE(child<QLineEdit>(sheet, "newProjectName")->isVisible());
            EXPECT_EQ(sheet->state().productionBranch, "stored-branch");
        } else {
            EXPECT_FALSE(sheet->state().createsNewProject);
            EXPECT_EQ(primaryText(), "Connect");
            EXPECT_EQ(child<QComboBox>(sheet, "projectPicker")->currentText(), qstring(row.project));
            EXPECT_EQ(sheet->state().productionBranch, row.branch);
            EXPECT_FALSE(child<QLineEdit>(sheet, "newProjectName")->isVisible());
        }
        // Deleted before the next row replaces the model that this sheet was built on.
        delete sheet.data();
    }
}

TEST_F(CloudflareSetupViewTest, PreselectsTheProjectOfTheSuggestedName) {
    fake.addProject("alpha", "main");
    fake.addProject("field-notes-example", "live");
    // The site stores no project, so the name suggested by its address decides, although "alpha"
    // is there as well.
    open(fieldNotes());
    makeSheet();
    press();
    EXPECT_FALSE(sheet->state().createsNewProject);
    EXPECT_EQ(child<QComboBox>(sheet, "projectPicker")->currentText(), "field-notes-example");
    EXPECT_EQ(sheet->state().productionBranch, "live");
    EXPECT_EQ(primaryText(), "Connect");
}

TEST_F(CloudflareSetupViewTest, ShowsTheDestinationWhileItsProjectsLoad) {
    fake.addProject("field-notes");
    open(fieldNotes());
    makeSheet();
    // Holds back the last request of the discovery only. The token check and the account list
    // still complete, which takes the sheet to the destination step with its projects outstanding.
    fake.hold("GET", "accounts/account-1/pages/projects");
    QTest::mouseClick(primary(), Qt::LeftButton);
    // Read straight after the click, so the sheet has to show that it is working before the first
    // reply arrives.
    EXPECT_EQ(status(), "Checking Cloudflare…");
    EXPECT_FALSE(primary()->isEnabled());
    // The window answers while Cloudflare does not: the request is not on its thread.
    ASSERT_TRUE(testing::waitUntil([&] { return fake.heldCount() == 1; }));
    // The held request shows that the fake has been reached; the change of step is delivered to
    // the window separately and needs a wait of its own.
    ASSERT_TRUE(testing::waitUntil([&] { return child<QWidget>(sheet, "destinationStep")->isVisible(); }));
    EXPECT_EQ(status(), "Connecting…");
    EXPECT_FALSE(primary()->isEnabled());
    // Back stays usable during the load, so a slow reply does not trap a person on this step.
    EXPECT_TRUE(child<QPushButton>(sheet, "back")->isEnabled());
    fake.release();
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isWorking(); }));
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(primary()->isEnabled());
}

TEST_F(CloudflareSetupViewTest, AFailedDiscoveryStaysOnTheTokenStepWithItsLine) {
    const struct {
        const char* name;
        std::string route;
        testing::FakeCloudflarePages::ScriptedReply reply;
        std::string message;
    } rows[] = {
        {"inactive token", "user/tokens/verify", {200, envelope({{"status", "expired"}})}, "This API token is not active."},
        {"no account", "accounts", {200, envelope(nlohmann::json::array())},
         "The token is valid, but it cannot access a Cloudflare account. Check its account resources."},
        {"refused, with markup", "accounts", {403, failure(9109, "<b>Invalid</b> access token")},
         "<b>Invalid</b> access token (9109)"},
        {"not JSON", "accounts", {502, "<html>Bad gateway</html>"}, "Cloudflare returned HTTP 502."},
    };
    open(fieldNotes());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A service for each row keeps one row's scripted reply out of the next. The model stays
        // open throughout and is pointed at the new service through the variable.
        testing::FakeCloudflarePages failing(fake.apiToken());
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = failing.baseURL();
        failing.script("GET", row.route, row.reply);
        makeSheet();
        press();
        EXPECT_TRUE(child<QWidget>(sheet, "tokenStep")->isVisible());
        // An error in JSON gives its message with the code in brackets. A body that is not JSON
        // leaves only the HTTP status to report, as in the row with 502.
        EXPECT_EQ(status(), qstring(row.message));
        QLabel* line = child<QLabel>(child<QWidget>(sheet, "tokenStatus"), "statusText");
        // Under QLabel's default format, markup in a server's message would be rendered; plain
        // text shows it as it was sent.
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), TextStyles::red());
        EXPECT_TRUE(primary()->isEnabled());
        // The sheet goes while the service of this row still exists, and the next row builds its
        // own.
        delete sheet.data();
    }
}

TEST_F(CloudflareSetupViewTest, AFailedProjectLoadLeavesTheDestinationInNewProjectMode) {
    fake.addProject("field-notes");
    // The project exists, but this reply hides it, so the empty list below comes from the failed
    // load and not from an empty account.
    fake.script("GET", "accounts/account-1/pages/projects", {500, "oops"});
    open(fieldNotes());
    makeSheet();
    press();
    EXPECT_TRUE(child<QWidget>(sheet, "destinationStep")->isVisible());
    // A failed load does not end the setup: without a list to pick from, the sheet offers to
    // create a project and leaves the button enabled.
    EXPECT_TRUE(sheet->state().createsNewProject);
    EXPECT_TRUE(sheet->state().projects.empty());
    EXPECT_EQ(status(), "The account was found, but its Pages projects could not be read. Cloudflare returned HTTP 500.");
    EXPECT_EQ(primaryText(), "Create & Connect");
    EXPECT_TRUE(primary()->isEnabled());
}

TEST(CloudflareSetupNames, SuggestsANormalisedProjectName) {
    const struct {
        const char* baseURL;
        const char* title;
        const char* suggested;
    } rows[] = {
        {"", "Ünïcode Notes!", "unicode-notes"},
        {"", "Notes - Daily", "notes---daily"},  // inner runs of "-" stay
        {"", "東京 ノート", ""},                  // nothing of a to z after folding
        {"not an address", "Café Menü", "cafe-menu"},
        {"https://www.Field-Notes.example/blog/", "Ignored", "field-notes-example"},
        {"https://blog.www.example.com", "Ignored", "blog-example-com"},
        {"file:///notes", "Local Notes", "local-notes"},  // no host
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        LoomwrightSite site = testing::siteWith(row.title, {});
        site.baseURL = row.baseURL;
        EXPECT_EQ(CloudflareSetupView::suggestedProjectName(&site), row.suggested);
    }
    // A missing site gets a fixed name, unlike a site whose title folds away to nothing, which
    // gets an empty one.
    EXPECT_EQ(CloudflareSetupView::suggestedProjectName(nullptr), "my-site");
}

TEST(CloudflareSetupNames, CleansACustomDomainToItsHost) {
    const struct {
        const char* typed;
        const char* cleaned;
    } rows[] = {
        {"", ""},
        {" \n ", ""},
        {"blog.example.com", "blog.example.com"},
        {"  https://blog.example.com:8443/path?q=1 ", "blog.example.com"},
        {"blog.example.com/about", "blog.example.com"},
        {"blog.example.com:8080", "blog.example.com"},
        {"not a domain", "not a domain"},  // does not parse: kept as trimmed
    };
    // Scheme, port, path and outer spaces are dropped whether or not a scheme was typed, and text
    // of spaces and line breaks alone becomes empty.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(CloudflareSetupView::cleanedCustomDomain(row.typed), row.cleaned);
    }
}

TEST_F(CloudflareSetupViewTest, PickingAProjectSetsItsBranchAndFillsAnEmptyDomain) {
    // "alpha" has a domain of its own beside the pages.dev one, "beta" has just the default. That
    // difference decides whether picking a project fills the domain field.
    fake.addProject("alpha", "main", {"alpha.pages.dev", "www.alpha.example"});
    fake.addProject("beta", "production", {"beta.pages.dev"});
    open(fieldNotes());
    makeSheet();
    press();
    auto* projects = child<QComboBox>(sheet, "projectPicker");
    EXPECT_EQ(items(projects), (QStringList{"alpha", "beta", "Create a new project…"}));
    EXPECT_EQ(sheet->state().customDomain, "");  // loading picks a project, not its domain

    choose(projects, "beta");  // only a default domain: the field stays empty
    EXPECT_EQ(sheet->state().productionBranch, "production");
    EXPECT_EQ(child<QLineEdit>(sheet, "customDomain")->text(), "");
    choose(projects, "alpha");
    EXPECT_EQ(sheet->state().productionBranch, "main");
    EXPECT_EQ(child<QLineEdit>(sheet, "customDomain")->text(), "www.alpha.example");
    choose(projects, "beta");  // a domain already there stays
    EXPECT_EQ(child<QLineEdit>(sheet, "productionBranch")->text(), "production");
    EXPECT_EQ(child<QLineEdit>(sheet, "customDomain")->text(), "www.alpha.example");

    choose(projects, "Create a new project…");
    EXPECT_EQ(primaryText(), "Create & Connect");
    auto* name = child<QLineEdit>(sheet, "newProjectName");
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), "field-notes-example");
    type(name, QStringLiteral("Mÿ Blög"));
    // The caption previews the normalised name, while the field and the state keep the text as
    // typed.
    EXPECT_EQ(child<QLabel>(sheet, "newProjectCaption")->text(),
              "The site will initially be available at my-blog.pages.dev.");
    // Switching to a new project does not forget the existing one picked before it.
    EXPECT_EQ(sheet->state().selectedProjectName, "beta");
    choose(projects, "beta");
    EXPECT_EQ(primaryText(), "Connect");
    EXPECT_FALSE(name->isVisible());
    EXPECT_EQ(sheet->state().newProjectName, "Mÿ Blög");  // kept for later
}

TEST_F(CloudflareSetupViewTest, ConnectNeedsAProjectAndABranchButNoDomain) {
    fake.addProject("field-notes");
    open(fieldNotes());
    makeSheet();
    press();
    // The domain field is still empty at this point, so an enabled button shows that a domain is
    // optional.
    EXPECT_TRUE(primary()->isEnabled());
    child<BraeDisclosureGroup>(sheet, "publishingDetails")->setExpanded(true);
    auto* branch = child<QLineEdit>(sheet, "productionBranch");
    // Spaces alone count as no branch.
    type(branch, QStringLiteral("  "));
    EXPECT_FALSE(primary()->isEnabled());
    type(branch, QStringLiteral("main"));
    EXPECT_TRUE(primary()->isEnabled());
    choose(child<QComboBox>(sheet, "projectPicker"), "Create a new project…");
    auto* name = child<QLineEdit>(sheet, "newProjectName");
    // Normalises to nothing, which leaves no name to create a project under.
    type(name, QStringLiteral("!!! ???"));
    EXPECT_FALSE(primary()->isEnabled());
    type(name, QStringLiteral("ok"));
    EXPECT_TRUE(primary()->isEnabled());
}

TEST_F(CloudflareSetupViewTest, ChangingTheAccountReloadsItsProjectsAndTheNewestLoadDecides) {
    fake.addAccount("account-2", "Side Projects");
    fake.addProject("field-notes");
    // An empty list for account-2 tells its loads apart from those of account-1, which bring
    // "field-notes".
    fake.script("GET", "accounts/account-2/pages/projects", {200, envelope(nlohmann::json::array())});
    open(fieldNotes());
    makeSheet();
    press();
    auto* accounts = child<QComboBox>(sheet, "accountPicker");
    choose(accounts, "Side Projects");
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isWorking(); }));
    EXPECT_TRUE(sheet->state().createsNewProject);
    EXPECT_EQ(primaryText(), "Create & Connect");

    // account-1's reply comes back last, after account-2 was chosen again.
    fake.hold("GET", "accounts/account-1/pages/projects");
    choose(accounts, "Field Notes Studio");
    ASSERT_TRUE(testing::waitUntil([&] { return fake.heldCount() == 1; }));
    // A second choice while the first load is held starts a newer load.
    choose(accounts, "Side Projects");
    // The sheet goes idle with account-1's reply still outstanding, so its working state follows
    // the newest load and not the number of open requests.
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isWorking(); }));
    fake.release();
    // Lets the late reply arrive before the checks. Had the sheet accepted it, the project list
    // would now hold "field-notes".
    drainRequests();
    EXPECT_EQ(sheet->state().selectedAccountID, "account-2");
    EXPECT_TRUE(sheet->state().projects.empty());
    EXPECT_TRUE(sheet->state().createsNewProject);
}

TEST_F(CloudflareSetupViewTest, BackReturnsToTheTokenStepKeepingTheChoices) {
    fake.addAccount("account-0", "Agency");
    fake.addProject("field-notes-example");
    fake.script("GET", "accounts/account-0/pages/projects", {200, envelope(nlohmann::json::array({projectJSON("agency-site", "main")}))});
    open(fieldNotes());
    makeSheet();
    press();
    // No account is stored, so the first one listed is picked, and "Agency" sorts ahead of "Field
    // Notes Studio".
    EXPECT_EQ(sheet->state().selectedAccountID, "account-0");
    choose(child<QComboBox>(sheet, "accountPicker"), "Field Notes Studio");
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isWorking(); }));
    QTest::mouseClick(child<QPushButton>(sheet, "back"), Qt::LeftButton);
    EXPECT_TRUE(child<QWidget>(sheet, "tokenStep")->isVisible());
    // Going back drops the loaded projects but keeps the chosen account and project names, which
    // the next discovery looks for again.
    EXPECT_TRUE(sheet->state().projects.empty());
    EXPECT_EQ(sheet->state().selectedProjectName, "field-notes-example");
    press();
    // Had the choice been lost, the discovery would have fallen back to account-0, the first
    // listed.
    EXPECT_EQ(sheet->state().selectedAccountID, "account-1");
    EXPECT_EQ(child<QComboBox>(sheet, "projectPicker")->currentText(), "field-notes-example");
}

TEST_F(CloudflareSetupViewTest, TheLinkOpensTheTokensPage) {
    open(fieldNotes());
    makeSheet();
    // Emits the label's signal directly. The scripted workspace records the address the sheet asks
    // it to open, which must be the sheet's own constant.
    emit child<QLabel>(sheet, "openAPITokens")->linkActivated(QString());
    EXPECT_EQ(scripted.workspace->openedURLs, (std::vector<std::string>{std::string(CloudflareSetupView::apiTokensAddress)}));
}

TEST_F(CloudflareSetupViewTest, ConnectsAnExistingProjectAttachingOnlyANewDomain) {
    const struct {
        const char* name;
        QString typed;
        std::vector<std::string> domains;  // the project's
        std::optional<std::string> attached;
        std::string stored;
    } rows[] = {
        {"with scheme, port and path", "https://blog.example.com:8443/about", {}, "blog.example.com", "blog.example.com"},
        {"known to the project", "blog.example.com", {"blog.example.com"}, std::nullopt, "blog.example.com"},
        {"none", "", {}, std::nullopt, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A separate service for each row, so the project starts with exactly the domains of that
        // row and the request list holds nothing from the row before.
        testing::FakeCloudflarePages host(fake.apiToken());
        host.addAccount("account-1", "Field Notes Studio");
        host.addProject("field-notes-example", "live", row.domains);
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = host.baseURL();
        LoomwrightSite site = fieldNotes();
        // A publishing history that connecting must carry over; both values are compared again at
        // the end.
        site.cloudflare.lastDeploymentURL = "https://abc.field-notes.pages.dev";
        site.cloudflare.lastPublishedAt = scripted.clock->time;
        // The old token sits under the flag false. Afterwards a single item under true must
        // remain, so the old one may not be left beside the new.
        scripted.keychain->items = {{{KeychainStore::cloudflareAccount, false}, "old-token"}};
        model = std::make_unique<AppModel>(scripted.services());
        open(site);
        // Takes back the token that open gave the model, so the one found there at the end must
        // have come from the sheet's field.
        model->setCloudflareAPIToken("");
        makeSheet();
        type(child<QLineEdit>(sheet, "apiToken"), qstring(" " + fake.apiToken() + " "));
        press();
        type(child<QLineEdit>(sheet, "customDomain"), row.typed);
        // Set up before the press, since the sheet closes during it; the count can still be read
        // once the sheet is gone.
        QSignalSpy closed(sheet.data(), &QDialog::finished);
        press();
        // Qt defers the deletion of a closed widget to the event loop, so the sheet can be idle
        // and closed a little before the pointer turns null.
        ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));
        EXPECT_EQ(closed.count(), 1);

        // Gathers the domains that were sent to be attached. One already known to the project, or
        // an empty field, should send no such request.
        std::vector<std::string> attached;
        for (const auto& request : host.requests())
            if (request.path.ends_with("/domains")) attached.push_back(nlohmann::json::parse(request.body).at("name"));
        EXPECT_EQ(attached, row.attached ? std::vector<std::string>{*row.attached} : std::vector<std::string>{});
        EXPECT_EQ(scripted.keychain->items,
                  (KeychainItems{{{KeychainStore::cloudflareAccount, true}, fake.apiToken()}}));
        EXPECT_EQ(model->cloudflareAPIToken(), fake.apiToken());
        const CloudflareConfiguration& stored = model->site()->cloudflare;
        EXPECT_EQ(stored.accountID, "account-1");
        EXPECT_EQ(stored.projectName, "field-notes-example");
        EXPECT_EQ(stored.productionBranch, "live");
        EXPECT_EQ(stored.customDomain, row.stored);
        EXPECT_EQ(stored.lastDeploymentURL, site.cloudflare.lastDeploymentURL);
        EXPECT_EQ(stored.lastPublishedAt, site.cloudflare.lastPublishedAt);
        // The connection counts as an edit of the project, which is left unsaved and with its
        // build out of date.
        EXPECT_TRUE(model->isDirty());
        EXPECT_TRUE(model->buildNeedsUpdate());
        EXPECT_FALSE(model->showingAlert());
    }
}

TEST_F(CloudflareSetupViewTest, CreatesANewProjectAndStoresTheNameTheServiceReturned) {
    // The reply names another project than the request asked for, so the stored name shows which
    // of the two is used.
    fake.script("POST", "accounts/account-1/pages/projects",
                {200, envelope(projectJSON("field-notes-7x2", "main"))});
    open(fieldNotes());
    makeSheet();
    press();
    ASSERT_TRUE(sheet->state().createsNewProject);
    type(child<QLineEdit>(sheet, "newProjectName"), QStringLiteral("Fïeld Notes!"));
    press();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));
    // Kept in a local because the search below returns an iterator into it.
    const auto requests = fake.requests();
    const auto created = std::find_if(requests.begin(), requests.end(),
                                      [](const auto& request) { return request.method == "POST"; });
    ASSERT_NE(created, requests.end());
    // "Fïeld Notes!" is normalised before it is sent; the branch is the default "main".
    EXPECT_EQ(nlohmann::json::parse(created->body),
              (nlohmann::json{{"name", "field-notes"}, {"production_branch", "main"}}));
    EXPECT_EQ(model->site()->cloudflare.projectName, "field-notes-7x2");
}

TEST_F(CloudflareSetupViewTest, AFailedDomainAfterCreatingLeavesTheSiteAndTheKeyringAlone) {
    // Creating the project succeeds and attaching the domain is refused, so the connection breaks
    // off between two remote steps.
    fake.script("POST", "accounts/account-1/pages/projects/field-notes-example/domains",
                {400, failure(8000018, "Invalid domain")});
    scripted.keychain->items = {{{KeychainStore::cloudflareAccount, true}, "old-token"}};
    open(fieldNotes());
    // A copy and not a reference, so a change made by the sheet would show in the comparison.
    const CloudflareConfiguration before = model->site()->cloudflare;
    makeSheet();
    press();
    type(child<QLineEdit>(sheet, "customDomain"), QStringLiteral("bad_domain.example"));
    press();
    // The failure keeps the sheet open with its line, so the domain can be corrected.
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(status(), "Invalid domain (8000018)");
    EXPECT_TRUE(fake.hasProject("field-notes-example"));  // stays on Cloudflare
    EXPECT_TRUE(sheet->state().createsNewProject);
    EXPECT_EQ(primaryText(), "Create & Connect");
    EXPECT_EQ(model->site()->cloudflare, before);
    // The keyring is written after the remote steps, so a refused domain leaves the old token
    // where it was.
    EXPECT_EQ(scripted.keychain->items,
              (KeychainItems{{{KeychainStore::cloudflareAccount, true}, "old-token"}}));
}

TEST_F(CloudflareSetupViewTest, AKeyringThatRefusesBothItemsKeepsTheOldTokenAndTheSite) {
    fake.addProject("field-notes-example");
    open(fieldNotes());
    scripted.keychain->items = {{{KeychainStore::cloudflareAccount, true}, "old-token"}};
    // Both kinds of insert are refused, so there is no item left that could take the new token.
    scripted.keychain->refusesSynchronizedInserts = true;
    scripted.keychain->refusesLocalInserts = true;
    // Replaces the token that open set, so the model and the keyring start out with the same old
    // one.
    model->setCloudflareAPIToken("old-token");
    const CloudflareConfiguration before = model->site()->cloudflare;
    makeSheet();
    type(child<QLineEdit>(sheet, "apiToken"), qstring(fake.apiToken()));
    press();
    type(child<QLineEdit>(sheet, "customDomain"), QStringLiteral("notes.example"));
    press();
    ASSERT_FALSE(sheet.isNull());
    // A refusal by the keyring is reported through the model's alert, unlike a refusal by the
    // service, which appears in the sheet's status line.
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not save Cloudflare connection");
    EXPECT_EQ(model->alertMessage(), "The keyring refused the item.");
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(primary()->isEnabled());
    EXPECT_EQ(model->site()->cloudflare, before);
    EXPECT_EQ(model->cloudflareAPIToken(), "old-token");
    // The old item has to survive: removing it before the new one was stored would leave no token
    // at all.
    EXPECT_EQ(scripted.keychain->items,
              (KeychainItems{{{KeychainStore::cloudflareAccount, true}, "old-token"}}));
    EXPECT_EQ(routes().back(), "POST accounts/account-1/pages/projects/field-notes-example/domains");  // stays done
}

TEST_F(CloudflareSetupViewTest, CancelClosesTheSheetAndAConnectionUnderWayStillCompletes) {
    fake.addProject("field-notes-example");
    open(fieldNotes());
    makeSheet();
    press();
    type(child<QLineEdit>(sheet, "customDomain"), QStringLiteral("notes.example"));
    // Set before the click, so the request that attaches the domain is sure to be caught.
    fake.hold("POST", "accounts/account-1/pages/projects/field-notes-example/domains");
    // Clicks directly, because press would wait for the sheet to go idle while the reply is held.
    QTest::mouseClick(primary(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return fake.heldCount() == 1; }));
    EXPECT_EQ(status(), "Connecting…");
    QTest::mouseClick(child<QPushButton>(sheet, "cancel"), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));
    // Nothing is stored while the request is held, so the connection found after the release comes
    // from work that outlived the sheet.
    EXPECT_EQ(model->site()->cloudflare.projectName, "");
    fake.release();
    ASSERT_TRUE(testing::waitUntil([&] { return model->site()->cloudflare.projectName == "field-notes-example"; }));
    EXPECT_EQ(model->site()->cloudflare.customDomain, "notes.example");
    EXPECT_EQ(model->cloudflareAPIToken(), fake.apiToken());
    // The token reaches the keyring too, so every step after the held request ran without the
    // sheet.
    EXPECT_EQ(KeychainStore::readKey(*scripted.keychain, KeychainStore::cloudflareAccount), fake.apiToken());
}

// Messages of Qt and of the program while the test runs.
std::vector<std::string>* capturedMessages = nullptr;

// Qt's message handler is a plain function without a context argument, so the messages go through
// a global pointer. Null means that no test is collecting.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedMessages) capturedMessages->push_back(message.toStdString());
}

// Takes one token through a server error, a refused keyring, a successful connection and a save,
// then searches the files, the output, the Qt messages and the shown texts for it.
TEST(CloudflareSetupToken, NeverReachesAFileALogLineOrAnAlert) {
    // A random token cannot turn up in a file or message by chance, so a match means that it
    // leaked.
    const std::string token = "tok-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    testing::FakeCloudflarePages fake(token);
    fake.addAccount("account-1", "Field Notes Studio");
    fake.addProject("example-com");  // the name the site's address suggests
    testing::TemporaryFolder temporary;
    std::vector<std::string> messages;
    // Set before the handler is installed, so the first message already has a place to go.
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::vector<std::string> shown;  // every status line and alert text
    {
        // The inner block ends before the output is collected, so what is written while the model
        // and services are destroyed gets searched as well.
        testing::ScriptedServices scripted;
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = fake.baseURL();
        AppModel model(scripted.services());
        const auto folder = temporary.path() / "Field Notes.loomwright";
        testing::writeProject(folder, testing::siteWith("Field Notes", {testing::entryNamed("a")}));
        testing::openAndSettle(model, folder);

        // A server error that repeats the token, then a keyring that refuses, then success.
        fake.script("GET", "accounts", {400, failure(6003, "Invalid request headers: Bearer " + token)});
        auto* sheet = new CloudflareSetupView(model);
        sheet->show();
        type(child<QLineEdit>(sheet, "apiToken"), qstring(token));
        QTest::mouseClick(child<QPushButton>(sheet, "primary"), Qt::LeftButton);
        ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isWorking(); }));
        shown.push_back(sheet->state().errorMessage);
        // Replaces the failing reply, so the next press completes the discovery on the same sheet
        // and selects "example-com", the suggested name.
        fake.script("GET", "accounts", {200, envelope(nlohmann::json::array({{{"id", "account-1"}, {"name", "Studio"}}}))});
        QTest::mouseClick(child<QPushButton>(sheet, "primary"), Qt::LeftButton);
        ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isWorking(); }));
        // With both inserts refused, the following press gets through the remote part of
        // connecting and ends in the model's alert.
        scripted.keychain->refusesSynchronizedInserts = scripted.keychain->refusesLocalInserts = true;
        QTest::mouseClick(child<QPushButton>(sheet, "primary"), Qt::LeftButton);
        ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isWorking(); }));
        shown.push_back(model.alertTitle() + " " + model.alertMessage());
        scripted.keychain->refusesSynchronizedInserts = scripted.keychain->refusesLocalInserts = false;
        // This sheet was made without the delete-on-close attribute, so the test deletes it
        // itself. The pointer covers a sheet that has already gone, as deleting null does nothing.
        QPointer<CloudflareSetupView> open(sheet);
        QTest::mouseClick(child<QPushButton>(sheet, "primary"), Qt::LeftButton);
        ASSERT_TRUE(testing::waitUntil([&] { return open.isNull() || !open->isVisible(); }));
        delete open.data();
        // Without a stored token, a search that finds nothing would prove nothing.
        ASSERT_EQ(model.cloudflareAPIToken(), token);
        // The autosave writes the project with its new connection.
        scripted.scheduler->advance(60);
        testing::settleWorker(model);
        model.saveProject();
        testing::settleWorker(model);
        // Loaded back from disk to make sure that the files searched next were written after the
        // connection was made.
        ASSERT_EQ(ProjectStore::load(folder).cloudflare.projectName, "example-com");
        for (const auto& alert : scripted.interaction->alerts)
            shown.push_back(alert.message.toStdString() + " " + alert.informativeText.toStdString());
        for (const auto& root : {temporary.path(), scripted.settingsFolder.path()}) {
            QDirIterator files(QString::fromStdString(root.string()), QDir::Files | QDir::Hidden,
                               QDirIterator::Subdirectories);
            int read = 0;
            while (files.hasNext()) {
                QFile file(files.next());
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                ++read;
                // On a match the message names the file and not the token.
                EXPECT_FALSE(file.readAll().contains(QByteArray::fromStdString(token))) << file.fileName().toStdString();
            }
            // At least one project file must have been read, or the search would pass on an empty
            // folder. The settings folder may hold none.
            if (root == temporary.path()) {
                EXPECT_GT(read, 0);
            }
        }
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The previous handler returns before the pointer to the local list is cleared.
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    EXPECT_EQ(out.find(token), std::string::npos);
    EXPECT_EQ(err.find(token), std::string::npos);
    for (const auto& message : messages) EXPECT_EQ(message.find(token), std::string::npos) << message;
    // One status line and one alert. A larger count would mean that the program had also raised an
    // alert of its own through the scripted interaction.
    ASSERT_EQ(shown.size(), 2u);
    // The server's error repeated the token, so the sheet must still report something, but without
    // that part.
    EXPECT_FALSE(shown[0].empty());
    for (const auto& text : shown) EXPECT_EQ(text.find(token), std::string::npos) << text;
}

}  // namespace
}  // namespace loomwright
