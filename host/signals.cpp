#include "host/signals.h"

#include <signal.h>

volatile std::sig_atomic_t quit_signal = 0;

namespace {

extern "C" void request_quit(int) { quit_signal = 1; }

}  // namespace

void signals_install() {
    struct sigaction action = {};
    action.sa_handler = request_quit;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a card blocked in a read keeps working until the step.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}
