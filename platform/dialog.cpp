// Backend choice for modal dialogs.
#include "platform/dialog.h"

int dialog_run(const DialogTemplate *, DialogHandler, void *) { return kDialogCancel; }

void dialog_message_box(const char *, const char *, MessageIcon) {}
