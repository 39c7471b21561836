// quillon: the Apple display and keyboard on the text terminal the machine
// was started from. Text as characters, low resolution as coloured blocks,
// hi-res only named on the status row.
#include <cstdio>
#include <cstdlib>

#include "consoles/common/console_switches.h"
#include "consoles/common/keyboard_latch.h"
#include "consoles/common/screen_geometry.h"
#include "consoles/quillon/key_input.h"
#include "consoles/quillon/quillon_state.h"
#include "consoles/quillon/screen_cells.h"
#include "consoles/quillon/text_display.h"
#include "platform/terminal.h"
#include "tessary/plugin.h"

TESSARY_MODULE_INFO("TTYP", "RedOVO", "ttywin", "0.03",
                    "Copyright (c) the Tessary developers. RedOVO, the Apple display on a text terminal.");
TESSARY_EXPORT uint8_t ttywin_ttykey;  // the keyboard latch
uint8_t ttywin_ttykey = 0;

namespace quillon {

State state;

namespace {

namespace tc = tessary::console;

// The terminal is brought up to date and the input looked at once every
// this many ttyloop calls, not on every one: the host calls ttyloop 262
// times a frame, so a key or a change on the screen still waits less than an
// eighth of a frame, and most calls make no system call at all.
constexpr int kPollInterval = 32;

const char *failure_text(TerminalFailure failure) {
    switch (failure) {
    case TerminalFailure::NoTerminal: return "Could not allocate console";
    case TerminalFailure::NoInput: return "Could not retrieve console input handle";
    case TerminalFailure::NoInputSettings: return "Could not retrieve console input handle settings";
    case TerminalFailure::NoOutput: return "Could not retrieve console buffer";
    case TerminalFailure::NoScreen: return "Could not allocate console buffer";
    case TerminalFailure::NoCursorControl: return "Could not initialize console buffer";
    case TerminalFailure::NoCharset: return "Could not set terminal charset";
    case TerminalFailure::None: break;
    }
    return "";
}

// The whole text page is redrawn once, at the next flush, however many
// switch accesses came before it: the terminal shows nothing in between.
void after_display_switch() {
    show_graphics_indicator(state);
    state.text_redraw_pending = true;
}

// A typed key waits in the terminal's queue while the program has not yet
// taken the one before (strobe still set), for at most a frame: text pasted
// into the terminal arrives whole instead of overwriting itself in the
// latch. Keys for the host are never held.
constexpr int kMostHeldCalls = 262;

// The next key value, or kNoKey: presses that give none are passed over.
int read_one_key() {
    TerminalKey key;
    while (terminal_peek_key(key)) {
        const int value = key_value(key);
        if (value != kNoKey && is_latched(value) && tc::key_waiting(ttywin_ttykey) &&
            state.calls_key_held < kMostHeldCalls) {
            ++state.calls_key_held;
            return kNoKey;
        }
        terminal_next_key(key);
        follow_apple_keys(key, *state.machine);
        if (value != kNoKey) {
            state.calls_key_held = 0;
            return value;
        }
    }
    return kNoKey;
}

} // namespace

} // namespace quillon

using namespace quillon;

TESSARY_EXPORT int ttywin_ttyinit(MachineState *machine) {
    state = State{};
    reset_screens(state);
    state.machine = machine;
    if (machine->iie) {
        machine->open_apple = SWITCH_OFF;
        machine->solid_apple = SWITCH_OFF;
    }
    tessary::console::compute_display_pages(state.pages, machine->memory);
    const TerminalFailure failure = terminal_open();
    if (failure != TerminalFailure::None) {
        std::fprintf(stderr, "wincon: %s\n", failure_text(failure));
        std::exit(1);
    }
    if (machine->iie)
        show_column_indicator(state, false);
    return 0;
}

TESSARY_EXPORT int ttywin_ttydeinit(void) {
    terminal_close();
    return 0;
}

TESSARY_EXPORT int ttywin_ttyloop(void) {
    if (terminal_take_repaint())
        state.repaint_all = true;
    if (state.text_redraw_pending) {
        redraw_all_text(state);
        state.text_redraw_pending = false;
    }
    flush_screen(state);
    if (--state.polls_to_skip <= 0) {
        state.polls_to_skip = kPollInterval;
        show_screen(state);
        if (terminal_poll_input() == TerminalInput::HungUp)
            return TTY_QUIT; // the terminal was closed: end the run, save the cards' settings
    }
    if (!terminal_key_waiting())
        return TTY_NOTHING;
    const int value = read_one_key();
    if (value == kNoKey)
        return TTY_NOTHING;
    return key_command(value, ttywin_ttykey);
}

TESSARY_EXPORT int ttywin_ttyin(int low_address) {
    const tc::SwitchAccess access =
        tc::read_console_switch(state.switches, ttywin_ttykey, state.machine, low_address);
    if (access.display_switch)
        after_display_switch();
    return access.value;
}

TESSARY_EXPORT int ttywin_ttyout(int low_address, int) {
    if (tc::write_console_switch(state.switches, ttywin_ttykey, state.machine, low_address))
        after_display_switch();
    return 0;
}

TESSARY_EXPORT int ttywin_ttywrite(int image_offset, int) {
    const int address = image_offset & 0xFFFF;
    if (address >= 0x0400 && address < 0x0C00)
        redraw_text_offset(state, address & 0x3FF);
    return 0;
}

TESSARY_EXPORT int ttywin_ttyiie(void) {
    MachineState &machine = *state.machine;
    if (machine.iie && machine.col80 != state.col80_copy) {
        state.col80_copy = machine.col80;
        show_column_indicator(state, state.col80_copy != 0);
        if (!state.col80_copy)
            for (int row = 0; row < tessary::console::text_rows; ++row)
                for (int column = 40; column < kScreenColumns; ++column)
                    put_cell(state, column, row, ' ', kNormal);
    }
    state.text_redraw_pending = true;
    return 0;
}
