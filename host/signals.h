// Ctrl+C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) end the run
// the way the console's quit code does, so the normal shutdown still runs:
// the console closes and every card writes its settings back.
//
// How, safely inside a signal handler:
// - The first such signal only stores its number in `quit_signal` and starts
//   a one-shot timer. The next machine step sees the number and ends the run.
// - A module may be stuck in a system call and never come back to the step
//   (a card reading a FIFO that nobody writes). The handlers are installed
//   without SA_RESTART, so such a call returns with EINTR; a module that
//   simply retries is left by force: when the timer fires and the shutdown
//   has still not begun, its handler siglongjmps from the stuck call back to
//   the escape point that run_tessary set, which shuts down as usual. The
//   timer signal goes to the main thread alone, whose stack that is.
// - A second such signal ends the process at once: the terminal modes that
//   were in force at start-up are put back (tcsetattr is safe in a handler)
//   and the signal is raised again with its default action, so a supervisor
//   sees "killed by signal" and knows the shutdown did not finish.
// After a shutdown caused by a signal the process exits with 128 + its
// number, as a shell reports a killed child.
#pragma once

#include <csetjmp>
#include <csignal>

// The number of the first SIGINT, SIGTERM or SIGHUP; 0 while none came.
extern volatile std::sig_atomic_t quit_signal;

// Where a stuck module is left: run_tessary sets it with sigsetjmp(..., 1)
// and then calls signals_escape_ready.
extern sigjmp_buf quit_escape;

// Installs the handlers and notes the terminal modes. A broken pipe on
// standard output is ignored, so it cannot kill the process past its
// shutdown.
void signals_install();

// The escape point has been set; from now on a stuck module is left for it.
void signals_escape_ready();

// The shutdown has begun: no escape any more (a card's deinit that blocks
// is ended by the second signal).
void signals_shutdown_begun();

// The process's exit status: `normal`, or 128 + the signal that ended the run.
int signals_exit_status(int normal);

// How long the step may take to notice the first signal before the stuck
// module is left by force. A dialog closing on a busy machine must never
// come near it; a person waiting for Ctrl+C to act hardly notices it.
inline constexpr long kQuitEscapeMilliseconds = 2000;
