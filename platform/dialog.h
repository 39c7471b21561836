// Modal dialogs for card configuration.
//
// A dialog template is plain data owned by the module that shows it: caption,
// size in dialog units, font, and its controls. The behaviour is the module's
// own handler, called on opening and for every command; it works on the open
// dialog only through the operations below, so a test can drive a handler
// through a fake `Dialog` without any display.
//
// dialog_run picks a backend when the dialog opens: a window (FLTK) when an X
// display can be opened, else the controlling terminal. The environment
// variable TESSARY_DIALOG=window|terminal forces one. Dialogs run on the
// calling thread and return when the dialog ends.
#pragma once

#include <cstddef>

enum class ControlKind {
    Label,          // static text, left aligned
    CenteredText,   // static text, centred
    Edit,           // bordered single-line edit box
    Button,         // push button
    DefaultButton,  // push button pressed by Enter
    CheckBox,       // automatic check box
    RadioButton,    // automatic radio button; consecutive ones form a group
};

struct DialogControl {
    int id;
    ControlKind kind;
    const char *text;         // "&" marks the mnemonic; "&&" is a literal "&"
    int x, y, width, height;  // dialog units
};

struct DialogTemplate {
    const char *name;  // resource name, e.g. "DLGLPT"
    const char *caption;
    int width, height;  // dialog units
    const char *font;
    int font_points;
    const DialogControl *controls;
    int control_count;
};

// The cancel command: Escape and the close box send it.
inline constexpr int kDialogCancel = 2;
// The command a handler receives once when the dialog opens, before it shows.
inline constexpr int kDialogOpening = -1;

enum class MessageIcon { Error, Warning };

struct FileFilter {
    const char *description;  // "Disk Images (*.DSK, *.NIB)"
    const char *patterns;     // "*.DSK,*.NIB"; matched without regard to case
};

enum FileDialogFlags {
    kPathMustExist = 1,  // the directory of the chosen file must exist
    kFileMustExist = 2,  // the chosen file itself must exist
};

struct Dialog;

// What a backend (or a test's fake) provides for one open dialog.
struct DialogOps {
    void (*set_text)(Dialog *dialog, int id, const char *text);
    // Copies the control's text (truncated to fit, NUL-terminated) and returns
    // its full length, so that callers can refuse a text that did not fit.
    std::size_t (*get_text)(Dialog *dialog, int id, char *out, std::size_t out_size);
    void (*set_checked)(Dialog *dialog, int id, bool checked);
    bool (*is_checked)(Dialog *dialog, int id);
    void (*end)(Dialog *dialog, int result);
    // owner may be null: a message box of its own.
    void (*message)(Dialog *owner, const char *caption, const char *text, MessageIcon icon);
    // Asks for a file; true with its full path in `path` when one was chosen.
    bool (*choose_file)(Dialog *owner, bool save, const FileFilter *filters, int filter_count,
                        int flags, char *path, std::size_t path_size);
};

struct Dialog {
    const DialogOps *ops;
    void *backend;  // the backend's own state
};

// Called with kDialogOpening once, then with the id of every command (a
// button pressed, kDialogCancel) until the handler calls dialog_end. Check
// boxes and radio buttons change state on their own and send no command;
// the handler reads them with dialog_is_checked.
using DialogHandler = void (*)(Dialog *dialog, int command, void *context);

// Shows the dialog modally and returns the result passed to dialog_end.
int dialog_run(const DialogTemplate *tmpl, DialogHandler handler, void *context);

// A message box with no owner dialog, on the same backend choice as dialog_run.
// Without a display and without a terminal the message goes to standard error.
void dialog_message_box(const char *caption, const char *text, MessageIcon icon);

// Stands in for both backends while set, so that code calling dialog_run or
// dialog_message_box itself can be tested (platform/dialog_fake.h uses it).
// Null restores the real backends.
struct DialogTestBackend {
    int (*run)(const DialogTemplate *tmpl, DialogHandler handler, void *context);
    void (*message_box)(const char *caption, const char *text, MessageIcon icon);
};
void dialog_set_test_backend(const DialogTestBackend *backend);

inline void dialog_set_text(Dialog *d, int id, const char *text) { d->ops->set_text(d, id, text); }
inline std::size_t dialog_get_text(Dialog *d, int id, char *out, std::size_t size) {
    return d->ops->get_text(d, id, out, size);
}
inline void dialog_set_checked(Dialog *d, int id, bool on) { d->ops->set_checked(d, id, on); }
inline bool dialog_is_checked(Dialog *d, int id) { return d->ops->is_checked(d, id); }
inline void dialog_end(Dialog *d, int result) { d->ops->end(d, result); }
inline void dialog_message(Dialog *owner, const char *caption, const char *text, MessageIcon icon) {
    owner->ops->message(owner, caption, text, icon);
}
inline bool dialog_open_file(Dialog *d, const FileFilter *filters, int count, int flags, char *path,
                             std::size_t size) {
    return d->ops->choose_file(d, false, filters, count, flags, path, size);
}
inline bool dialog_save_file(Dialog *d, const FileFilter *filters, int count, int flags, char *path,
                             std::size_t size) {
    return d->ops->choose_file(d, true, filters, count, flags, path, size);
}
