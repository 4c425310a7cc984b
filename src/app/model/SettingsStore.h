#pragma once

#include <QString>
#include <QVariant>

namespace loomwright {

// The program's user defaults (recent project, preview cadence, frames, pane widths).
// `QSettings` in the program; a private INI file in tests.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // An invalid QVariant when the key holds nothing.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};

}  // namespace loomwright
