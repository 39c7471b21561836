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

// Declared from the interface's function types: a definition with another
// signature does not compile.
TESSARY_SLOT_EXPORTS(brindledisk);
TESSARY_SLOT_EXPORT(brindledisk, hostservices);
TESSARY_SLOT_EXPORT(brindledisk, overrideranges);
TESSARY_SLOT_EXPORT(brindledisk, drivestatus);
TESSARY_SLOT_EXPORT(brindledisk, mount);
TESSARY_SLOT_EXPORT(brindledisk, statesize);
TESSARY_SLOT_EXPORT(brindledisk, statesave);
TESSARY_SLOT_EXPORT(brindledisk, stateload);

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
    g_spindle.services = nullptr;
    g_spindle.last_cycles = 0;
    g_spindle.clock = 0;
    for (int d = 0; d < kDriveCount; ++d) {
        DiskDrive &drive = g_spindle.controller.drives[d];
        drive.address_sector = kNoSector;
        // A missing image is an empty drive; anything else is worth a word.
        Refusal why;
        if (open_drive_image(d, why) == OpenResult::Refused)
            std::fprintf(stderr, "Disk ][: drive %d: %s %s\n", d + 1, g_spindle.drive_names[d],
                         why.text);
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

TESSARY_EXPORT int brindledisk_read16(int address) {
    return access_soft_switch(address & 0x0F, -1);
}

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

// Interface 2. The card never overrides, so the host need not ask it.
TESSARY_EXPORT int brindledisk_overrideranges(TessaryRange *, int) { return 0; }

TESSARY_EXPORT int brindledisk_hostservices(const TessaryHostServices *services) {
    g_spindle.services = services;
    if (services && services->cycles) g_spindle.last_cycles = services->cycles();
    return TESSARY_OK;
}

TESSARY_EXPORT int brindledisk_drivestatus(int drive, TessaryDriveStatus *status) {
    if (drive < 1 || drive > kDriveCount || !status) return TESSARY_FAIL;
    const DiskController &controller = g_spindle.controller;
    const DiskDrive &d = controller.drives[drive - 1];
    // The controller runs the motor of the selected drive only.
    bool turning = controller.motor_on && controller.selected_drive == drive - 1;
    status->present = d.image != nullptr;
    status->active = turning;
    status->writing = turning && controller.writing;
    status->write_protected = d.image && d.write_protected;
    status->position = d.track;
    return TESSARY_OK;
}

TESSARY_EXPORT int brindledisk_mount(int drive, const char *path) {
    return mount_image(drive, path);
}

TESSARY_EXPORT int brindledisk_statesize(void) { return state_size(); }
TESSARY_EXPORT int brindledisk_statesave(uint8_t *buffer, int size) {
    return save_state(buffer, size);
}
TESSARY_EXPORT int brindledisk_stateload(const uint8_t *buffer, int size) {
    return load_state(buffer, size);
}
