/*
 * Checks the sheet that lists a site's languages for one entry, opens or creates the version in
 * each and adds new languages. The sheet works directly on the model, so the tests click its
 * buttons and then read the selection, the new drafts and the site's language list. Rows and
 * buttons are found afresh through the widget tree rather than kept. The last test goes through
 * the window, which shows the sheet for the selected entry and keeps a flag saying whether it is
 * open.
 */
#include "app/editor/EntryLanguagesView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

// The default locale belongs to the whole process. saved_ is filled when the fixture is
// constructed, before SetUp switches to English, and TearDown puts it back even after a test has
// gone on to German.
class EntryLanguagesSheet : public ::testing::Test {
protected:
    void SetUp() override { setLocale("en_US"); }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }
    // Language names come from the default locale.
    static void setLocale(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    void openSite() {
        SiteEntry a = testing::entryNamed("a", "Harbour");
        LoomwrightSite site = testing::siteWith("Site", {a});
        // German is the one stored language. The site's own English still gets a row in the sheet.
        site.languages = std::vector<SiteLanguage>{SiteLanguage{"de", "Deutsch"}};
        model.setSite(site);
        model.setSelectedEntryID("a");
        model.setSelectedEntryIDs({"a"});
    }
    QWidget* row(EntryLanguagesView& sheet, const char* code) {
        // Rows are found by object name, for example "languageRow-de"; the result is null when the
        // sheet has no such row.
        return sheet.findChild<QWidget*>(QStringLiteral("languageRow-") + QString::fromLatin1(code));
    }
    // Accepts null, so that it can be wrapped around row(). It also returns null for a row without
    // a button, which is how the current language's row looks.
    QPushButton* button(QWidget* row) { return row ? row->findChild<QPushButton*>() : nullptr; }
    // Returns a copy, with an absent list read as an empty one.
    std::vector<SiteLanguage> languages() const { return model.site()->languages.value_or(std::vector<SiteLanguage>{}); }

    icu::Locale saved_ = icu::Locale::getDefault();
    testing::ScriptedServices services;
    AppModel model{services.services()};
};

TEST_F(EntryLanguagesSheet, listsTheSitesLanguagesWithTheEntrysVersions) {
    openSite();
    EntryLanguagesView sheet(model, "a");
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(620, 500));
    ASSERT_NE(row(sheet, "en"), nullptr);
    EXPECT_EQ(button(row(sheet, "en")), nullptr);
    bool current = false;
    for (QLabel* label : row(sheet, "en")->findChildren<QLabel*>()) current |= label->text() == "Current";
    EXPECT_TRUE(current);
    ASSERT_NE(button(row(sheet, "de")), nullptr);
    EXPECT_EQ(button(row(sheet, "de"))->text(), "Create Draft");

    // Creating a draft selects it and closes the sheet.
    button(row(sheet, "de"))->click();
    EXPECT_FALSE(sheet.isVisible());
    const SiteEntry* draft = model.selectedEntry();
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->languageCode, "de");
    // The language in the title is named in the default locale, "German", and not by the site's
    // own name for it, "Deutsch".
    EXPECT_EQ(draft->title, "Harbour — German");

    // From the draft, the original is there to open.
    EntryLanguagesView again(model, draft->id);
    again.show();
    ASSERT_NE(button(row(again, "en")), nullptr);
    EXPECT_EQ(button(row(again, "en"))->text(), "Open");
    // Opening an existing version selects it and closes the sheet, just as creating one does.
    button(row(again, "en"))->click();
    EXPECT_EQ(model.selectedEntryID(), "a");
    EXPECT_FALSE(again.isVisible());

    // An entry that is gone shows the placeholder.
    EntryLanguagesView gone(model, "missing");
    EXPECT_EQ(gone.findChild<QStackedWidget*>()->currentWidget()->objectName(), "entryUnavailable");
}

TEST_F(EntryLanguagesSheet, addsLanguagesByCodeWithTheirNames) {
    openSite();
    EntryLanguagesView sheet(model, "a");
    sheet.show();
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    QTest::keyClicks(sheet.newLanguageCode(), "  ");
    // Spaces alone do not count as a code, so the button stays disabled.
    EXPECT_FALSE(sheet.addButton()->isEnabled());

    // A region part is dropped; a blank name becomes the language's name in the user's language.
    sheet.newLanguageCode()->setText(QStringLiteral("pt_BR"));
    ASSERT_TRUE(sheet.addButton()->isEnabled());
    sheet.addButton()->click();
    ASSERT_EQ(languages().size(), 2u);
    EXPECT_EQ(languages()[1], (SiteLanguage{"pt", "Portuguese"}));
    EXPECT_TRUE(sheet.newLanguageCode()->text().isEmpty());
    ASSERT_NE(button(row(sheet, "pt")), nullptr);
    EXPECT_EQ(button(row(sheet, "pt"))->text(), "Create Draft");

    // The locale changes while the sheet is open, so the name must be looked up when the language
    // is added. "NL-be" is also brought to lower case and loses its region.
    setLocale("de_DE");
    sheet.newLanguageCode()->setText(QStringLiteral("NL-be"));
    sheet.addButton()->click();
    EXPECT_EQ(languages().back(), (SiteLanguage{"nl", "Niederländisch"}));

    // A typed name is kept, trimmed.
    sheet.newLanguageCode()->setText(QStringLiteral("da"));
    sheet.newLanguageName()->setText(QStringLiteral("  Dansk "));
    sheet.addButton()->click();
    EXPECT_EQ(languages().back(), (SiteLanguage{"da", "Dansk"}));

    // A code the site has, its own language included, adds nothing; both fields still empty.
    const std::size_t count = languages().size();
    // "--__" leaves no code at all, "DE" is the stored "de" in capitals, and "pt-PT" without its
    // region is the "pt" added above. The button is still enabled for them, and the fields are
    // emptied.
    for (const char* code : {"--__", "DE", "pt-PT"}) {
        sheet.newLanguageCode()->setText(QString::fromLatin1(code));
        sheet.newLanguageName()->setText(QStringLiteral("Other"));
        sheet.addButton()->click();
        EXPECT_EQ(languages().size(), count) << code;
        EXPECT_TRUE(sheet.newLanguageName()->text().isEmpty());
    }
}

TEST_F(EntryLanguagesSheet, theWindowPresentsItForTheSelectedEntryAndReturnClosesIt) {
    openSite();
    ContentView view(model, {});
    view.resize(ContentView::minimumWindowSize);
    view.show();
    view.setShowingEntryLanguages(true);
    auto* sheet = qobject_cast<EntryLanguagesView*>(view.entryLanguagesSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->entryID(), "a");
    QTest::keyClick(sheet, Qt::Key_Return);
    // The key press closes the sheet and resets the window's flag at once, before any queued
    // events run.
    EXPECT_FALSE(view.showingEntryLanguages);
    QApplication::processEvents();

    // Without a selected entry nothing is presented.
    model.setSelectedEntryID(std::nullopt);
    model.setSelectedEntryIDs({});
    // Delivers pending deleteLater calls, which processEvents alone need not do. Without it the
    // sheet closed above might still exist when the null check below runs.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view.setShowingEntryLanguages(true);
    EXPECT_EQ(view.entryLanguagesSheet(), nullptr);
    // The flag was just set to true, and must fall back to false when there is no entry to show.
    EXPECT_FALSE(view.showingEntryLanguages);
}

}  // namespace
}  // namespace loomwright
