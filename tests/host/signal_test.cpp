// Ctrl+C, kill and a closed terminal end a running machine through the
// normal shutdown, and nothing printed is lost.
#include <gtest/gtest.h>

#include <csignal>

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
    write_file(run / "tessary.ini", "[System]\nConsole=" + fixture("fixture_console") +
                                        "\nCPU=" + fixture("fixture_cpu") +
                                        "\nBIOS=rom.bin\n[SlotCards]\nSlot1=" +
                                        (temp / "one.so").string() + "\nSlot6=" +
                                        (temp / "six.so").string() + "\n");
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
    if (c.stdout_to_file) out = read_file(out_file);
    else close(out_pipe[0]);
    close(err_pipe[0]);

    EXPECT_EQ(status, 0);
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

INSTANTIATE_TEST_SUITE_P(
    Signals, QuitSignal,
    testing::Values(SignalCase{"InterruptThroughPipe", SIGINT, false},
                    SignalCase{"TerminateIntoFile", SIGTERM, true},
                    SignalCase{"HangUpThroughPipe", SIGHUP, false},
                    SignalCase{"InterruptIntoFile", SIGINT, true}),
    [](const testing::TestParamInfo<SignalCase> &info) { return info.param.label; });

}  // namespace
