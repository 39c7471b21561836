// The "Disk ][" dialog: one image name per drive, typed or browsed for. OK
// swaps the disks at once; Cancel changes nothing.
#include "drive_dialog.h"

#include <cstdio>
#include <cstring>

#include "disk_state.h"
#include "module_info.h"

namespace spindle {

namespace {

const DialogControl kControls[] = {
    {kDrive1Label, ControlKind::Label, "Drive &1: ", 16, 16, 32, 9},
    {kDrive1Name, ControlKind::Edit, "disk6a.dsk", 54, 14, 135, 12},
    {kDrive1Browse, ControlKind::Button, "&Browse...", 200, 13, 60, 14},
    {kDrive2Label, ControlKind::Label, "Drive &2:", 16, 40, 32, 9},
    {kDrive2Name, ControlKind::Edit, "disk6b.dsk", 54, 38, 135, 12},
    {kDrive2Browse, ControlKind::Button, "B&rowse...", 200, 37, 60, 14},
    {kDiskDialogOk, ControlKind::DefaultButton, "O&K", 270, 13, 60, 14},
    {kDiskDialogCancel, ControlKind::Button, "&Cancel", 270, 37, 60, 14},
    {kDiskDialogNotice, ControlKind::CenteredText, kCardNotice, 15, 61, 314, 18},
};

const FileFilter kImageFilters[] = {
    {"Disk Images (*.DSK, *.DO, *.PO, *.NIB, *.WOZ, *.2MG)", "*.DSK,*.DO,*.PO,*.NIB,*.WOZ,*.2MG"},
    {"All Files (*.*)", "*.*"},
};

constexpr const char *kCaption = "Disk ][";
constexpr int kNameEdits[kDriveCount] = {kDrive1Name, kDrive2Name};
// Room for any path a file dialog may hand back; OK refuses what is too long.
constexpr std::size_t kChosenPathSize = 4096;

void browse(Dialog *dialog, int edit) {
    char path[kChosenPathSize] = "";
    if (dialog_open_file(dialog, kImageFilters, 2, kPathMustExist | kFileMustExist, path,
                         sizeof path))
        dialog_set_text(dialog, edit, path);
}

void apply_names(Dialog *dialog) {
    char names[kDriveCount][kNameSize];
    for (int d = 0; d < kDriveCount; ++d) {
        if (dialog_get_text(dialog, kNameEdits[d], names[d], sizeof names[d]) >= sizeof names[d]) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "The name for drive %d is longer than %d characters.\n"
                          "Nothing was changed; please choose a shorter name.",
                          d + 1, kNameSize - 1);
            dialog_message(dialog, kCaption, text, MessageIcon::Error);
            return;
        }
    }
    // Both drives are closed and opened again, even with an unchanged name,
    // so a file replaced meanwhile is read afresh; the heads stay where they are.
    for (int d = 0; d < kDriveCount; ++d) close_drive_image(d);
    for (int d = 0; d < kDriveCount; ++d) {
        // A name refused at start-up keeps its place in the file until one is chosen here.
        if (std::strcmp(g_spindle.drive_names[d], names[d]) != 0) g_spindle.name_refused[d] = false;
        std::memcpy(g_spindle.drive_names[d], names[d], std::strlen(names[d]) + 1);
        Refusal why;
        OpenResult result = open_drive_image(d, why);
        if (result == OpenResult::Missing || result == OpenResult::Refused) {
            char text[kNameSize + sizeof why.text + 40];
            std::snprintf(text, sizeof text, "Drive %d: %s %s.\nThe drive is empty.", d + 1,
                          names[d], why.text);
            dialog_message(dialog, kCaption, text, MessageIcon::Warning);
        }
    }
    dialog_end(dialog, 0);
}

}  // namespace

const DialogTemplate kDiskDialog = {
    "DLGDISKII", kCaption, 348,       86,
    "SEGOE UI",  8,        kControls, static_cast<int>(sizeof kControls / sizeof kControls[0]),
};

void disk_dialog_handler(Dialog *dialog, int command, void *) {
    switch (command) {
    case kDialogOpening:
        for (int d = 0; d < kDriveCount; ++d)
            dialog_set_text(dialog, kNameEdits[d], g_spindle.drive_names[d]);
        break;
    case kDrive1Browse: browse(dialog, kDrive1Name); break;
    case kDrive2Browse: browse(dialog, kDrive2Name); break;
    case kDiskDialogOk: apply_names(dialog); break;
    case kDiskDialogCancel:
    case kDialogCancel: dialog_end(dialog, 0); break;
    default: break;
    }
}

}  // namespace spindle
