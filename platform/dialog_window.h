// The window backend's parts beyond dialog_backend.h: message boxes, the file
// chooser, and the filter list in FLTK's notation.
#pragma once

#include <string>

#include "platform/dialog.h"

class Fl_Window;

// A modal message box, centred over `owner` when there is one.
void window_show_message(Fl_Window *owner, const char *caption, const char *text, MessageIcon icon);

// FLTK's file chooser, with the dialog's filters and checks.
bool window_choose_file(bool save, const FileFilter *filters, int filter_count, int flags,
                        char *path, std::size_t path_size);

// "Disk Images (*.DSK, *.NIB)" with "*.DSK,*.NIB" becomes
// "Disk Images ({*.DSK,*.NIB})"; entries are separated by tabs.
std::string fltk_filter_list(const FileFilter *filters, int filter_count);
