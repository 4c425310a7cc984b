/*
 * Checks how AppModel edits a site's shared parts: reusable blocks, global sections and languages.
 * Each test puts a known site into the model, calls one operation and compares the whole stored
 * result, along with the flag for unsaved changes and the content revision where they matter. The
 * fixture clears that flag after its own edits, so a set flag comes from the operation under test.
 * Lists may be absent as well as empty, and the tests keep the two cases apart.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/support/UUID.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

// Works by a round trip: the text must parse and then print back exactly the same. An identifier
// in another letter case or form fails the comparison even if the parser accepts it.
bool isUpperCaseUUID(const std::string& id) {
    const std::optional<UUID> parsed = UUID::parse(id);
    return parsed && parsed->uuidString() == id;
}

class AppModelLibrary : public testing::ModelOnProject {
protected:
    void SetUp() override {
        // Language names come from the default locale.
        saved_ = icu::Locale::getDefault();
        // ICU functions return at once when given a status that already holds an error, so it has
        // to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        model->setSite(siteWith("Site", {entryNamed("A"), entryNamed("B")}));
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow. GoogleTest runs this even after a failed assertion in the test body.
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

    // Edits a copy and stores it whole, then clears the unsaved flag so that later checks see only
    // the tested call. It needs an open site, because the optional is dereferenced without a
    // check.
    void change(const std::function<void(LoomwrightSite&)>& edit) {
        LoomwrightSite site = *model->site();
        edit(site);
        model->setSite(std::move(site));
        model->setIsDirty(false);
    }

private:
    icu::Locale saved_;
};

TEST_F(AppModelLibrary, NewBlocksAndSectionsAreAppendedWithTheirDefaults) {
    change([](LoomwrightSite& site) {
        // Starting from absent lists shows that the first addition creates the list as well as the
        // record.
        site.reusableBlocks = std::nullopt;
        site.globalSections = std::nullopt;
    });
    model->addReusableBlock();
    ASSERT_TRUE(model->site()->reusableBlocks);
    ASSERT_EQ(model->site()->reusableBlocks->size(), 1u);
    // A copy, not a reference: the second addition may move the vector's storage, and the first
    // block is compared again after it.
    const SiteReusableBlock block = model->site()->reusableBlocks->front();
    EXPECT_TRUE(isUpperCaseUUID(block.id));
    EXPECT_EQ(block.name, "New Block");
    EXPECT_EQ(block.markdown, "");
    EXPECT_TRUE(model->isDirty());
    model->addReusableBlock();
    EXPECT_EQ(model->site()->reusableBlocks->front(), block);
    EXPECT_EQ(model->site()->reusableBlocks->size(), 2u);

    model->addGlobalSection();
    ASSERT_TRUE(model->site()->globalSections);
    ASSERT_EQ(model->site()->globalSections->size(), 1u);
    const SiteGlobalSection& section = model->site()->globalSections->front();
    EXPECT_TRUE(isUpperCaseUUID(section.id));
    EXPECT_EQ(section.name, "New Section");
    EXPECT_EQ(section.placement, SiteGlobalSectionPlacement::beforeEntry);
    EXPECT_EQ(section.markdown, "");
    EXPECT_TRUE(section.isEnabled);
}

TEST_F(AppModelLibrary, UpdatesReplaceTheFirstRecordWholeAndIgnoreUnknownOnes) {
    change([](LoomwrightSite& site) {
        site.reusableBlocks = std::vector<SiteReusableBlock>{{"b", "One", "1"}, {"c", "Two", "2"}, {"b", "Dup", "3"}};
        site.globalSections = std::nullopt;
    });
    const LoomwrightSite before = *model->site();
    const int revision = model->contentRevision();
    model->updateReusableBlock({"zz", "Unknown", "x"});
    // The identifier "b" belongs to a block here, and there is no section list. The call must
    // neither touch that block nor create a list.
    model->updateGlobalSection(SiteGlobalSection{"b", "Section", SiteGlobalSectionPlacement::footer, "x", true});
    EXPECT_EQ(*model->site(), before);
    EXPECT_EQ(model->contentRevision(), revision);
    EXPECT_FALSE(model->isDirty());

    // Two blocks share the identifier "b". Only the first is replaced, in its place, and "Dup"
    // keeps its text.
    model->updateReusableBlock({"b", "Renamed", "new text"});
    EXPECT_EQ(*model->site()->reusableBlocks,
              (std::vector<SiteReusableBlock>{{"b", "Renamed", "new text"}, {"c", "Two", "2"}, {"b", "Dup", "3"}}));
    EXPECT_TRUE(model->isDirty());

    change([](LoomwrightSite& site) {
        site.globalSections = std::vector<SiteGlobalSection>{
            {"s", "Top", SiteGlobalSectionPlacement::homepageTop, "top", true}};
    });
    // Every field but the identifier differs from the stored section, so a field that was not
    // carried over would show.
    const SiteGlobalSection edited{"s", "Footer", SiteGlobalSectionPlacement::footer, "bottom", false};
    model->updateGlobalSection(edited);
    EXPECT_EQ(*model->site()->globalSections, std::vector<SiteGlobalSection>{edited});
    EXPECT_TRUE(model->isDirty());
}

TEST_F(AppModelLibrary, DeletingRemovesEveryRecordWithTheIdentifierAndLeavesMarkers) {
    change([](LoomwrightSite& site) {
        site.reusableBlocks = std::vector<SiteReusableBlock>{{"b", "One", "1"}, {"c", "Two", "2"}, {"b", "Dup", "3"}};
        site.globalSections = std::nullopt;
        site.entries[0].markdown = "Text\n\n{{block:b}}";
    });
    // Unlike an update, deleting takes both blocks with the identifier "b". The marker in the
    // entry's text stays, so no content is rewritten behind the user's back.
    model->deleteReusableBlock("b");
    EXPECT_EQ(*model->site()->reusableBlocks, (std::vector<SiteReusableBlock>{{"c", "Two", "2"}}));
    EXPECT_EQ(model->site()->entries[0].markdown, "Text\n\n{{block:b}}");
    EXPECT_TRUE(model->isDirty());

    // Cleared so that the flag checked below can come only from deleting the section.
    model->setIsDirty(false);
    model->deleteGlobalSection("s");
    EXPECT_EQ(model->site()->globalSections, std::nullopt);
    EXPECT_TRUE(model->isDirty());  // the funnel counts it, though nothing changed
}

TEST_F(AppModelLibrary, InsertingABlockAppendsItsMarkerToTheEditedEntry) {
    const SiteReusableBlock block{"B1", "Sign-off", "Thanks!"};
    // A blank line separates existing text from the marker, and an empty body gets the marker
    // alone. In the HTML row the converted text ends with a line break of its own, which makes
    // three in a row.
    const struct {
        const char* why;
        std::optional<std::string> markdown;
        std::string html;
        std::optional<std::string> expected;
    } rows[] = {
        {"empty Markdown", "", "", "{{block:B1}}"},
        {"one word", "Hello", "", "Hello\n\n{{block:B1}}"},
        {"Markdown wins over HTML", "Text", "<p>Other</p>", "Text\n\n{{block:B1}}"},
        {"HTML only: converted first", std::nullopt, "<p>Hello <strong>there</strong></p>",
         "Hello **there**\n\n\n{{block:B1}}"},
        {"no body at all", std::nullopt, "", "{{block:B1}}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        change([&](LoomwrightSite& site) {
            site.entries[1].markdown = row.markdown;
            site.entries[1].html = row.html;
        });
        select("B");
        model->insertReusableBlock(block);
        EXPECT_EQ(stored("B").markdown, row.expected);
        // The HTML stays as it was even when it has just been converted to Markdown.
        EXPECT_EQ(stored("B").html, row.html);
        EXPECT_EQ(stored("A"), entryNamed("A"));
        EXPECT_TRUE(model->isDirty());
    }

    // With no entry selected there is nowhere to put the marker, so the site must stay equal.
    model->setSelectedEntryID(std::nullopt);
    const LoomwrightSite before = *model->site();
    model->insertReusableBlock(block);
    EXPECT_EQ(*model->site(), before);
}

TEST_F(AppModelLibrary, AddingALanguageNormalisesItsCodeAndSkipsKnownOnes) {
    change([](LoomwrightSite& site) {
        site.locale = "en_US";
        site.languages = std::nullopt;  // the default language is not listed
    });
    // The rows build on one another: each expected list is the state after all calls so far. Codes
    // are cut to their language, so "de-AT" finds "de" already there and "EN_gb" is the site's own
    // "en". An empty name is filled in from ICU, and a given one is trimmed, the no-break space
    // included.
    const struct {
        const char* code;
        const char* name;
        std::vector<SiteLanguage> expected;
    } rows[] = {
        {"DE", "", {{"de", "German"}}},
        {"de-AT", "Österreichisch", {{"de", "German"}}},
        {"en", "English", {{"de", "German"}}},  // the site's own language
        {"EN_gb", "", {{"de", "German"}}},
        {"pt_BR", " \u00a0Português\n", {{"de", "German"}, {"pt", "Português"}}},
        {"", "", {{"de", "German"}, {"pt", "Português"}}},  // nothing left is "en"
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const int revision = model->contentRevision();
        model->addLanguage(row.code, row.name);
        ASSERT_TRUE(model->site()->languages);
        EXPECT_EQ(*model->site()->languages, row.expected);
        // The revision grows even for a language that was skipped, so it is no sign that the list
        // changed.
        EXPECT_GT(model->contentRevision(), revision);
    }
}

TEST_F(AppModelLibrary, WithoutASiteNothingHappens) {
    model->setSite(std::nullopt);
    model->addReusableBlock();
    model->addGlobalSection();
    model->updateReusableBlock({"b", "x", "y"});
    model->deleteReusableBlock("b");
    model->addLanguage("de", "");
    EXPECT_FALSE(model->site());
    EXPECT_FALSE(model->isDirty());
    // Nothing may be left waiting in the scheduler either, where it would run later without a
    // site.
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
}

}  // namespace
}  // namespace loomwright
