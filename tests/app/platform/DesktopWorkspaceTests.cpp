/*
 * Tests how DesktopWorkspace finds applications through desktop entry files and starts them with
 * documents. The stages are checked one by one: looking up an entry by its ID, reading its fields,
 * and turning its Exec line into argument lists. The last test joins reading, expansion and
 * launching by running a small script that records its arguments. Files live in temporary folders,
 * and the lookup test points the XDG variables there so that installed applications play no part.
 */
#include "app/platform/DesktopWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace loomwright {
namespace {

// Sets an environment variable for the life of the value, then puts the old one back.
class ScopedVariable {
public:
    // The old state is read in the initialisers, which run before the body overwrites the
    // variable.
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // qgetenv gives an empty array both for an unset variable and for an empty one, so the flag
    // decides whether to restore or to unset.
    ~ScopedVariable() {
        if (wasSet_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    // Borrowed, not copied: the name must outlive this object, as the string literals used here
    // do.
    const char* name_;
    bool wasSet_;
    QByteArray old_;
};

// Creates missing parent folders and replaces earlier contents. The file is closed on return, so
// its contents are on hand for the code under test. The assertion ends only this helper, not the
// calling test.
void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

std::filesystem::path pathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

TEST(DesktopWorkspace, findsAnApplicationByItsDesktopIDInTheDataFolders) {
    QTemporaryDir folder;
    const QString user = folder.filePath(QStringLiteral("user"));
    const QString first = folder.filePath(QStringLiteral("first"));
    const QString second = folder.filePath(QStringLiteral("second"));
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n";
    writeFile(second + QStringLiteral("/applications/com.brae.penrill.desktop"), entry);
    writeFile(first + QStringLiteral("/applications/com.brae.penrill.desktop"), entry);
    writeFile(second + QStringLiteral("/applications/org.example.Writer.desktop"), entry);
    writeFile(first + QStringLiteral("/applications/vendor/tools-notes.desktop"), entry);
    // The user's folder comes before the data folders, so this hidden entry masks the visible one
    // of the same ID in the second folder.
    writeFile(user + QStringLiteral("/applications/org.example.Writer.desktop"), entry + "Hidden=true\n");
    writeFile(second + QStringLiteral("/applications/org.example.Broken.desktop"), "Exec=nothing\n");

    // Both variables must be set before the lookups and stay set until the test ends, when the
    // destructors put the old values back.
    const ScopedVariable dataHome("XDG_DATA_HOME", user.toUtf8());
    const ScopedVariable dataDirs("XDG_DATA_DIRS", (first + u':' + second).toUtf8());

    // The last row names a path that does exist when it is simply joined to a data folder, so the
    // lookup must refuse an ID that climbs out with "..". A subfolder's name is joined to the file
    // name with a hyphen, which makes vendor/tools-notes.desktop the ID "vendor-tools-notes".
    const struct {
        const char* desktopID;
        std::optional<QString> expected;
    } rows[] = {
        {"com.brae.penrill", first + QStringLiteral("/applications/com.brae.penrill.desktop")},  // first folder wins
        {"com.brae.penrill.desktop", first + QStringLiteral("/applications/com.brae.penrill.desktop")},
        {"vendor-tools-notes", first + QStringLiteral("/applications/vendor/tools-notes.desktop")},  // in a subfolder
        {"org.example.Writer", std::nullopt},  // hidden by the user's own entry
        {"org.example.Broken", std::nullopt},  // no desktop entry group
        {"org.example.Missing", std::nullopt},
        {"", std::nullopt},
        {"../applications/com.brae.penrill", std::nullopt},
    };
    DesktopWorkspace workspace;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.desktopID);
        const auto found = workspace.applicationForDesktopID(row.desktopID);
        EXPECT_EQ(found, row.expected ? std::optional(pathOf(*row.expected)) : std::nullopt);
    }
}

TEST(DesktopWorkspace, turnsAnExecLineIntoCommandLines) {
    const DesktopWorkspace::DesktopEntry base{.file = QStringLiteral("/usr/share/applications/editor.desktop"),
                                              .name = QStringLiteral("Editor"),
                                              .icon = QStringLiteral("editor")};
    // The space in the first name shows two things: a path stays one argument without quoting, and
    // a URL carries the space as %20.
    const QStringList files{QStringLiteral("/home/ada/a b.md"), QStringLiteral("/home/ada/c.md")};
    // Each expected value is a list of commands, each a list of arguments. The capital codes %F
    // and %U put both files into one command, while %f and %u give one command per file. In the
    // long row, %i grows into two arguments, "--icon" and "editor", %c is replaced inside its
    // argument, %k gives the entry's own file, and %% leaves a single percent sign.
    const struct {
        const char* exec;
        std::vector<QStringList> expected;
    } rows[] = {
        {"editor %F", {{"editor", "/home/ada/a b.md", "/home/ada/c.md"}}},
        {"editor --new-window %f", {{"editor", "--new-window", "/home/ada/a b.md"}, {"editor", "--new-window", "/home/ada/c.md"}}},
        {"editor %U", {{"editor", "file:///home/ada/a%20b.md", "file:///home/ada/c.md"}}},
        {"editor %u", {{"editor", "file:///home/ada/a%20b.md"}, {"editor", "file:///home/ada/c.md"}}},
        {R"("/opt/My Editor/editor" "say \"hi\" \\ \$HOME" 100%% %i --caption=%c %k %F)",
         {{"/opt/My Editor/editor", R"(say "hi" \ $HOME)", "100%", "--icon", "editor", "--caption=Editor",
           "/usr/share/applications/editor.desktop", "/home/ada/a b.md", "/home/ada/c.md"}}},
        {"editor %d %F %m", {{"editor", "/home/ada/a b.md", "/home/ada/c.md"}}},  // deprecated codes go
        {"editor", {{"editor", "/home/ada/a b.md", "/home/ada/c.md"}}},           // no code: files after
        {"  editor   %F  ", {{"editor", "/home/ada/a b.md", "/home/ada/c.md"}}},
        {R"(editor "unclosed %F)", {}},
        {"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.exec);
        auto entry = base;
        entry.exec = QString::fromUtf8(row.exec);
        // An unclosed quote or an empty line gives no commands at all, rather than a guess at what
        // was meant.
        EXPECT_EQ(DesktopWorkspace::commandLines(entry, files), row.expected);
    }
}

TEST(DesktopWorkspace, readsTheDesktopEntryGroupWithItsEscapes) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("editor.desktop"));
    // Decoys surround the wanted group: the Exec before it and the Name after it must be ignored,
    // and Name[de] must not replace the plain Name. Spaces around the equals sign are dropped, and
    // the escape \s becomes a space.
    writeFile(file,
              "# An editor\n[Desktop Action New]\nExec=wrong\n\n[Desktop Entry]\nName=Note\\sEditor\nName[de]=Notizen\n"
              "Icon = note\nExec=note\\s--flag %F\nHidden=false\n[Other]\nName=wrong\n");
    EXPECT_EQ(DesktopWorkspace::readDesktopEntry(pathOf(file)),
              (DesktopWorkspace::DesktopEntry{
                  .file = file, .exec = QStringLiteral("note --flag %F"), .name = QStringLiteral("Note Editor"),
                  .icon = QStringLiteral("note")}));
    EXPECT_EQ(DesktopWorkspace::readDesktopEntry(pathOf(folder.filePath(QStringLiteral("missing.desktop")))),
              std::nullopt);
}

TEST(DesktopWorkspace, opensFilesWithAnApplicationsCommand) {
    QTemporaryDir folder;
    // The space in the program's name means that it runs only if the quotes in the Exec line below
    // are honoured.
    const QString program = folder.filePath(QStringLiteral("record arguments"));
    const QString recorded = folder.filePath(QStringLiteral("arguments.txt"));
    // The script writes to a partial file and then renames it, so once the awaited file exists it
    // is complete and can be read at once.
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.partial\" && mv \"$0.partial\" '" + recorded.toUtf8() +
                           "'\n");
    // A newly written file is not executable, and the launch would fail without this.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString application = folder.filePath(QStringLiteral("recorder.desktop"));
    writeFile(application, "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" + program.toUtf8() +
                               "\" --open %F\n");
    const std::vector<std::filesystem::path> files{pathOf(folder.filePath(QStringLiteral("Entry one.md"))),
                                                   pathOf(folder.filePath(QStringLiteral("two.md")))};

    DesktopWorkspace workspace;
    // Success says only that the program was started, not that it has finished, hence the bounded
    // wait for its output afterwards.
    ASSERT_TRUE(workspace.openFiles(files, pathOf(application)));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(recorded) && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QFile output(recorded);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    // One argument stands on each line, so "Entry one.md" on a single line proves that its space
    // did not split it.
    EXPECT_EQ(QString::fromUtf8(output.readAll()),
              QStringLiteral("--open\n") + folder.filePath(QStringLiteral("Entry one.md")) + u'\n' +
                  folder.filePath(QStringLiteral("two.md")) + u'\n');

    // Two ways to fail, both reported as false: an entry whose program does not exist, and an
    // entry file that is missing itself.
    writeFile(application, "[Desktop Entry]\nExec=/nonexistent/editor %F\n");
    EXPECT_FALSE(workspace.openFiles(files, pathOf(application)));
    EXPECT_FALSE(workspace.openFiles(files, pathOf(folder.filePath(QStringLiteral("missing.desktop")))));
}

}  // namespace loomwright
