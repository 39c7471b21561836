// Running part of a test in a child process of its own: for limits that must
// not reach the test runner (a file-size limit standing in for a full disk)
// and for reading what the code under test says on standard error.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace test_support {

// In the child: files may not grow past `bytes`, so writes beyond fail with
// EFBIG as they would with ENOSPC on a full disk (the signal such a write
// raises is ignored, so the write returns its error).
inline void limit_file_size(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct ChildRun {
    int status = -1;     // as waitpid gives it
    std::string errors;  // all the child wrote on standard error
    bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs `body` in a forked child with standard error captured; the child ends
// with the status `body` returns.
template <class Body>
ChildRun run_in_child(Body body) {
    ChildRun run;
    int errors[2];
    if (pipe(errors) != 0) return run;
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        close(errors[0]);
        close(errors[1]);
        return run;
    }
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        _exit(body());
    }
    close(errors[1]);
    char chunk[256];
    for (ssize_t got; (got = read(errors[0], chunk, sizeof chunk)) > 0;)
        run.errors.append(chunk, got);
    close(errors[0]);
    if (waitpid(child, &run.status, 0) != child) run.status = -1;
    return run;
}

}  // namespace test_support
