#pragma once

#include <QString>
#include <QStringList>

#include "app/model/Workspace.h"

namespace loomwright {

// The program's Workspace on a freedesktop.org desktop: addresses through QDesktopServices,
// the file manager through its D-Bus interface, the Trash through Qt, and applications
// through their desktop entries in the XDG data folders.
class DesktopWorkspace final : public Workspace {
public:
    bool openURL(const std::string& address) override;
    // Asks the file manager to show the item selected; when none answers, opens the folder
    // that holds the item.
    void revealInFileManager(const std::filesystem::path& item) override;
    bool moveToTrash(const std::filesystem::path& item) override;
    // The desktop entry file (".desktop") of the application, searched as freedesktop.org's
    // desktop entries are: the user's data folder first, then the system's; an entry hidden
    // there counts as not installed.
    std::optional<std::filesystem::path> applicationForDesktopID(const std::string& desktopID) override;
    // Starts the application's Exec command with the files, without waiting for it.
    bool openFiles(const std::vector<std::filesystem::path>& files,
                   const std::filesystem::path& application) override;

    // What opening files needs of a desktop entry file, its escapes undone.
    struct DesktopEntry {
        QString file;
        QString exec;
        QString name;
        QString icon;
        bool hidden = false;
        bool operator==(const DesktopEntry&) const = default;
    };

    // The entry's "Desktop Entry" group, or none when the file cannot be read or has none.
    static std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file);
    // The command lines (program first) that the entry's Exec value starts for these files,
    // after its quoting and field codes; one per file when it takes one file at a time.
    // Empty when the value cannot be parsed.
    static std::vector<QStringList> commandLines(const DesktopEntry& entry, const QStringList& files);
};

}  // namespace loomwright
