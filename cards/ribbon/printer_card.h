// The printer card's exports, as the host binds them, and its state.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tessary/plugin.h"

TESSARY_EXPORT const char *lpt_preload_name;
TESSARY_EXPORT uint16_t lpt_preload_size;
TESSARY_EXPORT uint8_t *lpt_preload_ptr;

TESSARY_EXPORT int lpt_init(void);
TESSARY_EXPORT int lpt_deinit(void);
TESSARY_EXPORT int lpt_reset(void);
TESSARY_EXPORT int lpt_loop(uint32_t cycles);
TESSARY_EXPORT int lpt_config(void);
TESSARY_EXPORT int lpt_read16(int address);
TESSARY_EXPORT int lpt_write16(int address, int value);
TESSARY_EXPORT int lpt_read256(int address);
TESSARY_EXPORT int lpt_write256(int address, int value);
TESSARY_EXPORT int lpt_read2048(int offset);
TESSARY_EXPORT int lpt_write2048(int offset, int value);
TESSARY_EXPORT int lpt_override_rd(int address);
TESSARY_EXPORT int lpt_override_wr(int address, int value);

namespace ribbon {

inline constexpr int kNameMax = 259;  // characters of the output file name

struct PrinterCard {
    char lpt_file[kNameMax + 1];
    bool add_linefeeds;
    std::FILE *output;  // lpt_file opened for appending, or null
};

extern PrinterCard card;

// printer_output.cpp: the output file. Opening says on standard error when
// the file cannot be opened, so printing is never lost without a word.
void open_output();
void close_output();

// settings.cpp: the "ribbon" section of the configuration file.
void load_settings();
void save_settings();

}  // namespace ribbon
