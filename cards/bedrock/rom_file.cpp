// Loading the card's ROM image from a file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "firmware_card.h"
#include "platform/regular_file.h"

namespace bedrock {

long rom_file_size(const char *name, const char **why) {
    std::FILE *file = fopen_regular_file(name, "rb", why);
    if (file == nullptr) return -1;
    struct stat info;
    long size = fstat(fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : -1;
    (void)std::fclose(file);  // read only: nothing to lose
    return size;
}

bool load_rom(const char *name, long *file_size, const char **why) {
    *file_size = 0;
    // Only a regular file: a FIFO would block the machine, and a device such
    // as /dev/zero has no size to check.
    std::FILE *file = fopen_regular_file(name, "rb", why);
    if (file == nullptr) return false;
    struct stat info;
    if (fstat(fileno(file), &info) == 0) *file_size = static_cast<long>(info.st_size);
    // A short file is fine (the caller says so); a failing read is not.
    bool read_ok = std::fread(card.rom, 1, kRomSize, file) == kRomSize || !std::ferror(file);
    int error = errno;
    (void)std::fclose(file);  // read only: nothing to lose
    if (!read_ok) *why = std::strerror(error);
    return read_ok;
}

}  // namespace bedrock
