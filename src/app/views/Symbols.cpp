/*
 * Turns symbol names into icons and puts them on buttons, actions and labels. icon() looks a name
 * up in a fixed table, tries the desktop's icon theme and ends at a pixmap of the current style.
 * The apply() overloads call it and record the symbol's name as a property of the target. For
 * buttons and actions that property also serves as a cache key, so applying the same symbol again
 * costs only a comparison.
 */
#include "views/Symbols.h"

#include <array>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStyle>

namespace loomwright {
namespace {

// One row of the table. It holds only literals and an enum value, so the table can be built at
// compile time; Qt strings and icons are made when a symbol is asked for.
struct SymbolIcon {
    std::string_view symbol;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// Symbols by name, with the freedesktop icon that stands for each and the style's pixmap
// used where no icon theme is installed (offscreen tests, bare desktops).
constexpr std::array symbolIcons{
    SymbolIcon{"paintbrush", "applications-graphics", QStyle::SP_DesktopIcon},
    SymbolIcon{"checkmark.circle", "emblem-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"exclamationmark.triangle", "dialog-warning", QStyle::SP_MessageBoxWarning},
    SymbolIcon{"hammer", "system-run", QStyle::SP_MediaPlay},
    SymbolIcon{"safari", "web-browser", QStyle::SP_ComputerIcon},
    SymbolIcon{"ellipsis.circle", "view-more", QStyle::SP_ToolBarHorizontalExtensionButton},
    SymbolIcon{"folder", "folder", QStyle::SP_DirIcon},
    SymbolIcon{"clock.arrow.circlepath", "document-open-recent", QStyle::SP_BrowserReload},
    SymbolIcon{"doc.on.doc", "edit-copy", QStyle::SP_FileIcon},
    SymbolIcon{"externaldrive.badge.plus", "drive-removable-media", QStyle::SP_DriveHDIcon},
    SymbolIcon{"photo.stack", "image-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"doc.text.magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"cloud", "network-server", QStyle::SP_DriveNetIcon},
    SymbolIcon{"gearshape", "preferences-system", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"arrow.up.circle.fill", "document-send", QStyle::SP_ArrowUp},
    SymbolIcon{"plus", "list-add", QStyle::SP_FileDialogNewFolder},
    SymbolIcon{"square.and.arrow.down", "document-save", QStyle::SP_DialogSaveButton},
    SymbolIcon{"macwindow", "window-new", QStyle::SP_TitleBarNormalButton},
    SymbolIcon{"macwindow.badge.plus", "window-new", QStyle::SP_TitleBarNormalButton},
    SymbolIcon{"clock", "document-open-recent", QStyle::SP_BrowserReload},
    SymbolIcon{"clock.badge.checkmark", "document-open-recent", QStyle::SP_DialogApplyButton},
    SymbolIcon{"doc.badge.clock", "text-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"doc.text", "text-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"globe", "web-browser", QStyle::SP_DriveNetIcon},
    SymbolIcon{"chevron.right", "go-next", QStyle::SP_ArrowRight},
    SymbolIcon{"photo.on.rectangle", "image-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"rectangle.grid.1x2", "view-grid", QStyle::SP_FileDialogListView},
    SymbolIcon{"textformat.size.larger", "format-text-bold", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"books.vertical", "accessories-dictionary", QStyle::SP_DirIcon},
    SymbolIcon{"newspaper", "x-office-document", QStyle::SP_FileIcon},
    // The entry sidebar and its bulk actions.
    SymbolIcon{"doc.on.doc.fill", "edit-copy", QStyle::SP_FileIcon},
    SymbolIcon{"plus.circle.fill", "list-add", QStyle::SP_FileDialogNewFolder},
    SymbolIcon{"doc", "text-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"doc.fill", "text-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"doc.text.fill", "text-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"folder.badge.plus", "folder-new", QStyle::SP_FileDialogNewFolder},
    SymbolIcon{"tray.full", "folder-open", QStyle::SP_DirOpenIcon},
    SymbolIcon{"tray", "inbox", QStyle::SP_DirClosedIcon},
    SymbolIcon{"pencil", "document-edit", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"trash", "edit-delete", QStyle::SP_TrashIcon},
    SymbolIcon{"plus.square.on.square", "edit-copy", QStyle::SP_FileIcon},
    SymbolIcon{"chevron.up.chevron.down", "go-down", QStyle::SP_ArrowDown},
    SymbolIcon{"magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"line.3.horizontal.decrease.circle", "view-filter", QStyle::SP_FileDialogListView},
    SymbolIcon{"checklist.checked", "emblem-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"clock.badge.exclamationmark", "appointment-soon", QStyle::SP_MessageBoxWarning},
    SymbolIcon{"arrow.up.right.square", "window-new", QStyle::SP_ArrowUp},
    SymbolIcon{"arrow.clockwise", "view-refresh", QStyle::SP_BrowserReload},
};

}  // namespace

// Needs a running QApplication, since the last resort asks its style. The table is searched from
// the top and the first match decides, so a second row with the same symbol would never be
// reached.
QIcon Symbols::icon(std::string_view symbol) {
    for (const SymbolIcon& entry : symbolIcons) {
        if (entry.symbol != symbol) continue;
        // The monochrome form first: it matches the quiet look of symbols in a toolbar.
        const QString name = QString::fromLatin1(entry.themeName);
        // For "trash" the candidates are "edit-delete-symbolic" and then "edit-delete"; if the
        // theme yields neither, the style's SP_TrashIcon is used.
        for (const QString& candidate : {name + QStringLiteral("-symbolic"), name}) {
            const QIcon themed = QIcon::fromTheme(candidate);
            // A theme lookup that finds nothing gives a null icon, not an error, so this test is
            // what moves the search on to the next candidate.
            if (!themed.isNull()) return themed;
        }
        // Leaves the function even if the style has nothing to offer, so a listed symbol never
        // falls through to the rows after it.
        return QApplication::style()->standardIcon(entry.fallback);
    }
    // A name missing from the table gives a null icon: the control is left without a picture and
    // nothing is reported. A new symbol therefore needs a row above before it is used.
    return {};
}

// The name is converted with its explicit length because a string_view need not end in a null
// character.
void Symbols::apply(QAbstractButton* button, std::string_view symbol) {
    const QString name = QString::fromUtf8(symbol.data(), qsizetype(symbol.size()));
    // Views apply their symbols at every refresh; loading an icon costs more than a keystroke.
    if (button->property(propertyName).toString() == name && !button->icon().isNull()) return;
    // Reached when the symbol differs from the recorded one or the button has no icon. The second
    // case means that an icon that could not be found is looked up again at the next call. Going
    // from "plus" to "trash" replaces both icon and property, and the two must be set together or
    // the shortcut above would compare against the wrong name.
    button->setIcon(icon(symbol));
    button->setProperty(propertyName, name);
}

// Repeats the button's logic because QAction is not a widget and shares no base class with
// QAbstractButton that has an icon.
void Symbols::apply(QAction* action, std::string_view symbol) {
    const QString name = QString::fromUtf8(symbol.data(), qsizetype(symbol.size()));
    // Skipping the assignment also spares the action's change signal, which would make the menus
    // and toolbars showing it update.
    if (action->property(propertyName).toString() == name && !action->icon().isNull()) return;
    action->setIcon(icon(symbol));
    action->setProperty(propertyName, name);
}

// Has no shortcut, unlike the other two: the pixmap is made at every call, so the same symbol with
// a new size takes effect. An unknown symbol gives a null pixmap, which clears what the label
// showed.
void Symbols::apply(QLabel* label, std::string_view symbol, int size) {
    // The size is an upper limit for both sides; an icon available only in a smaller size may come
    // out smaller.
    label->setPixmap(icon(symbol).pixmap(size, size));
    // Recorded for the same property as on buttons and actions, so the symbol shown can be read
    // back from a label too.
    label->setProperty(propertyName, QString::fromUtf8(symbol.data(), qsizetype(symbol.size())));
}

}  // namespace loomwright
