// The console and the terminal it takes: start-up failures, small and
// resized terminals, another screen on the same terminal, and the terminal
// given back as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "console_session.h"

namespace {

using quillon_test::ConsoleSession;

// One start-up case: whether standard input and output get the pseudo-terminal or /dev/null, the
// TERM value, and the exact text expected on standard error.
struct StartFailure {
    const char *name;
    bool terminal_input;
    bool terminal_output;
    const char *term;
    const char *message;
};

// Runs the driver's "init" with the given standard input and output and
// returns what it wrote on standard error; `wrote_to_terminal` tells whether
// anything reached the terminal.
std::string failed_start(const StartFailure &f, int &status, bool &wrote_to_terminal) {
    int master, slave;
    // Set-up failures come back as the error text, so the case fails with a readable message.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    int error_pipe[2];
    if (pipe(error_pipe) != 0) return "pipe failed";
    const std::string dir = quillon_test::make_temp_dir();
    const std::string commands = dir + "/commands";
    // A one-line command script that asks the driver to run "init 0".
    FILE *script = std::fopen(commands.c_str(), "w");
    std::fputs("init 0\n", script);
    std::fclose(script);
    const pid_t child = fork();
    if (child == 0) {
        // A new session has no controlling terminal, so the child reaches the terminal only
        // through descriptors 0 and 1, and only when the case gives it the slave.
        setsid();
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(f.terminal_input ? slave : null_fd, 0);
        dup2(f.terminal_output ? slave : null_fd, 1);
        dup2(error_pipe[1], 2);
        setenv("TERM", f.term, 1);
        setenv("LANG", "C.UTF-8", 1);
        execl(QUILLON_DRIVER, QUILLON_DRIVER, QUILLON_MODULE, commands.c_str(), "/dev/null",
              nullptr);
        // Reached only when execl fails.
        _exit(127);
    }
    // The parent drops its own slave and pipe write end; while the pipe's write end stayed open
    // here, the read loop below would never see end of file.
    close(slave);
    close(error_pipe[1]);
    std::string errors;
    char buffer[256];
    ssize_t got;
    while ((got = read(error_pipe[0], buffer, sizeof buffer)) > 0)
        errors.append(buffer, static_cast<size_t>(got));
    waitpid(child, &status, 0);
    struct pollfd p = {master, POLLIN, 0};
    // A zero-timeout poll: any byte waiting on the master means the child wrote to the terminal.
    wrote_to_terminal = poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    close(master);
    close(error_pipe[0]);
    unlink(commands.c_str());
    rmdir(dir.c_str());
    return errors;
}

TEST(QuillonTerminal, StartUpFailuresAreReportedAndLeaveTheTerminalAlone) {
    const StartFailure table[] = {
        {"no terminal at all", false, false, "xterm", "wincon: Could not allocate console\n"},
        // Without a controlling terminal there is nothing to draw on instead.
        {"input not a terminal", false, true, "xterm", "wincon: Could not allocate console\n"},
        {"output not a terminal", true, false, "xterm", "wincon: Could not allocate console\n"},
        {"unknown terminal type", true, true, "no-such-terminal",
         "wincon: Could not allocate console buffer\n"},
        {"terminal that cannot place the cursor", true, true, "dumb",
         "wincon: Could not initialize console buffer\n"},
    };
    for (const StartFailure &f : table) {
        int status = 0;
        // Starts true, so a case that returns before poll is run still fails the terminal check.
        bool wrote = true;
        EXPECT_EQ(failed_start(f, status, wrote), f.message) << f.name;
        // Every case must end by exiting with status 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << f.name;
        EXPECT_FALSE(wrote) << f.name << ": something reached the terminal";
    }
}

TEST(QuillonTerminal, TheTerminalIsGivenBackAsItWas) {
    ConsoleSession s;
    s.send("print SHELL LINE BEFORE");
    ASSERT_TRUE(s.terminal().wait_for_text("SHELL LINE BEFORE"));
    // The terminal modes before init, the baseline that must be back after deinit.
    const std::string modes = s.send("modes");
    s.send("init 1");
    s.send("out 51");
    s.send("poke 400 c1");
    s.sync();
    // Queried through tmux: "1 0" means the alternate screen is on and the cursor is hidden.
    EXPECT_EQ(s.terminal().query("#{alternate_on} #{cursor_flag}"), "1 0")
        << "alternate screen, cursor hidden";
    EXPECT_NE(s.send("modes"), modes) << "raw input while the console runs";
    s.send("deinit");
    s.send("print AFTER");
    ASSERT_TRUE(s.terminal().wait_for_text("AFTER"));
    EXPECT_EQ(s.terminal().query("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_EQ(s.send("modes"), modes);
    // 17 is the length of "SHELL LINE BEFORE", so this checks that the shell's own screen is shown
    // again.
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 17), "SHELL LINE BEFORE");
    const quillon_test::ShownCell after = s.cell(0, 1);
    EXPECT_EQ(after.text, "A");
    EXPECT_EQ(after.foreground, -1) << "default colours again";
    EXPECT_EQ(after.background, -1);
}

TEST(QuillonTerminal, ADialogAfterTheConsoleEndedLeavesTheShellsTerminal) {
    ConsoleSession s;
    const std::string modes = s.send("modes");
    s.send("init 0");
    s.sync();
    s.send("deinit");
    s.send("dialog");  // a card's message box at shutdown
    s.send("print AFTER");
    ASSERT_TRUE(s.terminal().wait_for_text("AFTER"));
    EXPECT_EQ(s.terminal().query("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_EQ(s.send("modes"), modes);
}

TEST(QuillonTerminal, ASmallTerminalShowsWhatFitsAndAResizeRedrawsEverything) {
    ConsoleSession s(50, 12);
    s.send("init 1");
    s.send("out 51");
    s.send("poke 400 c1");  // row 0, column 0
    s.send("poke 427 da");  // row 0, column 39
    // Row 23 lies past the 12 rows of this terminal, so it is stored but not drawn.
    s.send("poke 7d0 d9");  // row 23, column 0: off the terminal
    s.sync();
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 1), "A");
    EXPECT_EQ(s.terminal().row_text(0).substr(39, 1), "Z");
    s.terminal().resize(90, 28);
    // Once the driver sees the new size, the kernel has sent it SIGWINCH.
    for (int i = 0; i < 1000 && s.send("size") != "90x28"; ++i) usleep(10000);
    s.sync();
    // Row 23 fits after the resize to 28 rows, so it shows only if the resize redrew everything.
    EXPECT_EQ(s.terminal().row_text(23).substr(0, 1), "Y");
    EXPECT_EQ(s.terminal().row_text(24).substr(72, 2), "40");
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 1), "A");
}

TEST(QuillonTerminal, AnotherScreenOnTheSameTerminalIsPaintedOverAfterSigwinch) {
    ConsoleSession s;
    s.send("init 1");
    s.send("out 51");
    s.send("fill 400 28 c8");
    s.sync();
    s.send("dialog");  // its own screen, closed again, then SIGWINCH
    s.sync();
    EXPECT_EQ(s.terminal().query("#{alternate_on} #{cursor_flag}"), "1 0");
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 40), std::string(40, 'H'));
    // Nothing of the dialog's own screen may be left on row 3.
    EXPECT_EQ(s.terminal().row_text(3).find("DIALOG"), std::string::npos);
    EXPECT_EQ(s.terminal().row_text(24).substr(72, 2), "40");
    s.terminal().send_text("k");
    EXPECT_EQ(s.send("key"), "command=0 latch=CB open=00 solid=00") << "raw keys again";
}

TEST(QuillonTerminal, MessagesWhileTheConsoleRunsAreHeldAndShownWhenItCloses) {
    ConsoleSession s;
    s.send("print SHELL LINE BEFORE");
    s.send("init 1");
    s.sync();
    // The first 40 columns of the bottom row hold the notice.
    EXPECT_EQ(s.terminal().row_text(24).substr(0, 40), "Start-up lines are on the shell's screen")
        << "the banner and start-up messages are behind the console's screen";
    s.send("complain spindle: disk1.dsk cannot be read");
    s.send("print a line on standard output");
    s.send("complain ribbon: printer.txt is read-only");
    s.sync();
    EXPECT_EQ(s.terminal().row_text(24).substr(0, 46),
              "3 message lines held: shown when the run ends ");
    EXPECT_EQ(s.terminal().row_text(24).substr(72, 2), "40") << "the indicators stay";
    const std::string pane = s.terminal().tmux("capture-pane -p -t 0");
    // The raw pane text must not contain the messages while the console runs.
    EXPECT_EQ(pane.find("spindle"), std::string::npos) << "nothing painted over the picture";
    EXPECT_EQ(pane.find("standard output"), std::string::npos);
    s.send("deinit");
    s.send("print AFTER");
    ASSERT_TRUE(s.terminal().wait_for_text("AFTER"));
    const std::string shell = s.terminal().tmux("capture-pane -p -t 0");
    const size_t first = shell.find("spindle: disk1.dsk cannot be read\n");
    const size_t second = shell.find("a line on standard output\n");
    const size_t third = shell.find("ribbon: printer.txt is read-only\n");
    EXPECT_NE(first, std::string::npos) << shell;
    // The held lines must come out in the order they were sent, all before AFTER.
    EXPECT_TRUE(first < second && second < third && third < shell.find("AFTER"))
        << "in the order printed:\n"
        << shell;
    EXPECT_LT(shell.find("SHELL LINE BEFORE"), first);
}

TEST(QuillonTerminal, TheStartUpNoticeGoesAway) {
    ConsoleSession s;
    s.send("init 0");
    s.sync();
    EXPECT_NE(s.terminal().row_text(24).find("Start-up lines"), std::string::npos);
    std::string status;
    // Up to 100 tries, 100 ms apart, until the notice is gone from the bottom row.
    for (int i = 0; i < 100; ++i) {  // a few seconds
        s.sync();
        status = s.terminal().row_text(24);
        if (status.find("Start-up") == std::string::npos) break;
        usleep(100000);
    }
    // Columns 0 to 70 must be blank; the indicators start at column 72.
    EXPECT_EQ(status.substr(0, 71), std::string(71, ' '));
}

TEST(QuillonTerminal, ClosingTheTerminalEndsTheRun) {
    ConsoleSession s;
    s.send("init 0");
    s.sync();
    // respawn-pane -k kills the pane's process and starts another, which hangs up the terminal the
    // console had.
    s.terminal().tmux("respawn-pane -k -t 0 'sleep 60'");  // the console's terminal hangs up
    EXPECT_EQ(s.send("key"), "command=-1 latch=00 open=00 solid=00");
}

}  // namespace
