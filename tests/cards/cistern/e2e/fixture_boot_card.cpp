// A slot card for whole-machine tests of the boot scan: its slot ROM (a
// 256-byte file the host preloads, named by FIXTURE_BOOT_ROM) carries the
// ID bytes of a boot device, so a scan that reaches its slot starts it.
#include <cstdint>

#include "tessary/plugin.h"

TESSARY_MODULE_INFO("SLOT", "Boot Test Card", "e2eboot", "1.0", "Test fixture");

namespace {
uint8_t slot_rom[256];
}

TESSARY_EXPORT const char *e2eboot_preload_name;
TESSARY_EXPORT uint16_t e2eboot_preload_size;
TESSARY_EXPORT uint8_t *e2eboot_preload_ptr;
const char *e2eboot_preload_name = FIXTURE_BOOT_ROM;
uint16_t e2eboot_preload_size = sizeof slot_rom;
uint8_t *e2eboot_preload_ptr = slot_rom;

TESSARY_EXPORT int e2eboot_init(void) { return TESSARY_OK; }
TESSARY_EXPORT int e2eboot_deinit(void) { return TESSARY_OK; }
TESSARY_EXPORT int e2eboot_reset(void) { return TESSARY_OK; }
TESSARY_EXPORT int e2eboot_loop(uint32_t) { return TESSARY_OK; }
TESSARY_EXPORT int e2eboot_config(void) { return TESSARY_OK; }
TESSARY_EXPORT int e2eboot_read16(int) { return 0; }
TESSARY_EXPORT int e2eboot_write16(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int e2eboot_read256(int address) { return slot_rom[address & 0xFF]; }
TESSARY_EXPORT int e2eboot_write256(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int e2eboot_read2048(int) { return 0; }
TESSARY_EXPORT int e2eboot_write2048(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int e2eboot_override_rd(int) { return -1; }
TESSARY_EXPORT int e2eboot_override_wr(int, int) { return -1; }
