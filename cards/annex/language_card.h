// The language card's exports, as the host binds them.
#pragma once

#include "tessary/plugin.h"

TESSARY_EXPORT int lcard_init(void);
TESSARY_EXPORT int lcard_deinit(void);
TESSARY_EXPORT int lcard_reset(void);
TESSARY_EXPORT int lcard_loop(uint32_t cycles);
TESSARY_EXPORT int lcard_config(void);
TESSARY_EXPORT int lcard_read16(int address);
TESSARY_EXPORT int lcard_write16(int address, int value);
TESSARY_EXPORT int lcard_read256(int address);
TESSARY_EXPORT int lcard_write256(int address, int value);
TESSARY_EXPORT int lcard_read2048(int offset);
TESSARY_EXPORT int lcard_write2048(int offset, int value);
TESSARY_EXPORT int lcard_override_rd(int address);
TESSARY_EXPORT int lcard_override_wr(int address, int value);

TESSARY_EXPORT const char *lcard_preload_name;
TESSARY_EXPORT uint16_t lcard_preload_size;
TESSARY_EXPORT uint8_t *lcard_preload_ptr;
