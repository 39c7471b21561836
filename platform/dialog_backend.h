// What dialog.cpp chooses between when a dialog opens.
#pragma once

#include "platform/dialog.h"

enum class DialogBackendKind { Window, Terminal, Unavailable };

// TESSARY_DIALOG=window|terminal forces a backend; otherwise a window when an
// X display can be opened, else the terminal when /dev/tty can be opened.
// A forced backend that cannot be used gives Unavailable.
DialogBackendKind dialog_choose_backend();

// dialog_window.cpp: FLTK.
bool window_display_available();
int window_dialog_run(const DialogTemplate *tmpl, DialogHandler handler, void *context);
void window_message_box(const char *caption, const char *text, MessageIcon icon);

// dialog_terminal.cpp: ncursesw on /dev/tty.
bool terminal_available();
int terminal_dialog_run(const DialogTemplate *tmpl, DialogHandler handler, void *context);
void terminal_message_box(const char *caption, const char *text, MessageIcon icon);
