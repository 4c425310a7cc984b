/*
 * Checks how a redirects file merges into the site's list of old and new addresses, and how single
 * rules are edited through their identities. The fixture sets a one-entry site without a redirects
 * list; a test may seed rules, queues a file as the open panel's answer, runs the import and
 * compares the resulting pairs in order. The answer has to be queued before importRedirects is
 * called, since a panel without one counts as cancelled. Alerts and the unsaved mark live on in
 * the model between imports, so repeated checks have to reset them first.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

// The default date gives rules made this way the same creation time, which the identity test below
// depends on.
SiteRedirect rule(std::string from, std::string to, Date at = Date{}) {
    return SiteRedirect{std::move(from), std::move(to), at};
}

// Keeps list order and drops the date. A missing list and an empty one both give an empty result,
// so tests that care about the difference look at the optional itself. A site must be set.
std::vector<std::pair<std::string, std::string>> addresses(const AppModel& model) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // value_or returns a vector by value, and the loop keeps that copy alive until it ends.
    for (const SiteRedirect& redirect : model.site()->redirects.value_or(std::vector<SiteRedirect>{}))
        pairs.emplace_back(redirect.from, redirect.to);
    return pairs;
}

class AppModelRedirects : public testing::ModelOnProject {
protected:
    void SetUp() override {
        LoomwrightSite site = siteWith("Site", {entryNamed("A")});
        // Missing, not merely empty: the failure tests use has_value() to see that an import did
        // not create a list.
        site.redirects = std::nullopt;
        model->setSite(std::move(site));
    }

    // Writes the bytes to a file and answers the import's open panel with it.
    void chooseFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path file = temporary.path() / name;
        // Binary mode keeps the byte order mark and the invalid bytes of later tests as given. The
        // unnamed stream closes at the end of this statement, so the file is complete before the
        // import reads it.
        std::ofstream(file, std::ios::binary) << bytes;
        scripted.interaction->openPanelAnswers.push_back({file});
    }

    void setRedirects(std::vector<SiteRedirect> redirects) {
        LoomwrightSite site = *model->site();
        site.redirects = std::move(redirects);
        model->setSite(std::move(site));
    }
};

TEST_F(AppModelRedirects, ImportMergesReplacesAndSortsInLocalizedNumericOrder) {
    setRedirects({rule("/Page-10/", "typed/ten"), rule("page-2", "two"), rule("zeta", "z")});
    chooseFile("rules.csv",
               "# old,new\n"
               "old,new,status\n"
               "\n"
               "page-10,/ten/,301\n"
               "same,/same/\n"
               "Alpha https://example.com/a/\n"
               "Alpha /second/\n");
    // Slashes around relative addresses go ("/ten/" becomes "ten") and the third column is
    // ignored. A header gets no special treatment: "old,new,status" becomes a rule from "old" to
    // "new". "same" is dropped because it would lead to itself, and the second "Alpha" line wins
    // over the first. Digits compare as numbers, so "page-2" comes before "page-10".
    model->importRedirects();

    ASSERT_EQ(scripted.interaction->openPanels.size(), 1u);
    EXPECT_EQ(scripted.interaction->openPanels[0].title, QStringLiteral("Import Redirects"));
    EXPECT_EQ(scripted.interaction->openPanels[0].message,
              QStringLiteral("Choose a CSV, text or Cloudflare _redirects file. Each line must contain an old and a "
                             "new address."));
    EXPECT_FALSE(scripted.interaction->openPanels[0].multiple);
    EXPECT_FALSE(model->showingAlert());
    // "/Page-10/" is "Page-10" in normal form, another address than "page-10": it stays, and
    // sorts by what it holds as typed, its slash first.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"/Page-10/", "typed/ten"}, {"Alpha", "second"}, {"old", "new"}, {"page-2", "two"}, {"page-10", "ten"},
        {"zeta", "z"}};
    EXPECT_EQ(addresses(*model), expected);
    EXPECT_TRUE(model->isDirty());
}

TEST_F(AppModelRedirects, ImportReplacesARuleTypedWithSlashesAndKeepsAbsoluteAddresses) {
    setRedirects({rule("/blog/old/", "x")});
    chooseFile("_redirects", "blog/old   https://example.com/new/path/\n");
    // "/blog/old/" and "blog/old" share one normal form, so the imported rule takes the typed
    // one's place. The run of three spaces is one separator, and an absolute address keeps its
    // last slash.
    model->importRedirects();
    const std::vector<std::pair<std::string, std::string>> expected{{"blog/old", "https://example.com/new/path/"}};
    EXPECT_EQ(addresses(*model), expected);
}

TEST_F(AppModelRedirects, AByteOrderMarkIsNoPartOfTheFirstRule) {
    // The last escape ends at "o" because that is no hex digit; an address beginning with a to f
    // would be read as part of the escape.
    chooseFile("rules.csv", "\xEF\xBB\xBFold,new\n");
    model->importRedirects();
    const std::vector<std::pair<std::string, std::string>> expected{{"old", "new"}};
    EXPECT_EQ(addresses(*model), expected);
}

TEST_F(AppModelRedirects, FailuresShowTheirAlertAndChangeNothing) {
    // One bad byte refuses the whole file, though its first line is a good rule. A line of spaces
    // counts as blank. "/a/" and "a" are one address, as are "b" and "/b", so neither line makes a
    // rule.
    const struct {
        const char* why;
        std::string bytes;
        std::string title;
        std::string message;
    } rows[] = {
        {"not UTF-8", "old,new\n\xFF\xFE\n", "Could not import redirects",
         "The file “rules.csv” couldn’t be opened because it isn’t in the UTF-8 text encoding."},
        {"only comments and blank lines", "# a\n\n   \n#b,c\n", "No redirects found",
         "Use two columns or two space-separated addresses per line."},
        {"addresses equal in normal form", "/a/,a\nb /b\n", "No redirects found",
         "Use two columns or two space-separated addresses per line."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Without these resets, the alert of the row before would satisfy this row's check.
        model->setShowingAlert(false);
        model->setIsDirty(false);
        chooseFile("rules.csv", row.bytes);
        model->importRedirects();
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), row.title);
        EXPECT_EQ(model->alertMessage(), row.message);
        EXPECT_FALSE(model->site()->redirects.has_value());
        EXPECT_FALSE(model->isDirty());
    }
}

TEST_F(AppModelRedirects, LinesWithWildcardsOrPlaceholdersAreSkippedAndCounted) {
    std::ifstream fixture(std::filesystem::path(LOOMWRIGHT_FIXTURES) / "redirects" / "_redirects", std::ios::binary);
    chooseFile("_redirects", std::string(std::istreambuf_iterator<char>(fixture), {}));
    model->importRedirects();
    const std::vector<std::pair<std::string, std::string>> expected{{"about/team", "team"},
                                                                    {"old-post", "new-post"}};
    // Lines that can be imported still are; the alert only reports the ones left out.
    EXPECT_EQ(addresses(*model), expected);
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Some redirects were not imported");
    EXPECT_EQ(model->alertMessage(),
              "5 lines were skipped because addresses in them hold a wildcard (*) or a placeholder (:name), which "
              "would redirect other addresses too.");

    model->setShowingAlert(false);
    setRedirects({});
    // The only line is skipped, so the alert joins "No redirects found" with the count, here in
    // the singular.
    chooseFile("_redirects", "/* /index.html 200\n");
    model->importRedirects();
    EXPECT_EQ(model->alertTitle(), "No redirects found");
    EXPECT_EQ(model->alertMessage(),
              "Use two columns or two space-separated addresses per line. 1 line was skipped because an address in "
              "it holds a wildcard (*) or a placeholder (:name), which would redirect other addresses too.");
    EXPECT_TRUE(model->site()->redirects->empty());
}

TEST_F(AppModelRedirects, ACancelledPanelOrAMissingFileChangesNothing) {
    model->setIsDirty(false);
    // No answer is queued, so the panel is cancelled, which raises no alert. The path queued next
    // was never written, and that does raise one.
    model->importRedirects();
    EXPECT_FALSE(model->showingAlert());
    scripted.interaction->openPanelAnswers.push_back({temporary.path() / "gone.csv"});
    model->importRedirects();
    EXPECT_EQ(model->alertTitle(), "Could not import redirects");
    EXPECT_FALSE(model->site()->redirects.has_value());
    EXPECT_FALSE(model->isDirty());
}

// Rules made in one second share their creation time: each row still reaches its own rule,
// through edits, the removal of another and the sort of an import.
TEST_F(AppModelRedirects, EachRuleKeepsItsIdentityThroughEditsRemovalsAndTheImportSort) {
    setRedirects({rule("m-one", "1"), rule("m-two", "2"), rule("m-three", "3")});
    const std::vector<AppModel::RedirectIdentity> before = model->redirectIdentities();
    ASSERT_EQ(before.size(), 3u);
    model->editRedirect(before[1], &SiteRedirect::from, "m-two-edited");
    model->removeRedirect(before[0]);
    EXPECT_EQ(model->redirectIdentities(), (std::vector<AppModel::RedirectIdentity>{before[1], before[2]}));

    chooseFile("rules.csv", "a-first,x\n");
    model->importRedirects();
    const std::vector<AppModel::RedirectIdentity> after = model->redirectIdentities();
    // The sort swaps the two survivors, since "m-three" comes before "m-two-edited". An identity
    // tied to position would now point at the wrong rule.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"a-first", "x"}, {"m-three", "3"}, {"m-two-edited", "2"}};
    ASSERT_EQ(addresses(*model), expected);
    EXPECT_EQ(after[1], before[2]);
    EXPECT_EQ(after[2], before[1]);
    model->editRedirect(before[2], &SiteRedirect::to, "three");
    EXPECT_EQ((*model->site()->redirects)[1].to, "three");

    // An unknown identity changes no rule but counts as an edit.
    model->setIsDirty(false);
    model->removeRedirect(before[0]);
    EXPECT_EQ(model->site()->redirects->size(), 3u);
    EXPECT_TRUE(model->isDirty());
}

TEST_F(AppModelRedirects, RulesAddedElsewhereGetIdentitiesOfTheirOwn) {
    model->addRedirect();
    model->addRedirect();
    const std::vector<AppModel::RedirectIdentity> identities = model->redirectIdentities();
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_NE(identities[0], identities[1]);
    // An edit stores the address as typed, slashes included, where an import would trim it.
    model->editRedirect(identities[1], &SiteRedirect::to, "/second/");
    EXPECT_EQ((*model->site()->redirects)[0].to, "new-address");
    EXPECT_EQ((*model->site()->redirects)[1].to, "/second/");
}

}  // namespace
}  // namespace loomwright
