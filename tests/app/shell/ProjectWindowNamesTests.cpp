#include "app/shell/ProjectWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/BulkSelectionView.h"
#include "app/editor/EntryLanguageMenu.h"
#include "app/support/ProjectWindowHands.h"
#include "app/widgets/ElidingToolButton.h"

namespace loomwright {
namespace {

using testing::EntryHands;
using testing::waitUntil;

// What Qt shows for the text of a button or a menu item: a "&" marks the next letter as a
// shortcut and is not shown, "&&" shows as "&".
QString drawn(const QString& text) {
    QAction probe(text);
    return probe.iconText();
}

// The texts of the items `menu` shows once it opens, as Qt reads them.
std::vector<QString> itemTexts(QMenu* menu) {
    menu->popup(QPoint(0, 0));
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    std::vector<QString> texts;
    for (QAction* item : menu->actions()) {
        EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty()) << item->text().toStdString();
        texts.push_back(drawn(item->text()));
    }
    menu->hide();
    return texts;
}

bool holds(const std::vector<QString>& texts, const QString& text) { return std::ranges::find(texts, text) != texts.end(); }

// Names with "&" that the writer chose show as written on the buttons and in the menus of
// the window, and give no letter a shortcut.
TEST(ProjectWindowNames, aNameWithAnAmpersandShowsAsWrittenOnButtonsAndMenuItems) {
    testing::WindowFixture fixture;
    const auto project = fixture.folder.path() / "Notes.loomwright";
    LoomwrightSite site = testing::siteWith("Notes", {testing::entryNamed("a"), testing::entryNamed("b")});
    site.topics = std::vector<SiteTag>{{.id = "t", .name = "Mer & océan", .slug = "mer"}};
    site.tags = {{.id = "g", .name = "Salt & pepper", .slug = "salt"}};
    site.authors = {{.id = "w", .name = "Ana & Bo", .slug = "ana"}};
    site.contentFolders = std::vector<SiteContentFolder>{{.id = "f", .name = "Drafts & notes"}};
    site.languages = std::vector<SiteLanguage>{{"en", "English"}, {"fr", "Français & co"}};
    site.entries[0].topicIDs = std::vector<std::string>{"t"};
    site.entries[0].tagIDs = {"g"};
    site.entries[0].authorIDs = {"w"};
    site.entries[0].languageCode = "fr";
    testing::writeProject(project, site);
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    hands.select("a");

    const struct {
        const char* button;
        QString name;
    } pickers[] = {{"topics-picker", "Mer & océan"}, {"tags-picker", "Salt & pepper"}, {"authors-picker", "Ana & Bo"}};
    for (const auto& picker : pickers) {
        SCOPED_TRACE(picker.button);
        auto* button = window->findChild<ElidingToolButton*>(QString::fromLatin1(picker.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(drawn(button->text()), picker.name);
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());
        EXPECT_EQ(button->shownText(), picker.name);
        EXPECT_TRUE(holds(itemTexts(button->menu()), picker.name));
    }
    // Cut to a narrow button, the name is cut as shown: no "&" is left alone before the "…".
    auto* topics = window->findChild<ElidingToolButton*>(QStringLiteral("topics-picker"));
    topics->setFixedWidth(topics->minimumSizeHint().width());
    QApplication::processEvents();
    EXPECT_TRUE(topics->shownText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(QString(QStringLiteral("Mer & océan")).startsWith(topics->shownText().chopped(1)));

    auto* language = window->findChild<EntryLanguageMenu*>();
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(drawn(language->text()), QStringLiteral("Français & co"));
    EXPECT_TRUE(holds(itemTexts(language->menu()), QStringLiteral("Français & co (current)")));

    auto* folders = window->findChild<QMenu*>(QStringLiteral("folderMenu"));
    ASSERT_NE(folders, nullptr);
    EXPECT_TRUE(holds(itemTexts(folders), QStringLiteral("Drafts & notes")));

    // Both entries chosen: the menus that change them all at once.
    hands.model.setSelectedEntryIDs({"a", "b"});
    auto* bulk = window->findChild<BulkSelectionView*>();
    ASSERT_TRUE(waitUntil([&] { return bulk && bulk->isVisible(); }));
    EXPECT_TRUE(holds(itemTexts(bulk->menu(BulkSelectionView::Menu::topic)), QStringLiteral("Mer & océan")));
    EXPECT_TRUE(holds(itemTexts(bulk->menu(BulkSelectionView::Menu::author)), QStringLiteral("Ana & Bo")));
}

}  // namespace
}  // namespace loomwright
