/*
 * Runs the updater from download to swapped folder against a local HTTPS server, real files and a
 * real child process. The fixture installs version 0.5.88, offers a signed 0.5.89 and forks a
 * child that plays the running program. The archive, signature, status and manifest members are
 * what the server answers with, so a test sets them and then calls install. Refusals go through
 * expectFailure, which also checks that the old folder is still in place. Tests of the swap end
 * the child, since the script waits for that, and then poll the file system for the outcome. The
 * last two tests call the unpacker and the script text directly.
 */
#include "app/updates/SelfUpdater.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/support/UpdateFixtures.h"
#include "core/services/Updater.h"
#include "core/support/Digest.h"
#include "support/LocalWebServer.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::LocalWebServer;
using testing::SigningKey;
using testing::TemporaryFolder;
using testing::TestCertificate;
using testing::ZipEntry;
using Case = UpdateError::Case;

// A file that cannot be opened reads as an empty string, which hasEnded relies on for a process
// that is gone.
std::string readText(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Waits on the condition, as long as a busy machine may need.
bool eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60'000); }

// Whether the process has ended (gone, or a zombie nobody reaped yet).
bool hasEnded(pid_t process) {
    const std::string stat = readText("/proc/" + std::to_string(process) + "/stat");
    // The command name stands in parentheses and may itself contain one, so the last is searched
    // for. The state letter follows two places on: in "123 (sh) Z 1" the parenthesis is at 7 and
    // the Z at 9.
    const std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// An installed program folder, an update server on 127.0.0.1 over HTTPS with a certificate
// made here, an update signed with a key made here, and a child process standing in for
// the running program, which the test ends and reaps.
class SelfUpdaterInstall : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeProgramFolder(installed, installedIdentity);
        serve(testing::programFolderEntries(offered));
        standIn = ::fork();
        // The child turns into a ten-minute sleep, so it goes away by itself even if the test
        // never ends it. Should the exec fail, _exit keeps the child from running on as a second
        // copy of the test program.
        if (standIn == 0) {
            ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(standIn, 0);
    }

    void TearDown() override { endStandIn(); }

    // Reaping matters as much as the signal: an unreaped child still answers the script's "kill
    // -0", and the script would go on waiting.
    void endStandIn() {
        // Zero or a negative number must not reach kill, where it would mean a group of processes
        // instead of one. Returning here also lets TearDown call this again after a test has done
        // so.
        if (standIn <= 0) return;
        ::kill(standIn, SIGTERM);
        ::waitpid(standIn, nullptr, 0);
        standIn = 0;
    }

    // Signs exactly what will be served, so the pair is valid. A test that wants a mismatch sets
    // the two members itself.
    void serve(const std::vector<ZipEntry>& entries) {
        archive = testing::zipArchive(entries);
        signature = signingKey.sign(archive);
    }

    // Without a digest the signature alone vouches for the archive. The version has to equal that
    // of `offered`, or the unpacked program is refused as the wrong one.
    UpdateInfo update(std::optional<std::string> sha256 = std::nullopt) const {
        return {.version = "0.5.89", .downloadURL = server.url("/Loomwright-0.5.89.zip"), .notes = "",
                .sha256 = std::move(sha256)};
    }

    // Needs the child from SetUp, whose process ID the script will wait for. The client trusts the
    // authority made for this test, and the private folder is named but not created, so tests can
    // tell whether the updater got as far as making it.
    SelfUpdater::Parameters parameters() const {
        return {.publicKey = signingKey.publicKey(),
                .session = HttpClient(certificate.authority),
                .destination = installed,
                .running = running,
                .processIdentifier = standIn,
                .privateFolder = root / "private"};
    }

    // Follows the updater's naming by process ID: for 4321 it is "brae-loomwright-update-4321".
    // The first test compares it with the folder the updater reports.
    std::filesystem::path workFolder() const {
        return root / "private" / ("brae-loomwright-update-" + std::to_string(standIn));
    }

    // Installs, expecting the failure `expected`; a swap started by mistake is given up.
    void expectFailure(const UpdateInfo& offeredUpdate, const SelfUpdater::Parameters& given, Case expected) {
        // Catches UpdateError alone, so an exception of another type escapes and fails the test
        // instead of passing as a refusal.
        try {
            SelfUpdater::install(offeredUpdate, given).abandon();
            ADD_FAILURE() << "installed";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.errorCase(), expected) << error.what();
        }
        // Checked after each refusal: the installed program is still the old version, and no swap
        // script was left that could replace it later.
        EXPECT_EQ(ProgramIdentity::read(installed), installedIdentity);
        EXPECT_FALSE(std::filesystem::exists(workFolder().string() + ".sh"));
    }

    std::size_t requests(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : server.received()) count += request.path == path ? 1 : 0;
        return count;
    }

    // Declared first because the certificate and the paths below are built from it, and so removed
    // last, after the server has gone.
    TemporaryFolder root;
    TestCertificate certificate{root / "certificate"};
    SigningKey signingKey;
    const ProgramIdentity running = ProgramIdentity::running();
    // Takes the identifier and Qt version from the running build, so the installed and offered
    // programs differ in version alone and pass the other identity checks.
    const ProgramIdentity installedIdentity{running.identifier, "0.5.88", running.qtVersion};
    const ProgramIdentity offered{running.identifier, "0.5.89", running.qtVersion};
    const std::filesystem::path installed = root / "opt" / "Loomwright.app";
    pid_t standIn = 0;

    // What the server answers; set before each installation.
    int archiveStatus = 200;
    std::string archive;
    // When empty, the server answers 404 for the signature, which is how a test offers an unsigned
    // update.
    std::optional<std::string> signature;
    std::string manifest;
    // The handlers read the members at request time, so one server can serve a new archive for
    // each row of a table. It is declared after them so that they exist before the first request
    // and until it has stopped.
    LocalWebServer server{certificate, [this](httplib::Server& routes) {
        routes.Get("/latest.json", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(manifest, "application/json");
        });
        routes.Get("/Loomwright-0.5.89.zip", [this](const httplib::Request&, httplib::Response& response) {
            response.status = archiveStatus;
            response.set_content(archive, "application/zip");
        });
        routes.Get("/Loomwright-0.5.89.zip.sig", [this](const httplib::Request&, httplib::Response& response) {
            if (!signature) {
                response.status = 404;
                return;
            }
            response.set_content(*signature, "application/octet-stream");
        });
    }};
};

TEST_F(SelfUpdaterInstall, ReplacesTheInstalledFolderOnceTheProgramHasEndedAndStartsTheNewVersion) {
    const std::string digest = Digest::sha256Hex(archive);
    std::string upperCase = digest;
    // A digest in capitals must be accepted as the same value. The cast is needed because toupper
    // is undefined for negative characters.
    for (char& digit : upperCase) digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    manifest = R"({"version":"0.5.89","url":")" + server.url("/Loomwright-0.5.89.zip") + R"(","sha256":")" +
               upperCase + R"("})";
    // The update comes from the real manifest check, so the digest travels the whole way from the
    // served JSON into install.
    const std::optional<UpdateInfo> offeredUpdate =
        Updater::check(server.url("/latest.json"), "0.5.88", HttpClient(certificate.authority));
    ASSERT_TRUE(offeredUpdate);

    const SelfUpdater::StartedSwap swap = SelfUpdater::install(*offeredUpdate, parameters());
    EXPECT_EQ(swap.workFolder, workFolder());
    EXPECT_TRUE(std::filesystem::exists(swap.scriptFile));
    // The file on disk must be the text that swapScript gives for this process ID, which ties this
    // run to the wording checked in the last test.
    EXPECT_EQ(readText(swap.scriptFile), SelfUpdater::swapScript(standIn));
    EXPECT_TRUE(std::filesystem::is_regular_file(workFolder() / "update.zip"));
    EXPECT_TRUE(std::filesystem::is_directory(workFolder() / "unpacked" / "Loomwright.app"));
    // Masked to the permission bits, the folder must be open to its owner and nobody else.
    EXPECT_EQ(std::filesystem::status(root / "private").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // While the program runs, the script waits and touches nothing.
    QTest::qWait(600);
    // The script looks for the process every 0.2 seconds, so the 600 milliseconds cover about
    // three rounds, and a script that did not wait would have acted by now.
    EXPECT_EQ(ProgramIdentity::read(installed), installedIdentity);
    EXPECT_FALSE(hasEnded(swap.script));

    endStandIn();
    // The new executable itself leaves this file two levels above its "bin" folder, so its
    // presence proves that the program was started and not merely copied.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(root / "opt" / "started-0.5.89"); }));
    // The script deletes itself in its last command, after the work folder, so once it is gone the
    // clean-up checks below cannot run too early.
    ASSERT_TRUE(eventually([&] { return !std::filesystem::exists(swap.scriptFile); }));
    EXPECT_EQ(ProgramIdentity::read(installed), offered);
    EXPECT_TRUE(SelfUpdater::isInstalledFolder(installed, running.identifier));
    // A copy that followed links would leave a regular file here.
    EXPECT_TRUE(std::filesystem::is_symlink(installed / "share" / "program"));
    EXPECT_FALSE(std::filesystem::exists(root / "opt" / "Loomwright.app.bak"));
    EXPECT_FALSE(std::filesystem::exists(root / "opt" / "started-0.5.88"));
    EXPECT_FALSE(std::filesystem::exists(workFolder()));
    EXPECT_TRUE(std::filesystem::is_empty(root / "private"));
    const auto downloads = server.received();
    // The manifest, the archive and the signature, in that order and each fetched once.
    ASSERT_EQ(downloads.size(), 3u);
    EXPECT_EQ(downloads[1].path, "/Loomwright-0.5.89.zip");
    EXPECT_EQ(downloads[2].path, "/Loomwright-0.5.89.zip.sig");
}

TEST_F(SelfUpdaterInstall, AFailedCopyBringsBackTheInstalledFolderAndStartsIt) {
    // The script is still waiting for the child at this point, so the test can spoil the unpacked
    // folder without racing the copy.
    const SelfUpdater::StartedSwap swap = SelfUpdater::install(update(), parameters());
    // The new folder vanishes before the script copies it.
    std::filesystem::remove_all(workFolder() / "unpacked" / "Loomwright.app");
    endStandIn();
    // The old executable leaves this name, so it shows both that the old folder is back in its
    // place and that it was started again.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(root / "opt" / "started-0.5.88"); }));
    ASSERT_TRUE(eventually([&] { return !std::filesystem::exists(swap.scriptFile); }));
    EXPECT_EQ(ProgramIdentity::read(installed), installedIdentity);
    EXPECT_FALSE(std::filesystem::exists(root / "opt" / "Loomwright.app.bak"));
    EXPECT_FALSE(std::filesystem::exists(workFolder()));
}

TEST_F(SelfUpdaterInstall, AnAbandonedSwapEndsAndLeavesTheInstalledFolderAlone) {
    const SelfUpdater::StartedSwap swap = SelfUpdater::install(update(), parameters());
    swap.abandon();
    // The script's process may remain as a zombie until somebody reaps it, and hasEnded counts
    // that as ended.
    ASSERT_TRUE(eventually([&] { return hasEnded(swap.script); }));
    EXPECT_FALSE(std::filesystem::exists(workFolder()));
    EXPECT_FALSE(std::filesystem::exists(swap.scriptFile));
    // This is the event a surviving script would act on, so the identity is checked after it and
    // not before.
    endStandIn();
    EXPECT_EQ(ProgramIdentity::read(installed), installedIdentity);
}

TEST_F(SelfUpdaterInstall, RefusesWhatFailsACheckBeforeTouchingTheInstalledFolder) {
    const SigningKey otherKey;
    const std::string goodArchive = archive;
    // Kept from SetUp, because the loop below overwrites both the archive and the signature.
    const std::string goodSignature = *signature;
    const std::string digest = Digest::sha256Hex(goodArchive);
    // Gives a complete program with another identity, to be signed properly, so that the identity
    // check is what refuses it. Even 0.5.90 is refused when 0.5.89 was offered, although it is
    // newer.
    const auto withIdentity = [&](ProgramIdentity identity) {
        return testing::zipArchive(testing::programFolderEntries(identity));
    };
    const std::string noProgram = testing::zipArchive({ZipEntry::file("README.txt", "nothing here")});
    std::vector<ZipEntry> nested;
    // Works on a copy of each entry and moves it down one level, so "Loomwright.app/bin/" becomes
    // "dist/Loomwright.app/bin/".
    for (ZipEntry entry : testing::programFolderEntries(offered)) {
        entry.name = "dist/" + entry.name;
        nested.push_back(entry);
    }
    std::vector<ZipEntry> withoutIdentity = testing::programFolderEntries(offered);
    // Index 3 is the identity file and index 2, used below, the executable. Both depend on the
    // order in programFolderEntries.
    withoutIdentity.erase(withoutIdentity.begin() + 3);
    std::vector<ZipEntry> withoutExecutable = testing::programFolderEntries(offered);
    withoutExecutable.erase(withoutExecutable.begin() + 2);

    // Most rows break one thing, so the expected case names the check that caught it. The row that
    // is both unsigned and without a program expects badSignature, which pins the order: the
    // signature is judged before the contents.
    const struct {
        std::string name;
        int status;
        std::string served;
        // none: no signature is served; "good": the archive's own signature.
        std::optional<std::string> signedWith;
        std::optional<std::string> sha256;
        Case expected;
    } rows[] = {
        {"archive not found", 404, goodArchive, "good", std::nullopt, Case::download},
        {"another digest", 200, goodArchive, "good", std::string(64, 'a'), Case::checksum},
        {"digest with spaces", 200, goodArchive, "good", " " + digest + " ", Case::checksum},
        {"digest cut short", 200, goodArchive, "good", digest.substr(0, 63), Case::checksum},
        {"no signature", 200, goodArchive, std::nullopt, std::nullopt, Case::badSignature},
        {"signed with another key", 200, goodArchive, otherKey.sign(goodArchive), std::nullopt, Case::badSignature},
        {"signature of another archive", 200, noProgram, goodSignature, std::nullopt, Case::badSignature},
        {"unsigned and without a program", 200, noProgram, std::nullopt, std::nullopt, Case::badSignature},
        {"signature that is not one", 200, goodArchive, std::string(5000, 'x'), std::nullopt, Case::badSignature},
        {"no program folder", 200, noProgram, "good", std::nullopt, Case::notFound},
        {"program folder one level down", 200, testing::zipArchive(nested), "good", std::nullopt, Case::notFound},
        {"program folder without its executable", 200, testing::zipArchive(withoutExecutable), "good",
         std::nullopt, Case::notFound},
        {"another identifier", 200, withIdentity({"com.example.other", "0.5.89", running.qtVersion}), "good",
         std::nullopt, Case::wrongApp},
        {"another version", 200, withIdentity({running.identifier, "0.5.90", running.qtVersion}), "good",
         std::nullopt, Case::wrongApp},
        {"another Qt version", 200, withIdentity({running.identifier, "0.5.89", "5.15.2"}), "good", std::nullopt,
         Case::wrongApp},
        {"no identity file", 200, testing::zipArchive(withoutIdentity), "good", std::nullopt, Case::wrongApp},
        {"not a zip archive", 200, "PK not really", "good", std::nullopt, Case::unpack},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        archiveStatus = row.status;
        archive = row.served;
        // "good" signs whatever the row serves, so the archive gets past the signature check and
        // fails at a later one. An empty value does not equal "good" and passes through as no
        // signature.
        signature = row.signedWith == "good" ? std::optional(signingKey.sign(archive)) : row.signedWith;
        expectFailure(update(row.sha256), parameters(), row.expected);
    }
}

TEST_F(SelfUpdaterInstall, OfTwoProgramFoldersTheFirstByNameIsTaken) {
    const ProgramIdentity other{running.identifier, "0.5.90", running.qtVersion};
    const auto twoFolders = [&](const ProgramIdentity& first, const ProgramIdentity& second) {
        // The second by name comes first in the archive: the archive's order counts for nothing.
        std::vector<ZipEntry> entries = testing::programFolderEntries(second, "Loomwright-B.app");
        for (const ZipEntry& entry : testing::programFolderEntries(first, "Loomwright-A.app")) entries.push_back(entry);
        return entries;
    };
    // Folder A holds 0.5.90 and folder B the offered 0.5.89. The refusal shows that A was chosen
    // and that the updater does not go on to try B.
    serve(twoFolders(other, offered));
    expectFailure(update(), parameters(), Case::wrongApp);

    // With the contents exchanged, A is the offered version and the installation goes through. The
    // swap is abandoned so that no script is left waiting for the child.
    serve(twoFolders(offered, other));
    const SelfUpdater::StartedSwap swap = SelfUpdater::install(update(), parameters());
    swap.abandon();
}

TEST_F(SelfUpdaterInstall, RefusesAPlaceItMayNotReplaceBeforeDownloadingAnything) {
    const std::filesystem::path buildFolder = root / "build" / "src";
    // A complete program folder with the right identity, so it is the place that gets it refused
    // and not something missing from it.
    testing::writeProgramFolder(buildFolder, installedIdentity);
    const std::filesystem::path noIdentity = root / "bare" / "Loomwright.app";
    std::filesystem::create_directories(noIdentity / "bin");
    // With the executable present, the identity file is the one thing this folder lacks compared
    // with a real one.
    std::filesystem::copy_file(installed / "bin" / "loomwright", noIdentity / "bin" / "loomwright");
    const std::filesystem::path otherProgram = root / "other" / "Loomwright.app";
    testing::writeProgramFolder(otherProgram, {"com.example.other", "0.5.88", running.qtVersion});
    const std::filesystem::path linked = root / "linked" / "Loomwright.app";
    std::filesystem::create_directories(linked.parent_path());
    // The link leads to the valid installed folder, which would be accepted under its own path, so
    // the refusal is due to the link.
    std::filesystem::create_directory_symlink(installed, linked);

    const struct {
        std::string name;
        std::filesystem::path destination;
    } rows[] = {
        {"run from the build folder", buildFolder},
        {"installed by the package manager", "/usr"},
        {"no identity file", noIdentity},
        {"another program's folder", otherProgram},
        {"a link to the program folder", linked},
        {"no folder at all", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SelfUpdater::Parameters given = parameters();
        given.destination = row.destination;
        expectFailure(update(), given, Case::readOnlyLocation);
    }
    // Root may write regardless of permission bits, so this case would prove nothing there and is
    // skipped.
    if (::geteuid() != 0) {
        SCOPED_TRACE("a folder this user may not write");
        // Replacing a folder means changing entries in its parent, so the parent loses the write
        // bit here. It is given back afterwards, or the temporary folder could not be cleared.
        std::filesystem::permissions(installed.parent_path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        expectFailure(update(), parameters(), Case::readOnlyLocation);
        std::filesystem::permissions(installed.parent_path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }

    // A build without a key and an address in the clear are refused as early.
    SelfUpdater::Parameters withoutKey = parameters();
    withoutKey.publicKey.clear();
    expectFailure(update(), withoutKey, Case::badSignature);
    UpdateInfo inTheClear = update();
    inTheClear.downloadURL = "http://127.0.0.1:" + std::to_string(server.port()) + "/Loomwright-0.5.89.zip";
    expectFailure(inTheClear, parameters(), Case::download);
    // Holds for all the refusals above together: not one request was sent and the private folder
    // was never made.
    EXPECT_TRUE(server.received().empty());
    EXPECT_FALSE(std::filesystem::exists(root / "private"));
}

TEST_F(SelfUpdaterInstall, RefusesAWorkFolderSomeoneElseCouldHavePrepared) {
    std::filesystem::create_directories(root / "elsewhere");
    // First case: the private folder is a link, through which the updater's files would land in a
    // folder of another's choosing.
    std::filesystem::create_directory_symlink(root / "elsewhere", root / "private");
    EXPECT_THROW(SelfUpdater::install(update(), parameters()), UpdateFolderError);
    std::filesystem::remove(root / "private");
    std::filesystem::create_directory(root / "private");
    // Second case: a real folder that everybody may write to. The bits are set in a step of their
    // own because the umask limits what create_directory grants.
    std::filesystem::permissions(root / "private", std::filesystem::perms::owner_all |
                                                       std::filesystem::perms::group_all |
                                                       std::filesystem::perms::others_all);
    EXPECT_THROW(SelfUpdater::install(update(), parameters()), UpdateFolderError);
    EXPECT_TRUE(std::filesystem::is_empty(root / "elsewhere"));
    EXPECT_TRUE(server.received().empty());
}

TEST_F(SelfUpdaterInstall, DownloadsOnlyOverHTTPS) {
    // Serves the real archive without encryption, so a client that followed the redirect would get
    // a usable download and leave a trace in received().
    LocalWebServer plain([this](httplib::Server& routes) {
        routes.Get("/Loomwright-0.5.89.zip", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(archive, "application/zip");
        });
    });
    const std::string plainAddress = plain.url("/Loomwright-0.5.89.zip");
    LocalWebServer redirecting(certificate, [&](httplib::Server& routes) {
        routes.Get("/Loomwright-0.5.89.zip", [&](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(plainAddress);
        });
    });
    UpdateInfo redirected = update();
    // The first address is HTTPS and passes the early check on the download address, so the
    // refusal has to come when the redirect is met.
    redirected.downloadURL = redirecting.url("/Loomwright-0.5.89.zip");
    try {
        SelfUpdater::install(redirected, parameters()).abandon();
        ADD_FAILURE() << "installed";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.errorCase(), HttpErrorCase::invalidURL);
    }
    EXPECT_TRUE(plain.received().empty());
}

// Hostile archives, each signed with the right key: nothing of them is written outside
// the unpacked folder, and the installation stops.
TEST_F(SelfUpdaterInstall, RefusesEveryEntryThatCouldReachOutsideTheUnpackedFolder) {
    const std::string outside = (root / "outside").string();
    // The entries are unpacked in "unpacked" inside the work folder. From "Loomwright.app/share",
    // the target "../../../outside" climbs to the program folder, to "unpacked" and then to the
    // work folder, one step too far. The device, socket and special-bit rows stay inside and are
    // refused for their mode.
    const struct {
        std::string name;
        ZipEntry entry;
    } rows[] = {
        {"absolute path", ZipEntry::file(outside, "x")},
        {"parent folder", ZipEntry::file("Loomwright.app/../../outside", "x")},
        {"parent folder at the start", ZipEntry::file("../outside", "x")},
        {"absolute link", ZipEntry::link("Loomwright.app/share/out", outside)},
        {"link climbing out", ZipEntry::link("Loomwright.app/share/out", "../../../outside")},
        {"character device", {"Loomwright.app/tty", S_IFCHR | 0666, ""}},
        {"block device", {"Loomwright.app/disk", S_IFBLK | 0666, ""}},
        {"socket", {"Loomwright.app/socket", S_IFSOCK | 0666, ""}},
        {"set-user-id program", ZipEntry::file("Loomwright.app/bin/helper", "#!/bin/sh\n", 04755)},
        {"set-group-id program", ZipEntry::file("Loomwright.app/bin/helper", "#!/bin/sh\n", 02755)},
        {"sticky folder", {"Loomwright.app/tmp/", S_IFDIR | 01777, ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ZipEntry> entries = testing::programFolderEntries(offered);
        // The hostile entry follows a complete valid program, so nothing else about the archive
        // can be the reason for the refusal.
        entries.push_back(row.entry);
        serve(entries);
        expectFailure(update(), parameters(), Case::unpack);
        // Asks about the name itself without following it, so a link left there counts even if it
        // leads nowhere.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root / "outside")));
    }

    // A link that reads as inside but leads out through another link.
    std::vector<ZipEntry> entries = testing::programFolderEntries(offered);
    entries.push_back(ZipEntry::link("Loomwright.app/here", "."));
    entries.push_back(ZipEntry::link("Loomwright.app/share/through", "../here/../../../../outside"));
    serve(entries);
    expectFailure(update(), parameters(), Case::unpack);
    // Drops the previous link but keeps "here", which the next one needs.
    entries.pop_back();
    // Read as text, "here/.." cancels out and the target ends in "unpacked/outside". On disk
    // "here" is the program folder itself, so the first ".." already reaches "unpacked" and the
    // second leaves it.
    entries.push_back(ZipEntry::link("Loomwright.app/through", "here/../../outside"));
    serve(entries);
    expectFailure(update(), parameters(), Case::unpack);
}

TEST(SelfUpdaterUnpack, KeepsExecutableBitsAndLinksThatStayInside) {
    TemporaryFolder folder;
    // The temporary stream closes at the end of this statement, so the archive is completely
    // written before it is unpacked.
    std::ofstream(folder / "update.zip", std::ios::binary) << testing::zipArchive({
        ZipEntry::folder("Loomwright.app"),
        ZipEntry::file("Loomwright.app/run", "#!/bin/sh\n", 0755),
        ZipEntry::file("Loomwright.app/notes.txt", "notes", 0644),
        ZipEntry::link("Loomwright.app/start", "run"),
        ZipEntry::file("./Loomwright.app/./more.txt", "more"),
        // The zip reader takes a pipe for an empty file: no pipe is ever made.
        {"Loomwright.app/pipe", S_IFIFO | 0666, ""},
    });
    SelfUpdater::unpack(folder / "update.zip", folder / "unpacked");
    const auto permissions = [&](const char* name) {
        return std::filesystem::status(folder / "unpacked" / "Loomwright.app" / name).permissions();
    };
    EXPECT_NE(permissions("run") & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    EXPECT_EQ(permissions("notes.txt") & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    // The link keeps its relative target word for word, so it still works after the folder is
    // copied elsewhere.
    EXPECT_EQ(std::filesystem::read_symlink(folder / "unpacked" / "Loomwright.app" / "start"), "run");
    // The "." parts of the archived name are dropped, and the file lands beside the others.
    EXPECT_EQ(readText(folder / "unpacked" / "Loomwright.app" / "more.txt"), "more");
    EXPECT_FALSE(std::filesystem::is_fifo(folder / "unpacked" / "Loomwright.app" / "pipe"));
}

TEST(SelfUpdaterSwap, ScriptKeepsItsOrder) {
    const std::string script = SelfUpdater::swapScript(4321);
    // Waiting for the process comes before any change to the files. $1 is the unpacked program, so
    // two dirname calls lead to the work folder: "W/unpacked/Loomwright.app" gives "W".
    EXPECT_TRUE(script.starts_with("#!/bin/sh\nupdate_root=\"$(dirname \"$(dirname \"$1\")\")\"\n"
                                   "while kill -0 4321 2>/dev/null; do sleep 0.2; done\n"));
    // The program is started in a session of its own with its streams detached, so it outlives the
    // script. Clean-up comes last because it deletes the work folder and the script itself.
    EXPECT_TRUE(script.ends_with("setsid \"$2/bin/loomwright\" </dev/null >/dev/null 2>&1 &\n"
                                 "rm -rf \"$update_root\" \"$0\""));
    // The -a option keeps links and permission bits, without which the copied program would lose
    // its executable bit or its links.
    EXPECT_NE(script.find("cp -a \"$1\" \"$2\""), std::string::npos);
}

}  // namespace
}  // namespace loomwright
