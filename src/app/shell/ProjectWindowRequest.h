#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QByteArray>

namespace loomwright {

// What a new project window does when it first appears: open a project folder, import a
// Ghost or WordPress export, show the new-site form, or nothing in particular. Every
// request has a fresh `id`, so no two are equal and each opens a window of its own.
struct ProjectWindowRequest {
    std::string id;
    std::optional<std::string> projectPath;
    std::optional<std::string> ghostExportPath;
    std::optional<std::string> wordpressExportPath;
    bool createsSite = false;

    bool operator==(const ProjectWindowRequest&) const = default;

    // One action each, with a fresh id.
    static ProjectWindowRequest none();
    static ProjectWindowRequest openingProject(const std::filesystem::path& folder);
    static ProjectWindowRequest importingGhostExport(const std::filesystem::path& file);
    static ProjectWindowRequest importingWordPressExport(const std::filesystem::path& file);
    static ProjectWindowRequest creatingSite();
    // A file handed over by the desktop while a site is open: a project file opens its
    // project; any other ".json" file is a Ghost export and an ".xml" file a WordPress
    // export (either case); anything else opens the folder it is, or the folder that holds it.
    static ProjectWindowRequest forOpenedFile(const std::filesystem::path& item);

    // JSON with the field names as keys; paths only when present.
    QByteArray encoded() const;
    // None for text that is not such an object: no "id" or "createsSite", or a field of the
    // wrong type. Unknown keys are ignored.
    static std::optional<ProjectWindowRequest> decoded(const QByteArray& json);
};

}  // namespace loomwright
