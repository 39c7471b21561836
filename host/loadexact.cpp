#include "host/loadexact.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

#include "host/output.h"
#include "platform/regular_file.h"

namespace {

// The system's reason; a FIFO, device or socket in place of the file (which
// the opener refuses rather than block on) gets a plain one of its own.
void report_open_error(const char *file_name, int error) {
    if (error == EINVAL || error == ENXIO)
        report_error("%s: Not a regular file (a FIFO, device or socket cannot be loaded)\n",
                     file_name);
    else
        report_error("%s: %s\n", file_name, std::strerror(error));
}

}  // namespace

int loadexact(const char *file_name, unsigned long size, void *buffer, bool quiet) {
    std::FILE *file = fopen_regular_file(file_name, "rb", nullptr);
    if (!file) {
        report_open_error(file_name, errno);
        return -1;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
        if (length >= 0 && std::fseek(file, 0, SEEK_SET) != 0) length = -1;
    }
    if (length < 0) {
        report_error("%s: %s\n", file_name, std::strerror(errno));
        (void)std::fclose(file);
        return -1;
    }
    if (static_cast<unsigned long>(length) != size) {
        (void)std::fclose(file);
        if (!quiet)
            report_error("%s: Wrong file size (%lu expected, %lu found)\n", file_name, size,
                         static_cast<unsigned long>(length));
        return -1;
    }
    unsigned long count = std::fread(buffer, 1, size, file);
    (void)std::fclose(file);  // read only: nothing to lose
    if (count < size) {
        report_error("%s: Short read (%lu expected, %lu found\n", file_name, size, count);
        return -1;
    }
    return 0;
}
