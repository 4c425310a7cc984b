#pragma once

#include <memory>

#include "app/model/SettingsStore.h"

class QSettings;

namespace loomwright {

// The program's user defaults in QSettings.
class QtSettingsStore final : public SettingsStore {
public:
    // The application's own settings (its organisation and application name).
    QtSettingsStore();
    // The settings in one INI file.
    explicit QtSettingsStore(const QString& iniFile);
    ~QtSettingsStore() override;

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace loomwright
