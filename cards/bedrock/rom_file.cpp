// Loading the card's ROM image from a file.
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "firmware_card.h"

namespace bedrock {

bool load_rom(const char *name, std::size_t *bytes_read) {
    *bytes_read = 0;
    std::FILE *file = std::fopen(name, "rb");
    if (file == nullptr) return false;
    // A directory opens like a file here but has no bytes to give.
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return false;
    }
    *bytes_read = std::fread(card.rom, 1, kRomSize, file);
    std::fclose(file);
    return true;
}

}  // namespace bedrock
