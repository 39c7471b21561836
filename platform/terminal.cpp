#include "platform/terminal.h"

#include "platform/terminal_cp437.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <ncurses.h>
#include <term.h>

namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;
// How long an ESC may wait for the rest of its sequence before it counts as
// the Escape key. Terminals send a sequence in one piece; a person cannot
// type ESC and the next key this fast.
constexpr long kEscapeWaitMs = 50;

// Signals whose handlers the terminal library or this layer install; all are
// put back at close, since the code of those handlers may be unloaded then.
constexpr int kHandledSignals[] = {SIGWINCH, SIGHUP, SIGINT, SIGTERM, SIGTSTP};
constexpr int kHandledSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];
constexpr int kSavedWindowChange = 0; // indexes into kHandledSignals
constexpr int kSavedHangUp = 1;

struct TerminalState {
    bool open;
    SCREEN *screen;
    int colours;
    short pair_of[256]; // by colour key; 0 = not made yet
    short next_pair;
    char saved_locale[256];
    struct sigaction saved_signals[kHandledSignalCount];
    TerminalKeyDecoder keys;
    bool waiting_for_sequence;
    struct timespec waiting_since;
};

TerminalState console_terminal;

// Set from signal handlers, read by the console loop.
volatile sig_atomic_t repaint_pending;
volatile sig_atomic_t hung_up;

// The handler that was there before ours, called too (SIGWINCH is shared).
void (*previous_window_change)(int);

void on_window_change(int signal) {
    repaint_pending = 1;
    if (previous_window_change)
        previous_window_change(signal);
}
void on_hang_up(int) { hung_up = 1; }

// The PC console's 16 colours in the terminal's 256-colour table: the fixed
// colour cube and grey ramp, not the user-themed first 16 entries.
constexpr short kExactPalette[16] = {16, 18, 28, 30, 88, 90, 100, 250, 244, 21, 46, 51, 196, 201, 226, 231};

// PC colour bits are blue 1, green 2, red 4; the terminal's are red 1, green 2, blue 4.
short ansi_colour(int pc_colour) {
    return static_cast<short>(((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2) | (pc_colour & 8));
}

bool locale_is_utf8() {
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The environment's character set; an unset locale (C, POSIX) is taken as
// UTF-8, which is what terminals speak today. A locale set to another
// character set is refused: the blocks and shades could not be shown.
bool take_utf8_locale() {
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    std::snprintf(console_terminal.saved_locale, sizeof console_terminal.saved_locale, "%s", current ? current : "C");
    if (std::setlocale(LC_CTYPE, "") && locale_is_utf8())
        return true;
    const char *chosen = std::setlocale(LC_CTYPE, nullptr);
    const bool unset = !chosen || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0;
    if (unset && std::setlocale(LC_CTYPE, "C.UTF-8") && locale_is_utf8())
        return true;
    std::setlocale(LC_CTYPE, console_terminal.saved_locale);
    return false;
}

// Checks the terminal type before anything is sent to the terminal.
TerminalFailure check_terminal_type() {
    int error = 0;
    if (setupterm(nullptr, kOutputFd, &error) != OK)
        return TerminalFailure::NoScreen;
    const char *cup = tigetstr("cup");
    const bool places_cursor = cup && cup != reinterpret_cast<char *>(-1);
    del_curterm(cur_term);
    return places_cursor ? TerminalFailure::None : TerminalFailure::NoCursorControl;
}

void install_signals() {
    for (int i = 0; i < kHandledSignalCount; ++i)
        sigaction(kHandledSignals[i], nullptr, &console_terminal.saved_signals[i]);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    const struct sigaction &previous = console_terminal.saved_signals[kSavedWindowChange];
    previous_window_change = nullptr;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
        previous_window_change = previous.sa_handler;
    action.sa_handler = on_window_change;
    sigaction(SIGWINCH, &action, nullptr);
    // A hang-up ends the run through ttyloop, unless the process already
    // decided what a hang-up does (ignored under nohup, or its own handler).
    if (console_terminal.saved_signals[kSavedHangUp].sa_handler == SIG_DFL) {
        action.sa_handler = on_hang_up;
        sigaction(SIGHUP, &action, nullptr);
    }
}

void restore_signals() {
    for (int i = 0; i < kHandledSignalCount; ++i)
        sigaction(kHandledSignals[i], &console_terminal.saved_signals[i], nullptr);
}

// Raw input that never waits: read() returns at once with what is there.
void set_raw_input() {
    raw();
    noecho();
    nonl();
    struct termios modes;
    if (tcgetattr(kInputFd, &modes) == 0) {
        modes.c_cc[VMIN] = 0;
        modes.c_cc[VTIME] = 0;
        tcsetattr(kInputFd, TCSANOW, &modes);
    }
    def_prog_mode(); // the terminal library puts these modes back after a suspend
}

// The terminal colour pair for a PC attribute; bright foregrounds on an
// 8-colour terminal are shown bold. Pairs are made when first needed.
short colour_pair(uint8_t attribute, bool &bold) {
    const int foreground = attribute & 0x0F;
    const int background = attribute >> 4;
    short fg, bg;
    int key; // one per distinct pair of terminal colours
    if (console_terminal.colours >= 256) {
        fg = kExactPalette[foreground];
        bg = kExactPalette[background];
        key = attribute;
    } else if (console_terminal.colours >= 16) {
        fg = ansi_colour(foreground);
        bg = ansi_colour(background);
        key = attribute;
    } else {
        fg = ansi_colour(foreground & 7);
        bg = ansi_colour(background & 7);
        key = (background & 7) << 4 | (foreground & 7);
    }
    bold = console_terminal.colours < 16 && (foreground & 8) != 0;
    // A cell whose colours are equal is one solid colour: it shares the pair
    // of that colour on black, which keeps the pairs within what an 8- or
    // 16-colour terminal has.
    if (fg == bg) {
        bg = console_terminal.colours >= 256 ? kExactPalette[0] : 0;
        key &= 0x0F;
    }
    short &pair = console_terminal.pair_of[key];
    if (pair == 0) {
        if (console_terminal.next_pair >= COLOR_PAIRS)
            return 0;
        init_pair(console_terminal.next_pair, fg, bg);
        pair = console_terminal.next_pair++;
    }
    return pair;
}

long elapsed_ms(const struct timespec &since) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

} // namespace

TerminalFailure terminal_open() {
    if (console_terminal.open)
        return TerminalFailure::None;
    const bool input_tty = isatty(kInputFd);
    const bool output_tty = isatty(kOutputFd);
    if (!input_tty && !output_tty)
        return TerminalFailure::NoTerminal;
    if (!input_tty)
        return TerminalFailure::NoInput;
    struct termios modes;
    if (tcgetattr(kInputFd, &modes) != 0)
        return TerminalFailure::NoInputSettings;
    if (!output_tty)
        return TerminalFailure::NoOutput;
    if (!take_utf8_locale())
        return TerminalFailure::NoCharset;
    if (const TerminalFailure failure = check_terminal_type(); failure != TerminalFailure::None) {
        std::setlocale(LC_CTYPE, console_terminal.saved_locale);
        return failure;
    }

    // What the process printed before (the banner) must reach the terminal
    // before the screen switches.
    std::fflush(stdout);
    install_signals();
    repaint_pending = 0;
    hung_up = 0;
    use_tioctl(TRUE); // the window size, not stale LINES/COLUMNS
    console_terminal.screen = newterm(nullptr, stdout, stdin);
    if (!console_terminal.screen) {
        restore_signals();
        std::setlocale(LC_CTYPE, console_terminal.saved_locale);
        return TerminalFailure::NoScreen;
    }
    set_term(console_terminal.screen);
    set_raw_input();
    curs_set(0);
    console_terminal.colours = 0;
    if (has_colors() && start_color() == OK)
        console_terminal.colours = COLORS >= 256 ? 256 : COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
    std::memset(console_terminal.pair_of, 0, sizeof console_terminal.pair_of);
    console_terminal.next_pair = 1;
    terminal_keys_reset(console_terminal.keys);
    console_terminal.waiting_for_sequence = false;
    console_terminal.open = true;
    return TerminalFailure::None;
}

void terminal_close() {
    if (!console_terminal.open)
        return;
    set_term(console_terminal.screen);
    endwin(); // modes, cursor, colours and the main screen as they were
    // The screen is not deleted: ncurses' delscreen frees the windows of every
    // screen in the process, and a card's dialog keeps one of its own. No
    // screen is current afterwards, so a dialog shown later (a card's
    // deinit) knows that nobody else drives the terminal.
    set_term(nullptr);
    console_terminal.screen = nullptr;
    restore_signals();
    std::setlocale(LC_CTYPE, console_terminal.saved_locale);
    console_terminal.open = false;
}

bool terminal_is_open() { return console_terminal.open; }

int terminal_rows() {
    if (!console_terminal.open)
        return 0;
    set_term(console_terminal.screen);
    return LINES;
}

int terminal_columns() {
    if (!console_terminal.open)
        return 0;
    set_term(console_terminal.screen);
    return COLS;
}

int terminal_colour_count() { return console_terminal.open ? console_terminal.colours : 0; }

void terminal_put(int column, int row, uint8_t character, uint8_t attribute) {
    if (!console_terminal.open)
        return;
    set_term(console_terminal.screen);
    if (row >= LINES || column >= COLS)
        return;
    attr_t attributes = A_NORMAL;
    short pair = 0;
    if (console_terminal.colours > 0) {
        bool bold;
        pair = colour_pair(attribute, bold);
        if (bold)
            attributes |= A_BOLD;
    } else {
        // Without colours: a block shows where its colour is not black, and
        // dark on light is reverse video.
        if (character == 0xDB && (attribute & 0x0F) == 0)
            character = ' ';
        else if ((attribute & 0x0F) < (attribute >> 4))
            attributes |= A_REVERSE;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(character)), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
}

void terminal_show() {
    if (!console_terminal.open)
        return;
    set_term(console_terminal.screen);
    wnoutrefresh(stdscr);
    doupdate();
}

bool terminal_take_repaint() {
    if (!console_terminal.open || !repaint_pending)
        return false;
    repaint_pending = 0;
    set_term(console_terminal.screen);
    // Whoever had the terminal may have left its own modes and screen: leave
    // ours and come back, which puts back raw input, the alternate screen and
    // the hidden cursor, and repaints everything at the next show.
    endwin();
    struct winsize size;
    if (ioctl(kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    return true;
}

TerminalInput terminal_poll_input() {
    if (!console_terminal.open)
        return TerminalInput::Nothing;
    if (hung_up)
        return TerminalInput::HungUp;
    const int room = terminal_keys_room(console_terminal.keys);
    ssize_t got = 0;
    if (room > 0) {
        uint8_t bytes[TerminalKeyDecoder::kByteCapacity];
        got = read(kInputFd, bytes, static_cast<size_t>(room));
        if (got < 0 && errno == EIO)
            return TerminalInput::HungUp;
        if (got > 0)
            terminal_keys_feed(console_terminal.keys, bytes, static_cast<int>(got));
    }
    if (terminal_keys_incomplete(console_terminal.keys)) {
        if (!console_terminal.waiting_for_sequence || got > 0) {
            console_terminal.waiting_for_sequence = true;
            clock_gettime(CLOCK_MONOTONIC_COARSE, &console_terminal.waiting_since);
        } else if (elapsed_ms(console_terminal.waiting_since) >= kEscapeWaitMs) {
            terminal_keys_expire(console_terminal.keys);
            console_terminal.waiting_for_sequence = false;
        }
    } else {
        console_terminal.waiting_for_sequence = false;
    }
    return console_terminal.keys.key_count > 0 ? TerminalInput::Keys : TerminalInput::Nothing;
}

bool terminal_next_key(TerminalKey &key) { return terminal_keys_next(console_terminal.keys, key); }

bool terminal_peek_key(TerminalKey &key) { return terminal_keys_peek(console_terminal.keys, key); }

bool terminal_key_waiting() { return console_terminal.keys.key_count > 0; }
