// Ctrl+C, kill and a closed terminal end a running machine through the
// normal shutdown, and nothing printed is lost; even a module stuck in a
// system call or a dialog gives way, and a second signal ends the process
// at once.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>

#include <chrono>
#include <csignal>
#include <memory>

#include "process.h"

namespace {

using namespace host_test;

// Reads `fd` until `marker` has arrived; everything read is returned.
std::string read_until(int fd, const std::string &marker) {
    std::string text;
    char buffer[256];
    while (text.find(marker) == std::string::npos) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

struct SignalCase {
    const char *label;
    int signal;
    bool stdout_to_file;
};

void PrintTo(const SignalCase &c, std::ostream *out) { *out << c.label; }

class QuitSignal : public testing::TestWithParam<SignalCase> {};

// The machine runs with two cards and tracing on, for as long as nobody
// stops it; the test stops it with a real signal.
TEST_P(QuitSignal, EndsTheRunWithTheNormalShutdown) {
    const SignalCase &c = GetParam();
    TempDir temp;
    fs::path run = temp / "run";
    fs::create_directory(run);
    fs::copy_file(fixture("fixture_card"), temp / "one.so");
    fs::copy_file(fixture("fixture_card"), temp / "six.so");
    write_file(run / "rom.bin", std::string(12288, '\0'));
    write_file(run / "tessary.ini",
               "[System]\nConsole=" + fixture("fixture_console") +
                   "\nCPU=" + fixture("fixture_cpu") + "\nBIOS=rom.bin\n[SlotCards]\nSlot1=" +
                   (temp / "one.so").string() + "\nSlot6=" + (temp / "six.so").string() + "\n");
    // LDA #$01 at $0300; the first step turns tracing on, two steps are traced.
    write_file(temp / "cpu.script",
               "write 300 A9\nwrite 301 1\nregs 300 1 2 3 FF 30\nstep\nstep\nstep\n"
               "print before the signal\nready\n");
    fs::path log = temp / "calls.log";
    std::vector<std::string> env = {"TESSARY_FIXTURE_LOG=" + log.string(),
                                    "FIXTURE_CPU_SCRIPT=" + (temp / "cpu.script").string(),
                                    "FIXTURE_CONSOLE_CODES=6502", "FIXTURE_CONSOLE_THEN=0"};

    int err_pipe[2];
    ASSERT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
    int out_pipe[2] = {-1, -1};
    int out_fd;
    fs::path out_file = temp / "stdout.txt";
    if (c.stdout_to_file) {
        out_fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } else {
        ASSERT_EQ(pipe2(out_pipe, O_CLOEXEC), 0);
        out_fd = out_pipe[1];
    }
    Spawned spawned = spawn_program(TESSARY_PROGRAM, run, env, out_fd, err_pipe[1]);
    close(out_fd);
    close(err_pipe[1]);
    ASSERT_GT(spawned.pid, 0);

    std::string err = read_until(err_pipe[0], "running\n");
    ASSERT_NE(err.find("running\n"), std::string::npos) << err;
    ASSERT_EQ(kill(spawned.pid, c.signal), 0);
    std::string out = c.stdout_to_file ? "" : read_all(out_pipe[0]);
    err += read_all(err_pipe[0]);
    int status = wait_for(spawned.pid);
    if (c.stdout_to_file)
        out = read_file(out_file);
    else
        close(out_pipe[0]);
    close(err_pipe[0]);

    EXPECT_EQ(status, 128 + c.signal);
    EXPECT_EQ(err, "running\n");
    std::vector<std::string> calls = read_lines(log);
    ASSERT_GE(calls.size(), 3u);
    std::vector<std::string> last(calls.end() - 3, calls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"console ttydeinit", "six deinit", "one deinit"}));

    // All of standard output is there: banner, entries, the marked trace,
    // the line printed just before the signal, and only whole lines.
    EXPECT_EQ(out.rfind("Tessary  Version 0.25\n", 0), 0u);
    EXPECT_NE(out.find("Console is Fixture Console Version 1.23\nConsole notice\n--\n"
                       "0300- A=01 X=02 Y=03 S=FF P=30\n0300:  A901          LDA #$01\n"
                       "0300- A=01 X=02 Y=03 S=FF P=30\n0300:  A901          LDA #$01\n"
                       "before the signal\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal,
                         testing::Values(SignalCase{"InterruptThroughPipe", SIGINT, false},
                                         SignalCase{"TerminateIntoFile", SIGTERM, true},
                                         SignalCase{"HangUpThroughPipe", SIGHUP, false},
                                         SignalCase{"InterruptIntoFile", SIGINT, true}),
                         [](const testing::TestParamInfo<SignalCase> &info) {
                             return info.param.label;
                         });

// ---- A module that does not come back ---------------------------------------

// Standard error and, when there is one, the terminal the program runs on,
// read side by side so that the program never blocks writing to either.
class ProgramOutput {
public:
    ProgramOutput(int err_fd, int terminal_fd) : err_fd_(err_fd), terminal_fd_(terminal_fd) {}

    // Reads until `marker` has come after everything waited for so far. The
    // limit only turns a hang into a failure; a passing run never nears it.
    bool wait_for(const std::string &marker) {
        for (;;) {
            std::size_t at = err_.find(marker, seen_);
            if (at != std::string::npos) {
                seen_ = at + marker.size();
                return true;
            }
            if (!read_some(20000)) return false;
        }
    }

    // Waits for the process to end, reading on meanwhile; its status as
    // wait_for in process.h gives it, or -2 when it did not end.
    int wait_for_exit(pid_t pid) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < give_up) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
            }
            if (!read_some(50)) usleep(10000);
        }
        kill(pid, SIGKILL);
        host_test::wait_for(pid);
        return -2;
    }

    const std::string &err() const { return err_; }

private:
    bool read_some(int milliseconds) {
        pollfd fds[2] = {{err_fd_, POLLIN, 0}, {terminal_fd_, POLLIN, 0}};
        int count = terminal_fd_ >= 0 ? 2 : 1;
        if (poll(fds, count, milliseconds) <= 0) return false;
        char buffer[4096];
        bool got = false;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            ssize_t n = read(err_fd_, buffer, sizeof buffer);
            if (n > 0) err_.append(buffer, static_cast<std::size_t>(n)), got = true;
        }
        if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(terminal_fd_, buffer, sizeof buffer);
            if (n > 0) got = true;
        }
        return got;
    }

    int err_fd_;
    int terminal_fd_;
    std::string err_;
    std::size_t seen_ = 0;
};

// Waits until the process sleeps in a system call (the one it announced it
// would make), so that the signal breaks into that call and not before it.
bool wait_until_asleep(pid_t pid) {
    std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        std::string stat = read_file(stat_path);
        std::size_t close = stat.rfind(") ");
        if (close != std::string::npos && stat.compare(close + 2, 1, "S") == 0) return true;
        usleep(1000);
    }
    return false;
}

// An X server of the test's own; it picks a free display number itself.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ends[2];
        if (pipe(ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        std::string number;
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n') number += c;
        close(ends[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string &name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Starts the program on a fresh pseudo-terminal of its own (its controlling
// terminal, where a terminal dialog draws); standard output and error go to
// the given descriptors.
pid_t spawn_in_terminal(const fs::path &directory, const std::vector<std::string> &extra_env,
                        int out_fd, int err_fd, int *terminal_fd) {
    std::vector<std::string> env = environment_with(extra_env);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TESSARY_PROGRAM;
    char *argv[] = {program.data(), nullptr};
    struct winsize size = {24, 80, 0, 0};
    pid_t pid = forkpty(terminal_fd, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    return pid;
}

enum class DialogPlace { None, Terminal, Window };

struct StuckCase {
    const char *label;
    const char *stuck;  // FIXTURE_STUCK of the card in slot 1
    int signal;
    DialogPlace dialog;
    std::vector<std::string> log_tail;
    bool settings_saved;
};

void PrintTo(const StuckCase &c, std::ostream *out) { *out << c.label; }

// Slot 0 holds a plain card, slot 1 the stuck one; the console asks for slot
// 1's configuration in the first step.
struct StuckMachine {
    TempDir temp;
    fs::path run = temp / "run";
    fs::path log = temp / "calls.log";
    std::vector<std::string> env;

    explicit StuckMachine(const char *stuck) {
        fs::create_directory(run);
        fs::copy_file(fixture("fixture_card"), temp / "zero.so");
        write_file(run / "rom.bin", std::string(12288, '\0'));
        write_file(run / "tessary.ini",
                   "[System]\nConsole=" + fixture("fixture_console") +
                       "\nCPU=" + fixture("fixture_cpu") +
                       "\nBIOS=rom.bin\n[SlotCards]\nSlot0=" + (temp / "zero.so").string() +
                       "\nSlot1=" + fixture("fixture_stuck_card") + "\n");
        write_file(temp / "cpu.script", "ready\n");
        env = {"TESSARY_FIXTURE_LOG=" + log.string(),
               "FIXTURE_CPU_SCRIPT=" + (temp / "cpu.script").string(), "FIXTURE_CONSOLE_CODES=11",
               "FIXTURE_CONSOLE_THEN=0", std::string("FIXTURE_STUCK=") + stuck};
    }

    // The log from the last line that starts with `from` on.
    std::vector<std::string> log_from(const std::string &from) const {
        std::vector<std::string> lines = read_lines(log);
        for (std::size_t i = lines.size(); i-- > 0;)
            if (lines[i].rfind(from, 0) == 0)
                return {lines.begin() + static_cast<long>(i), lines.end()};
        return lines;
    }
};

class StuckModule : public testing::TestWithParam<StuckCase> {};

TEST_P(StuckModule, GivesWayToTheShutdown) {
    const StuckCase &c = GetParam();
    StuckMachine machine(c.stuck);
    std::unique_ptr<VirtualDisplay> display;
    if (c.dialog == DialogPlace::Window) {
        display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
        machine.env.push_back("DISPLAY=" + display->name());
        machine.env.push_back("TESSARY_DIALOG=window");
    } else {
        machine.env.push_back("DISPLAY=");
        machine.env.push_back("TESSARY_DIALOG=terminal");
        machine.env.push_back("TERM=xterm");
    }

    int err_pipe[2];
    ASSERT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
    int out_fd = open((machine.temp / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    int terminal_fd = -1;
    pid_t pid;
    if (c.dialog == DialogPlace::Terminal) {
        pid = spawn_in_terminal(machine.run, machine.env, out_fd, err_pipe[1], &terminal_fd);
    } else {
        pid = spawn_program(TESSARY_PROGRAM, machine.run, machine.env, out_fd, err_pipe[1]).pid;
    }
    close(out_fd);
    close(err_pipe[1]);
    ASSERT_GT(pid, 0);
    ProgramOutput output(err_pipe[0], terminal_fd);

    ASSERT_TRUE(output.wait_for("stuck\n")) << output.err();
    ASSERT_TRUE(wait_until_asleep(pid));
    ASSERT_EQ(kill(pid, c.signal), 0);
    int status = output.wait_for_exit(pid);
    close(err_pipe[0]);
    if (terminal_fd >= 0) close(terminal_fd);

    EXPECT_EQ(status, 128 + c.signal) << output.err();
    EXPECT_EQ(machine.log_from(c.log_tail.front()), c.log_tail);
    std::string ini = read_file(machine.run / "tessary.ini");
    EXPECT_EQ(ini.find("[stuck]\nSaved=yes\n") != std::string::npos, c.settings_saved) << ini;
}

const std::vector<std::string> kShutdownAfterLoop = {"stuck loop", "console ttydeinit",
                                                     "stuck deinit", "stuck saved", "zero deinit"};
const std::vector<std::string> kShutdownAfterConfig = {
    "stuck config", "console ttydeinit", "stuck deinit", "stuck saved", "zero deinit"};
const std::vector<std::string> kShutdownAfterDialog = {"stuck config",      "stuck dialog result 2",
                                                       "console ttydeinit", "stuck deinit",
                                                       "stuck saved",       "zero deinit"};

INSTANTIATE_TEST_SUITE_P(
    Signals, StuckModule,
    testing::Values(
        // Tried again on EINTR: only the escape from the call ends it.
        StuckCase{"ReadRetriedForEver", "loop:read", SIGTERM, DialogPlace::None, kShutdownAfterLoop,
                  true},
        // The card goes on by itself, and the step in progress ends as usual.
        StuckCase{"ReadGivenUpOnInterrupt",
                  "loop:read_once",
                  SIGINT,
                  DialogPlace::None,
                  {"stuck loop", "stuck read returned", "console ttyloop 11", "stuck config",
                   "console ttydeinit", "stuck deinit", "stuck saved", "zero deinit"},
                  true},
        StuckCase{"ReadInConfiguration", "config:read", SIGHUP, DialogPlace::None,
                  kShutdownAfterConfig, true},
        // Stuck before the console started: the linked card still closes,
        // the card whose init never returned is not in the machine.
        StuckCase{"FifoOpenDuringStartUp",
                  "init:fifo_open",
                  SIGTERM,
                  DialogPlace::None,
                  {"stuck init", "zero deinit"},
                  false},
        StuckCase{"DialogOnTheTerminal", "config:dialog", SIGTERM, DialogPlace::Terminal,
                  kShutdownAfterDialog, true},
        StuckCase{"DialogInAWindow", "config:dialog", SIGHUP, DialogPlace::Window,
                  kShutdownAfterDialog, true}),
    [](const testing::TestParamInfo<StuckCase> &info) { return info.param.label; });

// The second signal does not wait for a shutdown that does not finish.
TEST(SecondSignal, EndsTheProcessAtOnce) {
    StuckMachine machine("deinit:read");
    int err_pipe[2];
    ASSERT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
    int out_fd = open((machine.temp / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    pid_t pid = spawn_program(TESSARY_PROGRAM, machine.run, machine.env, out_fd, err_pipe[1]).pid;
    close(out_fd);
    close(err_pipe[1]);
    ASSERT_GT(pid, 0);
    ProgramOutput output(err_pipe[0], -1);

    ASSERT_TRUE(output.wait_for("running\n")) << output.err();
    ASSERT_EQ(kill(pid, SIGINT), 0);
    ASSERT_TRUE(output.wait_for("stuck\n")) << output.err();
    ASSERT_TRUE(wait_until_asleep(pid));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = output.wait_for_exit(pid);
    close(err_pipe[0]);

    EXPECT_EQ(status, 1000 + SIGTERM);
    EXPECT_EQ(machine.log_from("console ttydeinit"),
              (std::vector<std::string>{"console ttydeinit", "stuck deinit"}));
}

}  // namespace
