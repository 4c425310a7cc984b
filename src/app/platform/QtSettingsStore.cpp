/*
 * Forwards reads, writes and removals to the one QSettings object that the constructor chose.
 */
#include "app/platform/QtSettingsStore.h"

#include <QSettings>

loomwright::QtSettingsStore::QtSettingsStore() : settings_(std::make_unique<QSettings>()) {}

loomwright::QtSettingsStore::QtSettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

// Defined here, where QSettings is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
loomwright::QtSettingsStore::~QtSettingsStore() = default;

QVariant loomwright::QtSettingsStore::value(const QString& key) const {
    return settings_->value(key);
}

void loomwright::QtSettingsStore::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
}

void loomwright::QtSettingsStore::remove(const QString& key) {
    settings_->remove(key);
}
