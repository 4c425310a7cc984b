#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "support/TestSupport.h"
#include "app/support/ProjectFolders.h"
#include "app/updates/ProgramIdentity.h"
#include "app/updates/SelfUpdater.h"

namespace loomwright {
namespace {

std::string readText(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// What a command prints on both its outputs, and whether it ran to a status of 0.
struct CommandResult {
    bool succeeded = false;
    QString output;
};

CommandResult run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60'000);
    return {finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromUtf8(process.readAll())};
}

// The desktop entry claims the program's own file type and no generic one, names one main
// category, and the desktop's own checker finds nothing to say about it.
void expectDesktopEntryClaimsOnlyItsOwnType(const std::filesystem::path& entry) {
    const QString text = QString::fromStdString(readText(entry));
    const QRegularExpressionMatch types =
        QRegularExpression(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption).match(text);
    ASSERT_TRUE(types.hasMatch()) << text.toStdString();
    EXPECT_EQ(types.captured(1), QStringLiteral("application/x-loomwright-project;"));
    const QRegularExpressionMatch categories =
        QRegularExpression(QStringLiteral("^Categories=(.*)$"), QRegularExpression::MultilineOption).match(text);
    ASSERT_TRUE(categories.hasMatch());
    const QStringList mainCategories{"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics",
                                     "Network", "Office", "Science", "Settings", "System", "Utility"};
    int mains = 0;
    for (const QString& category : categories.captured(1).split(u';', Qt::SkipEmptyParts)) mains += mainCategories.contains(category);
    EXPECT_EQ(mains, 1) << categories.captured(1).toStdString();

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing: scripts/install-deps installs it";
    const CommandResult validated = run(validator, {QString::fromStdString(entry.string())});
    EXPECT_TRUE(validated.succeeded);
    EXPECT_EQ(validated.output, QString()) << validated.output.toStdString();
}

// The installed program carries no symbols or debug information: a program folder is
// what an update replaces, and the build folder keeps the debug copy.
void expectStripped(const std::filesystem::path& program) {
    const CommandResult sections = run(QStringLiteral("readelf"), {"-S", "-W", QString::fromStdString(program.string())});
    ASSERT_TRUE(sections.succeeded) << sections.output.toStdString();
    EXPECT_FALSE(sections.output.contains(QStringLiteral(".debug_info")));
    EXPECT_FALSE(sections.output.contains(QStringLiteral(".symtab")));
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
    expectStripped(prefix / "bin" / "loomwright");

    // The file types of the project file and of a design, and the desktop's databases
    // brought up to date with them and with the entry, where their tools are installed.
    EXPECT_TRUE(std::filesystem::is_regular_file(dataHome / "mime/packages/loomwright.xml"));
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        const std::string globs = readText(dataHome / "mime" / "globs2");
        EXPECT_NE(globs.find("application/x-loomwright-project:site.loomwright.json"), std::string::npos) << globs;
        EXPECT_NE(globs.find("application/x-loomwright-theme:*.loomwright-theme"), std::string::npos) << globs;
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty()) {
        EXPECT_NE(readText(dataHome / "applications" / "mimeinfo.cache").find("application/x-loomwright-project=loomwright.desktop"),
                  std::string::npos);
    }
    expectDesktopEntryClaimsOnlyItsOwnType(dataHome / "applications" / "loomwright.desktop");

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

    // Handed a project's own file, as a file manager does through the entry, the program
    // opens that project (and remembers it as the one opened last).
    const std::filesystem::path project = home / "Field Notes.loomwright";
    testing::writeProject(project, testing::siteWith("Field Notes", {testing::entryNamed("A")}));
    QProcess opening;
    opening.setProcessEnvironment(environment);
    opening.start(exec.captured(1), {QString::fromStdString((project / "site.loomwright.json").string())});
    ASSERT_TRUE(opening.waitForFinished(120'000));
    EXPECT_EQ(opening.exitCode(), 0) << opening.readAllStandardError().toStdString();
    EXPECT_TRUE(opening.readAllStandardOutput().contains("ready"));
    const QSettings remembered(QString::fromStdString((home / "config" / "Loomwright" / "Loomwright.conf").string()),
                               QSettings::IniFormat);
    EXPECT_EQ(remembered.value(QStringLiteral("RecentProjectPath")).toString().toStdString(), project.string());
}

}  // namespace
}  // namespace loomwright
