// Linked into the Markdown worker program of the fuzz build only. The worker's standard
// error is /dev/null and the renderer reads its death as a document past the bound, so a
// sanitizer's report there would vanish: it is written to a file instead, which fuzz/run
// counts among the findings.
extern "C" const char* __asan_default_options() {
    return "log_path=" LOOMWRIGHT_FUZZ_WORKER_REPORTS;
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:log_path=" LOOMWRIGHT_FUZZ_WORKER_REPORTS;
}
