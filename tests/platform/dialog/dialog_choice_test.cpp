// Which backend a dialog gets, by the environment: each case runs in a
// child process of its own (FLTK keeps a display once it has one), with or
// without a controlling terminal. Runs under xvfb-run, which gives the valid
// display.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog_backend.h"
#include "pty_child.h"

namespace {

// Returns the display the test runner was started with, or an empty string when DISPLAY is unset;
// BackendChoice asserts it is non-empty before it builds any case, and the "valid" cases hand it
// to the child unchanged.
std::string valid_display() {
    const char *display = std::getenv("DISPLAY");
    return display ? display : "";
}

// Runs `body` in a child without a controlling terminal; returns what it
// wrote to the report descriptor (its standard error goes there too).
std::string run_without_terminal(const std::function<void(int)> &body) {
    int report[2];
    // A failed pipe yields a report that no case expects, so the comparison fails rather than a
    // child being forked with nowhere to report.
    if (pipe(report) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        setsid();  // a new session has no controlling terminal
        // Standard error shares the pipe with the report, so messages the dialog layer prints on
        // its own (as in the NoBackend test) come back in the same string.
        dup2(report[1], STDERR_FILENO);
        body(report[1]);
        // _exit skips the atexit handlers and the stdio flush the child inherited from the gtest
        // parent, so buffered parent output is not written a second time.
        _exit(0);
    }
    // The parent must drop its copy of the write end; otherwise the read loop below would never
    // see end of file once the child is gone.
    close(report[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that was killed, or exited non-zero (2 when its report write failed), gets "child
    // failed" appended, so its report can no longer equal a bare kind name.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "child failed";
    return out;
}

// Same contract as run_without_terminal, but the body runs under PtyChild; the cases marked
// terminal use this path, and finish's result is compared the same way.
std::string run_with_terminal(const std::function<void(int)> &body) {
    PtyChild child(body);
    return child.finish();
}

const char *kind_name(DialogBackendKind kind) {
    switch (kind) {
    case DialogBackendKind::Window: return "window";
    case DialogBackendKind::Terminal: return "terminal";
    case DialogBackendKind::Unavailable: return "unavailable";
    }
    // Reached only for a value outside the three enumerators; "?" then matches no expected kind.
    return "?";
}

struct ChoiceCase {
    const char *name;
    bool terminal;
    const char *display;  // "valid", "invalid" or "unset"
    const char *forced;   // TESSARY_DIALOG, or null
    const char *expected;
};

class BackendChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(BackendChoice, ByEnvironment) {
    const ChoiceCase &c = GetParam();
    ASSERT_FALSE(valid_display().empty()) << "run under xvfb-run";
    // Every case other than "valid" starts from ":4242", a display the cases expect to fail; an
    // "unset" case then removes DISPLAY altogether in the child.
    std::string display = std::string(c.display) == "valid" ? valid_display() : ":4242";
    bool unset = std::string(c.display) == "unset";
    const char *forced = c.forced;
    // Captures by value because the lambda runs in the forked child; the environment changes stay
    // in that child, so later cases start from the runner's own DISPLAY and TESSARY_DIALOG.
    auto body = [display, unset, forced](int report) {
        if (unset)
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        if (forced)
            setenv("TESSARY_DIALOG", forced, 1);
        else
            unsetenv("TESSARY_DIALOG");
        // The name is written with no newline, so the whole report must equal the expected word,
        // e.g. exactly "terminal".
        const char *kind = kind_name(dialog_choose_backend());
        if (write(report, kind, std::strlen(kind)) < 0) _exit(2);
    };
    std::string report = c.terminal ? run_with_terminal(body) : run_without_terminal(body);
    EXPECT_EQ(report, c.expected);
}

// A forced backend that cannot run gives "unavailable" instead of falling back
// (ForcedTerminalWithoutOne has a valid display), while an unknown TESSARY_DIALOG value is ignored
// and the usual order applies.
INSTANTIATE_TEST_SUITE_P(
    Dialog, BackendChoice,
    ::testing::Values(
        ChoiceCase{"DisplayFirst", false, "valid", nullptr, "window"},
        ChoiceCase{"DisplayBeforeTerminal", true, "valid", nullptr, "window"},
        ChoiceCase{"BadDisplayFallsToTerminal", true, "invalid", nullptr, "terminal"},
        ChoiceCase{"NoDisplayFallsToTerminal", true, "unset", nullptr, "terminal"},
        ChoiceCase{"NeitherWithBadDisplay", false, "invalid", nullptr, "unavailable"},
        ChoiceCase{"NeitherWithoutDisplay", false, "unset", nullptr, "unavailable"},
        ChoiceCase{"ForcedTerminal", true, "valid", "terminal", "terminal"},
        ChoiceCase{"ForcedTerminalWithoutOne", false, "valid", "terminal", "unavailable"},
        ChoiceCase{"ForcedWindow", true, "valid", "window", "window"},
        ChoiceCase{"ForcedWindowWithoutDisplay", true, "invalid", "window", "unavailable"},
        ChoiceCase{"UnknownValueChoosesAsUsual", true, "unset", "bogus", "terminal"}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

const DialogControl kControls[] = {{1, ControlKind::DefaultButton, "O&K", 10, 10, 50, 14}};
const DialogTemplate kTemplate = {"DLGNONE", "Nowhere", 80, 40, "SEGOE UI", 8, kControls, 1};

TEST(NoBackend, DialogIsCancelledAndMessagesGoToStandardError) {
    std::string report = run_without_terminal([](int) {
        unsetenv("DISPLAY");
        unsetenv("TESSARY_DIALOG");
        int calls = 0;
        // With neither display nor terminal, the expected report has result 2 and calls 0: the
        // handler is never called, not even for opening, and 2 is the value an Escape cancel
        // returns in the terminal tests.
        int result = dialog_run(
            &kTemplate, [](Dialog *, int, void *context) { ++*static_cast<int *>(context); },
            &calls);
        std::fprintf(stderr, "result %d calls %d\n", result, calls);
        // The box cannot be shown either, so its title and text are expected on standard error as
        // "title: text", carried back by the pipe.
        dialog_message_box("Firmware Card", "FATAL: 'RomFilename' data inconsistency",
                           MessageIcon::Error);
    });
    EXPECT_NE(report.find("Cannot show the dialog \"Nowhere\": no X display and no terminal"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("result 2 calls 0"), std::string::npos) << report;
    EXPECT_NE(report.find("Firmware Card: FATAL: 'RomFilename' data inconsistency"),
              std::string::npos)
        << report;
}

}  // namespace
