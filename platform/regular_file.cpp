/*
 * Opens paths the user names only when they are regular files, refusing FIFOs, devices and
 * directories without ever blocking on them. open_regular_file opens with O_NONBLOCK, checks what
 * was actually opened with fstat, then clears O_NONBLOCK again. fopen_regular_file turns an fopen
 * mode into open flags and wraps the descriptor with fdopen.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char *kNotRegular = "is not a regular file";
const char *kDirectory = "is a directory";

void set_why(const char **why, const char *text) {
    if (why) *why = text;
}

// The open(2) flags that stand for an fopen mode string.
int flags_for_mode(const char *mode) {
    bool plus = std::strchr(mode, '+') != nullptr;
    // Only the first letter and a '+' anywhere are looked at: "r+b" gives O_RDWR, and "ab" gives
    // O_WRONLY|O_CREAT|O_APPEND; an empty mode gives -1.
    switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

}  // namespace

int open_regular_file(const char *path, int flags, const char **why, unsigned mode) {
    // O_NONBLOCK keeps a FIFO without a writer (or reader) from holding the
    // open; O_NOCTTY keeps a terminal device from becoming ours.
    int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        // errno is saved so the caller still sees open's error after the reason is chosen.
        int error = errno;
        // ENXIO: a FIFO opened for writing that nobody reads.
        set_why(why, error == EISDIR  ? kDirectory
                     : error == ENXIO ? kNotRegular
                                      : std::strerror(error));
        errno = error;
        return -1;
    }
    struct stat info;
    // fstat checks the opened descriptor itself, and a failed fstat is refused as not regular with
    // EINVAL.
    bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        bool directory = known && S_ISDIR(info.st_mode);
        ::close(fd);
        set_why(why, directory ? kDirectory : kNotRegular);
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    // Reads and writes block as usual from here on; if F_GETFL fails, the descriptor stays
    // non-blocking.
    if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

std::FILE *fopen_regular_file(const char *path, const char *mode, const char **why) {
    int flags = flags_for_mode(mode);
    if (flags < 0) {
        set_why(why, std::strerror(EINVAL));
        return nullptr;
    }
    int fd = open_regular_file(path, flags, why);
    if (fd < 0) return nullptr;
    std::FILE *file = fdopen(fd, mode);
    // No stream owns the descriptor when fdopen fails, so it is closed here.
    if (!file) {
        set_why(why, std::strerror(errno));
        ::close(fd);
    }
    return file;
}

bool names_special_file(const char *path) {
    struct stat info;
    // A path that does not exist gives false, so a file not yet created may still be opened.
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}
