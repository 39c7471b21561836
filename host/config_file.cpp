/*
 * Explains why the configuration file cannot be used by checking it in steps: stat for existence
 * and links, then the file type, then a real open for permission. A missing file is told apart
 * further: a working folder that has vanished, a symbolic link pointing at nothing, or simply no
 * file, in which case the folder looked in is named. Each check stops at the first problem, so at
 * most one line is printed.
 */
#include "host/config_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/output.h"
#include "platform/regular_file.h"

namespace {

// "/home/ann/run" for "/home/ann/run/tessary.ini"; a bare name lies in a
// folder whose name was too long to ask for.
std::string folder_of(const char *path) {
    const char *slash = std::strrchr(path, '/');
    if (!slash) return "the current folder";
    // For /tessary.ini the slash is the first character, so the folder is /.
    return slash == path ? "/" : std::string(path, slash);
}

void report_missing(const char *path) {
    char cwd[PATH_MAX];
    // Only a bare name depends on the working folder. If getcwd fails with ENOENT, that folder has
    // been removed.
    if (!std::strchr(path, '/') && !getcwd(cwd, sizeof cwd) && errno == ENOENT) {
        report_error(
            "The current folder no longer exists (deleted or moved away): start tessary "
            "in the folder that holds your tessary.ini\n");
        return;
    }
    struct stat link;
    // stat follows links and lstat does not. A link found here, after stat failed with ENOENT,
    // therefore points at nothing.
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        char target[PATH_MAX];
        ssize_t length = readlink(path, target, sizeof target - 1);
        // readlink does not terminate its text and returns -1 on failure. The byte kept free and
        // the fallback to index 0 keep target a printable string either way.
        target[length > 0 ? length : 0] = '\0';
        report_error("%s is a symbolic link to %s, which does not exist\n", path, target);
        return;
    }
    report_error(
        "No tessary.ini in %s. To get a working one, run scripts/run in the Tessary "
        "source folder: it builds the machine and starts it in run/ with its own "
        "tessary.ini (README.md shows the file)\n",
        folder_of(path).c_str());
}

}  // namespace

void config_file_report(const char *path) {
    struct stat info;
    if (stat(path, &info) != 0) {
        int error = errno;
        if (error == ENOENT)
            report_missing(path);
        else if (error == ELOOP)
            report_error("%s is a symbolic link that leads round in a loop\n", path);
        else
            report_error("%s: %s\n", path, std::strerror(error));
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        report_error("%s is a folder, not a file\n", path);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        report_error(
            "%s is not a regular file (a FIFO, device or socket): the configuration is "
            "read only from a plain file\n",
            path);
        return;
    }
    // Reached only for a regular file; the open shows whether permissions allow reading, and the
    // descriptor is closed at once.
    int fd = open_regular_file(path, O_RDONLY, nullptr);
    if (fd < 0) {
        report_error("%s cannot be read: %s\n", path, std::strerror(errno));
        return;
    }
    close(fd);
}
