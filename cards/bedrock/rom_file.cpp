// Loading the card's ROM image from a file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "firmware_card.h"
#include "platform/regular_file.h"

namespace bedrock {

long rom_file_size(const char *name, const char **why) {
    std::FILE *file = fopen_regular_file(name, "rb", why);
    if (file == nullptr) return -1;
    struct stat info;
    long size = fstat(fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : -1;
    std::fclose(file);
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
    std::fread(card.rom, 1, kRomSize, file);
    std::fclose(file);
    return true;
}

}  // namespace bedrock
