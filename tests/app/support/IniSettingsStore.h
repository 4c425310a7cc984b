#pragma once

#include <filesystem>

#include <QSettings>
#include <QString>

#include "app/model/SettingsStore.h"

namespace loomwright::testing {

// User defaults in a private INI file, so that tests never read or write the real ones.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(const std::filesystem::path& file)
        : settings_(QString::fromStdString(file.string()), QSettings::IniFormat) {}

    QVariant value(const QString& key) const override { return settings_.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        settings_.setValue(key, value);
        ++writes;
    }
    void remove(const QString& key) override { settings_.remove(key); }

    // Every setValue counts, also one that stores the value already there.
    int writes = 0;

private:
    QSettings settings_;
};

}  // namespace loomwright::testing
