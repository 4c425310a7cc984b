/*
 * Hands addresses, files and applications over to the desktop. An application is opened in two
 * steps: a desktop ID is resolved to its entry file, and openFiles reads that file afresh, turns
 * its Exec value into command lines and starts them detached. The order of the stages matters: the
 * file's escapes are undone on reading, quotes then split the value into arguments, and field
 * codes are expanded last, within each argument. A file name with spaces or a percent sign is
 * therefore neither split nor expanded.
 */
#include "app/platform/DesktopWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Cleaning also drops a trailing slash, so for "/a/b/" openContainingFolder opens "/a" and not
// "/a/b" itself.
QString localPath(const std::filesystem::path& path) {
    return QDir::cleanPath(QFile::decodeName(path.c_str()));
}

void openContainingFolder(const QString& item) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(item).absolutePath()));
}

// A desktop entry's string value with its escapes (\s \n \t \r \\) undone.
QString unescapedValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value[index];
        // A backslash that ends the value has nothing to escape and is kept as it stands.
        if (character != u'\\' || index + 1 == value.size()) {
            result += character;
            continue;
        }
        const QChar escaped = value[++index];
        if (escaped == u's') result += u' ';
        else if (escaped == u'n') result += u'\n';
        else if (escaped == u't') result += u'\t';
        else if (escaped == u'r') result += u'\r';
        else result += escaped;
    }
    return result;
}

// The arguments of an Exec value: separated by spaces, double quotes around an argument,
// and inside quotes a backslash before " ` $ or \ for the character itself. None when a
// quote is left open.
std::optional<QStringList> splitExec(const QString& exec) {
    QStringList arguments;
    QString argument;
    // Tracked apart from the text, because a quoted empty argument has none: `a "" b` gives three
    // arguments, the second empty.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype index = 0; index < exec.size(); ++index) {
        const QChar character = exec[index];
        if (quoted) {
            if (character == u'"') {
                // A closing quote doesn't end the argument, only a space or tab outside quotes
                // does: `a"b c"d` is the one argument `ab cd`.
                quoted = false;
            } else if (character == u'\\' && index + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec[index + 1])) {
                argument += exec[++index];
            } else {
                // A backslash before any other character stays, so `"a\b"` keeps both.
                argument += character;
            }
            continue;
        }
        if (character == u' ' || character == u'\t') {
            if (inArgument) arguments << argument;
            argument.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (character == u'"') quoted = true;
        else argument += character;
    }
    if (quoted) return std::nullopt;
    if (inArgument) arguments << argument;
    return arguments;
}

// An argument with the field codes that stand inside one expanded: %% %c %k; the
// deprecated and unknown codes are dropped.
QString expandedArgument(const QString& argument, const loomwright::DesktopWorkspace::DesktopEntry& entry) {
    QString result;
    for (qsizetype index = 0; index < argument.size(); ++index) {
        // A lone percent sign at the end is kept. Codes are read left to right and results aren't
        // read again: `%%c` becomes `%c`, not a percent sign and the name.
        if (argument[index] != u'%' || index + 1 == argument.size()) {
            result += argument[index];
            continue;
        }
        const QChar code = argument[++index];
        if (code == u'%') result += u'%';
        else if (code == u'c') result += entry.name;
        else if (code == u'k') result += entry.file;
    }
    return result;
}

QString fileAddress(const QString& file) {
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

// The entry file of `id` under one applications folder: the file itself, or in a
// subfolder whose name and "-" begin the id ("vendor/editor.desktop" is "vendor-editor.desktop").
std::optional<QString> entryFileIn(const QString& folder, const QString& id) {
    const QString direct = folder + u'/' + id;
    if (QFileInfo(direct).isFile()) return direct;
    const auto subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& subfolder : subfolders) {
        const QString prefix = subfolder + u'-';
        if (!id.startsWith(prefix)) continue;
        // A matching subfolder without the file doesn't end the search: for "a-b-c.desktop",
        // folder "a" is searched for "b-c.desktop", then folder "a-b" for "c.desktop". Each level
        // shortens the id, so the recursion ends.
        if (auto found = entryFileIn(folder + u'/' + subfolder, id.mid(prefix.size()))) return found;
    }
    return std::nullopt;
}

}  // namespace

bool loomwright::DesktopWorkspace::openURL(const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void loomwright::DesktopWorkspace::revealInFileManager(const std::filesystem::path& item) {
    const QString path = localPath(item);
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(path);
        return;
    }
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup ID, which is left empty here.
    message << QStringList{fileAddress(path)} << QString();
    // Asynchronous, so that a file manager slow to start never holds up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
    // The answer comes after this function has returned, so the path is captured by value. An
    // error, which includes no reply within the 5000 ms, falls back to the folder. The watcher is
    // still emitting its signal here, hence deleteLater and not delete.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher* call) {
        if (call->isError()) openContainingFolder(path);
        call->deleteLater();
    });
}

bool loomwright::DesktopWorkspace::moveToTrash(const std::filesystem::path& item) {
    return QFile::moveToTrash(localPath(item));
}

std::optional<std::filesystem::path> loomwright::DesktopWorkspace::applicationForDesktopID(
    const std::string& desktopID) {
    QString id = QString::fromStdString(desktopID);
    // The id is joined to a folder's path, so a slash in it could lead out of that folder.
    if (id.isEmpty() || id.contains(u'/')) return std::nullopt;
    if (!id.endsWith(QStringLiteral(".desktop"))) id += QStringLiteral(".desktop");
    // The user's folder comes first; the first entry found decides, a hidden one included.
    const auto folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : folders) {
        const auto file = entryFileIn(folder, id);
        if (!file) continue;
        const std::filesystem::path path(QFile::encodeName(*file).toStdString());
        const auto entry = readDesktopEntry(path);
        // Returning, not continuing, lets a hidden entry in the user's folder mask the system's
        // entry of the same id. An entry that cannot be read ends the search too.
        if (!entry || entry->hidden) return std::nullopt;
        return path;
    }
    return std::nullopt;
}

bool loomwright::DesktopWorkspace::openFiles(const std::vector<std::filesystem::path>& files,
                                             const std::filesystem::path& application) {
    const auto entry = readDesktopEntry(application);
    if (!entry) return false;
    QStringList paths;
    for (const auto& file : files) paths << localPath(file);
    const auto lines = commandLines(*entry, paths);
    if (lines.empty()) return false;
    bool started = true;
    // The start stands left of `&&`, so the remaining commands are still run after one fails; the
    // result is true only if all of them started.
    for (const auto& line : lines) started = QProcess::startDetached(line.first(), line.mid(1)) && started;
    return started;
}

std::optional<loomwright::DesktopWorkspace::DesktopEntry> loomwright::DesktopWorkspace::readDesktopEntry(
    const std::filesystem::path& file) {
    QFile input(QFile::decodeName(file.c_str()));
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    DesktopEntry entry{.file = input.fileName()};
    bool inGroup = false;
    bool foundGroup = false;
    while (!input.atEnd()) {
        const QString line = QString::fromUtf8(input.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            // Any other group header turns reading off, so the Exec of a "[Desktop Action new]"
            // group can't replace the application's own.
            inGroup = line == QStringLiteral("[Desktop Entry]");
            foundGroup = foundGroup || inGroup;
            continue;
        }
        // Only the first "=" separates, so a value may hold more of them. Keys are compared whole,
        // which passes over translations such as "Name[de]".
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        // Trimmed before the escapes are undone, so that a space written as \s at either end
        // survives. When a key is repeated, the last value stays.
        const QString value = unescapedValue(line.mid(equals + 1).trimmed());
        if (key == QStringLiteral("Exec")) entry.exec = value;
        else if (key == QStringLiteral("Name")) entry.name = value;
        else if (key == QStringLiteral("Icon")) entry.icon = value;
        else if (key == QStringLiteral("Hidden")) entry.hidden = value == QStringLiteral("true");
    }
    // An entry without Exec is still returned; commandLines then gives no command for it.
    if (!foundGroup) return std::nullopt;
    return entry;
}

std::vector<QStringList> loomwright::DesktopWorkspace::commandLines(const DesktopEntry& entry,
                                                                   const QStringList& files) {
    const auto arguments = splitExec(entry.exec);
    if (!arguments || arguments->isEmpty()) return {};

    QStringList fileAddresses;
    for (const QString& file : files) fileAddresses << fileAddress(file);

    // One command for all files, or one per file when the command takes a single one.
    const bool oneAtATime = arguments->contains(QStringLiteral("%f")) || arguments->contains(QStringLiteral("%u"));
    const bool takesFiles = oneAtATime || arguments->contains(QStringLiteral("%F")) ||
                            arguments->contains(QStringLiteral("%U"));
    // At least one command, so the application starts without files too: `edit %f` gives two
    // commands for two files, and plain `edit` for none.
    const qsizetype commands = oneAtATime ? std::max<qsizetype>(files.size(), 1) : 1;

    std::vector<QStringList> lines;
    for (qsizetype command = 0; command < commands; ++command) {
        QStringList line;
        for (const QString& argument : *arguments) {
            if (argument == QStringLiteral("%f") || argument == QStringLiteral("%u")) {
                const QStringList& values = argument == QStringLiteral("%f") ? files : fileAddresses;
                // With no files there is no value for the single command, and the code's argument
                // is left out.
                if (command < values.size()) line << values[command];
            } else if (argument == QStringLiteral("%F")) {
                line << files;
            } else if (argument == QStringLiteral("%U")) {
                line << fileAddresses;
            } else if (argument == QStringLiteral("%i")) {
                // This one code becomes two arguments, or none when the entry names no icon.
                if (!entry.icon.isEmpty()) line << QStringLiteral("--icon") << entry.icon;
            } else {
                // An argument that was only a dropped field code goes with it.
                const QString expanded = expandedArgument(argument, entry);
                // An argument written as `""` in the Exec value is empty from the start and is
                // passed on.
                if (expanded.isEmpty() && !argument.isEmpty()) continue;
                line << expanded;
            }
        }
        // A command without a field code for files is still handed them, after its arguments.
        if (!takesFiles) line << files;
        // The first element is the program to start. Without one the whole result is empty, which
        // openFiles reports as failure.
        if (line.isEmpty() || line.first().isEmpty()) return {};
        lines.push_back(line);
    }
    return lines;
}
