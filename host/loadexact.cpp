#include "host/loadexact.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "host/output.h"

namespace {

void report_system_error(const char *file_name, int error) {
    report_error("%s: %s\n", file_name, std::strerror(error));
}

// A directory opens for reading on Linux but has no size to speak of.
bool is_directory(std::FILE *file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int loadexact(const char *file_name, unsigned long size, void *buffer, bool quiet) {
    std::FILE *file = std::fopen(file_name, "rb");
    if (!file) {
        report_system_error(file_name, errno);
        return -1;
    }
    long length = -1;
    if (is_directory(file)) {
        errno = EISDIR;
    } else if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
        if (length >= 0 && std::fseek(file, 0, SEEK_SET) != 0) length = -1;
    }
    if (length < 0) {
        report_system_error(file_name, errno);
        std::fclose(file);
        return -1;
    }
    if (static_cast<unsigned long>(length) != size) {
        std::fclose(file);
        if (!quiet)
            report_error("%s: Wrong file size (%lu expected, %lu found)\n", file_name, size,
                         static_cast<unsigned long>(length));
        return -1;
    }
    unsigned long count = std::fread(buffer, 1, size, file);
    std::fclose(file);
    if (count < size) {
        report_error("%s: Short read (%lu expected, %lu found\n", file_name, size, count);
        return -1;
    }
    return 0;
}
