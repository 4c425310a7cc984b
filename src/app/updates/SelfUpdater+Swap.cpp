/*
 * Puts a shell script on disk and starts it as an independent process that replaces the installed
 * folder once the program has ended. launchSwap drives this: the script is written first, then
 * started with the two folders as arguments, and its process number comes back through a pipe. The
 * StartedSwap it returns holds what abandon needs to stop the script and clear its files.
 */
#include "app/updates/SelfUpdater.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/updates/SelfUpdaterInternal.h"

namespace loomwright {

namespace {

[[noreturn]] void throwSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void writeScript(const std::filesystem::path& file, const std::string& text) {
    // Anything of that name is gone first; the new file is created, never opened through a link.
    ::unlink(file.c_str());
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (descriptor < 0) {
        throw std::filesystem::filesystem_error("cannot write the update script", file,
                                                std::error_code(errno, std::generic_category()));
    }
    std::size_t written = 0;
    // A write may take only part of the text: if 400 of 900 bytes go out, the next pass starts at
    // offset 400 with 500 left. A failure other than an interruption leaves `written` short, which
    // the check after the loop reports.
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    const bool complete = written == text.size() && ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!complete) {
        throw std::filesystem::filesystem_error("cannot write the update script", file,
                                                std::make_error_code(std::errc::io_error));
    }
}

// Starts /bin/sh with `arguments` as a grandchild in a session of its own, so that it is
// nobody's child once the program ends and no signal of the program's terminal reaches it.
// Only async-signal-safe calls run between fork and exec. Returns the script's process.
pid_t startDetached(const std::vector<std::string>& arguments) {
    // Built before the fork, because allocating memory is not async-signal-safe. The pointers
    // borrow from `arguments`, which must stay unchanged until then.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("/bin/sh"));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) throwSystemError("cannot start the update script");
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        throwSystemError("cannot start the update script");
    }
    if (middle == 0) {
        // A failed fork gives -1 here, which is sent on as it is and refused by the parent.
        const pid_t script = ::fork();
        if (script == 0) {
            ::setsid();
            ::close_range(3, ~0U, 0);
            ::execv("/bin/sh", argv.data());
            ::_exit(127);
        }
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], &script, sizeof script);
        ::_exit(0);
    }
    ::close(channel[1]);
    pid_t script = -1;
    ssize_t received = 0;
    do received = ::read(channel[0], &script, sizeof script);
    while (received < 0 && errno == EINTR);
    ::close(channel[0]);
    // Reaps the middle process, which would otherwise stay behind as a zombie.
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {}
    if (received != sizeof script || script <= 0) {
        // The cause may lie in the other process, so errno is set by hand for throwSystemError to
        // read.
        errno = EAGAIN;
        throwSystemError("cannot start the update script");
    }
    return script;
}

}  // namespace

// Only the process number is pasted into the text; the folders arrive as quoted arguments, so
// spaces in them do not split them. Two dirname calls lead from work/unpacked/X.app to work, which
// the last line removes. When the old folder cannot be moved aside, the copy is skipped and the
// script goes on to start the program at "$2".
std::string SelfUpdater::swapScript(pid_t processIdentifier) {
    const std::string process = std::to_string(processIdentifier);
    return "#!/bin/sh\n"
           "update_root=\"$(dirname \"$(dirname \"$1\")\")\"\n"
           "while kill -0 " + process + " 2>/dev/null; do sleep 0.2; done\n"
           "if rm -rf \"$2.bak\" && mv \"$2\" \"$2.bak\" 2>/dev/null; then\n"
           "  if cp -a \"$1\" \"$2\" 2>/dev/null; then\n"
           "    rm -rf \"$2.bak\"\n"
           "  else\n"
           "    rm -rf \"$2\"\n"
           "    [ -d \"$2.bak\" ] && mv \"$2.bak\" \"$2\"\n"
           "  fi\n"
           "fi\n"
           "setsid \"$2/bin/loomwright\" </dev/null >/dev/null 2>&1 &\n"
           "rm -rf \"$update_root\" \"$0\"";
}

SelfUpdater::StartedSwap SelfUpdater::launchSwap(const std::filesystem::path& newFolder, const Parameters& parameters,
                                                 const std::filesystem::path& workFolder) {
    // Lies beside the work folder, not in it, so abandon has to remove the two separately. A
    // folder ending in "-4321" gets a script ending in "-4321.sh".
    const std::filesystem::path scriptFile =
        workFolder.parent_path() / (workFolder.filename().string() + ".sh");
    writeScript(scriptFile, swapScript(parameters.processIdentifier));
    // The order matters: sh makes these "$0", "$1" and "$2" of the script.
    const pid_t script = startDetached({scriptFile.string(), newFolder.string(), parameters.destination.string()});
    return {script, workFolder, scriptFile};
}

// Kills before deleting, so that the script cannot go on to copy from a folder that is being
// removed. A process number of 0 is passed over, because kill would then signal the caller's own
// group.
void SelfUpdater::StartedSwap::abandon() const {
    // The script leads a process group of its own: its pause ends with it.
    if (script > 0) {
        ::kill(-script, SIGKILL);
        // Also before the script has made its group.
        ::kill(script, SIGKILL);
    }
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
    std::filesystem::remove(scriptFile, ignored);
}

}  // namespace loomwright
