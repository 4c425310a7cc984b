/*
 * Checks that QtSettingsStore keeps values in the file it is given, first across a close and
 * reopen and then between two stores open at once. A missing or removed key reads as an invalid
 * QVariant.
 */
#include "app/platform/QtSettingsStore.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace loomwright {

TEST(QtSettingsStore, keepsValuesInItsFileAcrossStores) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    {
        // This store must be gone before the file is opened again, so that the values are read by
        // a new store and not by the one that set them.
        QtSettingsStore store(file);
        store.setValue(QStringLiteral("RecentProjectPath"), QStringLiteral("/home/ada/Blog Ä.loomwright"));
        store.setValue(QStringLiteral("LoomwrightPreviewRefreshCadence"), QStringLiteral("fast"));
        store.setValue(QStringLiteral("Loomwright.EditorWidth"), 512.5);
        store.setValue(QStringLiteral("Flag"), true);
        store.setValue(QStringLiteral("Gone"), QStringLiteral("soon"));
        store.remove(QStringLiteral("Gone"));
        EXPECT_FALSE(store.value(QStringLiteral("Gone")).isValid());
    }
    QtSettingsStore reopened(file);
    EXPECT_EQ(reopened.value(QStringLiteral("RecentProjectPath")).toString(),
              QStringLiteral("/home/ada/Blog Ä.loomwright"));
    EXPECT_EQ(reopened.value(QStringLiteral("LoomwrightPreviewRefreshCadence")).toString(), QStringLiteral("fast"));
    // The values are converted on reading, so the test does not demand that a number or flag comes
    // back from the file in its original variant type.
    EXPECT_DOUBLE_EQ(reopened.value(QStringLiteral("Loomwright.EditorWidth")).toDouble(), 512.5);
    EXPECT_TRUE(reopened.value(QStringLiteral("Flag")).toBool());
    EXPECT_FALSE(reopened.value(QStringLiteral("Gone")).isValid());
    EXPECT_FALSE(reopened.value(QStringLiteral("NeverSet")).isValid());
}

TEST(QtSettingsStore, storesInTheSameProcessSeeEachOthersChanges) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    QtSettingsStore first(file);
    // Opened before the write, so it must pick up a change made after its own construction.
    QtSettingsStore second(file);
    // The commas and braces in this value must come back as one string, not as a list.
    first.setValue(QStringLiteral("BraeLoomwrightCMS.MainWindowFrame"), QStringLiteral("{{0, 0}, {1440, 900}}"));
    EXPECT_EQ(second.value(QStringLiteral("BraeLoomwrightCMS.MainWindowFrame")).toString(),
              QStringLiteral("{{0, 0}, {1440, 900}}"));
}

}  // namespace loomwright
