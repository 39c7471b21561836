// Printer card: a data port at offset 0 of the slot's I/O range that appends
// each byte, bit 7 cleared, to the output file; the slot ROM holds the
// printer driver the Apple enters through its output hook.
#include "printer_card.h"

#include "ribbon_printer_driver.h"

using namespace ribbon;

TESSARY_MODULE_INFO("SLOT", "LPT Interface", "lpt", "0.01",
                    "Copyright (C) 2026 The Tessary developers\n"
                    "Printer output appended to a text file");

const char *lpt_preload_name = "";
uint16_t lpt_preload_size = 0;
uint8_t *lpt_preload_ptr = nullptr;

static_assert(sizeof kPrinterDriverRom == 256, "the slot ROM is one page");

namespace ribbon {
PrinterCard card;
}

TESSARY_EXPORT int lpt_init(void) {
    close_output();  // the same library linked into a second slot
    load_settings();
    open_output();
    return TESSARY_OK;  // a card without a file still answers every access
}

TESSARY_EXPORT int lpt_deinit(void) {
    save_settings();
    close_output();
    return TESSARY_OK;
}

// Every machine reset flushes what was printed so far.
TESSARY_EXPORT int lpt_reset(void) { return flush_output() ? TESSARY_OK : TESSARY_FAIL; }

TESSARY_EXPORT int lpt_loop(uint32_t) { return TESSARY_OK; }

TESSARY_EXPORT int lpt_write16(int address, int value) {
    if ((address & 0x0F) != 0) return TESSARY_OK;
    uint8_t c = value & 0x7F;
    print_byte(c);
    if (c == '\r' && card.add_linefeeds) print_byte('\n');
    return TESSARY_OK;
}

TESSARY_EXPORT int lpt_read16(int) { return 0; }
TESSARY_EXPORT int lpt_read256(int address) { return kPrinterDriverRom[address & 0xFF]; }
TESSARY_EXPORT int lpt_write256(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int lpt_read2048(int) { return 0; }
TESSARY_EXPORT int lpt_write2048(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int lpt_override_rd(int) { return -1; }
TESSARY_EXPORT int lpt_override_wr(int, int) { return -1; }

// Interface 2. The card never overrides, so the host need not ask it.
TESSARY_EXPORT int lpt_overrideranges(TessaryRange *, int) { return 0; }
TESSARY_EXPORT int lpt_statesize(void) { return state_size(); }
TESSARY_EXPORT int lpt_statesave(uint8_t *buffer, int size) { return save_state(buffer, size); }
TESSARY_EXPORT int lpt_stateload(const uint8_t *buffer, int size) {
    return load_state(buffer, size);
}
