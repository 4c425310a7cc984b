#include "app/platform/DesktopWorkspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace loomwright {
namespace {

// A file manager on the session bus that keeps what it is asked to show.
class FakeFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False leaves the call unhandled, so Qt answers it with an error.
        if (message.interface() != QStringLiteral("org.freedesktop.FileManager1") ||
            message.member() != QStringLiteral("ShowItems"))
            return false;
        shown << message.arguments().value(0).toStringList();
        // Without a reply, a caller that waits for one would stay blocked until its timeout.
        connection.send(message.createReply());
        return true;
    }

    QStringList shown;
};

// Receives the addresses the desktop is asked to open.
class OpenedAddresses final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& address) { opened << address; }
};

// The condition is tested before the clock, so one that already holds returns true at once;
// otherwise false comes after ten seconds.
bool runEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::filesystem::path pathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

TEST(DesktopWorkspace, revealsThroughTheFileManagerOrOpensTheFolder) {
    QTemporaryDir folder;
    const QString item = folder.filePath(QStringLiteral("Blog Ä.loomwright"));
    ASSERT_TRUE(QDir().mkpath(item));
    OpenedAddresses addresses;
    // The slot is found by its name at run time, which is why the receiver needs Q_OBJECT and the
    // .moc include.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &addresses, "open");
    DesktopWorkspace workspace;

    {
        auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
        FakeFileManager fileManager;
        // The object is registered before the name, so nobody can find the name with no object
        // behind it.
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        workspace.revealInFileManager(pathOf(item + u'/'));  // a folder given with its separator
        ASSERT_TRUE(runEventsUntil([&] { return !fileManager.shown.isEmpty(); }));
        // The trailing separator must be gone from the address, and the space appears as %20.
        EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(item).toString(QUrl::FullyEncoded)});
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    // A successful reveal must not open the folder as well.
    EXPECT_TRUE(addresses.opened.isEmpty());

    // No file manager on the bus: the folder holding the item opens.
    workspace.revealInFileManager(pathOf(item));
    ASSERT_TRUE(runEventsUntil([&] { return !addresses.opened.isEmpty(); }));
    EXPECT_EQ(addresses.opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(DesktopWorkspace, movesItemsToTheTrashOfTheHomeFolder) {
    // The private desktop's HOME: the user's own Trash is never touched.
    const QString home = qEnvironmentVariable("HOME");
    const QString entry = home + QStringLiteral("/Notes/entry.md");
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Notes")));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    DesktopWorkspace workspace;
    EXPECT_TRUE(workspace.moveToTrash(pathOf(entry)));
    EXPECT_FALSE(QFile::exists(entry));
    // The plain name is expected, so the trash must not already hold an entry.md.
    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/entry.md")));
    EXPECT_FALSE(workspace.moveToTrash(pathOf(entry)));  // gone already
}

}  // namespace loomwright

#include "DesktopWorkspaceTests.moc"
