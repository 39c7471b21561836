// The mass storage card's image layout reader on arbitrary files. The first
// byte's low bit names the file .2mg or .hdv; the rest is the file, put in a
// memory file the reader takes as it takes an image. A refused file gets a
// reason; an accepted one a block area inside the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mass_storage.h"

namespace {

int g_file = -1;

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "mass storage image: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_file = memfd_create("tessary-fuzz-image", MFD_CLOEXEC);
    if (g_file < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const char *name = data[0] & 1 ? "disk.2mg" : "disk.hdv";
    const uint8_t *bytes = data + 1;
    int64_t file_size = static_cast<int64_t>(size - 1);
    if (ftruncate(g_file, 0) != 0 || pwrite(g_file, bytes, size - 1, 0) != file_size)
        fail("the memory file");

    cistern::ImageLayout layout;
    std::memset(&layout, 0xA5, sizeof layout);
    const char *why = cistern::find_image_layout(g_file, file_size, name, &layout);
    if (why) {
        if (why[0] == '\0' || std::strchr(why, '\n')) fail("a refusal without a one-line reason");
        return 0;
    }
    if (layout.data_offset < 0 || layout.data_length < 0 || layout.data_offset > file_size ||
        layout.data_length > file_size - layout.data_offset)
        fail("the blocks lie outside the file");
    if (!layout.fixed_length && (layout.data_offset != 0 || layout.data_length != file_size))
        fail("a growing image that does not start at the file's start");
    return 0;
}
