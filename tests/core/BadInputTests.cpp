// Hostile files, end to end: every decoder of files that come from elsewhere is handed each
// of them inside a real project folder, and must refuse it with its own error, stay within
// a bounded amount of memory and leave the project folder exactly as it was. A decoder is
// one row of `decoders`, a hostile file one row of `hostileFiles`; each meets every other.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/design/SiteDesignPackageStore.h"
#include "core/importers/GhostImporter.h"
#include "core/importers/WordPressImporter.h"
#include "core/media/MediaLibraryStore.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/project/SiteProjectFactory.h"
#include "core/support/Digest.h"
#include "core/support/ISO8601.h"
#include "core/support/LoomwrightError.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// What a decoder may take in memory while refusing one file, the test itself included.
constexpr long maximumResidentKilobytes = 1024L * 1024L;  // 1 GB
// How long a decoder may take before it counts as hanging.
constexpr std::chrono::milliseconds decoderTimeLimit{10000};

// A valid project file whose title is `title`, so that only the title's bytes are hostile.
std::string projectFileWithTitle(std::string_view title) {
    const auto site = SiteProjectFactory::newSite("TITLE-HERE", "", "https://example.com", "en_US", "UTC",
                                                  SiteTheme::journal, *ISO8601::parse("2025-03-01T10:00:00Z"));
    std::string text = ProjectStore::data(site);
    text.replace(text.find("TITLE-HERE"), std::string_view("TITLE-HERE").size(), title);
    return text;
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t index = 0; index < count; ++index) text += piece;
    return text;
}

void writeSparseFile(const fs::path& file, off_t size) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, size), 0);
    ::close(descriptor);
}

struct HostileFile {
    std::string_view name;
    std::function<void(const fs::path& file)> write;
};

const HostileFile hostileFiles[] = {
    {"JSON nested 100,000 levels deep",
     [](const fs::path& file) {
         testing::writeFile(file, "{\"entries\":" + repeated("[", 100'000) + repeated("]", 100'000) + "}");
     }},
    // Cut short after the nesting, so that the whole depth is read before the fault.
    {"Ghost export nested 100,000 levels deep inside a post",
     [](const fs::path& file) {
         testing::writeFile(file, R"({"db":[{"meta":{"version":"5.0.0"},"data":{"posts":[{"id":"1","title":)" +
                                      repeated("{\"a\":[", 100'000) + repeated("]}", 100'000));
     }},
    // Past every decoder's limit, the project file's (which follows the machine's memory) too.
    {"sparse file of 1 GB or past the project file's limit", [](const fs::path& file) {
         const auto projectLimit = static_cast<off_t>(ProjectStore::maximumProjectFileSize());
         writeSparseFile(file, std::max(off_t{1} << 30, projectLimit + 1));
     }},
    {"invalid UTF-8", [](const fs::path& file) { testing::writeFile(file, projectFileWithTitle("Caf\xC3\x28 \xFF\xFE")); }},
    {"NUL bytes in a string", [](const fs::path& file) {
         testing::writeFile(file, projectFileWithTitle(std::string_view("Harbour\0Notes", 13)));
     }},
    {"NUL bytes only", [](const fs::path& file) { testing::writeFile(file, std::string(4096, '\0')); }},
    {"ZIP archive", [](const fs::path& file) {
         testing::writeFile(file, std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + "site.loomwright.json" +
                                      std::string(64, '\x9C') + std::string("PK\x05\x06", 4) + std::string(18, '\0'));
     }},
    {"link to an endless device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
    {"named pipe without a writer", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
    {"XML with an external entity", [](const fs::path& file) {
         testing::writeFile(file, R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY secret SYSTEM "file:///etc/passwd">]>)"
                                  R"(<rss><channel><title>&secret;</title></channel></rss>)");
     }},
    {"XML entity expansion", [](const fs::path& file) {
         std::string text = R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY l0 "lol">)";
         for (int level = 1; level <= 9; ++level)
             text += "<!ENTITY l" + std::to_string(level) + " \"" + repeated("&l" + std::to_string(level - 1) + ";", 10) + "\">";
         testing::writeFile(file, text + "]><rss>&l9;</rss>");
     }},
};

struct Decoder {
    std::string_view name;
    // Where the hostile file goes inside the project folder.
    std::string_view relativePath;
    // Reads the file as the program does; must throw the decoder's own error.
    std::function<void(const fs::path& project, const fs::path& file)> read;
    // A reader of plain text may take any valid text as (meaningless) data rather than fail;
    // everything else about the row still holds.
    bool acceptsAnyText = false;
};

const Decoder decoders[] = {
    {"project loader", "site.loomwright.json", [](const fs::path& project, const fs::path&) { ProjectStore::load(project); }},
    {"history snapshot", ".History/snapshot-1740823200000-hostile.json",
     [](const fs::path& project, const fs::path& file) {
         // The list leaves out what does not open; opening it names the fault.
         if (!ProjectHistoryStore::snapshots(project).empty()) throw std::logic_error("a hostile snapshot was listed");
         ProjectHistoryStore::site(file);
     }},
    // The importers read a file from anywhere; here it lies in the project folder only so
    // that the folder's state shows they write nothing.
    {"Ghost importer", "ghost-export.json",
     [](const fs::path&, const fs::path& file) { GhostImporter::importExport(file); }},
    {"WordPress importer", "wordpress-export.xml",
     [](const fs::path&, const fs::path& file) { WordPressImporter::importExport(file); }},
    {"design package", "Harbour.loomwright-theme",
     [](const fs::path&, const fs::path& file) { SiteDesignPackageStore::load(file); }},
    {"media library", "media.json", [](const fs::path& project, const fs::path&) { MediaLibraryStore::assets(project); }},
    {"Ghost member analytics", "analytics.csv",
     [](const fs::path&, const fs::path& file) { GhostImporter::importAnalytics(file); }, true},
};

// Every item below `folder` with its kind, size and modification time, and the digest of
// files small enough to read quickly.
std::map<std::string, std::string> folderState(const fs::path& folder) {
    std::map<std::string, std::string> state;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        ::lstat(item.path().c_str(), &status);
        std::string description = std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " " +
                                  std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
        if (S_ISREG(status.st_mode) && status.st_size < 1024 * 1024) description += " " + Digest::sha256HexOfFile(item.path());
        state[fs::relative(item.path(), folder).string()] = std::move(description);
    }
    return state;
}

struct Outcome {
    int exitCode = -1;         // 0: the decoder's own error; 1: something else thrown; 2: nothing thrown
    std::string message;       // the error's text
    long residentKilobytes = 0;
};

// Runs the decoder in a child process, so that its peak memory can be measured alone and
// a crash fails this row instead of the whole test program.
Outcome runIsolated(const Decoder& decoder, const fs::path& project, const fs::path& file) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        int code = 2;
        std::string message;
        try {
            decoder.read(project, file);
        } catch (const LoomwrightError& error) {
            code = 0;
            message = error.what();
        } catch (const std::exception& error) {
            code = 1;
            message = error.what();
        }
        [[maybe_unused]] const auto written = ::write(channel[1], message.data(), message.size());
        ::_exit(code);
    }
    ::close(channel[1]);
    Outcome outcome;
    // The message arrives, and the pipe closes, when the child ends; one that waits or
    // reads for ever is stopped.
    pollfd channelEnd{.fd = channel[0], .events = POLLIN};
    char buffer[4096];
    while (::poll(&channelEnd, 1, static_cast<int>(decoderTimeLimit.count())) > 0) {
        const ssize_t count = ::read(channel[0], buffer, sizeof buffer);
        if (count <= 0) break;
        outcome.message.append(buffer, static_cast<std::size_t>(count));
    }
    ::kill(child, SIGKILL);
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.residentKilobytes = usage.ru_maxrss;
    return outcome;
}

TEST(BadInput, EveryDecoderRefusesEveryHostileFileClearlyWithinBoundedMemoryAndTouchesNothing) {
    for (const auto& decoder : decoders) {
        for (const auto& hostile : hostileFiles) {
            SCOPED_TRACE(std::string(decoder.name) + ": " + std::string(hostile.name));
            const TemporaryFolder folder;
            const fs::path project = folder / "Hostile.loomwright";
            testing::writeFile(project / "Assets/photo.jpg", "not really a photo");
            testing::writeFile(project / "Build/index.html", "<p>an earlier build</p>");
            const fs::path file = project / decoder.relativePath;
            fs::create_directories(file.parent_path());
            hostile.write(file);
            const auto before = folderState(project);

            const auto started = std::chrono::steady_clock::now();
            const Outcome outcome = runIsolated(decoder, project, file);
            const auto elapsed = std::chrono::steady_clock::now() - started;

            const bool acceptedAsText = decoder.acceptsAnyText && outcome.exitCode == 2;
            if (!acceptedAsText) {
                EXPECT_EQ(outcome.exitCode, 0) << outcome.message;
                EXPECT_FALSE(outcome.message.empty());
            }
            EXPECT_LT(outcome.residentKilobytes, maximumResidentKilobytes);
            EXPECT_LT(elapsed, decoderTimeLimit);
            EXPECT_EQ(folderState(project), before);
        }
    }
}

// The limit that keeps a gigabyte out of memory, with the text the user reads.
TEST(BadInput, ProjectFilesBeyondTheSizeLimitAreRefusedUnread) {
    const TemporaryFolder folder;
    constexpr std::uintmax_t limit = 256'000'000;
    writeSparseFile(folder / "site.loomwright.json", static_cast<off_t>(limit) + 1);
    try {
        ProjectStore::load(folder.path(), limit);
        ADD_FAILURE() << "the load succeeded";
    } catch (const ProjectStoreError& error) {
        EXPECT_EQ(error.errorCase(), ProjectStoreError::Case::cannotRead);
        EXPECT_STREQ(error.what(), "The project file could not be opened: it is larger than 256 MB.");
    }
}

}  // namespace
}  // namespace loomwright
