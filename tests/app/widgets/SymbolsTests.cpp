#include "app/widgets/Symbols.h"

#include <map>
#include <set>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include "app/editor/EntryEditorView.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

// Every symbol the windows name, and those their coming sections name.
const char* const windowSymbols[] = {
    "app", "arrow.clockwise", "arrow.up.circle.fill", "arrow.up.forward.app", "arrow.up.right.square", "bold",
    "books.vertical", "calendar.badge.clock", "character.bubble", "checklist", "checklist.checked", "checkmark",
    "checkmark.circle", "chevron.left.forwardslash.chevron.right", "chevron.right", "chevron.up.chevron.down",
    "clock", "clock.arrow.circlepath", "clock.badge.checkmark", "clock.badge.exclamationmark", "cloud", "doc",
    "doc.badge.clock", "doc.badge.plus", "doc.fill", "doc.on.doc", "doc.on.doc.fill", "doc.text", "doc.text.fill",
    "doc.text.magnifyingglass", "ellipsis.circle", "exclamationmark.triangle", "externaldrive.badge.plus", "folder",
    "folder.badge.plus", "gearshape", "globe", "hammer", "italic", "line.3.horizontal.decrease.circle", "link",
    "list.bullet", "lock.fill", "macwindow", "macwindow.badge.plus", "magnifyingglass", "newspaper", "paintbrush",
    "pencil", "photo", "photo.badge.plus", "photo.on.rectangle", "photo.on.rectangle.angled", "photo.stack", "plus",
    "plus.circle.fill", "plus.square.on.square", "rectangle.3.group", "rectangle.grid.1x2", "safari",
    "sparkles.rectangle.stack", "square.and.arrow.down", "square.and.pencil", "square.stack.3d.up", "text.alignleft",
    "text.quote", "textformat.size", "textformat.size.larger", "tray", "tray.full", "trash",
    // Theme Studio
    "app.dashed", "arrow.counterclockwise", "arrow.uturn.backward", "bolt.fill", "chevron.left", "circle.fill",
    "desktopcomputer", "doc.richtext", "ipad", "iphone", "paintpalette", "rectangle.bottomthird.inset.filled",
    "rectangle.grid.2x2", "rectangle.topthird.inset.filled", "signature", "square.and.arrow.up", "square.grid.2x2",
    "textformat", "xmark", "curlybraces", "exclamationmark.shield", "minus.circle", "slider.horizontal.3",
};

struct Ink {
    int drawn = 0;
    int clear = 0;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ++(qAlpha(image.pixel(x, y)) > 40 ? ink.drawn : ink.clear);
    }
    return ink;
}

// Each symbol is drawn at any size asked, as a mark with room around it: never empty,
// never a filled square, and never the same picture as another symbol.
TEST(Symbols, drawsEverySymbolOfTheWindowsAtAnySize) {
    std::map<QByteArray, std::string> pictures;
    for (const char* symbol : windowSymbols) {
        SCOPED_TRACE(symbol);
        const QIcon drawn = Symbols::drawn(symbol);
        ASSERT_FALSE(drawn.isNull());
        for (int size : {10, 16, 44}) {
            SCOPED_TRACE(size);
            const QPixmap pixmap = drawn.pixmap(size, size);
            ASSERT_EQ(pixmap.size(), QSize(size, size));
            const Ink ink = inkOf(pixmap.toImage());
            EXPECT_GT(ink.drawn, size * size / 20);
            EXPECT_GT(ink.clear, size * size / 5);
        }
        const QImage picture = drawn.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        const QByteArray bytes(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
        const auto [same, inserted] = pictures.emplace(bytes, symbol);
        // The two sizes of text share one drawing.
        if (!inserted) {
            EXPECT_EQ(same->second + std::string(symbol), "textformat.sizetextformat.size.larger");
        }

        const QIcon icon = Symbols::icon(symbol);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(16, 16).size(), QSize(16, 16));
    }
    EXPECT_TRUE(Symbols::drawn("no.such.symbol").isNull());
    EXPECT_TRUE(Symbols::icon("no.such.symbol").isNull());
}

// A drawn symbol follows the palette: the text colour, and the disabled one when disabled.
TEST(Symbols, drawsInThePalettesTextColour) {
    const QIcon drawn = Symbols::drawn("plus.circle.fill");
    const QPalette palette = QApplication::palette();
    for (const auto& [mode, group] : {std::pair{QIcon::Normal, QPalette::Active},
                                      std::pair{QIcon::Disabled, QPalette::Disabled}}) {
        const QImage image = drawn.pixmap(QSize(24, 24), mode).toImage();
        const QColor centreLeft = image.pixelColor(5, 12);
        EXPECT_EQ(centreLeft.rgb(), palette.color(group, QPalette::WindowText).rgb());
    }
}

// A drawing is kept for its size and colour: a control painted again draws nothing anew,
// another size or a new palette gets a drawing of its own.
TEST(Symbols, keepsEachDrawingForItsSizeAndColour) {
    const QIcon drawn = Symbols::drawn("gearshape");
    const QPixmap first = drawn.pixmap(QSize(16, 16));
    EXPECT_EQ(drawn.pixmap(QSize(16, 16)).cacheKey(), first.cacheKey());
    EXPECT_NE(drawn.pixmap(QSize(20, 20)).cacheKey(), first.cacheKey());
    EXPECT_EQ(drawn.pixmap(QSize(16, 16)).cacheKey(), first.cacheKey());

    const QPalette before = QApplication::palette();
    QPalette reddened = before;
    reddened.setColor(QPalette::Active, QPalette::WindowText, QColor(200, 0, 0));
    QApplication::setPalette(reddened);
    const QPixmap recoloured = drawn.pixmap(QSize(16, 16));
    QApplication::setPalette(before);
    EXPECT_NE(recoloured.cacheKey(), first.cacheKey());
    bool red = false;
    const QImage image = recoloured.toImage();
    for (int x = 0; x < image.width() && !red; ++x)
        for (int y = 0; y < image.height() && !red; ++y)
            red = image.pixelColor(x, y).alpha() == 255 && image.pixelColor(x, y).rgb() == QColor(200, 0, 0).rgb();
    EXPECT_TRUE(red);
    EXPECT_EQ(drawn.pixmap(QSize(16, 16)).cacheKey(), first.cacheKey());
}

// Every control that shows a symbol in a project window, its menus, notices and sheets
// included, shows one of the program's symbols, and a button shows it as its icon.
TEST(Symbols, everyControlOfAProjectWindowShowsAKnownSymbol) {
    testing::ScriptedServices services;
    AppModel model(services.services());
    SiteEntry imported = testing::entryNamed("html", "Imported");
    imported.html = "<p>An imported post</p>";
    imported.status = SiteEntryStatus::scheduled;
    imported.visibility = "members";
    model.setSite(testing::siteWith("Field Notes", {imported, testing::entryNamed("other")}));
    model.setSelectedEntryIDs({"html"});
    model.setSelectedEntryID(std::string("html"));
    ContentView view(model, {});
    view.resize(ContentView::minimumWindowSize);
    view.show();
    view.findChild<EntryEditorView*>()->publishingSection()->setExpanded(true);
    model.setShowingHistory(true);
    model.setShowingNewSite(true);
    QApplication::processEvents();

    std::set<QString> seen;
    for (QObject* object : view.findChildren<QObject*>()) {
        const QString symbol = object->property(Symbols::propertyName).toString();
        if (symbol.isEmpty()) continue;
        SCOPED_TRACE(symbol.toStdString() + " on " + object->objectName().toStdString());
        EXPECT_FALSE(Symbols::drawn(symbol.toStdString()).isNull());
        // Buttons drawn by the style show the icon; the section header paints its own chevron.
        if (object->inherits("QToolButton") || object->inherits("QPushButton")) {
            EXPECT_FALSE(qobject_cast<QAbstractButton*>(object)->icon().isNull());
        }
        if (auto* action = qobject_cast<QAction*>(object)) {
            EXPECT_FALSE(action->icon().isNull());
        }
        seen.insert(symbol);
    }
    // The walk reached the top bar, the sidebar, the form, the preview and both sheets.
    for (const char* symbol : {"hammer", "ellipsis.circle", "chevron.up.chevron.down", "lock.fill", "link",
                               "arrow.clockwise", "macwindow.badge.plus", "clock.arrow.circlepath"}) {
        EXPECT_TRUE(seen.count(QString::fromLatin1(symbol))) << symbol;
    }
}

}  // namespace
}  // namespace loomwright
