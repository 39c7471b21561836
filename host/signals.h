// Ctrl+C, kill and a closed terminal end the run the way the console's quit
// code does, so the normal shutdown still runs: every card writes its
// settings back and closes its files.
#pragma once

#include <csignal>

// Set by SIGINT, SIGTERM or SIGHUP; the next step then ends the run.
extern volatile std::sig_atomic_t quit_signal;

// Installs the handlers. A broken pipe on standard output is ignored, so it
// cannot kill the process past its shutdown.
void signals_install();
