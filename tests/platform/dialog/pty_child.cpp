#include "pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

PtyChild::PtyChild(std::function<void(int)> body, const char *term) {
    int report[2];
    if (pipe(report) != 0) return;
    struct winsize size = {24, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        close(report[0]);
        setenv("TERM", term, 1);
        body(report[1]);
        close(report[1]);
        _exit(0);
    }
    close(report[1]);
    report_ = report[0];
}

PtyChild::~PtyChild() {
    if (pid_ > 0 && status_ == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
}

bool PtyChild::read_some() {
    // A generous limit only so that a broken backend fails the test instead
    // of hanging it; nothing waits on it in a passing run.
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool PtyChild::wait_for(const std::string &text) {
    for (;;) {
        std::size_t at = output_.find(text, seen_);
        if (at != std::string::npos) {
            seen_ = at + text.size();
            return true;
        }
        if (!read_some()) return false;
    }
}

void PtyChild::send(const std::string &keys) {
    std::size_t done = 0;
    while (done < keys.size()) {
        ssize_t n = write(master_, keys.data() + done, keys.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string PtyChild::finish() {
    std::string report;
    char buffer[1024];
    ssize_t n;
    // The report pipe closes when the child exits; keep draining the terminal
    // meanwhile so the child never blocks on a full one.
    for (;;) {
        struct pollfd p[2] = {{report_, POLLIN, 0}, {master_, POLLIN, 0}};
        if (poll(p, 2, 20000) <= 0) break;
        if (p[1].revents & POLLIN) read_some();
        if (p[0].revents & (POLLIN | POLLHUP)) {
            n = read(report_, buffer, sizeof buffer);
            if (n <= 0) break;
            report.append(buffer, static_cast<std::size_t>(n));
        }
    }
    waitpid(pid_, &status_, 0);
    return report;
}
