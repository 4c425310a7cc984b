#include "core/project/ProjectStore.h"

#include <algorithm>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "core/model/ModelJSON.h"
#include "core/support/AtomicFile.h"
#include "core/support/JSONCoding.h"
#include "core/support/JSONWriter.h"
#include "core/support/LanguageNames.h"

namespace loomwright {

namespace {

std::string_view headline(ProjectStoreErrorCase errorCase) {
    switch (errorCase) {
        case ProjectStoreErrorCase::cannotCreateFolder: return "The project folder could not be created";
        case ProjectStoreErrorCase::cannotEncode: return "The project could not be saved";
        case ProjectStoreErrorCase::cannotWrite: return "The project file could not be written";
        case ProjectStoreErrorCase::cannotReplace: return "The project file could not be replaced";
        case ProjectStoreErrorCase::cannotRead: return "The project file could not be opened";
        case ProjectStoreErrorCase::cannotDecode: return "The project file could not be read";
        case ProjectStoreErrorCase::tooLarge: return "The project could not be saved";
    }
    return "The project could not be saved";
}

bool isASCIIUppercase(char character) {
    return character >= 'A' && character <= 'Z';
}

// Turns a lower-level error's sentence into the second half of ours: "Could not read …."
// becomes "could not read …". A leading acronym such as "JSON" keeps its capitals.
std::string asClause(std::string_view sentence) {
    std::string clause(sentence);
    while (!clause.empty() && (clause.back() == '.' || clause.back() == ' ')) clause.pop_back();
    const bool startsWithAcronym = clause.size() > 1 && isASCIIUppercase(clause[1]);
    if (!clause.empty() && isASCIIUppercase(clause[0]) && !startsWithAcronym) clause[0] = static_cast<char>(clause[0] - 'A' + 'a');
    return clause;
}

std::string describe(ProjectStoreErrorCase errorCase, std::string_view reason) {
    std::string text(headline(errorCase));
    const std::string clause = asClause(reason);
    if (!clause.empty()) text += ": " + clause;
    return text + ".";
}

// Sites from before topics kept their topics in `tags`; entries did the same with `tagIDs`.
void migrateTopics(LoomwrightSite& site) {
    if (site.topics) {
        for (auto& entry : site.entries) {
            if (!entry.topicIDs) entry.topicIDs.emplace();
        }
        return;
    }
    site.topics = std::exchange(site.tags, {});
    for (auto& entry : site.entries) entry.topicIDs = std::exchange(entry.tagIDs, {});
}

void migrateLanguages(LoomwrightSite& site) {
    if (site.languages) return;
    site.languages = std::vector<SiteLanguage>{
        SiteLanguage{LanguageNames::normalizedCode(site.locale), LanguageNames::displayName(site.locale)}};
}

LoomwrightSite decode(std::string_view bytes) {
    try {
        return decodeJSON<LoomwrightSite>(bytes);
    } catch (const JSONDecodingError& failure) {
        throw ProjectStoreError(ProjectStoreError::Case::cannotDecode, failure.description(), failure.path());
    }
}

void migrate(LoomwrightSite& site) {
    migrateTopics(site);
    migrateLanguages(site);
    if (!site.reusableBlocks) site.reusableBlocks.emplace();
    if (!site.globalSections) site.globalSections.emplace();
    site.schemaVersion = LoomwrightSite::currentSchemaVersion;
}

constexpr JSONWriter::Options projectFileForm{JSONWriter::Layout::pretty, JSONWriter::Slashes::unescaped};

// Big enough to keep system calls few; the file is written through it as it is encoded,
// never held whole in memory.
constexpr std::size_t saveBufferSize = 1024 * 1024;

// The text a person reads for a size limit: "2 GB", "256 MB", in whole units of 1,000.
std::string sizeText(std::uintmax_t bytes) {
    if (bytes >= 10'000'000'000) return std::to_string((bytes + 500'000'000) / 1'000'000'000) + " GB";
    if (bytes >= 1'000'000) return std::to_string((bytes + 500'000) / 1'000'000) + " MB";
    return std::to_string((bytes + 500) / 1'000) + " KB";
}

ProjectStoreError tooLarge(std::uintmax_t maximumSize) {
    return ProjectStoreError(ProjectStoreError::Case::tooLarge,
                             "the project file would be larger than " + sizeText(maximumSize) +
                                 ", the largest this computer can open again");
}

// The file a save of the folder `to` writes (AtomicFile::destination of its project file).
std::filesystem::path projectFileWritten(const std::filesystem::path& to) {
    try {
        return AtomicFile::destination(to / ProjectStore::projectFilename);
    } catch (const FileSystemError& failure) {
        throw ProjectStoreError(ProjectStoreError::Case::cannotWrite, failure.description());
    }
}

// ".site.loomwright.json.tmp" beside a project file of that name; beside a file a project
// file links to, named after that file, so that two projects linked into one folder never
// share it.
std::filesystem::path temporaryFileFor(const std::filesystem::path& projectFile) {
    if (projectFile.filename() == ProjectStore::projectFilename)
        return projectFile.parent_path() / ProjectStore::temporaryProjectFilename;
    return projectFile.parent_path() / ("." + projectFile.filename().string() + ".tmp");
}

// Writes what `produce` sends as the project file of the folder `to`, as `save` describes;
// past `maximumSize` bytes the write stops and the previous file stays.
void replaceProjectFile(const std::filesystem::path& to, std::uintmax_t maximumSize,
                        const std::function<void(const AtomicFile::ByteOutput& output)>& produce) {
    std::error_code error;
    std::filesystem::create_directories(to, error);
    if (error) throw ProjectStoreError(ProjectStoreError::Case::cannotCreateFolder, error.message());
    ProjectStore::checkCanSave(to);

    // A project file that is a link is written where the link leads, and stays a link: the
    // temporary file goes beside the file it names, so that the rename keeps within its
    // file system and replaces that file.
    const auto projectFile = projectFileWritten(to);
    const auto temporaryFile = temporaryFileFor(projectFile);
    // The temporary file is renamed into place, so a link there (none of ours) is removed,
    // never written through: the rename would put the link itself in the file's place.
    std::error_code ignored;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(temporaryFile, ignored)))
        std::filesystem::remove(temporaryFile, ignored);
    // A save killed midway leaves its scratch file; without this they would pile up,
    // each as large as the project file.
    AtomicFile::removeLeftovers(temporaryFile);
    try {
        // The temporary file is renamed over the project file, so it takes that file's
        // permissions: a project kept private stays private.
        AtomicFile::writeStreaming(
            temporaryFile,
            [&](const AtomicFile::ByteOutput& output) {
                std::uintmax_t written = 0;
                produce([&](std::string_view bytes) {
                    written += bytes.size();
                    if (written > maximumSize) throw tooLarge(maximumSize);
                    output(bytes);
                });
            },
            projectFile);
    } catch (const JSONEncodingError& failure) {
        throw ProjectStoreError(ProjectStoreError::Case::cannotEncode, failure.description());
    } catch (const FileSystemError& failure) {
        throw ProjectStoreError(ProjectStoreError::Case::cannotWrite, failure.description());
    }

    // rename(2) replaces an existing project file in one step, and moves the temporary
    // file into place when there is none; either way the old file survives any failure.
    std::filesystem::rename(temporaryFile, projectFile, error);
    if (error) throw ProjectStoreError(ProjectStoreError::Case::cannotReplace, error.message());
}

}  // namespace

ProjectStoreError::ProjectStoreError(Case errorCase, std::string_view reason, std::string keyPath)
    : CaseError(errorCase, describe(errorCase, reason)), keyPath_(std::move(keyPath)) {}

std::uintmax_t ProjectStore::projectFileSizeLimit(std::uintmax_t physicalMemory) {
    constexpr std::uintmax_t smallest = 256'000'000;
    return std::max(smallest, physicalMemory / 8);
}

std::uintmax_t ProjectStore::maximumProjectFileSize() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return projectFileSizeLimit(0);
    return projectFileSizeLimit(static_cast<std::uintmax_t>(pages) * static_cast<std::uintmax_t>(pageSize));
}

void ProjectStore::save(const LoomwrightSite& site, const std::filesystem::path& to) {
    save(site, to, maximumProjectFileSize());
}

void ProjectStore::save(const LoomwrightSite& site, const std::filesystem::path& to, std::uintmax_t maximumSize) {
    replaceProjectFile(to, maximumSize, [&site](const AtomicFile::ByteOutput& output) {
        JSONTextWriter writer(output, projectFileForm, saveBufferSize);
        encodeJSON(writer, site);
        writer.flush();
    });
}

void ProjectStore::save(std::string_view data, const std::filesystem::path& to) {
    save(data, to, maximumProjectFileSize());
}

void ProjectStore::save(std::string_view data, const std::filesystem::path& to, std::uintmax_t maximumSize) {
    // Refused before the folder is touched: nothing of it would be kept.
    if (data.size() > maximumSize) throw tooLarge(maximumSize);
    replaceProjectFile(to, maximumSize, [data](const AtomicFile::ByteOutput& output) {
        // In pieces of the size the encoder hands over, as any other save writes.
        for (std::size_t start = 0; start < data.size(); start += saveBufferSize)
            output(data.substr(start, saveBufferSize));
    });
}

void ProjectStore::checkCanSave(const std::filesystem::path& to) {
    const auto projectFile = to / projectFilename;
    const auto written = projectFileWritten(to);
    const auto folder = written.has_parent_path() ? written.parent_path() : std::filesystem::path(".");
    std::string reason;
    if (written == projectFile) {
        if (AtomicFile::isReadOnly(to)) reason = "The folder is read-only.";
        else if (AtomicFile::isReadOnly(projectFile)) reason = "The file is read-only.";
    } else {
        // The link's own folder is not written; the folder of the file it names is.
        std::error_code error;
        const std::filesystem::path shown = std::filesystem::weakly_canonical(written, error);
        const std::string link = "It is a link to \u201C" + (error ? written : shown).string() + "\u201D";
        if (!std::filesystem::is_directory(folder, error)) reason = link + ", whose folder does not exist.";
        else if (AtomicFile::isReadOnly(folder)) reason = link + ", whose folder is read-only.";
        else if (AtomicFile::isReadOnly(written)) reason = link + ", which is read-only.";
    }
    if (reason.empty()) return;
    throw ProjectStoreError(ProjectStoreError::Case::cannotWrite,
                            FileSystemError(FileSystemError::Case::cannotWrite, projectFile, reason).description());
}

std::string ProjectStore::data(const LoomwrightSite& site) {
    try {
        return encodeJSONText(site, projectFileForm);
    } catch (const JSONEncodingError& failure) {
        throw ProjectStoreError(ProjectStoreError::Case::cannotEncode, failure.description());
    }
}

std::uintmax_t ProjectStore::customThemeSize(const SiteCustomTheme& theme) {
    // A theme stands two levels deep (the site's object, then its array of custom themes):
    // each of its lines is indented by four more spaces than when written on its own.
    constexpr std::uintmax_t nestedIndent = 4;
    constexpr std::uintmax_t separator = 2;  // ",\n" between elements
    std::uintmax_t bytes = 0;
    std::uintmax_t lines = 1;
    JSONTextWriter writer(
        [&](std::string_view text) {
            bytes += text.size();
            lines += static_cast<std::uintmax_t>(std::count(text.begin(), text.end(), '\n'));
        },
        projectFileForm, saveBufferSize);
    encodeJSON(writer, theme);
    writer.flush();
    return bytes + lines * nestedIndent + separator;
}

LoomwrightSite ProjectStore::siteInFile(const std::filesystem::path& file) {
    return siteInFile(file, maximumProjectFileSize());
}

LoomwrightSite ProjectStore::siteInFile(const std::filesystem::path& file, std::uintmax_t maximumSize) {
    LoomwrightSite loaded;
    try {
        // Decoded where it was read: the text is never copied, and is gone once the site is built.
        AtomicFile::readLimited(file, maximumSize, [&loaded](std::string_view bytes) { loaded = site(bytes); });
    } catch (const FileSystemError& failure) {
        if (failure.errorCase() == FileSystemError::Case::refused)
            throw ProjectStoreError(ProjectStoreError::Case::cannotRead, failure.reason());
        throw;
    }
    return loaded;
}

LoomwrightSite ProjectStore::load(const std::filesystem::path& from) {
    return load(from, maximumProjectFileSize());
}

LoomwrightSite ProjectStore::load(const std::filesystem::path& from, std::uintmax_t maximumSize) {
    try {
        return siteInFile(from / projectFilename, maximumSize);
    } catch (const FileSystemError& failure) {
        throw ProjectStoreError(ProjectStoreError::Case::cannotRead, failure.description());
    }
}

LoomwrightSite ProjectStore::site(std::string_view bytes) {
    LoomwrightSite decoded = decode(bytes);
    // A newer program may have written fields this one does not know; reading the file would
    // drop them silently at the next save.
    if (decoded.schemaVersion > LoomwrightSite::currentSchemaVersion)
        throw ProjectStoreError(ProjectStoreError::Case::cannotDecode,
                                "it was written by a newer version of Loomwright (schema " +
                                    std::to_string(decoded.schemaVersion) + ", this version reads up to " +
                                    std::to_string(LoomwrightSite::currentSchemaVersion) + ")",
                                "schemaVersion");
    migrate(decoded);
    return decoded;
}

}  // namespace loomwright
