#include "host/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

void output_prepare() {
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode)) return;
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

void report_error(const char *format, ...) {
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void output_flush() { std::fflush(stdout); }
