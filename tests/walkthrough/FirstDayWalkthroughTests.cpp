// libvips (through glib) first: Qt's keywords would otherwise rename glib's fields.
#include <vips/vips8>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "CorpusGenerator.h"
#include "app/editor/EntryEditorView.h"
#include "app/model/AppModel.h"
#include "app/platform/DesktopServices.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightApp.h"
#include "app/shell/LoomwrightCommands.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/WindowFocusObserver.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "support/TestSupport.h"
#include "walkthrough/WhenShown.h"
#include "walkthrough/Gestures.h"
#include "walkthrough/WidgetLookup.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/views/PreviewPaneView.h"
#include "app/views/SidebarActionsPopover.h"
#include "app/views/WebPreview.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/StatusPill.h"
#include "app/window/ContentView.h"
#include "app/window/TopBar.h"

// A new user's first day, through the real program on a private display: the welcome
// screen, a new site, a first post written with the formatting bar, its address, status
// and date changed, an earlier version restored, a big site opened beside it and edited
// in bulk, and a second start that reopens the last project where its window was. The test
// drives the windows only with key presses and mouse clicks; it reads the model and the
// files on disk to check what each step did.
namespace loomwright {
namespace {

// The walk-throughs' shared gestures and lookups.
using namespace testing;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The big site of step 5: big enough that every list, search and save has real work to
// do, small enough for the test suite's time. The figures use ten thousand entries.
constexpr int corpusEntries = 10000;

std::string readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void clickMenuButton(QAbstractButton* button, const QString& item) {
    auto chooser = chooseFromNextMenu(item);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser->done(); }, 120'000)) << item.toStdString();
    QTest::qWait(50);
}

// The text of the page the window's preview shows, read from the browser engine.
QString previewText(ProjectWindow& window) {
    auto* pane = window.contentView()->findChild<PreviewPaneView*>();
    if (!pane || !pane->webPreview()->webView()) return {};
    // The engine may answer after the wait has given up (a page replaced while the script
    // ran is answered only when the page goes), so the answer lands in memory it shares.
    const auto text = std::make_shared<std::optional<QString>>();
    pane->webPreview()->webView()->page()->runJavaScript(
        QStringLiteral("document.body ? document.body.innerText : ''"),
        [text](const QVariant& result) { *text = result.toString(); });
    (void)QTest::qWaitFor([&] { return text->has_value(); }, 120'000);
    return text->value_or(QString());
}

// Types `text` as keys; a line feed is the Return key.
void type(QWidget* widget, const QString& text) {
    const QStringList lines = text.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (index > 0) QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines[index]);
    }
}

QString pill(ProjectWindow& window) {
    TopBar* bar = window.contentView()->topBar();
    return bar ? bar->workspaceStatus() : QString();
}

LoomwrightSite siteOnDisk(const fs::path& project) { return ProjectStore::load(project); }

std::string body(const SiteEntry& entry) { return entry.markdown.value_or(std::string()); }

const SiteEntry* entryWithTitle(const LoomwrightSite& site, const std::string& title) {
    for (const SiteEntry& entry : site.entries) {
        if (entry.title == title) return &entry;
    }
    return nullptr;
}

// Clicks `row` of the sidebar's list with `modifiers`.
void clickRow(EntrySidebarView& sidebar, int row, Qt::KeyboardModifiers modifiers = {}) {
    QListView* list = sidebar.list();
    const QRect rect = list->visualRect(sidebar.listModel()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

class FirstDay : public ::testing::Test {
protected:
    static constexpr const char* postTitle = "First light";

    void SetUp() override {
        project_ = folder_.path() / "Harbour Notes.loomwright";
        corpus_ = folder_.path() / "Big Site.loomwright";
        app_ = std::make_unique<LoomwrightApp>(desktopServices);
        app_->openFirstWindows({});
    }

    void TearDown() override {
        app_.reset();
        QTest::qWait(100);
    }

    ProjectWindow& firstWindow() { return *app_->controller().windows().front(); }
    EntrySidebarView& sidebar(ProjectWindow& window) { return *window.contentView()->findChild<EntrySidebarView*>(); }
    EntryEditorView& editor(ProjectWindow& window) { return *window.contentView()->findChild<EntryEditorView*>(); }

    void createSiteFromWelcomeScreen();
    void writeFirstPost();
    void changeAddressStatusAndDate();
    void restoreFirstVersion();
    void openAndEditBigSite();
    void closeAndStartAgain();

    testing::TemporaryFolder folder_;
    fs::path project_;
    fs::path corpus_;
    std::unique_ptr<LoomwrightApp> app_;
    ProjectWindow* second_ = nullptr;
    QRect secondFrame_;
};

void FirstDay::createSiteFromWelcomeScreen() {
    ASSERT_EQ(app_->controller().windows().size(), 1u);
    ProjectWindow& window = firstWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    activate(window);
    EXPECT_EQ(window.contentView()->screen(), ContentView::Screen::welcome);

    QTest::mouseClick(named<QPushButton>(&window, QStringLiteral("Create New Site…")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.contentView()->newSiteSheet() &&
                                              window.contentView()->newSiteSheet()->isVisible(); }, 120'000));
    QDialog* sheet = window.contentView()->newSiteSheet();
    auto* name = named<QLineEdit>(sheet, QStringLiteral("Site name"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Harbour Notes"));
    auto panel = typeIntoNextFilePanel(project_);
    QTest::mouseClick(named<QPushButton>(sheet, QStringLiteral("Create Site")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.contentView()->screen() == ContentView::Screen::workspace; }, 120'000));

    // On disk: the project file, the build and the preview of the empty site.
    ASSERT_TRUE(fs::exists(project_ / ProjectStore::projectFilename));
    EXPECT_EQ(siteOnDisk(project_).title, "Harbour Notes");
    EXPECT_TRUE(fs::exists(project_ / ProjectStore::buildDirectoryName / "index.html"));
    EXPECT_TRUE(fs::exists(project_ / ProjectStore::previewDirectoryName / "index.html"));
    EXPECT_EQ(historyCount(project_), 0u);

    // In the window: the empty sidebar, the built site, and its preview in the browser engine.
    EXPECT_EQ(sidebar(window).listModel()->rowCount(), 0);
    EXPECT_TRUE(sidebar(window).placeholder()->isVisible());
    EXPECT_EQ(pill(window), QStringLiteral("Up to date"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return previewText(window).contains(QStringLiteral("Harbour Notes")); }, 120'000))
        << previewText(window).toStdString();
}

void FirstDay::writeFirstPost() {
    ProjectWindow& window = firstWindow();
    activate(window);
    clickMenuButton(sidebar(window).addButton(), QStringLiteral("New Post"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor(window).page() == EntryEditorView::Page::form; }, 120'000));
    EXPECT_EQ(sidebar(window).listModel()->rowCount(), 1);

    auto* title = named<QLineEdit>(&editor(window), QStringLiteral("title-field"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QString::fromLatin1(postTitle));

    MarkdownTextEditor* text = editor(window).textEditor();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("The morning was cold"));
    // The last word, made bold with the formatting bar.
    QTest::keyClick(text, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseClick(named<QToolButton>(&editor(window), QStringLiteral("format-bold")), Qt::LeftButton);
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    type(text, QStringLiteral(" and clear.\n\nThe tide tables came from "));
    QTest::keyClicks(text, QStringLiteral("the harbour office"));
    for (int word = 0; word < 3; ++word) QTest::keyClick(text, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseClick(named<QToolButton>(&editor(window), QStringLiteral("format-link")), Qt::LeftButton);
    // The link's address comes selected, to be typed over.
    QTest::keyClicks(text, QStringLiteral("https://tides.example.org"));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    type(text, QStringLiteral(".\n\nbread\nrope"));
    QTest::keyClick(text, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(text, Qt::Key_Home, Qt::ShiftModifier);
    QTest::mouseClick(named<QToolButton>(&editor(window), QStringLiteral("format-list")), Qt::LeftButton);
    QElapsedTimer sinceLastEdit;
    sinceLastEdit.start();
    EXPECT_EQ(pill(window), QStringLiteral("Edited"));

    const SiteEntry* entry = window.model().selectedEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title, postTitle);
    EXPECT_NE(body(*entry).find("**cold**"), std::string::npos) << body(*entry);
    EXPECT_NE(body(*entry).find("[the harbour office](https://tides.example.org)"), std::string::npos) << body(*entry);
    EXPECT_NE(body(*entry).find("- bread\n- rope"), std::string::npos) << body(*entry);

    // The autosave writes the project file about three seconds after the last edit.
    const auto saved = [&] {
        const LoomwrightSite site = siteOnDisk(project_);
        const SiteEntry* stored = entryWithTitle(site, postTitle);
        return stored && body(*stored).find("- rope") != std::string::npos;
    };
    EXPECT_FALSE(saved());
    ASSERT_TRUE(QTest::qWaitFor(saved, 120'000));
    const qint64 autosavedAfter = sinceLastEdit.elapsed();
    EXPECT_GE(autosavedAfter, 2800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill(window) == QStringLiteral("Build needed"); }, 120'000))
        << pill(window).toStdString();
    EXPECT_EQ(historyCount(project_), 0u) << "the autosave keeps no history";

    // The preview reloads with the new text, bold and list rendered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return previewText(window).contains(QStringLiteral("The morning was cold and clear.")); },
                                120'000))
        << previewText(window).toStdString();
    EXPECT_TRUE(previewText(window).contains(QStringLiteral("rope")));

    // Build brings the top bar to "Up to date"; the draft stays out of the built site.
    QTest::mouseClick(named<QToolButton>(&window, QStringLiteral("Build")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill(window) == QStringLiteral("Up to date"); }, 120'000))
        << pill(window).toStdString();
    const fs::path built = project_ / ProjectStore::buildDirectoryName;
    EXPECT_TRUE(fs::exists(built / "index.html"));
    const std::string slug = window.model().selectedEntry()->slug;
    EXPECT_FALSE(fs::exists(built / slug));
    EXPECT_NE(readFile(project_ / ProjectStore::previewDirectoryName / slug / "index.html").find("<strong>cold</strong>"),
              std::string::npos);
}

void FirstDay::changeAddressStatusAndDate() {
    ProjectWindow& window = firstWindow();
    activate(window);
    EntryEditorView& form = editor(window);
    const std::string oldSlug = window.model().selectedEntry()->slug;
    ASSERT_FALSE(oldSlug.empty());

    auto* slug = named<QLineEdit>(&form, QStringLiteral("slug-field"));
    ASSERT_NE(slug, nullptr);
    QTest::mouseClick(slug, Qt::LeftButton);
    QTest::keyClick(slug, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(slug, QStringLiteral("morning-walk"));
    // Leaving the field finishes the change; the form offers a redirect under the address.
    QTest::mouseClick(form.textEditor()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    auto* addRedirect = named<QPushButton>(&form, QStringLiteral("add-redirect"));
    ASSERT_NE(addRedirect, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return addRedirect->isVisible(); }, 120'000));
    QTest::mouseClick(addRedirect, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.model().site()->redirects.has_value(); }, 120'000));
    ASSERT_EQ(window.model().site()->redirects->size(), 1u);
    EXPECT_EQ(window.model().site()->redirects->front().from, oldSlug);
    EXPECT_EQ(window.model().site()->redirects->front().to, "morning-walk");

    // Scheduled, from the status picker's list.
    auto* status = named<QComboBox>(&form, QStringLiteral("status-picker"));
    ASSERT_NE(status, nullptr);
    QTest::mouseClick(status, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->view()->isVisible(); }, 120'000));
    QTest::qWait(300);
    QTest::keyClick(status->view(), Qt::Key_End);
    QTest::keyClick(status->view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.model().selectedEntry()->status == SiteEntryStatus::scheduled; }, 120'000));

    // A publication date three years back: the year's section of the date, stepped down.
    QTest::mouseClick(form.publishingSection()->header(), Qt::LeftButton);
    auto* setDate = named<QCheckBox>(&form, QStringLiteral("set-date"));
    ASSERT_NE(setDate, nullptr);
    if (!setDate->isChecked()) QTest::mouseClick(setDate, Qt::LeftButton, {}, QPoint(8, setDate->height() / 2));
    ASSERT_TRUE(window.model().selectedEntry()->publishedAt.has_value());
    auto* date = named<QDateTimeEdit>(&form, QStringLiteral("publication-date"));
    ASSERT_NE(date, nullptr);
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(10, date->height() / 2));
    QTest::keyClick(date, Qt::Key_Home);
    for (int year = 0; year < 3; ++year) QTest::keyClick(date, Qt::Key_Down);
    const int pastYear = QDateTime::currentDateTimeUtc().date().year() - 3;
    EXPECT_EQ(date->dateTime().toUTC().date().year(), pastYear);

    // A topic: a new site has none yet, so the picker offers the settings window instead.
    auto* topics = named<QToolButton>(&form, QStringLiteral("topics-picker"));
    ASSERT_NE(topics, nullptr);
    QTest::mouseClick(topics, Qt::LeftButton);
    ASSERT_NE(app_->controller().settingsHost(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app_->controller().settingsHost()->isVisible(); }, 120'000));
    app_->controller().settingsHost()->close();
    QTest::qWait(300);
    activate(window);

    // A later paragraph, which the restore of step 4 takes away again.
    MarkdownTextEditor* text = form.textEditor();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    type(text, QStringLiteral("\n\nA later paragraph about the gulls."));
    // Saved and built at once, before the autosave: the file as it stood goes to History.
    const std::size_t historyBefore = historyCount(project_);
    activate(window);
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill(window) == QStringLiteral("Up to date"); }, 120'000))
        << pill(window).toStdString();

    const auto stored = [&] {
        const LoomwrightSite site = siteOnDisk(project_);
        const SiteEntry* entry = entryWithTitle(site, postTitle);
        return entry && body(*entry).find("gulls") != std::string::npos ? std::optional(site) : std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().has_value(); }, 120'000));
    const LoomwrightSite site = *stored();
    const SiteEntry* entry = entryWithTitle(site, postTitle);
    EXPECT_EQ(entry->slug, "morning-walk");
    EXPECT_EQ(entry->status, SiteEntryStatus::scheduled);
    ASSERT_TRUE(entry->publishedAt.has_value());
    EXPECT_EQ(entry->publishedAt->substr(0, 4), std::to_string(pastYear)) << *entry->publishedAt;
    ASSERT_TRUE(site.redirects.has_value());
    EXPECT_EQ(site.redirects->size(), 1u);
    EXPECT_EQ(historyCount(project_), historyBefore + 1);
    // Scheduled for a date gone by, the post is public: built at its new address, with
    // the redirect from the old one.
    const fs::path built = project_ / ProjectStore::buildDirectoryName;
    EXPECT_NE(readFile(built / "morning-walk" / "index.html").find("gulls"), std::string::npos);
    EXPECT_NE(readFile(built / "_redirects").find("/" + oldSlug + "/"), std::string::npos);
    EXPECT_NE(readFile(built / "_redirects").find("/morning-walk/"), std::string::npos);
}

void FirstDay::restoreFirstVersion() {
    ProjectWindow& window = firstWindow();
    activate(window);
    clickMenuButton(named<QToolButton>(&window, QStringLiteral("More")), QStringLiteral("Project History…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.contentView()->historySheet() &&
                                              window.contentView()->historySheet()->isVisible(); }, 120'000));
    QDialog* sheet = window.contentView()->historySheet();
    auto* list = named<QListView>(sheet, QStringLiteral("snapshots"));
    ASSERT_NE(list, nullptr);
    const std::vector<ProjectSnapshot>& snapshots = window.model().historySnapshots();
    ASSERT_EQ(list->model()->rowCount(), int(snapshots.size()));
    // The oldest version that holds the post: its first autosave.
    int first = -1;
    for (int row = 0; row < int(snapshots.size()); ++row) {
        if (snapshots[std::size_t(row)].entryCount == 1) first = row;
    }
    ASSERT_GE(first, 0);
    const std::string firstText = body(*entryWithTitle(ProjectHistoryStore::site(snapshots[std::size_t(first)].fileURL),
                                                 postTitle));
    EXPECT_EQ(firstText.find("gulls"), std::string::npos);
    const std::size_t historyBefore = historyCount(project_);

    auto confirm = answerNextAlert(QStringLiteral("Restore this project version?"), QStringLiteral("Restore"));
    const QRect row = list->visualRect(list->model()->index(first, 0));
    // The row's "Restore…" button sits at its right end.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 8 - 46, row.center().y()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->done(); }, 120'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor(window).textEditor()->toPlainText().toStdString() == firstText; }, 120'000))
        << editor(window).textEditor()->toPlainText().toStdString();

    // The restored version is the project file; the version it replaced went to History.
    EXPECT_EQ(body(*entryWithTitle(siteOnDisk(project_), postTitle)), firstText);
    EXPECT_EQ(historyCount(project_), historyBefore + 1);
    // The build stays as it was until the next one.
    EXPECT_NE(readFile(project_ / ProjectStore::buildDirectoryName / "morning-walk" / "index.html").find("gulls"),
              std::string::npos);
    QTest::mouseClick(named<QPushButton>(sheet, QStringLiteral("Done")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.contentView()->historySheet(); }, 120'000));
}

void FirstDay::openAndEditBigSite() {
    bench::writeCorpusProject(corpus_, corpusEntries, 7);
    ProjectWindow& window = firstWindow();
    activate(window);
    auto panel = typeIntoNextFilePanel(corpus_ / ProjectStore::projectFilename);
    QTest::keyClick(window.contentView()->topBar(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->controller().windows().size() == 2; }, 120'000));
    second_ = app_->controller().windows().back();
    ProjectWindow& big = *second_;
    ASSERT_TRUE(QTest::qWaitFor([&] { return big.contentView()->screen() == ContentView::Screen::workspace &&
                                             editor(big).page() == EntryEditorView::Page::form; }, 30000));
    activate(big);
    EntrySidebarView& list = sidebar(big);
    const int all = list.listModel()->rowCount();
    EXPECT_GT(all, corpusEntries / 2);

    // A search by a word of the first entry's title narrows the list.
    const QString title = QString::fromStdString(big.model().selectedEntry()->title);
    QString word;
    for (const QString& candidate : title.split(u' ', Qt::SkipEmptyParts)) {
        if (candidate.size() > word.size()) word = candidate;
    }
    QTest::keyClicks(list.searchField(), word);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.listModel()->rowCount() < all; }, 120'000)) << word.toStdString();
    ASSERT_GE(list.listModel()->rowCount(), 3) << word.toStdString();

    // Three entries selected with Control-clicks, then made drafts from the actions popover.
    clickRow(list, 0);
    clickRow(list, 1, Qt::ControlModifier);
    clickRow(list, 2, Qt::ControlModifier);
    ASSERT_EQ(big.model().selectedEntryIDs().size(), 3u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor(big).page() == EntryEditorView::Page::bulkSelection; }, 120'000));
    const std::set<std::string> chosen = big.model().selectedEntryIDs();
    QTest::mouseClick(list.actionsButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.actionsPopover() && list.actionsPopover()->isVisible(); }, 120'000));
    clickMenuButton(named<QPushButton>(list.actionsPopover(), QStringLiteral("bulkStatusMenu")),
                    EntryListModel::statusText(SiteEntryStatus::draft));
    for (const SiteEntry& entry : big.model().site()->entries) {
        if (chosen.contains(entry.id)) {
            EXPECT_EQ(entry.status, SiteEntryStatus::draft) << entry.id;
        }
    }
    if (list.actionsPopover() && list.actionsPopover()->isVisible()) QTest::keyClick(list.actionsPopover(), Qt::Key_Escape);

    // One entry opened, a sentence typed into its body, a topic and a tag chosen from the form's menus.
    clickRow(list, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor(big).page() == EntryEditorView::Page::form; }, 120'000));
    const std::string editedID = *big.model().selectedEntryID();
    MarkdownTextEditor* text = editor(big).textEditor();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    type(text, QStringLiteral("\n\nWritten on the first day."));
    EXPECT_NE(body(*big.model().selectedEntry()).find("Written on the first day."), std::string::npos);

    const LoomwrightSite& bigSite = *big.model().site();
    ASSERT_TRUE(bigSite.topics && !bigSite.topics->empty());
    ASSERT_FALSE(bigSite.tags.empty());
    const auto pickUnassigned = [&](const char* picker, const std::vector<SiteTag>& records,
                                    const std::vector<std::string>& (*assigned)(const SiteEntry&)) -> std::string {
        const std::vector<std::string>& has = assigned(*big.model().selectedEntry());
        for (const SiteTag& record : records) {
            if (std::find(has.begin(), has.end(), record.id) != has.end()) continue;
            clickMenuButton(named<QToolButton>(&editor(big), QString::fromLatin1(picker)), QString::fromStdString(record.name));
            return record.id;
        }
        return {};
    };
    const std::string topic = pickUnassigned("topics-picker", *bigSite.topics,
                                             [](const SiteEntry& entry) -> const std::vector<std::string>& {
                                                 static const std::vector<std::string> none;
                                                 return entry.topicIDs ? *entry.topicIDs : none;
                                             });
    const std::string tag = pickUnassigned("tags-picker", bigSite.tags,
                                           [](const SiteEntry& entry) -> const std::vector<std::string>& { return entry.tagIDs; });
    const SiteEntry& picked = *big.model().selectedEntry();
    EXPECT_TRUE(picked.topicIDs && std::find(picked.topicIDs->begin(), picked.topicIDs->end(), topic) != picked.topicIDs->end());
    EXPECT_NE(std::find(picked.tagIDs.begin(), picked.tagIDs.end(), tag), picked.tagIDs.end());

    // All of it reaches the project file with the next autosave.
    const auto stored = [&] {
        const LoomwrightSite site = siteOnDisk(corpus_);
        for (const SiteEntry& entry : site.entries) {
            if (entry.id == editedID) return body(entry).find("Written on the first day.") != std::string::npos;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(stored, 120'000));
    const LoomwrightSite site = siteOnDisk(corpus_);
    for (const SiteEntry& entry : site.entries) {
        if (chosen.contains(entry.id)) {
            EXPECT_EQ(entry.status, SiteEntryStatus::draft) << entry.id;
        }
        if (entry.id != editedID) continue;
        EXPECT_NE(std::find(entry.tagIDs.begin(), entry.tagIDs.end(), tag), entry.tagIDs.end());
    }
    EXPECT_EQ(historyCount(corpus_), 0u) << "the autosave keeps no history";
    // The entry's preview page shows the typed sentence.
    const fs::path page = corpus_ / ProjectStore::previewDirectoryName / big.model().selectedEntry()->slug / "index.html";
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(page).find("Written on the first day.") != std::string::npos; },
                                120'000));
}

void FirstDay::closeAndStartAgain() {
    ASSERT_NE(second_, nullptr);
    // The big site's window is moved and resized, then both are closed, the big site last.
    secondFrame_ = QRect(60, 40, 1300, 820);
    second_->setGeometry(secondFrame_);
    QTest::qWait(300);
    secondFrame_ = second_->geometry();
    ProjectWindow& first = firstWindow();
    activate(first);
    QTest::keyClick(first.contentView()->topBar(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->controller().windows().size() == 1; }, 120'000));
    activate(*second_);
    QTest::keyClick(second_->contentView()->topBar(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->controller().windows().empty(); }, 120'000));
    second_ = nullptr;

    // The program starts again: the last project opens where its window was.
    app_ = std::make_unique<LoomwrightApp>(desktopServices);
    app_->openFirstWindows({});
    ASSERT_EQ(app_->controller().windows().size(), 1u);
    ProjectWindow& window = firstWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.model().projectURL() == corpus_ && window.model().site() &&
                                             editor(window).page() == EntryEditorView::Page::form; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry() == secondFrame_; }, 120'000))
        << window.geometry().x() << "," << window.geometry().y() << " " << window.geometry().width() << "x"
        << window.geometry().height();
}

TEST_F(FirstDay, walkThrough) {
    ASSERT_NO_FATAL_FAILURE(createSiteFromWelcomeScreen());
    ASSERT_NO_FATAL_FAILURE(writeFirstPost());
    ASSERT_NO_FATAL_FAILURE(changeAddressStatusAndDate());
    ASSERT_NO_FATAL_FAILURE(restoreFirstVersion());
    ASSERT_NO_FATAL_FAILURE(openAndEditBigSite());
    ASSERT_NO_FATAL_FAILURE(closeAndStartAgain());
}

}  // namespace
}  // namespace loomwright

int main(int argc, char* argv[]) {
    loomwright::testing::printCallStackOnCrash();
    if (!qEnvironmentVariableIsSet("LOOMWRIGHT_PRIVATE_DESKTOP")) {
        std::fprintf(stderr, "The walk-through needs a desktop of its own: run it under scripts/with-desktop.\n");
        return 1;
    }
    // Settings of its own, so that the program starts as on a new machine.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("loomwright-first-day-" + std::to_string(::getpid()));
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    qputenv("BRAE_DISABLE_AUTO_UPDATE", "1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (VIPS_INIT(argv[0]) != 0) return 1;
    loomwright::WebPreview::prepareBrowserEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomwright"));
    QApplication::setOrganizationName(QStringLiteral("Loomwright"));
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::filesystem::remove_all(config);
    return status;
}
