// The "Disk ][" dialog: the template the card shows and its handler.
#pragma once

#include "platform/dialog.h"

namespace spindle {

enum DiskDialogControl {
    kDrive1Label = 0,
    kDrive1Name = 1,
    kDrive1Browse = 3,
    kDrive2Label = 4,
    kDrive2Name = 5,
    kDrive2Browse = 6,
    kDiskDialogOk = 7,
    kDiskDialogCancel = 8,
    kDiskDialogNotice = 9,
};

extern const DialogTemplate kDiskDialog;

// Handles the dialog's opening and commands; the context is unused.
void disk_dialog_handler(Dialog *dialog, int command, void *context);

}  // namespace spindle
