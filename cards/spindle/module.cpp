// spindle: the Disk ][ interface card with two drives, as a slot card module.
#include <cstring>

#include "disk_state.h"
#include "drive_dialog.h"
#include "module_info.h"
#include "spindle_boot_rom.h"
#include "tessary/plugin.h"

namespace spindle {

SpindleState g_spindle;

namespace {

// The boot ROM waits for the head with a call of the monitor's delay routine
// here; the card loads the 0 that the routine would return instead.
constexpr int kDelayCall = 0x4C;
constexpr uint8_t kNoDelay[3] = {0xA9, 0x00, 0xEA};  // LDA #0, NOP
static_assert(sizeof kBootRomImage == 256, "the boot ROM fills one page");

}  // namespace

}  // namespace spindle

using namespace spindle;

TESSARY_MODULE_INFO("SLOT", kCardName, "brindledisk", "0.01", kCardNotice);

// Data exports: declared once as exports, then defined.
TESSARY_EXPORT const char *brindledisk_preload_name;
TESSARY_EXPORT uint16_t brindledisk_preload_size;
TESSARY_EXPORT uint8_t *brindledisk_preload_ptr;

// Nothing to preload.
const char *brindledisk_preload_name = "";
uint16_t brindledisk_preload_size = 0;
uint8_t *brindledisk_preload_ptr = nullptr;

TESSARY_EXPORT int brindledisk_init(void) {
    for (int d = 0; d < kDriveCount; ++d) {
        close_drive_image(d);  // the same card linked to a second slot
        g_spindle.drive_names[d][0] = '\0';
    }
    read_drive_names();
    std::memset(&g_spindle.controller, 0, sizeof g_spindle.controller);
    g_spindle.noise = 0x2545F491u;
    for (int d = 0; d < kDriveCount; ++d) {
        DiskDrive &drive = g_spindle.controller.drives[d];
        drive.address_sector = kNoSector;
        // A missing image is an empty drive; anything else is worth a word.
        Refusal why;
        if (open_drive_image(d, why) == OpenResult::Refused)
            std::fprintf(stderr, "Disk ][: drive %d: %s %s\n", d + 1, g_spindle.drive_names[d], why.text);
    }
    std::memcpy(g_spindle.boot_rom, kBootRomImage, sizeof g_spindle.boot_rom);
    std::memcpy(g_spindle.boot_rom + kDelayCall, kNoDelay, sizeof kNoDelay);
    return TESSARY_OK;
}

TESSARY_EXPORT int brindledisk_deinit(void) {
    save_drive_names();
    for (int d = 0; d < kDriveCount; ++d) close_drive_image(d);
    return TESSARY_OK;
}

// Heads, phases, the selected drive and the mode all survive a reset.
TESSARY_EXPORT int brindledisk_reset(void) { return TESSARY_OK; }

TESSARY_EXPORT int brindledisk_loop(uint32_t) { return TESSARY_OK; }

TESSARY_EXPORT int brindledisk_config(void) {
    dialog_run(&kDiskDialog, disk_dialog_handler, nullptr);
    return TESSARY_OK;
}

TESSARY_EXPORT int brindledisk_read16(int address) { return access_soft_switch(address & 0x0F, -1); }

TESSARY_EXPORT int brindledisk_write16(int address, int value) {
    return access_soft_switch(address & 0x0F, value & 0xFF);
}

TESSARY_EXPORT int brindledisk_read256(int address) { return g_spindle.boot_rom[address & 0xFF]; }

TESSARY_EXPORT int brindledisk_write256(int, int) { return TESSARY_OK; }

// No expansion ROM.
TESSARY_EXPORT int brindledisk_read2048(int) { return 0; }

TESSARY_EXPORT int brindledisk_write2048(int, int) { return TESSARY_OK; }

TESSARY_EXPORT int brindledisk_override_rd(int) { return TESSARY_FAIL; }

TESSARY_EXPORT int brindledisk_override_wr(int, int) { return TESSARY_FAIL; }
