// A module that shows a dialog, loaded by the window test with dlopen as the
// host loads a card: hidden visibility, the dialog layer linked in.
#include "platform/dialog.h"

namespace {

const DialogControl kControls[] = {
    {3, ControlKind::Label, "Shown from a module.", 8, 8, 120, 9},
    {1, ControlKind::DefaultButton, "O&K", 40, 24, 50, 14},
};
const DialogTemplate kTemplate = {"DLGFIXTURE", "Fixture", 140, 46, "SEGOE UI", 8, kControls, 2};

void handler(Dialog *d, int command, void *) {
    if (command == 1 || command == kDialogCancel) dialog_end(d, command);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int fixture_show_dialog() {
    return dialog_run(&kTemplate, handler, nullptr);
}
