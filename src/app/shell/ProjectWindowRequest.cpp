/*
 * Builds the requests that tell a new project window what to do, and turns them into compact JSON
 * and back. Each factory draws a fresh id and sets at most one action; for an opened file the
 * factory is picked by name, then extension, then a look at the disk. Decoding gives no request at
 * all when one field is bad, so a caller never gets a half-filled one.
 */
#include "app/shell/ProjectWindowRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

// Requests compare ids as text, so the letter case counts; QUuid::fromString in `decoded` reads
// this form without braces.
std::string freshID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::string lowercaseExtension(const std::filesystem::path& item) {
    // The dot stays in: "Export.XML" gives ".xml", and a name without an extension gives an empty
    // string.
    QString extension = QString::fromStdString(item.extension().string());
    return extension.toLower().toStdString();
}

// A path key: absent is fine, a string is taken, anything else spoils the request.
bool readPath(const QJsonObject& object, const char* key, std::optional<std::string>& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    // Undefined means the key is absent. A JSON null is a value of its own, so {"projectPath":
    // null} fails the string test below.
    if (value.isUndefined()) return true;
    if (!value.isString()) return false;
    into = value.toString().toStdString();
    return true;
}

}  // namespace

ProjectWindowRequest ProjectWindowRequest::none() { return {.id = freshID()}; }

ProjectWindowRequest ProjectWindowRequest::openingProject(const std::filesystem::path& folder) {
    return {.id = freshID(), .projectPath = folder.string()};
}

ProjectWindowRequest ProjectWindowRequest::importingGhostExport(const std::filesystem::path& file) {
    return {.id = freshID(), .ghostExportPath = file.string()};
}

ProjectWindowRequest ProjectWindowRequest::importingWordPressExport(const std::filesystem::path& file) {
    return {.id = freshID(), .wordpressExportPath = file.string()};
}

ProjectWindowRequest ProjectWindowRequest::creatingSite() { return {.id = freshID(), .createsSite = true}; }

ProjectWindowRequest ProjectWindowRequest::forOpenedFile(const std::filesystem::path& item) {
    // Tested before the extensions, so that a project file is never taken for an export.
    if (item.filename() == ProjectStore::projectFilename) return openingProject(item.parent_path());
    const std::string extension = lowercaseExtension(item);
    if (extension == ".json") return importingGhostExport(item);
    if (extension == ".xml") return importingWordPressExport(item);
    std::error_code error;
    // With `error` passed in, a missing or unreadable item counts as no folder instead of
    // throwing, and its parent folder is opened.
    if (std::filesystem::is_directory(item, error)) return openingProject(item);
    return openingProject(item.parent_path());
}

QByteArray ProjectWindowRequest::encoded() const {
    // Both keys are written every time, because `decoded` refuses an object without them.
    QJsonObject object{{"id", QString::fromStdString(id)}, {"createsSite", createsSite}};
    if (projectPath) object.insert("projectPath", QString::fromStdString(*projectPath));
    if (ghostExportPath) object.insert("ghostExportPath", QString::fromStdString(*ghostExportPath));
    if (wordpressExportPath) object.insert("wordpressExportPath", QString::fromStdString(*wordpressExportPath));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ProjectWindowRequest> ProjectWindowRequest::decoded(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue createsSite = object.value(QLatin1String("createsSite"));
    // QUuid::fromString gives a null id for text it can't read, so isNull catches a malformed one.
    if (!id.isString() || QUuid::fromString(id.toString()).isNull() || !createsSite.isBool()) return std::nullopt;
    // The id keeps the text it came with, so a decoded request equals the one that was encoded.
    ProjectWindowRequest request{.id = id.toString().toStdString(), .createsSite = createsSite.toBool()};
    if (!readPath(object, "projectPath", request.projectPath) ||
        !readPath(object, "ghostExportPath", request.ghostExportPath) ||
        !readPath(object, "wordpressExportPath", request.wordpressExportPath)) {
        return std::nullopt;
    }
    return request;
}

}  // namespace loomwright
