/*
 * Keeps standard output and standard error in order: every error message first flushes standard
 * output, and the run ends by checking that standard output was written in full.
 */
#include "host/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

void output_prepare() {
    struct stat info;
    // A regular file keeps stdio's full buffering; anything else, such as a terminal or pipe, gets
    // line buffering.
    if (fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode)) return;
    (void)std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

// Standard output keeps its error flag; output_finish reports a failure once.
void report_error(const char *format, ...) {
    (void)std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void output_flush() { (void)std::fflush(stdout); }

void output_finish() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
    std::fprintf(stderr,
                 "Standard output could not be written in full: the banner or trace there is "
                 "incomplete\n");
}
