// The terminal backend's parts that its file chooser and message boxes share:
// one ncurses screen of our own on /dev/tty, opened over whatever screen the
// terminal console may have, and put away so that the terminal is left as it
// was found.
#pragma once

#include <curses.h>

#include <string>
#include <vector>

#include "platform/dialog.h"

// Opens (the first time) or takes up again our own screen and makes it the
// current one. False when /dev/tty cannot be used.
bool terminal_session_begin();
// Puts our screen away: the terminal modes, the cursor and the signal
// handlers are as they were before terminal_session_begin, the screen that
// was current is current again, and SIGWINCH is raised so that a console on
// the same terminal redraws.
void terminal_session_end();

// Shows a message box over what is on the screen and waits until the user
// dismisses it (Enter, Space, Escape).
void terminal_show_message(const char *caption, const char *text, MessageIcon icon);

// The simple file chooser: a directory listing by filter, or a typed path.
bool terminal_choose_file(bool save, const FileFilter *filters, int filter_count, int flags,
                          char *path, std::size_t path_size);

// Key helpers shared by the dialog and the chooser.
bool terminal_key_is_enter(int key);
bool terminal_key_is_backspace(int key);

// Splits text at newlines and wraps each line to `width` columns.
std::vector<std::string> wrap_text(const std::string &text, int width);

// One line of the chooser's listing: directories end in "/".
struct ChooserEntry {
    std::string name;
    bool directory;
};
// The entries of `directory` the chooser shows: ".." (but at the root), the
// subdirectories, then the files matching `patterns`; dot files left out;
// each group sorted by name.
std::vector<ChooserEntry> chooser_list(const std::string &directory, const char *patterns);
// The full path a typed name stands for, seen from `directory`: absolute names
// stay, "~/" is the home directory, anything else is joined to `directory`.
std::string chooser_resolve(const std::string &directory, const std::string &typed);
