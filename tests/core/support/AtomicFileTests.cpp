#include "core/support/AtomicFile.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace loomwright {
namespace {

using namespace std::string_view_literals;
using testing::namesIn;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

mode_t permissionBits(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

template <typename Operation>
FileSystemError::Case failureOf(Operation operation) {
    try {
        operation();
    } catch (const FileSystemError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no FileSystemError thrown";
    return {};
}

TEST(SupportAtomicFile, WritesAndReplacesWholeFiles) {
    TemporaryFolder folder;
    const fs::path target = folder / "site.loomwright.json";
    std::string large(3'000'000, 'x');
    for (std::size_t index = 0; index < large.size(); index += 4093) large[index] = static_cast<char>(index % 251);

    const std::string_view rows[] = {"first version", "a\0b\xFF\n"sv, "", large, "short"};
    for (const auto bytes : rows) {
        SCOPED_TRACE(bytes.size());
        AtomicFile::write(target, bytes);
        EXPECT_EQ(testing::readFile(target), bytes);
        EXPECT_EQ(AtomicFile::read(target), bytes);
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});

        testing::writeFile(target, "to be replaced");
        AtomicFile::writeStreaming(target, [bytes](const AtomicFile::ByteOutput& output) {
            output(bytes.substr(0, bytes.size() / 3));
            output({});
            output(bytes.substr(bytes.size() / 3));
        });
        std::string handedOver = "unread";
        AtomicFile::read(target, [&handedOver](std::string_view content) { handedOver = content; });
        EXPECT_EQ(handedOver, bytes);
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"site.loomwright.json"});
    }
}

TEST(SupportAtomicFile, ReadsFilesThatReportNoSizeToTheirEnd) {
    // The kernel's files report a size of 0; this one is longer than a page.
    std::string content;
    AtomicFile::read("/proc/self/smaps", [&content](std::string_view bytes) { content = bytes; });
    EXPECT_GT(content.size(), 4096u);
    EXPECT_TRUE(content.ends_with('\n'));
}

// A file holds the bytes only when it has them all and nothing more, wherever a difference
// lies, also past the first piece read; one that cannot be read is an error, not a difference.
// A big file is read in pieces on several threads: every byte lands in its place, up to
// a last piece of any length.
TEST(SupportAtomicFile, ReadsBigFilesWhole) {
    TemporaryFolder folder;
    for (const std::size_t size : {std::size_t{8} << 20, (std::size_t{13} << 20) + 12345}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<char>((index * 131 + index / 7) % 251);
        testing::writeFile(folder / "big.json", bytes);
        bool same = false;
        AtomicFile::readLimited(folder / "big.json", size, [&](std::string_view read) { same = read == bytes; });
        EXPECT_TRUE(same);
    }
}

TEST(SupportAtomicFile, TellsWhetherAFileHoldsExactlyTheBytes) {
    const TemporaryFolder folder;
    const fs::path file = folder.path() / "file";
    std::string bytes(3 << 20, 'a');
    bytes.back() = 'z';
    AtomicFile::write(file, bytes);
    const auto changedAt = [&](std::size_t position) {
        std::string other = bytes;
        other[position] = 'b';
        return other;
    };
    EXPECT_TRUE(AtomicFile::holds(file, bytes));
    EXPECT_FALSE(AtomicFile::holds(file, changedAt(0)));
    EXPECT_FALSE(AtomicFile::holds(file, changedAt(bytes.size() - 1)));
    EXPECT_FALSE(AtomicFile::holds(file, std::string_view(bytes).substr(0, bytes.size() - 1)));
    EXPECT_FALSE(AtomicFile::holds(file, bytes + "a"));
    AtomicFile::write(file, "");
    EXPECT_TRUE(AtomicFile::holds(file, ""));
    EXPECT_FALSE(AtomicFile::holds(file, "a"));
    EXPECT_THROW(AtomicFile::holds(folder.path() / "missing", ""), FileSystemError);
}

// Sets the umask for the life of the object.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t previous_;
};

gid_t groupOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_gid : static_cast<gid_t>(-1);
}

TEST(SupportAtomicFile, NewFilesFollowTheUmask) {
    TemporaryFolder folder;
    const struct { mode_t umask, expected; } rows[] = {{077, 0600}, {022, 0644}, {002, 0644}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.umask);
        const UmaskScope umask(row.umask);
        const fs::path created = folder / ("created-" + std::to_string(row.umask));
        AtomicFile::write(created, "{}");
        EXPECT_EQ(permissionBits(created), row.expected);
        // A model that does not exist leaves the new file to the umask as well.
        AtomicFile::write(folder / "copy", "{}", folder / "missing");
        EXPECT_EQ(permissionBits(folder / "copy"), row.expected);
        fs::remove(folder / "copy");
    }
}

// Whatever the umask, every way of writing gives a replaced file its old permissions, and
// a file written to be renamed over another (or to copy it) takes that one's.
TEST(SupportAtomicFile, ReplacedFilesKeepTheirPermissions) {
    TemporaryFolder folder;
    const UmaskScope umask(022);
    const fs::path existing = folder / "site.loomwright.json";
    const fs::path beside = folder / ".site.loomwright.json.tmp";
    for (const mode_t mode : {0600, 0640, 0644, 0664}) {
        SCOPED_TRACE(mode);
        testing::writeFile(existing, "old");
        ASSERT_EQ(::chmod(existing.c_str(), mode), 0);

        AtomicFile::write(existing, "new");
        EXPECT_EQ(permissionBits(existing), mode);
        AtomicFile::writeStreaming(existing, [](const AtomicFile::ByteOutput& output) { output("streamed"); });
        EXPECT_EQ(permissionBits(existing), mode);
        EXPECT_EQ(testing::readFile(existing), "streamed");

        AtomicFile::writeStreaming(beside, [](const AtomicFile::ByteOutput& output) { output("next"); }, existing);
        EXPECT_EQ(permissionBits(beside), mode);
        AtomicFile::write(beside, "next", existing);
        EXPECT_EQ(permissionBits(beside), mode);
        fs::remove(beside);
    }
}

// A file shared through its group stays shared with that group, not with the writer's own.
TEST(SupportAtomicFile, ReplacedFilesKeepTheirGroup) {
    TemporaryFolder folder;
    const fs::path existing = folder / "site.loomwright.json";
    testing::writeFile(existing, "old");
    // Any group will do for a process that may give files any group; others need one of their own.
    gid_t other = ::getegid() + 1000;
    if (::geteuid() != 0) {
        gid_t groups[64] = {};
        const int count = ::getgroups(64, groups);
        const auto found = std::find_if(groups, groups + std::max(count, 0), [](gid_t group) { return group != ::getegid(); });
        if (found == groups + std::max(count, 0)) GTEST_SKIP() << "the process belongs to one group only";
        other = *found;
    }
    ASSERT_EQ(::chown(existing.c_str(), static_cast<uid_t>(-1), other), 0);
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);

    AtomicFile::write(existing, "new");
    EXPECT_EQ(groupOf(existing), other);
    EXPECT_EQ(permissionBits(existing), 0640u);
}

// A writer who may not give the new file the old one's group gives that group's bits to no
// other group: its own group would otherwise read what it could not read before.
TEST(SupportAtomicFile, AGroupThatCannotBeKeptGetsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as another user";
    TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const fs::path existing = folder / "site.loomwright.json";
    testing::writeFile(existing, "old");
    // Owned by a user who is no member of the file's group.
    constexpr uid_t user = 65534;
    constexpr gid_t userGroup = 65534;
    constexpr gid_t foreignGroup = 54321;
    ASSERT_EQ(::chown(existing.c_str(), user, foreignGroup), 0);
    ASSERT_EQ(::chmod(existing.c_str(), 0664), 0);

    {
        // Back to root however the write ends, so that no later test runs as the user.
        struct ActingAsUser {
            ActingAsUser() { EXPECT_TRUE(::setegid(userGroup) == 0 && ::seteuid(user) == 0); }
            ~ActingAsUser() { EXPECT_TRUE(::seteuid(0) == 0 && ::setegid(0) == 0); }
        } actingAsUser;
        EXPECT_NO_THROW(AtomicFile::write(existing, "new"));
    }

    EXPECT_EQ(testing::readFile(existing), "new");
    EXPECT_EQ(groupOf(existing), userGroup);
    EXPECT_EQ(permissionBits(existing), 0604u);
}

TEST(SupportAtomicFile, OwnerOnlyFilesAreNeverReadableByOthers) {
    const TemporaryFolder folder;
    const auto replaced = folder / "replaced";
    testing::writeFile(replaced, "old");
    ::chmod(replaced.c_str(), 0644);

    AtomicFile::write(folder / "new", "secret", AtomicFile::Access::ownerOnly);
    AtomicFile::write(replaced, "secret", AtomicFile::Access::ownerOnly);

    EXPECT_EQ(permissionBits(folder / "new"), 0600u);
    EXPECT_EQ(permissionBits(replaced), 0600u);
    EXPECT_EQ(AtomicFile::read(replaced), "secret");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"new", "replaced"}));
}

// The scratch file is never more open than the file it will replace, from its first byte
// to its last: whoever opens it while it is wider reads, through that open file, all that
// is written to it afterwards.
TEST(SupportAtomicFile, ScratchFilesHaveTheFinalPermissionsBeforeTheirFirstByte) {
    const TemporaryFolder folder;
    const UmaskScope umask(022);
    const fs::path existing = folder / "site.loomwright.json";
    const fs::path beside = folder / ".site.loomwright.json.tmp";
    const auto scratchFileMode = [&] {
        for (const std::string& name : namesIn(folder.path()))
            if (name.ends_with(".partial")) return permissionBits(folder / name);
        ADD_FAILURE() << "no scratch file";
        return mode_t{0};
    };
    for (const mode_t mode : {0600, 0640, 0400}) {
        for (const fs::path& target : {existing, beside}) {
            SCOPED_TRACE(::testing::Message() << std::oct << mode << " " << target.filename());
            testing::writeFile(existing, "old");
            ASSERT_EQ(::chmod(existing.c_str(), mode), 0);
            std::vector<mode_t> seen;
            AtomicFile::writeStreaming(
                target,
                [&](const AtomicFile::ByteOutput& output) {
                    seen.push_back(scratchFileMode());
                    output(std::string(1'000'000, 'x'));
                    seen.push_back(scratchFileMode());
                },
                existing);
            EXPECT_EQ(seen, (std::vector<mode_t>{mode, mode}));
            EXPECT_EQ(permissionBits(target), mode);
            fs::remove(beside);
        }
    }
}

TEST(SupportAtomicFile, FailedWriteLeavesTheTargetAndNoScratchFile) {
    TemporaryFolder folder;
    // A folder where the file should go cannot be replaced by a file, whoever runs the test.
    const fs::path occupied = folder / "occupied.json";
    testing::writeFile(occupied / "inside.txt", "kept");
    EXPECT_EQ(failureOf([&] { AtomicFile::write(occupied, "new"); }), FileSystemError::Case::cannotReplace);
    EXPECT_EQ(testing::readFile(occupied / "inside.txt"), "kept");
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"occupied.json"});
    EXPECT_EQ(namesIn(occupied), std::set<std::string>{"inside.txt"});

    EXPECT_EQ(failureOf([&] { AtomicFile::write(folder / "missing" / "site.json", "new"); }),
              FileSystemError::Case::cannotWrite);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"occupied.json"});

    // A producer that fails halfway leaves the old file, and its failure reaches the caller.
    const fs::path existing = folder / "existing.json";
    testing::writeFile(existing, "old");
    struct ProducerFailure {};
    EXPECT_THROW(AtomicFile::writeStreaming(existing,
                                            [](const AtomicFile::ByteOutput& output) {
                                                output(std::string(2'000'000, 'n'));
                                                throw ProducerFailure{};
                                            }),
                 ProducerFailure);
    EXPECT_EQ(testing::readFile(existing), "old");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"existing.json", "occupied.json"}));
    EXPECT_EQ(failureOf([&] {
                  AtomicFile::writeStreaming(occupied, [](const AtomicFile::ByteOutput& output) { output("new"); });
              }),
              FileSystemError::Case::cannotReplace);
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"existing.json", "occupied.json"}));
}

// A write of a symbolic link writes the file it names, in that file's folder, and the link
// stays as it was: a file kept elsewhere (a synced folder) never goes stale behind a copy.
TEST(SupportAtomicFile, WritesThroughSymbolicLinksToTheFileTheyName) {
    const struct {
        const char* name;
        // Each link, then what it says; "@/" stands for the test's folder, in a link that
        // names its file by its whole path.
        std::vector<std::pair<std::string, std::string>> links;
        std::string written;  // the file that gets the bytes
        bool exists;          // whether that file exists before the write
    } rows[] = {
        {"to a file in another folder", {{"Project/site.json", "@/Synced/site.json"}}, "Synced/site.json", true},
        {"relative, read from the link's folder", {{"Project/site.json", "../Synced/site.json"}}, "Synced/site.json", true},
        {"a chain, each read from its own folder",
         {{"Project/site.json", "../Hop/next.json"}, {"Hop/next.json", "../Synced/site.json"}},
         "Synced/site.json",
         true},
        {"to a missing file, which it creates", {{"Project/site.json", "../Synced/absent.json"}}, "Synced/absent.json", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TemporaryFolder folder;
        fs::create_directories(folder / "Project");
        fs::create_directories(folder / "Hop");
        fs::create_directories(folder / "Synced");
        if (row.exists) {
            testing::writeFile(folder / row.written, "old");
            ASSERT_EQ(::chmod((folder / row.written).c_str(), 0640), 0);
        }
        for (const auto& [link, says] : row.links) {
            const fs::path target = says.starts_with('@') ? folder.path() / says.substr(2) : fs::path(says);
            fs::create_symlink(target, folder / link);
        }
        const fs::path link = folder / "Project" / "site.json";
        const fs::path written = folder / row.written;
        const auto linksBefore = [&] {
            std::vector<fs::path> targets;
            for (const auto& each : row.links) targets.push_back(fs::read_symlink(folder / each.first));
            return targets;
        }();

        AtomicFile::write(link, "new");
        EXPECT_EQ(testing::readFile(written), "new");
        AtomicFile::writeStreaming(link, [](const AtomicFile::ByteOutput& output) { output("streamed"); });
        EXPECT_EQ(testing::readFile(written), "streamed");
        EXPECT_EQ(AtomicFile::read(link), "streamed");
        // The replaced file keeps its permissions.
        if (row.exists) {
            EXPECT_EQ(permissionBits(written), 0640u);
        }

        for (std::size_t index = 0; index < row.links.size(); ++index) {
            EXPECT_TRUE(fs::is_symlink(folder / row.links[index].first));
            EXPECT_EQ(fs::read_symlink(folder / row.links[index].first), linksBefore[index]);
        }
        EXPECT_EQ(namesIn(folder / "Project"), std::set<std::string>{"site.json"});
        EXPECT_EQ(namesIn(folder / "Synced"), std::set<std::string>{written.filename().string()});

        // The leftovers of a killed write are looked for where its scratch files are made.
        testing::writeFile(written.parent_path() / ("." + written.filename().string() + ".0123456789abcdef.partial"), "x");
        AtomicFile::removeLeftovers(link);
        EXPECT_EQ(namesIn(folder / "Synced"), std::set<std::string>{written.filename().string()});
    }
}

// Links that lead round in a circle name no file: the write fails and leaves them as they were.
TEST(SupportAtomicFile, LinksInACircleAreNotWritten) {
    const TemporaryFolder folder;
    fs::create_symlink("second.json", folder / "first.json");
    fs::create_symlink("first.json", folder / "second.json");
    EXPECT_EQ(failureOf([&] { AtomicFile::write(folder / "first.json", "new"); }), FileSystemError::Case::cannotWrite);
    EXPECT_EQ(fs::read_symlink(folder / "first.json"), "second.json");
    EXPECT_EQ(fs::read_symlink(folder / "second.json"), "first.json");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"first.json", "second.json"}));
}

TEST(SupportAtomicFile, RemovesOnlyTheScratchFilesOfKilledWritesOfItsTarget) {
    const TemporaryFolder folder;
    const std::set<std::string> leftovers = {".site.json.0123456789abcdef.partial", ".site.json.fedcba9876543210.partial"};
    const std::set<std::string> kept = {
        "site.json",
        ".site.json.0123456789ABCDEF.partial",   // not a name the writer gives
        ".site.json.0123456789abcde.partial",    // one digit short
        ".other.json.0123456789abcdef.partial",  // another target's
        ".site.json.0123456789abcdef.partial.txt",
    };
    for (const auto& name : leftovers) testing::writeFile(folder / name, "x");
    for (const auto& name : kept) testing::writeFile(folder / name, "x");

    AtomicFile::removeLeftovers(folder / "site.json");
    EXPECT_EQ(namesIn(folder.path()), kept);
    AtomicFile::removeLeftovers(folder / "missing-folder" / "site.json");  // never throws
}

TEST(SupportAtomicFile, ReadFailsForMissingFilesAndFolders) {
    TemporaryFolder folder;
    fs::create_directory(folder / "folder");
    const fs::path rows[] = {folder / "missing.json", folder / "folder", folder / "missing" / "file"};
    for (const auto& path : rows) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(failureOf([&] { (void)AtomicFile::read(path); }), FileSystemError::Case::cannotRead);
        bool used = false;
        EXPECT_EQ(failureOf([&] { AtomicFile::read(path, [&used](std::string_view) { used = true; }); }),
                  FileSystemError::Case::cannotRead);
        EXPECT_FALSE(used);
    }

    // What the reader of the content throws comes through as it is.
    testing::writeFile(folder / "present.json", "{}");
    struct ReaderFailure {};
    EXPECT_THROW(AtomicFile::read(folder / "present.json", [](std::string_view) { throw ReaderFailure{}; }),
                 ReaderFailure);
}

// A file from elsewhere is read only when it is a regular file within the limit; a pipe
// without a writer or an endless device is refused at once instead of waiting or filling
// the memory.
TEST(SupportAtomicFile, LimitedReadsAndStreamsTakeOnlyRegularFilesWithinTheLimit) {
    TemporaryFolder folder;
    testing::writeFile(folder / "small.json", std::string(65'000, 'a'));
    testing::writeFile(folder / "large.json", std::string(65'001, 'a'));
    fs::create_symlink("/dev/zero", folder / "zero.json");
    ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0644), 0);
    fs::create_directory(folder / "folder.json");

    EXPECT_EQ(AtomicFile::readLimited(folder / "small.json", 65'000).size(), 65'000u);
    std::size_t used = 0;
    AtomicFile::readLimited(folder / "small.json", 65'000, [&used](std::string_view bytes) { used = bytes.size(); });
    EXPECT_EQ(used, 65'000u);

    const struct {
        std::string_view name;
        FileSystemError::Case errorCase;
        std::string_view reason;
    } rows[] = {
        {"large.json", FileSystemError::Case::refused, "It is larger than 65 KB."},
        {"zero.json", FileSystemError::Case::refused, "It is not a file."},
        {"pipe.json", FileSystemError::Case::refused, "It is not a file."},
        {"folder.json", FileSystemError::Case::refused, "It is not a file."},
        {"missing.json", FileSystemError::Case::cannotRead, "No such file or directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const int way : {0, 1, 2}) {
            // A stream has no limit of size, only of kind.
            if (way == 2 && row.name == "large.json") continue;
            try {
                if (way == 0)
                    (void)AtomicFile::readLimited(folder / row.name, 65'000);
                else if (way == 1)
                    AtomicFile::readLimited(folder / row.name, 65'000, [](std::string_view) { FAIL() << "read"; });
                else
                    (void)AtomicFile::openStream(folder / row.name);
                ADD_FAILURE() << "no error thrown";
            } catch (const FileSystemError& error) {
                EXPECT_EQ(error.errorCase(), row.errorCase);
                EXPECT_EQ(error.reason(), row.reason);
            }
        }
    }
    // A stream reads a file of several pieces whole.
    std::string longText(3'500'000, '\0');
    for (std::size_t index = 0; index < longText.size(); ++index) longText[index] = static_cast<char>('a' + index % 26);
    testing::writeFile(folder / "long.json", longText);
    const auto stream = AtomicFile::openStream(folder / "long.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), longText);

    try {
        (void)AtomicFile::readLimited(folder / "large.json", 256'000'000 / 4000);
    } catch (const FileSystemError& error) {
        EXPECT_STREQ(error.what(), "Could not read \u201Clarge.json\u201D: It is larger than 64 KB.");
    }
}

TEST(SupportAtomicFile, ErrorTextsNameTheFileAndTheReason) {
    const fs::path file = "/projects/Blog/site.loomwright.json";
    const struct {
        FileSystemError::Case errorCase;
        std::string reason;
        std::string_view expected;
    } rows[] = {
        {FileSystemError::Case::cannotWrite, "Permission denied",
         "Could not write \u201Csite.loomwright.json\u201D: Permission denied."},
        {FileSystemError::Case::cannotRead, "No such file or directory",
         "Could not read \u201Csite.loomwright.json\u201D: No such file or directory."},
        {FileSystemError::Case::cannotReplace, "Is a directory.",
         "Could not replace \u201Csite.loomwright.json\u201D: Is a directory."},
        {FileSystemError::Case::cannotRemove, "Device or resource busy",
         "Could not remove \u201Csite.loomwright.json\u201D: Device or resource busy."},
        {FileSystemError::Case::cannotCreateFolder, "Read-only file system",
         "Could not create the folder \u201Csite.loomwright.json\u201D: Read-only file system."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        const FileSystemError error(row.errorCase, file, row.reason);
        EXPECT_EQ(error.what(), row.expected);
        EXPECT_EQ(error.path(), file);
    }

    TemporaryFolder folder;
    try {
        (void)AtomicFile::read(folder / "missing.json");
        ADD_FAILURE() << "no error thrown";
    } catch (const FileSystemError& error) {
        EXPECT_STREQ(error.what(), "Could not read \u201Cmissing.json\u201D: No such file or directory.");
    }
}

}  // namespace
}  // namespace loomwright
