#include "platform/terminal.h"

#include "platform/terminal_cp437.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#define NCURSES_WIDECHAR 1
#include <ncurses.h>
#include <term.h>

namespace {

// How long an ESC may wait for the rest of its sequence before it counts as
// the Escape key. Terminals send a sequence in one piece; a person cannot
// type ESC and the next key this fast.
constexpr long kEscapeWaitMs = 50;
constexpr int kDirectColours = 0x1000000;

// Signals whose handlers the terminal library or this layer install; all are
// put back at close, since the code of those handlers may be unloaded then.
constexpr int kHandledSignals[] = {SIGWINCH, SIGHUP, SIGINT, SIGTERM, SIGTSTP};
constexpr int kHandledSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];
constexpr int kSavedWindowChange = 0;  // indexes into kHandledSignals
constexpr int kSavedHangUp = 1;

// What the process writes on standard output and error while the console
// is open, when that would reach the console's terminal: one file for both,
// so the order survives.
struct HeldOutput {
    int file = -1;
    int saved[3] = {-1, -1, -1};  // the original descriptors 1 and 2, by number
    off_t counted;                // bytes looked at by terminal_held_lines
    int newlines;
    bool partial_line;
};

struct TerminalState {
    bool open;
    SCREEN *screen;
    int input_fd;   // keys are read here
    int output_fd;  // the terminal library draws here; ours, closed at close
    FILE *output;   // output_fd for the terminal library
    FILE *input;
    bool earlier_output_hidden;
    HeldOutput held;
    int colours;             // 0, 8, 16, 256 or kDirectColours
    int pc_colour[16];       // terminal colour of each PC colour (256 colours and up)
    int machine_colour[16];  // ... and of each machine colour
    uint32_t machine_rgb[16];
    bool machine_palette_set;
    short pair_of[512];  // by colour key; 0 = not made yet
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
    if (previous_window_change) previous_window_change(signal);
}
void on_hang_up(int) { hung_up = 1; }

// The PC console's 16 colours in the terminal's 256-colour table: the fixed
// colour cube and grey ramp, not the user-themed first 16 entries.
constexpr short kExactPalette[16] = {16,  18, 28, 30, 88,  90,  100, 250,
                                     244, 21, 46, 51, 196, 201, 226, 231};

// The colour of an entry of the 256-colour table (16 and up: the 6x6x6 cube,
// then 24 greys), as xterm defines them.
uint32_t xterm_rgb(int index) {
    if (index >= 232) {
        const uint32_t grey = static_cast<uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    static constexpr uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

// The entry of the cube or grey ramp nearest to a colour.
int nearest_xterm_colour(uint32_t rgb) {
    int best = 16;
    long best_distance = -1;
    for (int index = 16; index < 256; ++index) {
        const uint32_t candidate = xterm_rgb(index);
        long distance = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const long d = static_cast<long>(rgb >> shift & 0xFF) -
                           static_cast<long>(candidate >> shift & 0xFF);
            distance += d * d;
        }
        if (best_distance < 0 || distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return best;
}

// A direct-colour terminal takes the colour itself as the number; its
// numbers below 8 still mean the themed palette, so black is nudged up.
int direct_colour(uint32_t rgb) { return rgb < 8 ? 0x010101 : static_cast<int>(rgb); }

// The terminal colours of both palettes, once the colour count is known.
void choose_colours() {
    TerminalState &t = console_terminal;
    for (int i = 0; i < 16; ++i) {
        if (t.colours == kDirectColours) {
            t.pc_colour[i] = direct_colour(xterm_rgb(kExactPalette[i]));
            t.machine_colour[i] =
                t.machine_palette_set ? direct_colour(t.machine_rgb[i]) : t.pc_colour[i];
        } else {
            t.pc_colour[i] = kExactPalette[i];
            t.machine_colour[i] =
                t.machine_palette_set ? nearest_xterm_colour(t.machine_rgb[i]) : t.pc_colour[i];
        }
    }
}

// PC colour bits are blue 1, green 2, red 4; the terminal's are red 1, green 2, blue 4.
short ansi_colour(int pc_colour) {
    return static_cast<short>(((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2) |
                              (pc_colour & 8));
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
    std::snprintf(console_terminal.saved_locale, sizeof console_terminal.saved_locale, "%s",
                  current ? current : "C");
    if (std::setlocale(LC_CTYPE, "") && locale_is_utf8()) return true;
    const char *chosen = std::setlocale(LC_CTYPE, nullptr);
    const bool unset =
        !chosen || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0;
    if (unset && std::setlocale(LC_CTYPE, "C.UTF-8") && locale_is_utf8()) return true;
    (void)std::setlocale(LC_CTYPE, console_terminal.saved_locale);
    return false;
}

bool terminfo_has_direct_colour() {
    return tigetflag(const_cast<char *>("RGB")) > 0 ||
           tigetnum(const_cast<char *>("colors")) >= kDirectColours;
}

// With COLORTERM=truecolor (or 24bit) on a terminal type that has only a
// colour table, its direct-colour variant ("xterm-direct" for
// "xterm-256color"), when the terminal library knows one.
void choose_direct_colour_type(char *type, size_t size) {
    type[0] = '\0';
    const char *colorterm = std::getenv("COLORTERM");
    const char *term = std::getenv("TERM");
    if (!colorterm || !term ||
        (std::strcmp(colorterm, "truecolor") != 0 && std::strcmp(colorterm, "24bit") != 0))
        return;
    if (terminfo_has_direct_colour()) return;
    std::string_view base = term;
    for (const char *suffix : {"-256color", "-88color", "-16color", "-color"})
        if (base.size() > std::strlen(suffix) && base.ends_with(suffix)) {
            base.remove_suffix(std::strlen(suffix));
            break;
        }
    char candidate[128];
    std::snprintf(candidate, sizeof candidate, "%.*s-direct", static_cast<int>(base.size()),
                  base.data());
    TERMINAL *current = cur_term;
    int error = 0;
    if (setupterm(candidate, console_terminal.output_fd, &error) == OK) {
        if (terminfo_has_direct_colour()) std::snprintf(type, size, "%s", candidate);
        del_curterm(cur_term);
    }
    set_curterm(current);
}

// Checks the terminal type before anything is sent to the terminal, and
// picks the type to open it with (empty: TERM as it stands).
TerminalFailure check_terminal_type(char *type, size_t size) {
    int error = 0;
    if (setupterm(nullptr, console_terminal.output_fd, &error) != OK)
        return TerminalFailure::NoScreen;
    const char *cup = tigetstr(const_cast<char *>("cup"));
    const bool places_cursor = cup && cup != reinterpret_cast<char *>(-1);
    if (places_cursor) choose_direct_colour_type(type, size);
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
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL &&
        previous.sa_handler != SIG_IGN)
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
    if (tcgetattr(console_terminal.input_fd, &modes) == 0) {
        modes.c_cc[VMIN] = 0;
        modes.c_cc[VTIME] = 0;
        tcsetattr(console_terminal.input_fd, TCSANOW, &modes);
    }
    def_prog_mode();  // the terminal library puts these modes back after a suspend
}

// The terminal colour pair for a PC attribute (or one in machine colours);
// bright foregrounds on an 8-colour terminal are shown bold. Pairs are made
// when first needed.
short colour_pair(uint8_t attribute, bool machine, bool &bold) {
    TerminalState &t = console_terminal;
    const int foreground = attribute & 0x0F;
    const int background = attribute >> 4;
    int fg, bg;
    int key;  // one per distinct pair of terminal colours
    int black;
    if (t.colours >= 256) {
        const int *table = machine ? t.machine_colour : t.pc_colour;
        fg = table[foreground];
        bg = table[background];
        black = table[0];
        key = (machine ? 0x100 : 0) | attribute;
    } else if (t.colours >= 16) {
        fg = ansi_colour(foreground);
        bg = ansi_colour(background);
        black = 0;
        key = attribute;
    } else {
        fg = ansi_colour(foreground & 7);
        bg = ansi_colour(background & 7);
        black = 0;
        key = (background & 7) << 4 | (foreground & 7);
    }
    bold = t.colours < 16 && (foreground & 8) != 0;
    // A cell whose colours are equal is one solid colour: it shares the pair
    // of that colour on black, which keeps the pairs within what an 8- or
    // 16-colour terminal has.
    if (fg == bg) {
        bg = black;
        key &= 0x10F;
    }
    short &pair = t.pair_of[key];
    if (pair == 0) {
        if (t.next_pair >= COLOR_PAIRS) return 0;
        if (t.colours == kDirectColours)
            init_extended_pair(t.next_pair, fg, bg);
        else
            init_pair(t.next_pair, static_cast<short>(fg), static_cast<short>(bg));
        pair = t.next_pair++;
    }
    return pair;
}

long elapsed_ms(const struct timespec &since) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// The terminal to draw on: standard input and output when both are one,
// else the controlling terminal. False when there is none.
bool take_terminal() {
    TerminalState &t = console_terminal;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        // Our own descriptor: standard output is held back while we draw.
        t.output_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        t.input_fd = STDIN_FILENO;
    } else {
        t.output_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        t.input_fd = t.output_fd;
    }
    return t.output_fd >= 0 && isatty(t.output_fd);
}

void give_terminal_back() {
    TerminalState &t = console_terminal;
    if (t.output)
        (void)std::fclose(t.output);  // closes output_fd too; the screen is already given back
    else if (t.output_fd >= 0)
        close(t.output_fd);
    t.output = nullptr;
    t.input = nullptr;
    t.output_fd = t.input_fd = -1;
}

// True when descriptor fd writes to the console's terminal.
bool writes_to_console_terminal(int fd) {
    if (!isatty(fd)) return false;
    struct stat ours, theirs;
    if (fstat(console_terminal.output_fd, &ours) == 0 && fstat(fd, &theirs) == 0 &&
        ours.st_rdev == theirs.st_rdev)
        return true;
    // /dev/tty does not name the device it stands for; the session does.
    const pid_t session = tcgetsid(fd);
    return session != -1 && session == tcgetsid(console_terminal.output_fd);
}

int make_hold_file() {
    const int fd = memfd_create("tessary-held-output", MFD_CLOEXEC);
    if (fd >= 0) return fd;
    return open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

void start_holding() {
    HeldOutput &h = console_terminal.held;
    h = HeldOutput{};
    const bool out = writes_to_console_terminal(STDOUT_FILENO);
    const bool err = writes_to_console_terminal(STDERR_FILENO);
    console_terminal.earlier_output_hidden = out || err;
    if (!out && !err) return;
    h.file = make_hold_file();
    if (h.file < 0) return;
    (void)std::fflush(stdout);
    (void)std::fflush(stderr);
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (!(fd == STDOUT_FILENO ? out : err)) continue;
        h.saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (h.saved[fd] >= 0) dup2(h.file, fd);
    }
}

// Puts standard output and error back and writes out what they held, on
// the terminal's own screen again.
void stop_holding() {
    HeldOutput &h = console_terminal.held;
    if (h.file < 0) return;
    (void)std::fflush(stdout);
    (void)std::fflush(stderr);
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        if (h.saved[fd] >= 0) {
            dup2(h.saved[fd], fd);
            close(h.saved[fd]);
            h.saved[fd] = -1;
        }
    char buffer[4096];
    off_t at = 0;
    ssize_t got;
    while ((got = pread(h.file, buffer, sizeof buffer, at)) > 0) {
        at += got;
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote =
                write(console_terminal.output_fd, buffer + done, static_cast<size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            done += wrote;
        }
    }
    close(h.file);
    h.file = -1;
}

// An exit() while the console is open (a module giving up) still gives the
// terminal back and shows what was held. In a module this runs when it is
// unloaded, by which time the console has closed and it does nothing.
void close_at_exit() { terminal_close(); }

}  // namespace

TerminalFailure terminal_open() {
    TerminalState &t = console_terminal;
    if (t.open) return TerminalFailure::None;
    if (!take_terminal()) {
        give_terminal_back();
        return TerminalFailure::NoTerminal;
    }
    struct termios modes;
    if (tcgetattr(t.input_fd, &modes) != 0) {
        give_terminal_back();
        return TerminalFailure::NoInputSettings;
    }
    if (!take_utf8_locale()) {
        give_terminal_back();
        return TerminalFailure::NoCharset;
    }
    char type[128];
    if (const TerminalFailure failure = check_terminal_type(type, sizeof type);
        failure != TerminalFailure::None) {
        (void)std::setlocale(LC_CTYPE, t.saved_locale);
        give_terminal_back();
        return failure;
    }

    // What the process printed before (the banner) must reach the terminal
    // before the screen switches.
    (void)std::fflush(stdout);
    (void)std::fflush(stderr);
    t.output = fdopen(t.output_fd, t.input_fd == t.output_fd ? "r+" : "w");
    t.input = t.input_fd == t.output_fd ? t.output : stdin;
    install_signals();
    repaint_pending = 0;
    hung_up = 0;
    use_tioctl(TRUE);  // the window size, not stale LINES/COLUMNS
    t.screen = t.output ? newterm(type[0] ? type : nullptr, t.output, t.input) : nullptr;
    if (!t.screen) {
        restore_signals();
        (void)std::setlocale(LC_CTYPE, t.saved_locale);
        give_terminal_back();
        return TerminalFailure::NoScreen;
    }
    set_term(t.screen);
    set_raw_input();
    curs_set(0);
    t.colours = 0;
    if (has_colors() && start_color() == OK)
        t.colours = COLORS >= kDirectColours ? kDirectColours
                    : COLORS >= 256          ? 256
                    : COLORS >= 16           ? 16
                    : COLORS >= 8            ? 8
                                             : 0;
    choose_colours();
    std::memset(t.pair_of, 0, sizeof t.pair_of);
    t.next_pair = 1;
    terminal_keys_reset(t.keys);
    t.waiting_for_sequence = false;
    static bool exit_hook = false;
    if (!exit_hook) exit_hook = std::atexit(close_at_exit) == 0;
    start_holding();
    t.open = true;
    return TerminalFailure::None;
}

void terminal_close() {
    TerminalState &t = console_terminal;
    if (!t.open) return;
    set_term(t.screen);
    endwin();                     // modes, cursor, colours and the main screen as they were
    (void)std::fflush(t.output);  // a terminal that is gone has nothing more to show
    // The screen is not deleted: ncurses' delscreen frees the windows of every
    // screen in the process, and a card's dialog keeps one of its own. No
    // screen is current afterwards, so a dialog shown later (a card's
    // deinit) knows that nobody else drives the terminal.
    set_term(nullptr);
    t.screen = nullptr;
    stop_holding();
    restore_signals();
    (void)std::setlocale(LC_CTYPE, t.saved_locale);
    give_terminal_back();
    t.open = false;
}

bool terminal_is_open() { return console_terminal.open; }

int terminal_rows() {
    if (!console_terminal.open) return 0;
    set_term(console_terminal.screen);
    return LINES;
}

int terminal_columns() {
    if (!console_terminal.open) return 0;
    set_term(console_terminal.screen);
    return COLS;
}

int terminal_colour_count() { return console_terminal.open ? console_terminal.colours : 0; }

void terminal_set_machine_palette(const uint32_t (&rgb)[16]) {
    TerminalState &t = console_terminal;
    std::memcpy(t.machine_rgb, rgb, sizeof t.machine_rgb);
    t.machine_palette_set = true;
    if (t.open) {
        choose_colours();
        for (int key = 0x100; key < 0x200; ++key)
            t.pair_of[key] = 0;  // made again with the new colours when next needed
    }
}

void terminal_put(int column, int row, uint8_t character, uint8_t attribute, bool machine_colours) {
    TerminalState &t = console_terminal;
    if (!t.open) return;
    set_term(t.screen);
    if (row >= LINES || column >= COLS) return;
    const int top = attribute & 0x0F;
    const int bottom = attribute >> 4;
    attr_t attributes = A_NORMAL;
    short pair = 0;
    if (t.colours > 0) {
        // Both halves in one colour: a full block on that colour's pair.
        if (character == 0xDF && top == bottom) character = 0xDB;
        bool bold;
        pair = colour_pair(attribute, machine_colours, bold);
        if (bold) attributes |= A_BOLD;
    } else if (character == 0xDF) {
        // Without colours: the block that is lit, where its colour is not black.
        character = top && bottom ? 0xDB : top ? 0xDF : bottom ? 0xDC : ' ';
    } else {
        // A block shows where its colour is not black, and dark on light is
        // reverse video.
        if (character == 0xDB && top == 0)
            character = ' ';
        else if (top < bottom)
            attributes |= A_REVERSE;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(character)), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
}

void terminal_show() {
    if (!console_terminal.open) return;
    set_term(console_terminal.screen);
    wnoutrefresh(stdscr);
    doupdate();
}

bool terminal_take_repaint() {
    if (!console_terminal.open || !repaint_pending) return false;
    repaint_pending = 0;
    set_term(console_terminal.screen);
    // Whoever had the terminal may have left its own modes and screen: leave
    // ours and come back, which puts back raw input, the alternate screen and
    // the hidden cursor, and repaints everything at the next show.
    endwin();
    struct winsize size;
    if (ioctl(console_terminal.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    return true;
}

TerminalInput terminal_poll_input() {
    TerminalState &t = console_terminal;
    if (!t.open) return TerminalInput::Nothing;
    if (hung_up) return TerminalInput::HungUp;
    const int room = terminal_keys_room(t.keys);
    ssize_t got = 0;
    if (room > 0) {
        uint8_t bytes[TerminalKeyDecoder::kByteCapacity];
        got = read(t.input_fd, bytes, static_cast<size_t>(room));
        if (got < 0 && errno == EIO) return TerminalInput::HungUp;
        if (got > 0) terminal_keys_feed(t.keys, bytes, static_cast<int>(got));
    }
    if (terminal_keys_incomplete(t.keys)) {
        if (!t.waiting_for_sequence || got > 0) {
            t.waiting_for_sequence = true;
            clock_gettime(CLOCK_MONOTONIC_COARSE, &t.waiting_since);
        } else if (elapsed_ms(t.waiting_since) >= kEscapeWaitMs) {
            terminal_keys_expire(t.keys);
            t.waiting_for_sequence = false;
        }
    } else {
        t.waiting_for_sequence = false;
    }
    return t.keys.key_count > 0 ? TerminalInput::Keys : TerminalInput::Nothing;
}

bool terminal_next_key(TerminalKey &key) { return terminal_keys_next(console_terminal.keys, key); }

bool terminal_peek_key(TerminalKey &key) { return terminal_keys_peek(console_terminal.keys, key); }

bool terminal_key_waiting() { return console_terminal.keys.key_count > 0; }

int terminal_held_lines() {
    HeldOutput &h = console_terminal.held;
    if (h.file < 0) return 0;
    struct stat info;
    if (fstat(h.file, &info) != 0) return 0;
    char buffer[4096];
    while (h.counted < info.st_size) {
        const ssize_t got = pread(h.file, buffer, sizeof buffer, h.counted);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) h.newlines += buffer[i] == '\n';
        h.partial_line = buffer[got - 1] != '\n';
        h.counted += got;
    }
    return h.newlines + (h.partial_line ? 1 : 0);
}

bool terminal_hides_earlier_output() {
    return console_terminal.open && console_terminal.earlier_output_hidden;
}
