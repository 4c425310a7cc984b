#include "app/editor/EntryEditorView.h"

#include <set>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/editor/ContentEditorToolbar.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/ElidingToolButton.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

using testing::ScriptedServices;

SiteEntry entry(std::string id, SiteEntryKind kind = SiteEntryKind::post, std::string markdown = "Hello world") {
    SiteEntry made = testing::entryNamed(std::move(id));
    made.kind = kind;
    made.markdown = std::move(markdown);
    return made;
}

struct Fixture {
    ScriptedServices services;
    AppModel model{services.services()};
    int settingsOpened = 0;
    ContentView view{model, {.openSettings = [this] { ++settingsOpened; }}};

    explicit Fixture(std::vector<SiteEntry> entries) {
        view.resize(ContentView::minimumWindowSize);
        view.show();
        model.setSite(testing::siteWith("Site", std::move(entries)));
    }
    void select(std::set<std::string> ids) {
        model.setSelectedEntryIDs(ids);
        model.setSelectedEntryID(ids.empty() ? std::nullopt : std::optional(*ids.begin()));
    }
    EntryEditorView* pane() const { return view.findChild<EntryEditorView*>(); }
    template <typename T>
    T* find(const char* name) const {
        T* found = pane()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool shown(const char* name) const { return find<QWidget>(name)->isVisibleTo(pane()); }
    const SiteEntry& selected() const { return *model.selectedEntry(); }
};

TEST(EntryEditorView, choosesBulkPanelEmptyStateOrForm) {
    Fixture fixture({entry("a"), entry("b")});
    ASSERT_NE(fixture.pane(), nullptr);
    EXPECT_EQ(fixture.pane()->page(), EntryEditorView::Page::empty);

    fixture.select({"a"});
    EXPECT_EQ(fixture.pane()->page(), EntryEditorView::Page::form);
    fixture.select({"a", "b"});
    EXPECT_EQ(fixture.pane()->page(), EntryEditorView::Page::bulkSelection);

    // The empty state's buttons add and select an entry, which brings the form.
    fixture.select({});
    EXPECT_EQ(fixture.pane()->page(), EntryEditorView::Page::empty);
    for (QPushButton* button : fixture.pane()->findChildren<QPushButton*>())
        if (button->text() == "New Page") button->click();
    EXPECT_EQ(fixture.pane()->page(), EntryEditorView::Page::form);
    EXPECT_EQ(fixture.selected().kind, SiteEntryKind::page);
}

TEST(EntryEditorView, showsRowsAndNoticesByKindVisibilityAndStatus) {
    SiteEntry page = entry("page", SiteEntryKind::page);
    page.visibility = "patrons";
    page.status = SiteEntryStatus::scheduled;
    Fixture fixture({entry("post"), page});
    fixture.select({"post"});
    EntryEditorView* pane = fixture.pane();
    EXPECT_FALSE(pane->publishingSection()->isExpanded());
    pane->publishingSection()->header()->click();
    EXPECT_TRUE(fixture.view.publishingExpanded);

    EXPECT_TRUE(fixture.shown("row-homepage"));
    EXPECT_FALSE(fixture.shown("restricted-notice"));
    EXPECT_FALSE(fixture.shown("scheduling-notice"));
    EXPECT_FALSE(fixture.find<QDateTimeEdit>("publication-date")->isEnabled());
    EXPECT_EQ(fixture.find<QComboBox>("status-picker")->currentText(), "Published");
    EXPECT_EQ(fixture.find<QLabel>("entry-kind")->text(), "Post");

    fixture.find<QCheckBox>("set-date")->click();
    EXPECT_TRUE(fixture.selected().publishedAt.has_value());
    EXPECT_TRUE(fixture.find<QDateTimeEdit>("publication-date")->isEnabled());
    QComboBox* access = fixture.find<QComboBox>("access-picker");
    access->activated(1);
    EXPECT_EQ(fixture.selected().visibility, "members");
    EXPECT_TRUE(fixture.shown("restricted-notice"));

    // Another entry opens with the section closed; an unknown word chooses no item.
    fixture.select({"page"});
    EXPECT_FALSE(pane->publishingSection()->isExpanded());
    pane->publishingSection()->header()->click();
    EXPECT_FALSE(fixture.shown("row-homepage"));
    EXPECT_EQ(access->currentIndex(), -1);
    EXPECT_TRUE(fixture.shown("restricted-notice"));
    EXPECT_TRUE(fixture.shown("scheduling-notice"));
    EXPECT_EQ(fixture.find<QLabel>("entry-kind")->text(), "Page");
}

TEST(EntryEditorView, pickersFollowTheSitesTopicsAndTags) {
    SiteEntry post = entry("a");
    post.tagIDs = {"t2", "t1"};
    Fixture fixture({post});
    LoomwrightSite site = *fixture.model.site();
    site.topics.reset();
    site.tags = {{.id = "t1", .name = "One"}, {.id = "t2", .name = "Two"}};
    site.authors.clear();
    fixture.model.setSite(site);
    fixture.select({"a"});
    EXPECT_EQ(fixture.find<QToolButton>("topics-picker")->text(), "One, Two");
    EXPECT_EQ(fixture.find<QToolButton>("tags-picker")->text(), "Create Tags in Settings…");
    QToolButton* authors = fixture.find<QToolButton>("authors-picker");
    EXPECT_EQ(authors->text(), "Create Authors in Settings…");
    authors->click();
    EXPECT_EQ(fixture.settingsOpened, 1);

    // Unticking a topic from the menu writes the entry's own topics.
    QMenu* menu = fixture.find<QToolButton>("topics-picker")->menu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[0]->setChecked(false);
    EXPECT_EQ(fixture.selected().topicIDs, std::optional(std::vector<std::string>{"t2"}));
    EXPECT_EQ(fixture.find<QToolButton>("topics-picker")->text(), "Two");
}

// A picker's title is shown whole where the form has room for it, at the default window
// size and at the smallest: a site with topics, tags and authors to choose from, and an
// entry with none of them chosen.
TEST(EntryEditorView, pickersShowTheirWholeTitlesAtTheWindowsSizes) {
    Fixture fixture({entry("a")});
    LoomwrightSite site = *fixture.model.site();
    site.topics = std::vector<SiteTag>{{.id = "p1", .name = "Walks"}};
    site.tags = {{.id = "t1", .name = "Rivers"}};
    site.authors = {{.id = "w1", .name = "Ann"}};
    fixture.model.setSite(site);
    fixture.select({"a"});
    fixture.find<BraeDisclosureGroup>("publishing-section")->setExpanded(true);
    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        fixture.view.resize(size);
        QApplication::processEvents();
        for (const char* name : {"topics-picker", "tags-picker", "authors-picker"}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.width()));
            auto* picker = fixture.find<ElidingToolButton>(name);
            ASSERT_TRUE(picker->isVisible());
            EXPECT_TRUE(picker->text().startsWith(QStringLiteral("Choose"))) << picker->text().toStdString();
            EXPECT_EQ(picker->shownText(), picker->text());
        }
    }
}

TEST(EntryEditorView, slugFocusStartsAndEndsSlugEditing) {
    Fixture fixture({entry("a")});
    fixture.select({"a"});
    QLineEdit* slug = fixture.find<QLineEdit>("slug-field");
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(slug, &focusIn);
    EXPECT_EQ(fixture.model.slugBeforeEditing(), std::optional<std::string>("entry-a"));
    slug->end(false);
    QTest::keyClicks(slug, "-2");
    EXPECT_EQ(fixture.selected().slug, "entry-a-2");
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(slug, &focusOut);
    EXPECT_EQ(fixture.model.slugBeforeEditing(), std::nullopt);
    EXPECT_EQ(fixture.selected().slug, "entry-a-2");
}

// A long title or excerpt shown in a field without the focus reads from its start; a field
// being typed in keeps its caret at the end.
TEST(EntryEditorView, longFieldTextsShowTheirStart) {
    SiteEntry first = entry("a");
    first.title = "A walk along the estuary at low tide, with curlews, herons and the light going over the sea wall";
    SiteEntry second = entry("b");
    second.title = "The garden in spring: what came up, what did not, and what the slugs ate first of all";
    Fixture fixture({first, second});
    fixture.select({"a"});
    QLineEdit* title = fixture.find<QLineEdit>("title-field");
    EXPECT_EQ(title->cursorPosition(), 0);
    title->end(false);
    QTest::keyClicks(title, "!");
    EXPECT_EQ(fixture.selected().title, first.title + "!");
    EXPECT_EQ(title->cursorPosition(), title->text().size());
    fixture.select({"b"});
    EXPECT_EQ(title->text().toStdString(), second.title);
    EXPECT_EQ(title->cursorPosition(), 0);
}

// Another entry's one-line fields have no typing of their own yet, even where they show
// the same text as the last entry's did: Ctrl+Z in them brings back nothing typed there.
TEST(EntryEditorView, oneLineFieldsStartEachEntryWithoutTheLastOnesTyping) {
    SiteEntry first = entry("a");
    SiteEntry second = entry("b");
    first.title = second.title = "Notes";
    Fixture fixture({first, second});
    for (const char* name : {"title-field", "excerpt-field"}) {
        SCOPED_TRACE(name);
        fixture.select({"a"});
        QLineEdit* field = fixture.find<QLineEdit>(name);
        const QString shown = field->text();
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, "x");
        QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_EQ(field->text(), shown);

        fixture.select({"b"});
        ASSERT_EQ(field->text(), shown);  // both entries show the same text
        EXPECT_FALSE(field->isUndoAvailable());
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), shown);
        EXPECT_EQ(fixture.selected().title, "Notes");
        EXPECT_EQ(fixture.selected().excerpt, "");
    }
}

// A click into the publication date's text, where a spin box would have its step
// buttons, places the cursor; it never moves the date.
TEST(EntryEditorView, clickIntoThePublicationDateKeepsTheDate) {
    SiteEntry dated = entry("a");
    dated.publishedAt = "2026-03-14T09:30:00Z";
    Fixture fixture({dated});
    fixture.select({"a"});
    fixture.pane()->publishingSection()->header()->click();
    auto* date = fixture.find<QDateTimeEdit>("publication-date");
    ASSERT_TRUE(date->isVisibleTo(fixture.pane()));
    for (const int x : {4, 10, 30, date->width() / 2}) {
        SCOPED_TRACE(x);
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(x, date->height() / 2));
        EXPECT_EQ(fixture.selected().publishedAt, std::optional<std::string>("2026-03-14T09:30:00Z"));
    }
}

TEST(EntryEditorView, typingAndFormattingGoThroughTheModel) {
    Fixture fixture({entry("a", SiteEntryKind::post, "Hello world"), entry("b", SiteEntryKind::post, "Other")});
    fixture.select({"a"});
    MarkdownTextEditor* editor = fixture.pane()->textEditor();
    EXPECT_EQ(editor->text(), "Hello world");
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, " ");
    // The emoji arrives whole, as an input method or the keyboard delivers it.
    QKeyEvent emoji(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\U0001F600"));
    QApplication::sendEvent(editor, &emoji);
    EXPECT_EQ(fixture.selected().markdown, std::optional<std::string>("Hello world \xF0\x9F\x98\x80"));
    EXPECT_EQ(fixture.view.markdownSelection, (ContentView::TextRange{14, 0}));

    // Select "world" and press Bold: the word is wrapped and stays selected.
    fixture.view.markdownSelection = {6, 5};
    fixture.pane()->findChild<QToolButton*>("format-bold")->click();
    EXPECT_EQ(fixture.selected().markdown, std::optional<std::string>("Hello **world** \xF0\x9F\x98\x80"));
    EXPECT_EQ(editor->text(), QString::fromUtf8("Hello **world** \xF0\x9F\x98\x80"));
    EXPECT_EQ(editor->selection(), (MarkdownTextEditor::Range{8, 5}));
    fixture.pane()->findChild<QToolButton*>("format-link")->click();
    EXPECT_EQ(fixture.selected().markdown,
              std::optional<std::string>("Hello **[world](https://)** \xF0\x9F\x98\x80"));
    EXPECT_EQ(editor->selection(), (MarkdownTextEditor::Range{16, 8}));

    // After another entry is selected a command acts at the start of its body.
    fixture.select({"b"});
    EXPECT_EQ(editor->text(), "Other");
    fixture.pane()->findChild<QToolButton*>("format-task")->click();
    EXPECT_EQ(fixture.selected().markdown, std::optional<std::string>("- [ ] Other"));
}

TEST(EntryEditorView, statusLineCountsWordsAndMinutesAndFollowsHTML) {
    struct Case {
        long long words;
        const char* text;
    };
    for (const Case& c : {Case{0, "Markdown · 0 words · 1 min read"}, Case{220, "Markdown · 220 words · 1 min read"},
                          Case{221, "Markdown · 221 words · 2 min read"}, Case{441, "Markdown · 441 words · 3 min read"}})
        EXPECT_EQ(ContentEditorToolbar::statusText(false, c.words), QString::fromUtf8(c.text));

    SiteEntry imported = entry("h");
    imported.markdown.reset();
    imported.html = "<p>Some  imported\ntext</p>";
    Fixture fixture({imported});
    fixture.select({"h"});
    ContentEditorToolbar* toolbar = fixture.pane()->toolbar();
    QApplication::processEvents();
    EXPECT_EQ(toolbar->status()->text(), QString::fromUtf8("HTML · 3 words · 1 min read"));
    EXPECT_FALSE(toolbar->openMenuButton()->isEnabled());
    EXPECT_FALSE(toolbar->formattingRow()->isVisibleTo(toolbar));
    EXPECT_TRUE(fixture.shown("html-notice"));

    fixture.find<QPushButton>("convert-to-markdown")->click();
    QApplication::processEvents();
    EXPECT_FALSE(fixture.shown("html-notice"));
    EXPECT_TRUE(toolbar->formattingRow()->isVisibleTo(toolbar));
    EXPECT_TRUE(toolbar->status()->text().startsWith("Markdown"));
}

// A body the parser library renders slowly is counted off the main thread. Right after a
// change the line still shows the count before it, and the new count arrives through the
// event loop; of two changes in a row only the later one's count is shown. An entry not
// counted yet never shows another entry's count.
TEST(EntryEditorView, statusLineCountsALongBodyOffTheMainThread) {
    std::string slow;
    while (slow.size() < 270 * 1024) slow += "*[a](b)* ";
    Fixture fixture({entry("slow", SiteEntryKind::post, slow), entry("short")});
    ContentEditorToolbar* toolbar = fixture.pane()->toolbar();
    const auto shown = [&] { return toolbar->status()->text().toStdString(); };
    const auto line = [](int words) { return ContentEditorToolbar::statusText(false, words).toStdString(); };
    fixture.select({"short"});
    EXPECT_EQ(shown(), line(2));

    fixture.select({"slow"});
    EXPECT_EQ(shown(), "Markdown");
    const int words = fixture.model.selectedWordCount();
    ASSERT_TRUE(testing::waitUntil([&] { return shown() == line(words); }));

    fixture.model.updateSelectedContent(slow + "one");
    EXPECT_EQ(shown(), line(words));
    fixture.model.updateSelectedContent(slow + "one two three");
    EXPECT_EQ(shown(), line(words));
    const int later = fixture.model.selectedWordCount();
    EXPECT_EQ(later, words + 3);
    std::set<std::string> seen;
    ASSERT_TRUE(testing::waitUntil([&] {
        seen.insert(shown());
        return shown() == line(later);
    }));
    EXPECT_FALSE(seen.contains(line(words + 1)));
}

// At the editor pane's narrowest width the whole form fits: every row, notice and button
// lies inside the pane, with nothing cut off at the right and no horizontal scrolling, for
// a Markdown body with its formatting bar and for an HTML body with its notice; and no
// page of the pane, the bulk-selection panel included, asks for more than that width.
TEST(EntryEditorView, theFormFitsThePanesNarrowestWidth) {
    std::string words;
    for (int word = 0; word < 12345; ++word) words += "word ";
    SiteEntry markdown = entry("m", SiteEntryKind::post, words);
    SiteEntry html = entry("h");
    html.markdown.reset();
    html.html = "<p>" + words + "</p>";
    for (SiteEntry* made : {&markdown, &html}) {
        made->status = SiteEntryStatus::scheduled;
        made->visibility = "members";
        made->publishedAt = "2026-12-09T14:20:20Z";
        made->topicIDs = std::vector<std::string>{"t1", "t2", "t3"};
        made->authorIDs = {"a1"};
    }
    Fixture fixture({markdown, html});
    LoomwrightSite site = *fixture.model.site();
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "Walking and the long towpaths of the north"},
                                       {.id = "t2", .name = "Rivers"},
                                       {.id = "t3", .name = "Field notes from the estuary"}};
    site.authors = {{.id = "a1", .name = "Somebody With A Rather Long Name Indeed"}};
    fixture.model.setSite(site);

    constexpr int paneWidth = 430;  // the narrowest the window's frame makes the editor pane
    EntryEditorView pane(fixture.model, fixture.view, {});
    pane.resize(paneWidth, 760);
    pane.show();
    ASSERT_EQ(pane.width(), paneWidth);
    for (const char* id : {"m", "h"}) {
        SCOPED_TRACE(id);
        fixture.select({id});
        pane.publishingSection()->setExpanded(true);
        QApplication::processEvents();
        auto* scroll = pane.findChild<QScrollArea*>(QStringLiteral("entry-form"));
        ASSERT_NE(scroll, nullptr);
        QWidget* content = scroll->widget();
        const int room = scroll->viewport()->width();
        EXPECT_GT(room, 0);
        EXPECT_LE(content->minimumSizeHint().width(), room);
        EXPECT_EQ(content->width(), room);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        // The length line keeps to one line beside the Open menu.
        QLabel* status = content->findChild<QLabel*>(QStringLiteral("content-status"));
        ASSERT_NE(status, nullptr);
        EXPECT_LT(status->heightForWidth(status->width()), 2 * status->fontMetrics().lineSpacing());
        EXPECT_LE(status->geometry().right(), content->findChild<QWidget*>(QStringLiteral("open-menu"))->x());
        for (QWidget* widget : content->findChildren<QWidget*>()) {
            if (widget->isWindow() || !widget->isVisibleTo(content) || widget->width() == 0) continue;
            const QRect frame(widget->mapTo(content, QPoint(0, 0)), widget->size());
            EXPECT_GE(frame.left(), 0) << widget->objectName().toStdString() << " " << widget->metaObject()->className();
            EXPECT_LE(frame.right(), content->width() - 1)
                << widget->objectName().toStdString() << " " << widget->metaObject()->className() << " "
                << frame.right();
        }
    }
}

TEST(EntryEditorView, editorHeightFollowsThePane) {
    EXPECT_EQ(EntryEditorView::minimumEditorHeight(800), 360);
    EXPECT_EQ(EntryEditorView::minimumEditorHeight(1000), 480);
}

}  // namespace
}  // namespace loomwright
