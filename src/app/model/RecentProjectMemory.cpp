/*
 * Keeps a folder path in the settings twice, as text and as raw bytes, and on reading takes the
 * bytes only if they convert to the stored text; otherwise the text decides.
 */
#include "app/model/RecentProjectMemory.h"

#include <string>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "app/model/SettingsStore.h"

namespace loomwright {

namespace {

const QString textKey = QStringLiteral("RecentProjectPath");
const QString bytesKey = QStringLiteral("RecentProjectPathBytes");

QString textOf(const QByteArray& path) {
    const QString text = QString::fromUtf8(path);
    // The round trip exposes invalid UTF-8: a lone FF decodes to U+FFFD, which encodes as EF BF
    // BD, so the answer is empty.
    return text.toUtf8() == path ? text : QString();
}

}  // namespace

void RecentProjectMemory::remember(SettingsStore& settings, const std::filesystem::path& folder) {
    const QByteArray path = QByteArray::fromStdString(folder.string());
    settings.setValue(textKey, textOf(path));
    settings.setValue(bytesKey, path);
}

std::optional<std::filesystem::path> RecentProjectMemory::recall(const SettingsStore& settings) {
    const QVariant text = settings.value(textKey);
    const QString remembered = text.isValid() ? text.toString() : QString();
    const QVariant bytes = settings.value(bytesKey);
    if (bytes.isValid()) {
        const QByteArray path = bytes.toByteArray();
        // For a path that is not UTF-8 both sides are empty, so the bytes still count.
        if (!path.isEmpty() && textOf(path) == remembered) return std::filesystem::path(path.toStdString());
    }
    if (remembered.isEmpty()) return std::nullopt;
    return std::filesystem::path(remembered.toStdString());
}

}  // namespace loomwright
