// The "LPT Interface" dialog: template and handler, shown by lpt_config.
#pragma once

#include "platform/dialog.h"

namespace ribbon {

enum LptDialogControl {
    kFileEdit = 1,
    kFileLabel = 2,
    kBrowseButton = 3,
    kLinefeedBox = 4,
    kOkButton = 5,
    kCancelButton = 6,
    kNotice = 7,
};

inline constexpr int kDialogOk = 1;

extern const DialogTemplate kLptDialog;
void lpt_dialog_handler(Dialog *dialog, int command, void *context);

}  // namespace ribbon
