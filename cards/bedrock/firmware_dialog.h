// The "Firmware Card" dialog: template and handler, shown by firmware_config.
#pragma once

#include "platform/dialog.h"

namespace bedrock {

enum FirmwareDialogControl {
    kDisengageBox = 1,
    kMonitorLabel = 2,
    kAutoRadio = 3,  // radio buttons 3, 4, 5: monitor_rom 0, 1, 2
    kOnRadio = 4,
    kOffRadio = 5,
    kOkButton = 6,
    kCancelButton = 7,
    kRomLabel = 8,
    kRomEdit = 9,
    kBrowseButton = 10,
    kNotice = 11,
};

inline constexpr int kDialogOk = 1;

extern const DialogTemplate kFirmwareDialog;
void firmware_dialog_handler(Dialog *dialog, int command, void *context);

}  // namespace bedrock
