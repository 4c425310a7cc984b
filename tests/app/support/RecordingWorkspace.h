/*
 * Stands in for the desktop behind the Workspace interface: requests to open, reveal or trash are
 * appended to public lists in call order, while application lookups leave no record.
 */
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/Workspace.h"

namespace loomwright::testing {

// Records what the model asks of the desktop and does none of it; installed applications
// are whatever the test puts in `applications`.
class RecordingWorkspace : public Workspace {
public:
    std::vector<std::string> openedURLs;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::filesystem::path> trashed;
    // One element per call, so opening three files together adds a single pair holding all three
    // paths.
    std::vector<std::pair<std::vector<std::filesystem::path>, std::filesystem::path>> openedFiles;
    std::map<std::string, std::filesystem::path> applications;
    // Only sets the answer of moveToTrash: a refused item is still listed in `trashed`, which
    // therefore holds attempts.
    bool trashSucceeds = true;

    bool openURL(const std::string& address) override {
        openedURLs.push_back(address);
        return true;
    }
    void revealInFileManager(const std::filesystem::path& item) override { revealed.push_back(item); }
    bool moveToTrash(const std::filesystem::path& item) override {
        trashed.push_back(item);
        return trashSucceeds;
    }
    std::optional<std::filesystem::path> applicationForDesktopID(const std::string& desktopID) override {
        // Uses find because operator[] would add an empty path for an unknown ID, making it look
        // installed afterwards.
        const auto found = applications.find(desktopID);
        if (found == applications.end()) return std::nullopt;
        return found->second;
    }
    bool openFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& application) override {
        openedFiles.emplace_back(files, application);
        return true;
    }
};

}  // namespace loomwright::testing
