// quillon: the Apple display and keyboard on the text terminal the machine
// was started from. Text as characters, low resolution as coloured blocks,
// hi-res only named on the status row.
#include <cstdio>
#include <cstdlib>

#include "consoles/audio/machine_sound.h"
#include "consoles/common/console_switches.h"
#include "consoles/common/keyboard_latch.h"
#include "consoles/common/screen_geometry.h"
#include "consoles/quillon/key_input.h"
#include "consoles/quillon/quillon_exports.h"
#include "consoles/quillon/quillon_state.h"
#include "consoles/quillon/screen_cells.h"
#include "consoles/quillon/status_notice.h"
#include "consoles/quillon/text_display.h"
#include "platform/terminal.h"
#include "tessary/plugin.h"

TESSARY_MODULE_INFO(
    "TTYP", "RedOVO", "ttywin", "0.03",
    "Copyright (c) the Tessary developers. RedOVO, the Apple display on a text terminal.");
uint8_t ttywin_ttykey = 0;  // the keyboard latch

namespace quillon {

State state;

namespace {

namespace tc = console;

// The terminal is brought up to date, and the input looked at, once a frame
// (the host calls ttyloop 262 times a frame): a key or a change on the screen
// waits at most a frame, and the other calls make no system call at all.
constexpr int kPollInterval = 262;

// The machine's sixteen low-resolution colours, as a colour monitor shows
// them.
constexpr uint32_t kMachinePalette[16] = {
    0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF,
    0x885500, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF,
};

const char *failure_text(TerminalFailure failure) {
    switch (failure) {
    case TerminalFailure::NoTerminal: return "Could not allocate console";
    case TerminalFailure::NoInputSettings:
        return "Could not retrieve console input handle settings";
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

// Moves the keys the terminal has decoded into the typed-ahead queue. A key
// for the host is carried out at once, never behind typed keys: its command
// is the result (the rest stay in the terminal's queue until the next call).
int take_terminal_keys() {
    TerminalKey key;
    while (!typed_keys_full(state.typed) && terminal_next_key(key)) {
        const int value = key_value(key);
        const AppleKeys apple = apple_keys_of(key);
        if (value != kNoKey && !is_latched(value)) {
            follow_apple_keys(apple, *state.machine);
            return key_command(value, ttywin_ttykey);
        }
        typed_keys_push(state.typed, {static_cast<int16_t>(value), apple.open, apple.solid});
    }
    return TTY_NOTHING;
}

// Hands the oldest typed key to the program once it has taken the last one
// (strobe clear). A press that types nothing only sets the apple keys.
void hand_next_key() {
    while (const TypedKey *key = typed_keys_front(state.typed)) {
        const bool types = key->value != kNoKey;
        if (types && tc::key_waiting(ttywin_ttykey)) return;
        follow_apple_keys(AppleKeys{key->open_apple, key->solid_apple}, *state.machine);
        if (types) key_command(key->value, ttywin_ttykey);
        typed_keys_pop(state.typed);
        if (types) return;
    }
}

}  // namespace

}  // namespace quillon

using namespace quillon;

TESSARY_EXPORT int ttywin_ttyinit(MachineState *machine) {
    state = State{};
    reset_screens(state);
    state.machine = machine;
    if (machine->iie) {
        machine->open_apple = SWITCH_OFF;
        machine->solid_apple = SWITCH_OFF;
    }
    console::compute_display_pages(state.pages, machine->memory);
    terminal_set_machine_palette(kMachinePalette);
    const TerminalFailure failure = terminal_open();
    if (failure != TerminalFailure::None) {
        std::fprintf(stderr, "wincon: %s\n", failure_text(failure));
        std::exit(1);
    }
    if (machine->iie) show_column_indicator(state, false);
    if (terminal_hides_earlier_output()) start_startup_notice(state, notice_clock_ms());
    return 0;
}

TESSARY_EXPORT int ttywin_ttydeinit(void) {
    audio::close_machine_sound();
    terminal_close();
    return 0;
}

TESSARY_EXPORT int ttywin_ttyloop(void) {
    if (--state.polls_to_skip <= 0) {
        state.polls_to_skip = kPollInterval;
        audio::end_sound_frame();
        if (terminal_take_repaint()) state.repaint_all = true;
        if (state.text_redraw_pending) {
            redraw_all_text(state);
            state.text_redraw_pending = false;
        }
        update_status_notice(state, notice_clock_ms(), terminal_held_lines());
        flush_screen(state);
        show_screen(state);
        if (terminal_poll_input() == TerminalInput::HungUp)
            return TTY_QUIT;  // the terminal was closed: end the run, save the cards' settings
    }
    if (state.typed.count == 0 && !terminal_key_waiting()) return TTY_NOTHING;
    const int command = take_terminal_keys();
    hand_next_key();
    return command;
}

TESSARY_EXPORT int ttywin_ttyin(int low_address) {
    if ((low_address & 0xF0) == 0x30) audio::speaker_toggle();
    const tc::SwitchAccess access =
        tc::read_console_switch(state.switches, ttywin_ttykey, state.machine, low_address);
    if (access.display_switch) after_display_switch();
    return access.value;
}

TESSARY_EXPORT int ttywin_ttyout(int low_address, int) {
    if ((low_address & 0xF0) == 0x30) audio::speaker_toggle();
    if (tc::write_console_switch(state.switches, ttywin_ttykey, state.machine, low_address))
        after_display_switch();
    return 0;
}

TESSARY_EXPORT int ttywin_ttywrite(int image_offset, int) {
    const int address = image_offset & 0xFFFF;
    if (address >= 0x0400 && address < 0x0C00) redraw_text_offset(state, address & 0x3FF);
    return 0;
}

TESSARY_EXPORT int ttywin_ttyiie(void) {
    MachineState &machine = *state.machine;
    if (machine.iie && machine.col80 != state.col80_copy) {
        state.col80_copy = machine.col80;
        show_column_indicator(state, state.col80_copy != 0);
        if (!state.col80_copy)
            for (int row = 0; row < console::text_rows; ++row)
                for (int column = 40; column < kScreenColumns; ++column)
                    put_cell(state, column, row, ' ', kNormal);
    }
    state.text_redraw_pending = true;
    return 0;
}

// The host's services: the speaker sounds through the default audio device,
// when there is one, timed by the host's cycle count.
TESSARY_EXPORT int ttywin_hostservices(const TessaryHostServices *services) {
    audio::open_machine_sound(services);
    return 0;
}
