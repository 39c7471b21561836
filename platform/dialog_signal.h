// A dialog gives way to a request to quit. While one is open, SIGINT, SIGTERM
// and SIGHUP (Ctrl+C, kill, a closed terminal) still reach the program's own
// handler, which decides what they mean, and also mark the dialog layer:
// every open dialog, message box and file chooser then ends as if cancelled,
// so the program can shut down instead of waiting for someone to close the
// dialog by hand. The mark stays for the life of the process: a dialog
// opened after the request (during the shutdown) cancels at once.
#pragma once

// Lays our handler over the program's for as long as it lives; nested
// watches (a message box inside a dialog) share the outermost one.
class DialogSignalWatch {
public:
    DialogSignalWatch();
    ~DialogSignalWatch();
    DialogSignalWatch(const DialogSignalWatch &) = delete;
    DialogSignalWatch &operator=(const DialogSignalWatch &) = delete;
};

// True once a quit signal came while a dialog was open.
bool dialog_quit_requested();
