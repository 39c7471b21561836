// Our handler is installed without SA_RESTART, so a dialog blocked reading
// the terminal or waiting in the display's select() wakes with EINTR, looks
// at the mark and cancels. The program's handler is called from ours with
// the same arguments; a signal the program ignores marks nothing.
#include "platform/dialog_signal.h"

#include <signal.h>

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kQuitSignalCount = sizeof kQuitSignals / sizeof kQuitSignals[0];

volatile sig_atomic_t quit_requested = 0;
int depth = 0;
struct sigaction program_handlers[kQuitSignalCount];

int slot_of(int number) {
    for (int i = 0; i < kQuitSignalCount; ++i)
        if (kQuitSignals[i] == number) return i;
    return 0;
}

extern "C" void on_quit_signal(int number, siginfo_t *info, void *context) {
    const struct sigaction &program = program_handlers[slot_of(number)];
    if (program.sa_flags & SA_SIGINFO) {
        quit_requested = 1;
        program.sa_sigaction(number, info, context);
    } else if (program.sa_handler == SIG_DFL) {
        // Nobody handles it: it ends the process, as it would have.
        sigaction(number, &program, nullptr);
        (void)raise(number);
    } else if (program.sa_handler != SIG_IGN) {
        quit_requested = 1;
        program.sa_handler(number);
    }
}

}  // namespace

DialogSignalWatch::DialogSignalWatch() {
    if (depth++ > 0) return;
    for (int i = 0; i < kQuitSignalCount; ++i) {
        sigaction(kQuitSignals[i], nullptr, &program_handlers[i]);
        struct sigaction ours = {};
        ours.sa_sigaction = on_quit_signal;
        ours.sa_mask = program_handlers[i].sa_mask;
        for (int number : kQuitSignals) sigaddset(&ours.sa_mask, number);
        ours.sa_flags = SA_SIGINFO;  // and no SA_RESTART
        sigaction(kQuitSignals[i], &ours, nullptr);
    }
}

DialogSignalWatch::~DialogSignalWatch() {
    if (--depth > 0) return;
    for (int i = 0; i < kQuitSignalCount; ++i)
        sigaction(kQuitSignals[i], &program_handlers[i], nullptr);
}

bool dialog_quit_requested() { return quit_requested != 0; }
