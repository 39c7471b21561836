// The "Firmware Card" dialog: reset behaviour, the monitor area and the ROM
// file. After it closes, by whatever button, the ROM is read again.
#include "firmware_dialog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "firmware_card.h"

namespace bedrock {

namespace {

constexpr const char *kCaption = "Firmware Card";

// Each row gives a control's id from FirmwareDialogControl, its kind and its text; the edit's
// "intbasic.rom" is only a starting text, replaced at kDialogOpening by card.rom_filename.
constexpr DialogControl kControls[] = {
    {kDisengageBox, ControlKind::CheckBox, "&Disengage on Reset", 18, 12, 82, 9},
    {kMonitorLabel, ControlKind::Label, "&Monitor ROM Area", 29, 27, 65, 9},
    {kAutoRadio, ControlKind::RadioButton, "&Auto", 18, 42, 82, 9},
    {kOnRadio, ControlKind::RadioButton, "&On", 18, 52, 42, 9},
    {kOffRadio, ControlKind::RadioButton, "O&ff", 18, 62, 42, 9},
    {kOkButton, ControlKind::DefaultButton, "O&K", 155, 15, 60, 14},
    {kCancelButton, ControlKind::Button, "&Cancel", 156, 35, 60, 14},
    {kRomLabel, ControlKind::Label, "&ROM:", 19, 78, 24, 9},
    {kRomEdit, ControlKind::Edit, "intbasic.rom", 45, 76, 102, 12},
    {kBrowseButton, ControlKind::Button, "&Browse...", 156, 75, 60, 14},
    {kNotice, ControlKind::CenteredText, "Copyright (C) 2026 The Tessary developers", 16, 92, 202,
     9},
};

// Passed to dialog_open_file with a count of 2; the second filter lets any file be picked.
constexpr FileFilter kFilters[] = {
    {"ROM Files (*.ROM, *.BIN)", "*.ROM,*.BIN"},
    {"All Files (*.*)", "*.*"},
};

// The chosen path only goes into the edit field; nothing reaches the card until OK gets through
// accept's checks.
void browse(Dialog *dialog) {
    char path[kNameMax + 1] = "";
    if (dialog_open_file(dialog, kFilters, 2, kPathMustExist | kFileMustExist, path, sizeof path))
        dialog_set_text(dialog, kRomEdit, path);
}

// Warns but does not end the dialog, so the user can correct the name and press OK again.
void refuse(Dialog *dialog, const std::string &text) {
    dialog_message(dialog, kCaption, text.c_str(), MessageIcon::Warning);
}

void accept(Dialog *dialog) {
    // These two count at once, even if the file is refused below.
    card.disengage_on_reset = dialog_is_checked(dialog, kDisengageBox);
    // Radio ids 3, 4 and 5 map to monitor_rom 0, 1 and 2: with On checked, 4 - 3 gives 1,
    // kMonitorOn.
    for (int id = kAutoRadio; id <= kOffRadio; ++id)
        if (dialog_is_checked(dialog, id)) card.monitor_rom = id - kAutoRadio;

    char name[kNameMax + 1];
    // A length above 259 is refused outright rather than cut to fit rom_filename.
    if (dialog_get_text(dialog, kRomEdit, name, sizeof name) > static_cast<std::size_t>(kNameMax)) {
        refuse(dialog, "The file name is longer than 259 characters.");
        return;
    }
    const char *why = "";
    long length = rom_file_size(name, &why);
    if (length < 0) {
        // errno is saved at once, before the message calls can change it.
        int error = errno;
        char text[kNameMax + 200];
        std::snprintf(text, sizeof text, "The file '%s' could not be opened:\n\n%s ($%04X)", name,
                      why, error);
        refuse(dialog, text);
        return;
    }
    // Unlike firmware_init, which takes any size with a warning, the dialog takes only exactly
    // 12288 bytes.
    if (length != static_cast<long>(kRomSize)) {
        refuse(dialog,
               std::string("The size of the file '") + name + "' does not match the ROM capacity.");
        return;
    }
    // The length check above keeps the name within rom_filename's 260 bytes.
    std::strcpy(card.rom_filename, name);
    // This is the only path that ends with kDialogOk; every refusal returns early and leaves the
    // dialog open.
    dialog_end(dialog, kDialogOk);
}

// The configured file is read again whatever the dialog did. If it has gone
// since, the card keeps the ROM it has and the machine runs on.
void reload_rom() {
    long size = 0;
    const char *why = "";
    // load_rom reads straight into card.rom, so on success the new image is in place at once.
    if (load_rom(card.rom_filename, &size, &why)) return;
    char text[kNameMax + 200];
    std::snprintf(text, sizeof text,
                  "'RomFilename' data inconsistency: the file '%s' could not be opened (%s).\n\n"
                  "The card keeps the ROM it had.",
                  card.rom_filename, why);
    dialog_message_box(kCaption, text, MessageIcon::Error);
}

}  // namespace

// The control count is taken from the size of kControls, so a row added there is counted without
// another change.
const DialogTemplate kFirmwareDialog = {
    "DLGFWCARD", kCaption, 233,       107,
    "SEGOE UI",  8,        kControls, static_cast<int>(sizeof kControls / sizeof kControls[0]),
};

void firmware_dialog_handler(Dialog *dialog, int command, void *) {
    switch (command) {
    case kDialogOpening:
        dialog_set_checked(dialog, kDisengageBox, card.disengage_on_reset);
        // Checks the radio whose id accept maps back to the same monitor_rom.
        dialog_set_checked(dialog, kAutoRadio + card.monitor_rom, true);
        dialog_set_text(dialog, kRomEdit, card.rom_filename);
        break;
    case kBrowseButton: browse(dialog); break;
    case kOkButton: accept(dialog); break;
    case kCancelButton:
    // Both cancel paths leave the card's settings as they were, since accept never ran.
    case kDialogCancel: dialog_end(dialog, kDialogCancel); break;
    default: break;
    }
}

}  // namespace bedrock

TESSARY_EXPORT int firmware_config(void) {
    // reload_rom runs whatever dialog_run returned, and that result is passed on unchanged.
    int result = dialog_run(&bedrock::kFirmwareDialog, bedrock::firmware_dialog_handler, nullptr);
    bedrock::reload_rom();
    return result;
}
