/*
 * Checks how edits made through an AppModel reach the site it holds and what they leave behind:
 * the content revision, the dirty and build flags, the waiting preview, the siteChanged signal and
 * the filtered entry list. A typical test loads a site, selects an entry, notes the state, edits
 * through one of the model's update calls and compares the stored entry with what it should now
 * be. The entry edits take no identifier, so the selection has to be made first. Body edits are
 * counted in UTF-16 units while the body is stored as UTF-8, so the text tests carry a QString
 * through the same edits as the reference.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QString>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

// An entry whose body is HTML markup only, one whose HTML is plain words, and one with Markdown.
LoomwrightSite siteWithEachKindOfBody() {
    SiteEntry htmlOnly = entryNamed("html");
    htmlOnly.html = "<p>Imported</p>";
    SiteEntry plain = entryNamed("plain");
    plain.html = "just words";
    SiteEntry markdown = entryNamed("markdown");
    markdown.html = "<p>Old</p>";
    markdown.markdown = "Old";
    return siteWith("Site", {htmlOnly, plain, markdown});
}

// Adds nothing to the shared fixture but a suite name. The model, the scripted scheduler and
// helpers such as select, stored, open and advance are inherited from it.
class AppModelEditing : public testing::ModelOnProject {};

SiteCustomTheme themeNamed(std::string id) {
    SiteCustomTheme theme;
    theme.id = std::move(id);
    theme.name = "Theme " + theme.id;
    theme.accentColor = "#111111";
    theme.headingScale = 1.2;
    return theme;
}

// The scheduler count proves that neither a preview nor an autosave was queued, which the flags
// alone would not show.
TEST_F(AppModelEditing, WithoutASiteNoFunnelDoesAnything) {
    const std::pair<const char*, std::function<void(AppModel&)>> funnels[] = {
        {"updateSite", [](AppModel& model) { model.updateSite([](LoomwrightSite&) {}); }},
        {"updateEntry", [](AppModel& model) { model.updateEntry([](SiteEntry&) {}); }},
        {"updateSelectedEntries", [](AppModel& model) { model.updateSelectedEntries([](SiteEntry&) {}); }},
        {"updateSelectedContent", [](AppModel& model) { model.updateSelectedContent("text"); }},
        {"replaceSelectedContent", [](AppModel& model) { model.replaceSelectedContent(0, 0, "text"); }},
    };
    for (const auto& [name, funnel] : funnels) {
        SCOPED_TRACE(name);
        // Both forms of selection are filled in, so the missing site is the only thing left that
        // can stop a funnel.
        model->setSelectedEntryID("A");
        model->setSelectedEntryIDs({"A"});
        const int revision = model->contentRevision();
        funnel(*model);
        EXPECT_EQ(model->contentRevision(), revision);
        EXPECT_FALSE(model->isDirty());
        EXPECT_FALSE(model->buildNeedsUpdate());
        EXPECT_FALSE(model->hasPendingPreviewChanges());
        EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
    }
}

// Unlike the test above there is a site here, and both the single selection and the set are empty,
// so none of the three calls has an entry to act on.
TEST_F(AppModelEditing, TheEntryFunnelsNeedASelection) {
    model->setSite(siteWith("Site", {entryNamed("A"), entryNamed("B")}));
    model->setSelectedEntryID(std::nullopt);
    model->setSelectedEntryIDs({});
    const int revision = model->contentRevision();
    model->updateEntry([](SiteEntry& entry) { entry.title = "Changed"; });
    model->updateSelectedEntries([](SiteEntry& entry) { entry.title = "Changed"; });
    model->updateSelectedContent("text");
    EXPECT_EQ(model->contentRevision(), revision);
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);

    // Identifiers that match no entry still count as an edit of the site.
    model->setSelectedEntryIDs({"gone"});
    // The revision rises by one and a full preview is due although the callback has no entry to
    // run on; the title checked last is still the one entryNamed gave.
    model->updateSelectedEntries([](SiteEntry& entry) { entry.title = "Changed"; });
    EXPECT_EQ(model->contentRevision(), revision + 1);
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->buildNeedsUpdate());
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
    EXPECT_EQ(model->site()->entries[0].title, "Entry A");
}

// The rows share one model and their edits add up: the title becomes "New", the body becomes
// "Body", and the insertion at 4 then lands at its end to give "Body!". Moving the
// replaceSelectedContent row ahead of updateSelectedContent would leave it without those four
// units.
TEST_F(AppModelEditing, EachFunnelMarksTheChangeAndSchedulesItsPreview) {
    struct Row {
        const char* name;
        std::function<void(AppModel&)> edit;
        // The preview expected to be waiting after the edit. A change to the body asks only for
        // the selected entry, the other edits for the full site.
        AppModel::PreviewScope scope;
    };
    const Row rows[] = {
        {"updateSite, changing nothing", [](AppModel& m) { m.updateSite([](LoomwrightSite&) {}); },
         AppModel::PreviewScope::fullSite()},
        {"updateEntry", [](AppModel& m) { m.updateEntry([](SiteEntry& e) { e.title = "New"; }); },
         AppModel::PreviewScope::fullSite()},
        {"updateSelectedEntries", [](AppModel& m) { m.updateSelectedEntries([](SiteEntry& e) { e.title = "New"; }); },
         AppModel::PreviewScope::fullSite()},
        {"markContentChanged", [](AppModel& m) { m.markContentChanged(); }, AppModel::PreviewScope::fullSite()},
        {"updateSelectedContent", [](AppModel& m) { m.updateSelectedContent("Body"); },
         AppModel::PreviewScope::entry("B")},
        {"replaceSelectedContent", [](AppModel& m) { m.replaceSelectedContent(4, 0, "!"); },
         AppModel::PreviewScope::entry("B")},
    };
    open({entryNamed("A"), entryNamed("B")}, "B");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both flags are put back by hand and the waiting preview is run off by moving time on, so
        // whatever is set afterwards comes from this row alone.
        model->setIsDirty(false);
        model->setBuildNeedsUpdate(false);
        advance(20);  // whatever the previous row scheduled has run
        ASSERT_FALSE(model->hasPendingPreviewChanges());
        const int revision = model->contentRevision();
        row.edit(*model);
        // markContentChanged sets the flags but leaves the revision alone. The name is wrapped in
        // a std::string so that the text is compared and not two pointers.
        EXPECT_EQ(model->contentRevision(), revision + (row.name == std::string("markContentChanged") ? 0 : 1));
        EXPECT_TRUE(model->isDirty());
        EXPECT_TRUE(model->buildNeedsUpdate());
        EXPECT_EQ(model->pendingPreviewScope(), row.scope);
        // The preview and the autosave wait, nothing else.
        EXPECT_EQ(scripted.scheduler->pendingCount(), 2u);
    }
    EXPECT_EQ(stored("B").title, "New");
    EXPECT_EQ(stored("B").markdown, "Body!");
    EXPECT_EQ(stored("A").title, "Entry A");
}

// The typed text looks like HTML in every row, so the outcome can only depend on the body the
// entry already has: markup without Markdown is replaced in place, while plain words or existing
// Markdown send the text to the markdown field and leave the HTML as it was.
TEST_F(AppModelEditing, TheBodyGoesToMarkdownUnlessTheEntryIsHTMLOnly) {
    model->setSite(siteWithEachKindOfBody());

    const struct {
        const char* id;
        std::string html;
        std::optional<std::string> markdown;
    } rows[] = {
        {"html", "<p>Typed</p>", std::nullopt},
        {"plain", "just words", "<p>Typed</p>"},
        {"markdown", "<p>Old</p>", "<p>Typed</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        select(row.id);
        const SiteEntry before = stored(row.id);
        model->updateSelectedContent("<p>Typed</p>");
        // Starts from the entry as stored and changes just the two body fields, so the comparison
        // covers the rest of the entry as well.
        SiteEntry expected = before;
        expected.html = row.html;
        expected.markdown = row.markdown;
        EXPECT_EQ(stored(row.id), expected);  // no other field, not the update time
    }
}

TEST_F(AppModelEditing, AnUnchangedTextRaisesTheRevisionButNotifiesNobody) {
    SiteEntry entry = entryNamed("A");
    entry.markdown = "Same";
    model->setSite(siteWith("Site", {entry}));
    select("A");
    // Created after the site is set and the entry selected, so signals from that preparation are
    // not counted.
    QSignalSpy siteChanged(model.get(), &AppModel::siteChanged);
    const int revision = model->contentRevision();
    model->updateSelectedContent("Same");
    model->updateEntry([](SiteEntry&) {});
    EXPECT_EQ(siteChanged.count(), 0);
    // One step for the identical text and one for the callback that does nothing: the revision
    // counts edits made, siteChanged only those that altered something.
    EXPECT_EQ(model->contentRevision(), revision + 2);
    model->updateSelectedContent("Other");
    EXPECT_EQ(siteChanged.count(), 1);
    EXPECT_TRUE(model->isDirty());
}

TEST_F(AppModelEditing, OnlyTheSiteFunnelKeepsTheActiveThemeInStep) {
    LoomwrightSite site = siteWith("Site", {entryNamed("A")});
    site.customThemes = std::vector{themeNamed("one"), themeNamed("two")};
    // Differs from the "#111111" of both themes on purpose of the last row: had the entry edit or
    // setSite copied the appearance, theme two would read "#000000" there.
    site.accentColor = "#000000";
    const auto changeAccent = [](AppModel& m) { m.updateSite([](LoomwrightSite& s) { s.accentColor = "#ABCDEF"; }); };
    const auto changeEntry = [](AppModel& m) { m.updateEntry([](SiteEntry& e) { e.title = "Changed"; }); };
    const struct {
        const char* name;
        std::optional<std::string> active;
        std::function<void(AppModel&)> edit;
        std::string oneAccent, twoAccent;
    } rows[] = {
        {"the active theme follows", "two", changeAccent, "#111111", "#ABCDEF"},
        {"an active theme that does not exist", "missing", changeAccent, "#111111", "#111111"},
        {"no active theme", std::nullopt, changeAccent, "#111111", "#111111"},
        {"an entry edit", "two", changeEntry, "#111111", "#111111"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The local site is never edited by the model, so setting it again gives each row two
        // themes with their starting accents; only the active identifier differs.
        site.activeCustomThemeID = row.active;
        model->setSite(site);
        select("A");
        row.edit(*model);
        EXPECT_EQ(model->site()->customThemes->at(0).accentColor, row.oneAccent);
        EXPECT_EQ(model->site()->customThemes->at(1).accentColor, row.twoAccent);
    }
}

// Calls the static hook on a plain site, without a model. The site and the theme disagree on each
// value checked: the heading scale stays 1.2 against the site's 1.5 and the body font size stays
// unset against 19, while accent, brand font size and content width are taken over.
TEST_F(AppModelEditing, TheThemeHookCopiesTheAppearanceButNotTheScales) {
    LoomwrightSite site = siteWith("Site", {});
    site.customThemes = std::vector{themeNamed("one")};
    site.activeCustomThemeID = "one";
    site.headingScale = 1.5;
    site.brandFontSize = 30;
    site.bodyFontSize = 19;
    site.contentWidth = SiteContentWidth{};
    site.accentColor = "#123456";
    AppModel::synchronizeActiveCustomThemeAppearance(site);
    const SiteCustomTheme& theme = site.customThemes->front();
    EXPECT_EQ(theme.accentColor, "#123456");
    EXPECT_EQ(theme.brandFontSize, 30);
    EXPECT_EQ(theme.contentWidth, site.contentWidth);
    EXPECT_EQ(theme.headingScale, 1.2);
    EXPECT_EQ(theme.bodyFontSize, std::nullopt);
    EXPECT_EQ(theme.name, "Theme one");
}

// The position of C changes with each row: it starts at index 2, is at 0 after the reversal, at 1
// once D is in front and at 0 again when D is gone. Text written to a remembered index would land
// in another entry, which the inner loop would catch as a body that should still be unset.
TEST_F(AppModelEditing, TypingFollowsTheEditedEntryWhenTheListChanges) {
    model->setSite(siteWith("Site", {entryNamed("A"), entryNamed("B"), entryNamed("C")}));
    select("C");
    // Makes a first edit while C is still last, so that anything the model remembers from it is
    // out of date when the rows begin.
    model->updateSelectedContent("C once");
    const struct {
        const char* name;
        std::function<void(LoomwrightSite&)> change;
    } rows[] = {
        {"reversed", [](LoomwrightSite& site) { std::ranges::reverse(site.entries); }},
        {"one added in front", [](LoomwrightSite& site) { site.entries.insert(site.entries.begin(), entryNamed("D")); }},
        {"that one removed again", [](LoomwrightSite& site) { site.entries.erase(site.entries.begin()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model->updateSite(row.change);
        model->updateSelectedContent(std::string("C after ") + row.name);
        EXPECT_EQ(stored("C").markdown, std::string("C after ") + row.name);
        for (const SiteEntry& entry : model->site()->entries) {
            if (entry.id == "C") continue;
            EXPECT_EQ(entry.markdown, std::nullopt) << entry.id;
        }
    }
    // A body edit with a selection that matches no entry is dropped without raising the revision,
    // whereas updateSelectedEntries counts such a call as an edit.
    select("gone");
    const int revision = model->contentRevision();
    model->updateSelectedContent("nowhere");
    EXPECT_EQ(model->contentRevision(), revision);
}

// The model's body after an edit of the editor's text, made on the editor's side too.
QString edited(const QString& text, int location, int length, const QString& replacement) {
    // QString::replace works in place, hence the copy. It counts in UTF-16 units, the same measure
    // replaceSelectedContent takes.
    return QString(text).replace(location, length, replacement);
}

// Each row edits the text left by the rows above it, so its numbers hold only in this order. The
// accent, for example, starts at unit 1 but is deleted at 2, because the first row has put ">" in
// front of it.
TEST_F(AppModelEditing, AnEditOfTheTextReplacesItsUTF16RangeInTheBody) {
    // "e" and a combining acute, a waving hand (two UTF-16 units), a CJK character and text.
    const QString start = QStringLiteral("e\u0301 \U0001F44B \u4f60 words");
    SiteEntry entry = entryNamed("A");
    entry.markdown = start.toStdString();
    open({entry}, "A");
    QString editor = start;
    // A negative location counts from the end (-1: the end); a negative length reaches it.
    const struct {
        const char* name;
        int location, length;
        QString replacement;
    } rows[] = {
        {"insert at the start", 0, 0, QStringLiteral(">")},
        {"insert in the middle, after the emoji", 6, 0, QStringLiteral("!")},
        {"insert at the end", -1, 0, QStringLiteral(".\n")},
        {"delete the combining accent", 2, 1, {}},
        {"delete the emoji", 3, 2, {}},
        {"replace across the CJK character", 3, 3, QStringLiteral("\u00e9\U0001F600")},
        {"delete at the start", 0, 1, {}},
        {"delete at the end", -3, 2, {}},
        {"replace everything", 0, -1, QStringLiteral("a\u00a0b")},
        {"type into the emptied text", -1, 0, QStringLiteral("c\u0327")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // With 13 units in the editor, -3 becomes 13 + 1 - 3 = 11, so a length of 2 takes the last
        // two units. The extra one is what lets -1 mean the position after the last unit.
        const int location = row.location < 0 ? int(editor.size()) + 1 + row.location : row.location;
        const int length = row.length < 0 ? int(editor.size()) - location : row.length;
        ASSERT_LE(location + length, editor.size());
        // Copied before the edit, since the answered range refers to the old bytes.
        const std::string before = *stored("A").markdown;
        const auto replaced = model->replaceSelectedContent(std::size_t(location), std::size_t(length),
                                                            row.replacement.toStdString());
        editor = edited(editor, location, length, row.replacement);
        EXPECT_EQ(QString::fromStdString(*stored("A").markdown), editor);
        // The bytes answered are the ones that changed, so that the caller can follow.
        ASSERT_TRUE(replaced);
        // Offset and length are bytes of the old body, not UTF-16 units. Deleting the emoji is
        // asked for as location 3, length 2 and answered as offset 3, length 4, because its two
        // units take four bytes in UTF-8.
        EXPECT_EQ(std::string(before).replace(replaced->offset, replaced->length, row.replacement.toStdString()),
                  *stored("A").markdown);
    }
}

// A range must start and end on character boundaries and lie inside the text. In the first body
// the emoji fills units 0 and 1 and "!" is unit 2, so 1 is inside a pair, 3 is the end, and 3 plus
// a length of 1 runs over it.
TEST_F(AppModelEditing, AnEditThatDoesNotFitTheBodyChangesNothing) {
    SiteEntry entry = entryNamed("A");
    entry.markdown = "\U0001F44B!";  // three UTF-16 units
    SiteEntry malformed = entryNamed("B");
    // The byte 0xff never occurs in UTF-8. Even an insertion at 0, ahead of the bad byte, is
    // refused.
    malformed.markdown = std::string("ok \xff");
    model->setSite(siteWith("Site", {entry, malformed}));
    const struct {
        const char* name;
        std::string id;
        std::size_t location, length;
    } rows[] = {
        {"between the halves of the emoji", "A", 1, 0},
        {"ending between them", "A", 0, 1},
        {"past the end", "A", 3, 1},
        {"starting past the end", "A", 4, 0},
        {"a body that is not UTF-8", "B", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        select(row.id);
        // Cleared for each row so that a refused edit which still marked the model dirty would
        // show.
        model->setIsDirty(false);
        const SiteEntry before = stored(row.id);
        const int revision = model->contentRevision();
        EXPECT_EQ(model->replaceSelectedContent(row.location, row.length, "x"), std::nullopt);
        EXPECT_EQ(stored(row.id), before);
        EXPECT_EQ(model->contentRevision(), revision);
        EXPECT_FALSE(model->isDirty());
    }
    // The end exactly is inside.
    select("A");
    EXPECT_TRUE(model->replaceSelectedContent(3, 0, "?"));
    EXPECT_EQ(stored("A").markdown, "\U0001F44B!?");
}

// Partial edits choose between HTML and Markdown as updateSelectedContent does. For the plain
// entry the HTML is the starting text: "!" goes into a copy of "just words" that becomes the
// Markdown, and the HTML itself stays.
TEST_F(AppModelEditing, EditsGoWhereWholeTextsGo) {
    model->setSite(siteWithEachKindOfBody());
    const struct {
        const char* id;
        std::string html;
        std::optional<std::string> markdown;
    } rows[] = {
        {"html", "<p>Imported!</p>", std::nullopt},
        {"plain", "just words", "just! words"},
        {"markdown", "<p>Old</p>", "Old!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        select(row.id);
        const SiteEntry before = stored(row.id);
        // The places fall after "<p>Imported" (3 + 8 = 11), after "just" and at the end of "Old".
        const std::size_t at = std::string_view(row.id) == "html" ? 11 : std::string_view(row.id) == "plain" ? 4 : 3;
        model->replaceSelectedContent(at, 0, "!");
        SiteEntry expected = before;
        expected.html = row.html;
        expected.markdown = row.markdown;
        EXPECT_EQ(stored(row.id), expected);
    }
    // Inserting nothing where a body was taken from the HTML still makes it Markdown.
    SiteEntry other = entryNamed("other");
    other.html = "words";
    model->setSite(siteWith("Site", {other}));
    select("other");
    QSignalSpy siteChanged(model.get(), &AppModel::siteChanged);
    // The text is the same before and after, yet the markdown field goes from unset to "words", so
    // the entry has changed and one signal is due.
    model->replaceSelectedContent(0, 0, "");
    EXPECT_EQ(stored("other").markdown, "words");
    EXPECT_EQ(siteChanged.count(), 1);
    model->replaceSelectedContent(0, 1, "w");
    EXPECT_EQ(siteChanged.count(), 1);  // the same character again changes nothing
}

// Applies the same 600 edits to the model and to a QString and expects them to agree. An offset
// that was wrong after one edit would put later ones in the wrong place or have them refused.
TEST_F(AppModelEditing, ALongRunOfEditsKeepsTheBodyEqualToTheEditorsText) {
    // Long enough for many marks of the offset index, with characters of every UTF-8 length.
    QString editor;
    for (int line = 0; line < 400; ++line)
        editor += QStringLiteral("Line %1: caf\u00e9 \u4f60\u597d \U0001F44B e\u0301nd\n").arg(line);
    SiteEntry entry = entryNamed("A");
    entry.markdown = editor.toStdString();
    open({entry}, "A");
    const QString pieces[] = {QStringLiteral("x"), QStringLiteral("\U0001F600"), {}, QStringLiteral("\u00e9\n"),
                              QStringLiteral("long paste ").repeated(300)};
    // A fixed seed gives the same edits on every run, so a failing step number can be reproduced.
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t bound) {
        // Unsigned arithmetic wraps, which is well defined. The low eight bits are shifted out
        // because in a generator of this kind they repeat after short periods. The bound must not
        // be zero.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int step = 0; step < 600; ++step) {
        // The extra one makes the end of the text a possible location, so appending is covered
        // too.
        int location = int(next(std::uint32_t(editor.size() + 1)));
        // Steps back to the first half of a surrogate pair, since the model refuses an edit that
        // splits one. The size check keeps the index valid when the location is the end.
        if (location > 0 && location < editor.size() && editor[location].isLowSurrogate()) --location;
        // Gives 0 to 8 units, fewer near the end and exactly 0 at it.
        int length = int(next(std::uint32_t(std::min<qsizetype>(8, editor.size() - location) + 1)));
        // Widens the range when it would end inside a pair. With an emoji at units 5 and 6,
        // location 5 and length 1 become length 2, so the longest range is 9 units.
        if (location + length < editor.size() && editor[location + length].isLowSurrogate()) ++length;
        // The long paste of 3300 units is the fifth piece and can be drawn only on every fiftieth
        // step; on the others the bound of 4 leaves it out. The empty piece turns a step into a
        // pure deletion.
        const QString& piece = pieces[next(step % 50 == 0 ? 5 : 4)];
        ASSERT_TRUE(model->replaceSelectedContent(std::size_t(location), std::size_t(length), piece.toStdString()))
            << "step " << step;
        editor.replace(location, length, piece);
        // Each comparison converts the whole body, so it is made on every 25th step. The last of
        // them is at step 575, and the check after the loop covers the steps that follow.
        if (step % 25 == 0) {
            ASSERT_EQ(QString::fromStdString(*stored("A").markdown), editor) << "step " << step;
        }
    }
    EXPECT_EQ(QString::fromStdString(*stored("A").markdown), editor);

    // An edit made elsewhere in between is read afresh.
    model->updateSelectedContent("fresh \U0001F44B");
    // "fresh " is six units and the emoji two, so 8 is the end of the new text. Positions kept
    // from the long body would not fit it, as in bytes that end is 10.
    ASSERT_TRUE(model->replaceSelectedContent(8, 0, "!"));
    EXPECT_EQ(stored("A").markdown, "fresh \U0001F44B!");
}

// The generation number tells whether the list was read again, which its size alone cannot: a
// fresh list could hold the same entries. Entry B has the query in its body but not in its title,
// so only A is found at first.
TEST_F(AppModelEditing, ABodyEditKeepsTheEntryListAndAnyOtherEditRefreshesIt) {
    SiteEntry match = entryNamed("A");
    match.title = "River walk";
    SiteEntry other = entryNamed("B");
    other.title = "Harbour";
    other.markdown = "the river in the body";
    open({match, other}, "B");
    model->setSearchText("river");
    ASSERT_EQ(model->filteredEntries().size(), 1u);
    const int generation = model->filteredEntriesGeneration();

    // The search reads titles and slugs only: a body that mentions the query changes nothing.
    model->replaceSelectedContent(0, 0, "River ");
    model->updateSelectedContent("river, river");
    EXPECT_EQ(model->filteredEntries().size(), 1u);
    EXPECT_EQ(model->filteredEntriesGeneration(), generation);

    // Now the title itself contains the query, so B joins A and the generation must move on.
    model->updateEntry([](SiteEntry& entry) { entry.title = "Down the river"; });
    ASSERT_EQ(model->filteredEntries().size(), 2u);
    EXPECT_NE(model->filteredEntriesGeneration(), generation);

    // The status counts stand through body edits too, and follow any other edit.
    const std::string counts = model->statusText();
    model->replaceSelectedContent(0, 0, "More ");
    EXPECT_EQ(model->statusText(), counts);
    // Switches to whichever of the two statuses the entry does not have, so the counts are sure to
    // be affected.
    model->updateEntry([](SiteEntry& entry) {
        entry.status = entry.status == SiteEntryStatus::draft ? SiteEntryStatus::published : SiteEntryStatus::draft;
    });
    EXPECT_NE(model->statusText(), counts);

    // Views that show nothing of a body learn that a change is a body edit, and only then.
    std::vector<bool> bodyOnly;
    // Asks inside the slot, because that is where a view has to decide whether it can ignore the
    // change. The two body edits answer true, the new title false.
    QObject::connect(model.get(), &AppModel::siteChanged, [&] { bodyOnly.push_back(model->isBodyOnlyChange()); });
    model->replaceSelectedContent(0, 0, "x");
    model->updateSelectedContent("whole text");
    model->updateEntry([](SiteEntry& entry) { entry.title = "Renamed"; });
    EXPECT_EQ(bodyOnly, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(model->isBodyOnlyChange());
}

// A field edit that leaves the entry where the list, as filtered and searched, shows it keeps
// the list as it is; one that moves the entry into, out of or within the list reads it again.
TEST_F(AppModelEditing, AFieldEditReadsTheListAgainOnlyWhenItMovesTheEntry) {
    // Sets the fields the list depends on: the title for the search, the date for the order and
    // the status for the filter.
    const auto dated = [](std::string id, std::string title, std::string publishedAt, SiteEntryStatus status) {
        SiteEntry entry = entryNamed(std::move(id), std::move(title));
        entry.publishedAt = std::move(publishedAt);
        entry.status = status;
        return entry;
    };
    using Status = SiteEntryStatus;
    // The dates are one day apart and the list shows the newest first, giving A, B, C. B is the
    // entry edited in every case, so it can move up as well as in or out.
    const LoomwrightSite site = siteWith("Site", {dated("A", "River walk", "2024-01-03T00:00:00Z", Status::published),
                                                  dated("B", "Harbour", "2024-01-02T00:00:00Z", Status::draft),
                                                  dated("C", "Hills", "2024-01-01T00:00:00Z", Status::published)});
    // Each case changes one field of B. Dating B to February puts it ahead of A, and publishing it
    // empties the drafts because it was the only one. A case that changes the status needs a name
    // beginning with "status", as the check on the counts at the end goes by that prefix.
    const struct {
        const char* name;
        std::string search;
        AppModel::ContentFilter filter;
        std::function<void(SiteEntry&)> change;
        // Whether the generation is expected to be the same after the edit as before it.
        bool kept;
        // The identifiers expected in the list after the edit, in the order shown.
        std::vector<std::string> shown;
    } cases[] = {
        {"excerpt", "river", AppModel::ContentFilter::all, [](SiteEntry& e) { e.excerpt = "Boats"; }, true, {"A"}},
        {"title outside the search", "river", AppModel::ContentFilter::all,
         [](SiteEntry& e) { e.title = "Harbour lights"; }, true, {"A"}},
        {"title into the search", "river", AppModel::ContentFilter::all,
         [](SiteEntry& e) { e.title = "River harbour"; }, false, {"A", "B"}},
        {"slug into the search", "river", AppModel::ContentFilter::all, [](SiteEntry& e) { e.slug = "river-b"; },
         false, {"A", "B"}},
        {"title without a search", "", AppModel::ContentFilter::all, [](SiteEntry& e) { e.title = "Zebra"; }, true,
         {"A", "B", "C"}},
        {"publication date", "", AppModel::ContentFilter::all,
         [](SiteEntry& e) { e.publishedAt = "2024-02-01T00:00:00Z"; }, false, {"B", "A", "C"}},
        {"status out of the drafts", "", AppModel::ContentFilter::drafts,
         [](SiteEntry& e) { e.status = SiteEntryStatus::published; }, false, {}},
        {"status outside the filter", "", AppModel::ContentFilter::all,
         [](SiteEntry& e) { e.status = SiteEntryStatus::published; }, true, {"A", "B", "C"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Loads the untouched site again, so no case sees the edit of the one before.
        model->setSite(site);
        select("B");
        model->setSearchText(test.search);
        model->setContentFilter(test.filter);
        // Reads the list under this case's search and filter before the generation is noted, so
        // that a later difference comes from the edit and not from the setup.
        model->filteredEntries();
        const std::string counts = model->statusText();
        const int generation = model->filteredEntriesGeneration();
        std::vector<std::optional<std::string>> delivered;
        const auto connection = QObject::connect(model.get(), &AppModel::siteChanged,
                                                 [&] { delivered.push_back(model->siteChangeEntryID()); });
        model->updateEntry(test.change);
        // The slot refers to a vector that ends with this pass of the loop, so it has to be gone
        // before the next setSite can raise the signal again.
        QObject::disconnect(connection);

        std::vector<std::string> shown;
        for (const SiteEntry* entry : model->filteredEntries()) shown.push_back(entry->id);
        EXPECT_EQ(shown, test.shown);
        EXPECT_EQ(model->filteredEntriesGeneration() == generation, test.kept);
        // Exactly one signal, naming the edited entry, even when the list was kept.
        EXPECT_EQ(delivered, (std::vector<std::optional<std::string>>{"B"}));
        // Keeping the list does not narrow the announced scope: a field edit still reports every
        // kind of site change.
        EXPECT_EQ(model->siteChangeScope(), AppModel::SiteChanges::fromInt(AppModel::everySiteChange));
        // The counts follow the status, whatever the list did.
        if (std::string(test.name).starts_with("status")) EXPECT_NE(model->statusText(), counts);
        else EXPECT_EQ(model->statusText(), counts);
    }
}

}  // namespace
}  // namespace loomwright
