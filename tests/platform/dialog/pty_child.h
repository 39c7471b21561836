// Runs a function in a child process on a fresh pseudo-terminal (its
// controlling terminal) and lets the test type at it and read its screen.
#pragma once

#include <sys/types.h>
#include <functional>
#include <string>

class PtyChild {
public:
    // `body` runs in the child and writes its findings to `report_fd`; the
    // child exits when it returns.
    explicit PtyChild(std::function<void(int report_fd)> body, const char *term = "xterm");
    ~PtyChild();

    // Reads the child's output until `text` has appeared after everything
    // waited for so far. False if the child ended first.
    bool wait_for(const std::string &text);
    void send(const std::string &keys);
    // Waits for the child; returns its report.
    std::string finish();
    int exit_status() const { return status_; }
    pid_t pid() const { return pid_; }
    const std::string &output() const { return output_; }

private:
    bool read_some();
    pid_t pid_ = -1;
    int master_ = -1;
    int report_ = -1;
    int status_ = -1;
    std::string output_;
    std::size_t seen_ = 0;
};
