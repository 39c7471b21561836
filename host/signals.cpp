#include "host/signals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

volatile std::sig_atomic_t quit_signal = 0;
sigjmp_buf quit_escape;

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEscapeSignal = SIGALRM;

volatile std::sig_atomic_t escape_ready = 0;
volatile std::sig_atomic_t shutdown_begun = 0;
pid_t main_thread = 0;
timer_t escape_timer;
bool have_escape_timer = false;
int terminal_fd = -1;
struct termios terminal_modes;

pid_t current_thread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

extern "C" void on_quit_signal(int number) {
    if (quit_signal != 0) {
        // The second one: no shutdown, but a usable terminal.
        if (terminal_fd >= 0) tcsetattr(terminal_fd, TCSANOW, &terminal_modes);
        (void)signal(number, SIG_DFL);
        (void)raise(number);  // blocked while we are here; it ends the process as we return
        return;
    }
    quit_signal = number;
    if (have_escape_timer) {
        struct itimerspec when = {};
        when.it_value.tv_sec = kQuitEscapeMilliseconds / 1000;
        when.it_value.tv_nsec = (kQuitEscapeMilliseconds % 1000) * 1000000L;
        timer_settime(escape_timer, 0, &when, nullptr);
    }
}

// The step has not seen the signal in time: a module is stuck.
extern "C" void on_escape_timer(int) {
    if (!escape_ready || shutdown_begun || current_thread() != main_thread) return;
    siglongjmp(quit_escape, 1);
}

// The timer's signal goes to the main thread only: another thread (a
// console's event thread) must never jump onto the main thread's stack.
void create_escape_timer() {
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kEscapeSignal;
#ifdef sigev_notify_thread_id
    event.sigev_notify_thread_id = main_thread;
#else
    event._sigev_un._tid = main_thread;
#endif
    have_escape_timer = timer_create(CLOCK_MONOTONIC, &event, &escape_timer) == 0;
}

void note_terminal_modes() {
    const int candidates[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    for (int fd : candidates) {
        if (isatty(fd) && tcgetattr(fd, &terminal_modes) == 0) {
            terminal_fd = fd;
            return;
        }
    }
}

}  // namespace

void signals_install() {
    main_thread = current_thread();
    note_terminal_modes();
    create_escape_timer();

    struct sigaction quit = {};
    quit.sa_handler = on_quit_signal;
    // One quit handler at a time: a second signal waits for the first's
    // handler to finish, so it is always seen as the second.
    sigemptyset(&quit.sa_mask);
    for (int number : kQuitSignals) sigaddset(&quit.sa_mask, number);
    // No SA_RESTART: a module blocked in a system call gets EINTR.
    quit.sa_flags = 0;
    for (int number : kQuitSignals) sigaction(number, &quit, nullptr);

    struct sigaction escape = {};
    escape.sa_handler = on_escape_timer;
    sigemptyset(&escape.sa_mask);
    escape.sa_flags = 0;
    sigaction(kEscapeSignal, &escape, nullptr);

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void signals_escape_ready() { escape_ready = 1; }

void signals_shutdown_begun() {
    shutdown_begun = 1;
    if (have_escape_timer) {
        struct itimerspec never = {};
        timer_settime(escape_timer, 0, &never, nullptr);
    }
}

int signals_exit_status(int normal) { return quit_signal != 0 ? 128 + quit_signal : normal; }
