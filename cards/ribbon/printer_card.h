// The printer card's exports, as the host binds them, and its state.
#pragma once

#include <cstdint>

#include "tessary/plugin.h"

// Declared from the interface's function types: a definition with another
// signature does not compile.
TESSARY_SLOT_EXPORTS(lpt);
TESSARY_SLOT_EXPORT(lpt, overrideranges);
TESSARY_SLOT_EXPORT(lpt, statesize);
TESSARY_SLOT_EXPORT(lpt, statesave);
TESSARY_SLOT_EXPORT(lpt, stateload);

namespace ribbon {

inline constexpr int kNameMax = 259;      // characters of the output file name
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

// printer_state.cpp: the card's save state.
int state_size();
int save_state(uint8_t *buffer, int size);
int load_state(const uint8_t *buffer, int size);

// settings.cpp: the "ribbon" section of the configuration file.
void load_settings();
void save_settings();

}  // namespace ribbon
