// Which reader an image file gets: by its extension, or for any other name
// by a format's signature and then by the sizes the headerless formats have.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "disk_image.h"

namespace spindle {

namespace {

// Returns the text from the last dot after the last slash, dot included, so "games/Lode.DSK" gives
// ".DSK" and "old.v2/disk" gives an empty string. With no extension, every comparison below fails
// and the file is judged by its bytes.
const char *extension_of(const char *name) {
    const char *slash = std::strrchr(name, '/');
    const char *dot = std::strrchr(slash ? slash + 1 : name, '.');
    return dot ? dot : "";
}

// Only the first four bytes are compared, and a file shorter than four bytes never matches.
bool has_signature(const uint8_t *bytes, std::size_t size, const char *signature) {
    return size >= 4 && std::memcmp(bytes, signature, 4) == 0;
}

}  // namespace

bool identify_image(const char *name, const uint8_t *bytes, std::size_t size, ImageLayout &layout,
                    Refusal &why) {
    const char *ext = extension_of(name);
    // This check comes before the extension tests, so an empty file gets this reason rather than a
    // size complaint from whichever reader its name picks.
    if (size == 0) {
        std::snprintf(why.text, sizeof why.text, "is empty");
        return false;
    }
    // A .dsk file may be in either order, so its bytes decide. The .do and .po names fix the
    // order.
    if (strcasecmp(ext, ".dsk") == 0)
        return read_sector_image(size, sector_order_of_dsk(bytes, size), ".dsk", layout, why);
    if (strcasecmp(ext, ".do") == 0)
        return read_sector_image(size, SectorOrder::Dos, ".do", layout, why);
    if (strcasecmp(ext, ".po") == 0)
        return read_sector_image(size, SectorOrder::Prodos, ".po", layout, why);
    if (strcasecmp(ext, ".nib") == 0) return read_nibble_image(size, layout, why);
    if (strcasecmp(ext, ".woz") == 0) return read_woz_image(bytes, size, layout, why);
    if (strcasecmp(ext, ".2mg") == 0 || strcasecmp(ext, ".2img") == 0)
        return read_2mg_image(bytes, size, layout, why);

    // For any other name, the formats with headers are tried first, because their length proves
    // nothing.
    if (has_signature(bytes, size, "WOZ1") || has_signature(bytes, size, "WOZ2"))
        return read_woz_image(bytes, size, layout, why);
    if (has_signature(bytes, size, "2IMG")) return read_2mg_image(bytes, size, layout, why);
    // The headerless readers' own reasons are dropped, and only the combined message below is
    // reported. Sector sizes run from 143360 to 163840 bytes and nibble sizes from 232960 upward,
    // so a file can match only one. A 143360-byte "disk.img" opens as 35 sector tracks.
    Refusal ignored;
    if (read_sector_image(size, sector_order_of_dsk(bytes, size), ".dsk", layout, ignored))
        return true;
    if (read_nibble_image(size, layout, ignored)) return true;
    std::snprintf(
        why.text, sizeof why.text,
        "is no disk image these drives know: not .dsk, .do, .po, .nib, .woz or .2mg, and %zu bytes "
        "is no size of theirs",
        size);
    return false;
}

}  // namespace spindle
