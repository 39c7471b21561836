// Our own ncurses screen on /dev/tty.
//
// The terminal console may run its own screen in this process; ncursesw is
// one shared library, so its globals (the current screen, stdscr) are
// shared. We open a screen of our own with newterm, remember the one that was
// current and hand it back when we are done. Our screen is kept for the next
// dialog instead of being deleted: ncurses' delscreen frees the windows of
// every screen in the process, the console's included.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/dialog_terminal.h"

namespace {

// The signals newterm takes over when nobody handles them.
constexpr int kCursesSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH};
constexpr int kCursesSignalCount = sizeof kCursesSignals / sizeof kCursesSignals[0];

struct TerminalSession {
    SCREEN *screen;    // ours, kept once opened
    FILE *tty;         // /dev/tty, kept with it
    SCREEN *previous;  // current when we began, current again when we end
    int depth;         // a message box without owner may open inside a dialog
    bool have_modes;
    struct termios modes;  // the terminal's modes when we began
    struct sigaction signals[kCursesSignalCount];
};

TerminalSession session;

}  // namespace

bool terminal_available() {
    if (session.tty) return true;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool usable = isatty(fd);
    close(fd);
    return usable;
}

static void resize_to_terminal() {
    struct winsize size;
    if (ioctl(fileno(session.tty), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS))
        resizeterm(size.ws_row, size.ws_col);
}

bool terminal_session_begin() {
    if (session.depth > 0) {
        ++session.depth;
        return true;
    }
    if (!session.tty) {
        int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        session.tty = fdopen(fd, "r+");
        if (!session.tty) {
            close(fd);
            return false;
        }
    }
    int fd = fileno(session.tty);
    session.have_modes = tcgetattr(fd, &session.modes) == 0;
    for (int i = 0; i < kCursesSignalCount; ++i)
        sigaction(kCursesSignals[i], nullptr, &session.signals[i]);

    if (!session.screen) {
        // newterm makes the new screen current; set_term(nullptr) first tells
        // us which one was.
        session.previous = set_term(nullptr);
        session.screen = newterm(nullptr, session.tty, session.tty);
        if (!session.screen) {
            set_term(session.previous);
            return false;
        }
    } else {
        session.previous = set_term(session.screen);
        reset_prog_mode();
        resize_to_terminal();
    }
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay_sp(session.screen, 25);  // Escape answers at once
    // The screen may hold the console's picture or the shell's: draw it all.
    clearok(curscr, TRUE);
    session.depth = 1;
    return true;
}

void terminal_session_end() {
    if (session.depth == 0) return;
    if (--session.depth > 0) return;
    // Leave the cursor visible and the colours plain, as a shell expects.
    curs_set(1);
    if (!session.previous) {
        // Nobody else drives the terminal: leave it the ncurses way (normal
        // screen buffer, keypad mode off).
        endwin();
    } else {
        // The console's screen stays in its modes and its screen buffer; it
        // redraws on SIGWINCH.
        wattrset(stdscr, A_NORMAL);
        wrefresh(stdscr);
    }
    (void)std::fflush(
        session.tty);  // the terminal: nothing is lost that a redraw would not bring back
    if (session.have_modes) tcsetattr(fileno(session.tty), TCSADRAIN, &session.modes);
    set_term(session.previous);
    if (session.previous) {
        // Give the console's cursor back as the console had it.
        int visibility = curs_set(1);
        if (visibility != ERR && visibility != 1) curs_set(visibility);
    }
    for (int i = 0; i < kCursesSignalCount; ++i)
        sigaction(kCursesSignals[i], &session.signals[i], nullptr);
    session.previous = nullptr;
    (void)raise(SIGWINCH);
}

bool terminal_key_is_enter(int key) { return key == '\n' || key == '\r' || key == KEY_ENTER; }
bool terminal_key_is_backspace(int key) { return key == KEY_BACKSPACE || key == 127 || key == 8; }
