// The printer card's exports, as the host binds them, and its state.
#pragma once

#include <cstdint>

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
inline constexpr int kPendingMax = 4096;  // printed bytes held before they are written

struct PrinterCard {
    char lpt_file[kNameMax + 1];
    bool add_linefeeds;
    int output = -1;  // lpt_file opened for appending, or -1
    uint8_t pending[kPendingMax];
    int pending_count;
    bool failure_reported;  // for the file open now: later failures only count
    long bytes_lost;        // since that report
    // While the dialog is open, failures are shown in it as well.
    void (*show_failure)(const char *text);
};

extern PrinterCard card;

// printer_output.cpp: the output file: a regular file (appended to), a
// device, or a FIFO to another program, never waited on. Printing is never
// lost without a word: the first failure of each file opened is reported on
// standard error, and the bytes lost after it are counted when it closes.
void open_output();
void print_byte(uint8_t c);
bool flush_output();  // false when printed text was lost
void close_output();

// settings.cpp: the "ribbon" section of the configuration file.
void load_settings();
void save_settings();

}  // namespace ribbon
