// The terminal backend on a pseudo-terminal: a child process runs a dialog,
// the test types at it, and the child reports what its handler saw and
// whether the terminal was left as it was found.
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dialog.h"
#include "pty_child.h"

namespace {

const DialogControl kControls[] = {
    {0, ControlKind::Label, "&Name:", 8, 10, 30, 9},
    {1, ControlKind::Edit, "abc", 40, 8, 100, 12},
    {3, ControlKind::Button, "&Browse...", 150, 7, 60, 14},
    {4, ControlKind::CheckBox, "&Lights", 8, 28, 80, 9},
    {5, ControlKind::RadioButton, "&Auto", 8, 40, 60, 9},
    {6, ControlKind::RadioButton, "O&n", 8, 50, 60, 9},
    {7, ControlKind::DefaultButton, "O&K", 220, 7, 50, 14},
    {8, ControlKind::Button, "&Cancel", 220, 27, 50, 14},
    {10, ControlKind::Button, "&Tell", 220, 47, 50, 14},
    {11, ControlKind::CenteredText, "Line one\nLine && two", 10, 64, 260, 18},
};
const DialogTemplate kTemplate = {
    "DLGTEST",  "Test Dialog",
    280,        86,
    "SEGOE UI", 8,
    kControls,  static_cast<int>(sizeof kControls / sizeof kControls[0])};

const FileFilter kFilters[] = {{"Disk Images (*.DSK, *.NIB)", "*.DSK,*.NIB"},
                               {"All Files (*.*)", "*.*"}};

// What the test handler does: OK and Cancel end the dialog, Browse asks for
// a file that must exist, Tell shows a message over the dialog. It writes
// every command it gets, and what it read on OK, to `report`.
struct HandlerLog {
    std::string report;
};

void test_handler(Dialog *d, int command, void *context) {
    std::string &r = static_cast<HandlerLog *>(context)->report;
    r += "cmd " + std::to_string(command) + "\n";
    if (command == kDialogOpening) {
        dialog_set_checked(d, 5, true);
    } else if (command == 7) {
        char text[64];
        std::size_t length = dialog_get_text(d, 1, text, sizeof text);
        r += "text " + std::string(text) + " " + std::to_string(length) + "\n";
        r += std::string("lights ") + (dialog_is_checked(d, 4) ? "on" : "off") + "\n";
        r += std::string("radio ") + (dialog_is_checked(d, 5) ? "auto" : "") +
             (dialog_is_checked(d, 6) ? "on" : "") + "\n";
        dialog_end(d, 7);
    } else if (command == 8 || command == kDialogCancel) {
        dialog_end(d, command);
    } else if (command == 3) {
        char path[260];
        if (dialog_open_file(d, kFilters, 2, kPathMustExist | kFileMustExist, path, sizeof path)) {
            r += "chose " + std::string(path) + "\n";
            dialog_set_text(d, 1, path);
        } else {
            r += "chose nothing\n";
        }
    } else if (command == 10) {
        dialog_message(d, "Test Dialog", "Hello from the handler.", MessageIcon::Warning);
        r += "told\n";
    }
}

bool same_modes(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void write_report(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The child's part: runs the dialog and reports the handler's log, the
// result, and whether the terminal modes came back.
void run_dialog_in_child(int report_fd) {
    setenv("TESSARY_DIALOG", "terminal", 1);
    termios before{}, after{};
    tcgetattr(STDIN_FILENO, &before);
    HandlerLog log;
    int result = dialog_run(&kTemplate, test_handler, &log);
    tcgetattr(STDIN_FILENO, &after);
    log.report += "result " + std::to_string(result) + "\n";
    log.report +=
        std::string("modes ") + (same_modes(before, after) ? "restored" : "changed") + "\n";
    write_report(report_fd, log.report);
}

bool has_line(const std::string &report, const std::string &line) {
    return report.find(line + "\n") != std::string::npos;
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/dialog_test_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

struct KeyCase {
    const char *name;
    const char *keys;      // sent once the dialog shows
    const char *expected;  // lines the report must hold
};

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, HandlerSeesWhatWasTyped) {
    const KeyCase &c = GetParam();
    PtyChild child(run_dialog_in_child);
    ASSERT_TRUE(child.wait_for("Test Dialog"));
    child.send(c.keys);
    std::string report = child.finish();
    EXPECT_TRUE(has_line(report, "cmd -1")) << report;
    std::string expected = c.expected;
    std::size_t start = 0;
    while (start < expected.size()) {
        std::size_t end = expected.find('\n', start);
        std::string line = expected.substr(start, end - start);
        EXPECT_TRUE(has_line(report, line)) << "missing \"" << line << "\" in\n" << report;
        start = end == std::string::npos ? expected.size() : end + 1;
    }
    EXPECT_TRUE(has_line(report, "modes restored")) << report;
    EXPECT_TRUE(WIFEXITED(child.exit_status()) && WEXITSTATUS(child.exit_status()) == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, TerminalKeys,
    ::testing::Values(
        // Focus starts in the edit box with the cursor after its text.
        KeyCase{"TypeThenEnter", "xyz\r", "cmd 7\ntext abcxyz 6\nlights off\nradio auto\nresult 7"},
        KeyCase{"BackspaceAndCtrlU", "\x7f\x7f\x15q\r", "text q 1\nresult 7"},
        // Tab to the Browse button, on to the check box: Space checks it;
        // Tab to the radio buttons: Down moves the choice.
        KeyCase{"TabSpaceAndRadio", "\t\t \t\x1bOB\r", "lights on\nradio on\nresult 7"},
        KeyCase{"ShiftTabWrapsToTheLast", "\x1b[Z\r\r\x1b", "cmd 10\ntold\nresult 2"},
        KeyCase{"EscapeCancels", "\x1b", "cmd 2\nresult 2"},
        KeyCase{"AltMnemonicPressesButton",
                "\x1b"
                "c",
                "cmd 8\nresult 8"},
        // Out of the edit box, a plain letter is a mnemonic; a label's
        // mnemonic moves to the control after it.
        KeyCase{"LetterMnemonics", "\tl\x1bn\r", "lights on\ntext abc 3\nresult 7"},
        KeyCase{"SpaceOnButtonPressesIt", "\t\t\t\t\t\t ", "cmd 8\nresult 8"}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(TerminalDialog, OwnedMessageDrawsOverTheDialogAndReturnsToIt) {
    PtyChild child(run_dialog_in_child);
    ASSERT_TRUE(child.wait_for("Test Dialog"));
    child.send("\x1bt");
    ASSERT_TRUE(child.wait_for("handler."));
    // Dismiss it; back in the dialog, OK ends it. (Keys queue up in order, and
    // the dialog only redraws what changed, so there is nothing to wait for.)
    child.send("\r\x1bk");
    std::string report = child.finish();
    EXPECT_TRUE(has_line(report, "told")) << report;
    EXPECT_TRUE(has_line(report, "result 7")) << report;
    EXPECT_TRUE(has_line(report, "modes restored")) << report;
}

// The program's own quit handler, as the host installs one: it only notes.
volatile sig_atomic_t program_saw_signal = 0;
extern "C" void note_quit_signal(int number) { program_saw_signal = number; }

// A quit signal while a message box is open over the dialog: both give way
// (as cancelled), the program's handler still hears it, the terminal is left
// as it was.
TEST(TerminalDialog, QuitSignalCancelsTheMessageAndTheDialog) {
    PtyChild child([](int report_fd) {
        struct sigaction action = {};
        action.sa_handler = note_quit_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        run_dialog_in_child(report_fd);
        write_report(report_fd, "program saw " + std::to_string(program_saw_signal) + "\n");
    });
    ASSERT_TRUE(child.wait_for("Test Dialog"));
    child.send("\x1bt");
    ASSERT_TRUE(child.wait_for("handler."));
    // Sent once the child sleeps reading the terminal, so that it breaks into the read.
    std::string stat_path = "/proc/" + std::to_string(child.pid()) + "/stat";
    for (int i = 0; i < 20000; ++i) {
        std::string stat;
        if (FILE *f = std::fopen(stat_path.c_str(), "r")) {
            char buffer[512];
            stat.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
            std::fclose(f);
        }
        std::size_t close = stat.rfind(") ");
        if (close != std::string::npos && stat.compare(close + 2, 1, "S") == 0) break;
        usleep(1000);
    }
    ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
    std::string report = child.finish();
    EXPECT_TRUE(has_line(report, "told")) << report;
    EXPECT_TRUE(has_line(report, "cmd 2")) << report;
    EXPECT_TRUE(has_line(report, "result 2")) << report;
    EXPECT_TRUE(has_line(report, "modes restored")) << report;
    EXPECT_TRUE(has_line(report, "program saw 15")) << report;
}

TEST(TerminalDialog, FileChooserListsByFilterAndTakesATypedName) {
    TempDir dir;
    for (const char *name : {"one.dsk", "TWO.NIB", "notes.txt"})
        std::fclose(std::fopen((dir.path() + "/" + name).c_str(), "w"));
    std::filesystem::create_directory(dir.path() + "/sub");
    std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    PtyChild child(run_dialog_in_child);
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(child.wait_for("Test Dialog"));
    child.send(
        "\x1b"
        "b");
    ASSERT_TRUE(child.wait_for("Look"));
    ASSERT_TRUE(child.wait_for("one.dsk"));
    EXPECT_EQ(child.output().find("notes.txt"), std::string::npos);
    // A name that is not there is refused with a message; the chooser stays.
    child.send("missing.dsk\r");
    ASSERT_TRUE(child.wait_for("found."));
    child.send("\r\x15TWO.NIB\r\x1bk");
    std::string report = child.finish();
    EXPECT_TRUE(has_line(report, "chose " + dir.path() + "/TWO.NIB")) << report;
    EXPECT_TRUE(has_line(
        report, "text " + dir.path() + "/TWO.NIB " + std::to_string(dir.path().size() + 8)))
        << report;
    EXPECT_TRUE(has_line(report, "modes restored")) << report;
}

TEST(TerminalDialog, FileChooserEntersDirectoriesFromTheListAndCancels) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/sub");
    std::fclose(std::fopen((dir.path() + "/sub/inner.dsk").c_str(), "w"));
    std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    PtyChild child(run_dialog_in_child);
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(child.wait_for("Test Dialog"));
    child.send(
        "\x1b"
        "b");
    ASSERT_TRUE(child.wait_for("Look"));
    // Tab to the listing: ".." then "sub/"; Down, Enter goes into sub.
    child.send("\t\x1bOB\r");
    ASSERT_TRUE(child.wait_for("inner.dsk")) << child.output();
    child.send("\x1b");
    ASSERT_TRUE(child.wait_for("Test Dialog"));
    child.send("\x1b");
    std::string report = child.finish();
    EXPECT_TRUE(has_line(report, "chose nothing")) << report;
    EXPECT_TRUE(has_line(report, "result 2")) << report;
}

// A console already runs its own ncurses screen on the terminal, as the
// terminal console does: the dialog must hand that screen back intact, in
// its modes, and raise SIGWINCH so that the console redraws.
volatile sig_atomic_t winch_count;
void count_winch(int) { winch_count = winch_count + 1; }

TEST(TerminalDialog, HandsBackTheConsoleScreen) {
    PtyChild child([](int report_fd) {
        setenv("TESSARY_DIALOG", "terminal", 1);
        SCREEN *console = newterm(nullptr, stdout, stdin);
        raw();
        noecho();
        WINDOW *console_window = newwin(3, 20, 1, 1);
        mvwaddstr(console_window, 0, 0, "CONSOLE");
        wrefresh(console_window);
        WINDOW *console_stdscr = stdscr;
        signal(SIGWINCH, count_winch);
        termios before{}, after{};
        tcgetattr(STDIN_FILENO, &before);
        HandlerLog log;
        int first = dialog_run(&kTemplate, test_handler, &log);
        int second = dialog_run(&kTemplate, test_handler, &log);
        tcgetattr(STDIN_FILENO, &after);
        SCREEN *current = set_term(console);
        std::string r = log.report;
        r += "results " + std::to_string(first) + " " + std::to_string(second) + "\n";
        r += std::string("current ") + (current == console ? "console" : "other") + "\n";
        r += std::string("stdscr ") + (stdscr == console_stdscr ? "console" : "other") + "\n";
        // The console's own windows survive (a freed one would trip the
        // address sanitizer here).
        r += "window " + std::to_string(getmaxx(console_window)) + "\n";
        r += std::string("modes ") + (same_modes(before, after) ? "restored" : "changed") + "\n";
        r += "winch " + std::to_string(winch_count) + "\n";
        delwin(console_window);
        endwin();
        write_report(report_fd, r);
    });
    ASSERT_TRUE(child.wait_for("CONSOLE"));
    ASSERT_TRUE(child.wait_for("Test Dialog"));
    child.send(
        "\x1b"
        "c");
    ASSERT_TRUE(child.wait_for("Test Dialog"));
    child.send("\r");
    std::string report = child.finish();
    for (const char *line : {"results 8 7", "current console", "stdscr console", "window 20",
                             "modes restored", "winch 2"})
        EXPECT_TRUE(has_line(report, line)) << line << " in\n" << report;
}

TEST(TerminalDialog, MessageBoxWithoutOwner) {
    PtyChild child([](int report_fd) {
        setenv("TESSARY_DIALOG", "terminal", 1);
        termios before{}, after{};
        tcgetattr(STDIN_FILENO, &before);
        dialog_message_box("Firmware Card", "FATAL: 'RomFilename' data inconsistency",
                           MessageIcon::Error);
        tcgetattr(STDIN_FILENO, &after);
        write_report(report_fd, std::string("modes ") +
                                    (same_modes(before, after) ? "restored" : "changed") + "\n");
    });
    ASSERT_TRUE(child.wait_for("Firmware Card"));
    ASSERT_TRUE(child.wait_for("inconsistency"));
    child.send(" ");
    EXPECT_TRUE(has_line(child.finish(), "modes restored"));
}

}  // namespace

namespace {

TEST(TerminalDialog, UnknownTerminalTypeIsReportedNotFatal) {
    PtyChild child(run_dialog_in_child, "no-such-terminal");
    std::string report = child.finish();
    EXPECT_TRUE(has_line(report, "result 2")) << report;
    EXPECT_FALSE(has_line(report, "cmd -1")) << report;
    EXPECT_TRUE(has_line(report, "modes restored")) << report;
    EXPECT_NE(child.output().find("Cannot show the dialog \"Test Dialog\""), std::string::npos)
        << child.output();
}

}  // namespace
