#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomwright {

// What the desktop does for the program: opening addresses and files, showing a file in the
// file manager, the Trash, and installed applications.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Opens a web address or a file address ("file:…") with the default application.
    virtual bool openURL(const std::string& address) = 0;
    virtual void revealInFileManager(const std::filesystem::path& item) = 0;
    // False when the item could not be moved (it is left where it was).
    virtual bool moveToTrash(const std::filesystem::path& item) = 0;
    // The installed application with this desktop id ("org.example.Editor"), or none.
    virtual std::optional<std::filesystem::path> applicationForDesktopID(const std::string& desktopID) = 0;
    // Opens files with one application; false when it could not be started.
    virtual bool openFiles(const std::vector<std::filesystem::path>& files,
                           const std::filesystem::path& application) = 0;
};

}  // namespace loomwright
