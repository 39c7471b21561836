// The "LPT Interface" dialog: output file name and the line feed option.
#include "lpt_dialog.h"

#include <cstring>

#include "printer_card.h"

namespace ribbon {

namespace {

// Shared by the dialog's title and every warning it shows.
constexpr const char *kCaption = "LPT Interface";

constexpr DialogControl kControls[] = {
    {kFileLabel, ControlKind::Label, "&Filename:", 12, 12, 32, 10},
    {kFileEdit, ControlKind::Edit, "printer.txt", 55, 10, 151, 14},
    {kBrowseButton, ControlKind::Button, "&Browse...", 216, 10, 60, 14},
    {kLinefeedBox, ControlKind::CheckBox, "Add &Linefeed after Carriage Return", 44, 29, 162, 14},
    {kOkButton, ControlKind::DefaultButton, "O&K", 287, 10, 60, 14},
    {kCancelButton, ControlKind::Button, "&Cancel", 287, 30, 60, 14},
    {kNotice, ControlKind::CenteredText,
     "Copyright (C) 2026 The Tessary developers\nPrinter output appended to a text file", 11, 50,
     336, 19},
};

// The count 2 passed to dialog_save_file in browse must match the entries here.
constexpr FileFilter kFilters[] = {
    {"Text Files (*.TXT)", "*.TXT"},
    {"All Files (*.*)", "*.*"},
};

// The dialog that is open, for failures of the printer file while it is.
Dialog *open_dialog;

// Installed as card.show_failure while the dialog runs. Once open_dialog is cleared it does
// nothing, so late failures go to standard error only.
void show_in_dialog(const char *text) {
    if (open_dialog) dialog_message(open_dialog, kCaption, text, MessageIcon::Warning);
}

void browse(Dialog *dialog) {
    char path[kNameMax + 1] = "";
    if (dialog_save_file(dialog, kFilters, 2, kPathMustExist, path, sizeof path))
        dialog_set_text(dialog, kFileEdit, path);
}

void accept(Dialog *dialog) {
    char name[kNameMax + 1];
    // A length above kNameMax means the text did not fit `name`. The dialog then stays open and
    // the card keeps its old file, so the strcpy below always fits lpt_file.
    if (dialog_get_text(dialog, kFileEdit, name, sizeof name) >
        static_cast<std::size_t>(kNameMax)) {
        dialog_message(dialog, kCaption, "The file name is longer than 259 characters.",
                       MessageIcon::Warning);
        return;
    }
    // Closed and opened again even under the same name: that flushes it.
    close_output();
    std::strcpy(card.lpt_file, name);
    card.add_linefeeds = dialog_is_checked(dialog, kLinefeedBox);
    // Any open failure is reported in this dialog too, because show_failure still points at
    // show_in_dialog.
    open_output();
    dialog_end(dialog, kDialogOk);
}

}  // namespace

const DialogTemplate kLptDialog = {
    "DLGLPT",   kCaption, 361,       72,
    "SEGOE UI", 8,        kControls, static_cast<int>(sizeof kControls / sizeof kControls[0]),
};

void lpt_dialog_handler(Dialog *dialog, int command, void *) {
    switch (command) {
    case kDialogOpening:
        // Set before show_failure is installed, so show_in_dialog never runs without a dialog.
        open_dialog = dialog;
        card.show_failure = show_in_dialog;
        dialog_set_text(dialog, kFileEdit, card.lpt_file);
        dialog_set_checked(dialog, kLinefeedBox, card.add_linefeeds);
        break;
    case kBrowseButton: browse(dialog); break;
    case kOkButton: accept(dialog); break;
    case kCancelButton:
    // Both ways of cancelling leave lpt_file and add_linefeeds as they were.
    case kDialogCancel: dialog_end(dialog, kDialogCancel); break;
    default: break;
    }
}

}  // namespace ribbon

TESSARY_EXPORT int lpt_config(void) {
    int result = dialog_run(&ribbon::kLptDialog, ribbon::lpt_dialog_handler, nullptr);
    // Cleared after dialog_run returns, so failures reported later never reach the closed dialog.
    ribbon::card.show_failure = nullptr;
    ribbon::open_dialog = nullptr;
    return result;
}
