#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "support/TestSupport.h"
#include "app/updates/ProgramIdentity.h"
#include "app/updates/SelfUpdater.h"

namespace loomwright {
namespace {

std::string readText(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// `make install` into a program folder of a temporary home: the updater accepts the folder,
// and the desktop entry in the user's data folder starts the installed program.
TEST(Installation, MakesAProgramFolderTheUpdaterAcceptsAndADesktopEntryThatStartsIt) {
    testing::TemporaryFolder home;
    const std::filesystem::path prefix = home / "opt with space" / "Loomwright.app";
    const std::filesystem::path dataHome = home / "data";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.path().string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));

    QProcess install;
    install.setProcessEnvironment(environment);
    install.start("cmake", {"--install", LOOMWRIGHT_BUILD_DIR, "--prefix", QString::fromStdString(prefix.string())});
    ASSERT_TRUE(install.waitForFinished(120'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    EXPECT_TRUE(SelfUpdater::isInstalledFolder(prefix, ProgramIdentity::programIdentifier));
    const std::optional<ProgramIdentity> identity = ProgramIdentity::read(prefix);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->version, LOOMWRIGHT_VERSION);
    EXPECT_EQ(identity->qtVersion, ProgramIdentity::running().qtVersion);
    EXPECT_TRUE(std::filesystem::is_regular_file(dataHome / "icons/hicolor/scalable/apps/loomwright.svg"));

    // The updater takes the folder as its place: it goes on to the download (which fails
    // here) instead of refusing the location.
    SelfUpdater::Parameters parameters{.publicKey = std::string(32, 'k'),
                                       .destination = prefix,
                                       .running = ProgramIdentity::running(),
                                       .processIdentifier = ::getpid(),
                                       .privateFolder = home / "cache" / "loomwright-updates"};
    try {
        SelfUpdater::install({.version = "0.5.89", .downloadURL = "https://127.0.0.1:9/Loomwright.zip"}, parameters);
        ADD_FAILURE() << "installed";
    } catch (const UpdateError& error) {
        ADD_FAILURE() << error.what();
    } catch (const HttpError&) {
    }

    // The launcher's entry names the installed program; started as the launcher would, it
    // comes up and reports itself ready.
    const std::string entry = readText(dataHome / "applications" / "loomwright.desktop");
    const QRegularExpression execLine(QStringLiteral("^Exec=\"([^\"]+)\" %F$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch exec = execLine.match(QString::fromStdString(entry));
    ASSERT_TRUE(exec.hasMatch()) << entry;
    EXPECT_EQ(exec.captured(1).toStdString(), (prefix / "bin" / "loomwright").string());
    QProcess program;
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LOOMWRIGHT_QUIT_WHEN_READY", "1");
    environment.insert("BRAE_DISABLE_AUTO_UPDATE", "1");
    program.setProcessEnvironment(environment);
    program.start(exec.captured(1), {});
    ASSERT_TRUE(program.waitForFinished(120'000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().contains("ready")) << "the program did not report itself ready";
}

}  // namespace
}  // namespace loomwright
