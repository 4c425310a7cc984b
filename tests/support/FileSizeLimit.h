#pragma once

// A disk that holds no file past a given size, as a full one refuses the write that does not
// fit: for as long as a FileSizeLimit stands, the system refuses every write of this process,
// on any thread, that would take a file past it ("File too large"). It needs no privilege, and
// which write fails follows from the sizes alone. Writes of the test's own reports (a log file
// longer than the limit) fail too: keep it up only while the writes under test run.

#include <signal.h>
#include <sys/resource.h>

namespace loomwright::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // The write is refused with an error, as for a full disk, rather than the process ended.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &signalBefore_);
        const rlimit limit{bytes < before_.rlim_max ? bytes : before_.rlim_max, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::sigaction(SIGXFSZ, &signalBefore_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    struct sigaction signalBefore_ {};
};

}  // namespace loomwright::testing
