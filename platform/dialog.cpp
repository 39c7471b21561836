// Picks the backend each time a dialog opens, so that a display that comes or
// goes while the machine runs is noticed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dialog.h"
#include "platform/dialog_backend.h"
#include "platform/dialog_signal.h"

// The test backend installed by dialog_set_test_backend. While it is non-null, dialog_run and
// dialog_message_box hand everything to it and never choose a real backend.
static const DialogTestBackend *test_backend;

void dialog_set_test_backend(const DialogTestBackend *backend) { test_backend = backend; }

DialogBackendKind dialog_choose_backend() {
    // A value other than exactly "window" or "terminal", such as a misspelling or an empty string,
    // is ignored, and the automatic choice below applies.
    const char *forced = std::getenv("TESSARY_DIALOG");
    if (forced && std::strcmp(forced, "window") == 0)
        return window_display_available() ? DialogBackendKind::Window
                                          : DialogBackendKind::Unavailable;
    if (forced && std::strcmp(forced, "terminal") == 0)
        return terminal_available() ? DialogBackendKind::Terminal : DialogBackendKind::Unavailable;
    if (window_display_available()) return DialogBackendKind::Window;
    if (terminal_available()) return DialogBackendKind::Terminal;
    return DialogBackendKind::Unavailable;
}

// Repeats the comparisons of dialog_choose_backend so that the message names TESSARY_DIALOG only
// when a forced value caused Unavailable.
static void report_no_backend(const char *what) {
    const char *forced = std::getenv("TESSARY_DIALOG");
    if (forced && (std::strcmp(forced, "window") == 0 || std::strcmp(forced, "terminal") == 0))
        std::fprintf(stderr, "Cannot show %s: TESSARY_DIALOG=%s is not usable here\n", what,
                     forced);
    else
        std::fprintf(stderr, "Cannot show %s: no X display and no terminal\n", what);
}

int dialog_run(const DialogTemplate *tmpl, DialogHandler handler, void *context) {
    if (test_backend) return test_backend->run(tmpl, handler, context);
    // Built before the backend is chosen and destroyed on return, so it spans the whole modal run,
    // including the Unavailable path.
    DialogSignalWatch watch;
    switch (dialog_choose_backend()) {
    case DialogBackendKind::Window: return window_dialog_run(tmpl, handler, context);
    case DialogBackendKind::Terminal: return terminal_dialog_run(tmpl, handler, context);
    case DialogBackendKind::Unavailable: break;
    }
    // snprintf truncates a caption too long for 300 bytes instead of overflowing. A null caption
    // prints as empty quotes.
    char what[300];
    std::snprintf(what, sizeof what, "the dialog \"%s\"", tmpl->caption ? tmpl->caption : "");
    report_no_backend(what);
    // Callers see a dialog that could not open as cancelled.
    return kDialogCancel;
}

void dialog_message_box(const char *caption, const char *text, MessageIcon icon) {
    if (test_backend) {
        test_backend->message_box(caption, text, icon);
        return;
    }
    DialogSignalWatch watch;
    switch (dialog_choose_backend()) {
    case DialogBackendKind::Window: window_message_box(caption, text, icon); return;
    case DialogBackendKind::Terminal: terminal_message_box(caption, text, icon); return;
    case DialogBackendKind::Unavailable: break;
    }
    // Only a Warning gets the "warning: " prefix. For example, caption "Disk", Warning and text
    // "x" print "Disk: warning: x".
    std::fprintf(stderr, "%s: %s%s\n", caption ? caption : "",
                 icon == MessageIcon::Error ? "" : "warning: ", text ? text : "");
}
