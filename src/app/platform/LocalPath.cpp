/*
 * Turns a shown path back into the bytes on disk. Text without U+FFFD is encoded directly;
 * otherwise the path is built component by component, since each lookup needs the real folder
 * found so far.
 */
#include "app/platform/LocalPath.h"

#include <string>
#include <system_error>
#include <vector>

#include <QFile>
#include <QStringList>

namespace loomwright {

namespace {

constexpr QChar replacementCharacter(0xFFFD);

// The names in `folder` that Qt shows as `shown`; empty when the folder cannot be listed.
std::vector<std::filesystem::path> namesShownAs(const std::filesystem::path& folder, const QString& shown) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // The error code keeps a failed listing from throwing: the loop ends, and the names found
    // until then are returned.
    for (auto item = std::filesystem::directory_iterator(folder, error);
         !error && item != std::filesystem::directory_iterator(); item.increment(error)) {
        const std::string name = item->path().filename().string();
        if (QFile::decodeName(QByteArray::fromStdString(name)) == shown) found.push_back(item->path().filename());
    }
    return found;
}

}  // namespace

std::optional<std::filesystem::path> LocalPath::fromShown(const QString& shown) {
    if (!shown.contains(replacementCharacter)) return std::filesystem::path(QFile::encodeName(shown).toStdString());

    std::filesystem::path path = shown.startsWith(u'/') ? "/" : "";
    for (const QString& component : shown.split(u'/', Qt::SkipEmptyParts)) {
        if (!component.contains(replacementCharacter)) {
            path /= QFile::encodeName(component).toStdString();
            continue;
        }
        // An empty path means a relative one has just begun, so its first name is looked up in the
        // current folder.
        const std::vector<std::filesystem::path> found = namesShownAs(path.empty() ? "." : path, component);
        if (found.size() > 1) return std::nullopt;
        path /= found.empty() ? std::filesystem::path(QFile::encodeName(component).toStdString()) : found.front();
    }
    // Splitting dropped the trailing separator. The root already ends in one and has no filename,
    // so it gets no second.
    if (shown.endsWith(u'/') && path.has_filename()) path += "/";
    return path;
}

}  // namespace loomwright
