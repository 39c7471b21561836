// The window backend under a virtual X display (the test runs in xvfb-run).
// The test plays the user with FLTK's own event delivery: a timeout in the
// dialog's event loop finds the modal window and hands it key events.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_window.h"

namespace {

// Dialog ids skip 2 and 9, and the handler dispatches on these ids: 1 is the edit box, 3 Browse, 4
// the check box, 5 and 6 the radio pair, 7 OK, 8 Cancel and 10 Tell. The letter after each '&' is
// what alt() presses, for example 'b' for Browse and 'k' for OK.
const DialogControl kControls[] = {
    {0, ControlKind::Label, "&Name:", 8, 10, 30, 9},
    {1, ControlKind::Edit, "abc", 40, 8, 100, 12},
    {3, ControlKind::Button, "&Browse...", 150, 7, 60, 14},
    {4, ControlKind::CheckBox, "&Lights", 8, 28, 80, 9},
    {5, ControlKind::RadioButton, "&Auto", 8, 40, 60, 9},
    {6, ControlKind::RadioButton, "&On", 8, 50, 60, 9},
    {7, ControlKind::DefaultButton, "O&K", 220, 7, 50, 14},
    {8, ControlKind::Button, "&Cancel", 220, 27, 50, 14},
    {10, ControlKind::Button, "&Tell", 220, 47, 50, 14},
    {11, ControlKind::CenteredText, "Line one\nLine && two", 10, 64, 260, 18},
};
// The caption "Test Dialog" is what script steps match against the modal window's label. The
// control count is taken from the array size, so adding a control to kControls needs no change
// here.
const DialogTemplate kTemplate = {
    "DLGTEST",  "Test Dialog",
    280,        86,
    "SEGOE UI", 8,
    kControls,  static_cast<int>(sizeof kControls / sizeof kControls[0])};
// Each pair is a description and a comma-separated pattern list. The FltkFilterList test shows
// this pair turning into "Disk Images ({*.DSK,*.NIB})\tAll Files (*)".
const FileFilter kFilters[] = {{"Disk Images (*.DSK, *.NIB)", "*.DSK,*.NIB"},
                               {"All Files (*.*)", "*.*"}};

// Filled by the handler while the dialog is up and checked by the tests after dialog_run has
// returned.
struct Log {
    std::vector<int> commands;
    std::string text;
    bool lights = false, radio_on = false;
    std::string chosen;
};

// Called once per command id, and every call is recorded, so tests can assert the exact sequence.
// Only 7, 8 and kDialogCancel end the dialog, and each passes its own id as the result. Browse
// writes a chosen path into the edit box, so a later OK reads it back as the text. Tell opens a
// message box owned by the dialog and leaves the dialog running.
void handler(Dialog *d, int command, void *context) {
    Log &log = *static_cast<Log *>(context);
    log.commands.push_back(command);
    if (command == kDialogOpening) {
        // Auto starts out checked. Alt-o then selects On, which checks that the radio buttons act
        // as one group.
        dialog_set_checked(d, 5, true);
    } else if (command == 7) {
        char text[64];
        // Reading happens on OK, before dialog_end, while the controls still exist; the buffer
        // size bounds the copy.
        dialog_get_text(d, 1, text, sizeof text);
        log.text = text;
        log.lights = dialog_is_checked(d, 4);
        log.radio_on = dialog_is_checked(d, 6);
        dialog_end(d, 7);
    } else if (command == 8 || command == kDialogCancel) {
        dialog_end(d, command);
    } else if (command == 3) {
        char path[260];
        if (dialog_open_file(d, kFilters, 2, kPathMustExist | kFileMustExist, path, sizeof path)) {
            log.chosen = path;
            dialog_set_text(d, 1, path);
        }
    } else if (command == 10) {
        dialog_message(d, "Told", "Hello from the handler.", MessageIcon::Error);
    }
}

// ---- Playing the user --------------------------------------------------------

// Steps run one per turn of the event loop, each once the modal window it
// expects (by caption) is up and, where given, once what it needs is true.
// The window alone is not enough when a step closes a nested window: the
// outer one is modal again at once, while the code that opened the nested
// one has yet to return and act on its result.
struct Step {
    std::string caption;
    std::function<void(Fl_Window *)> act;
    std::function<bool()> ready = nullptr;
};
// next is the index of the step waiting to run; seen_windows records, in order, the caption of
// every window a step acted on.
struct Script {
    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<std::string> seen_windows;
};
// The FLTK timeout gets only a void pointer, so run_script reads its script from here. It is null
// outside run_with, which makes a stray timeout do nothing.
Script *script;

// The call stops re-arming once every step has run, and then the polling ends. A window that is
// not up yet, or not yet ready, just means another try 0.01 s later.
void run_script(void *) {
    if (!script || script->next >= script->steps.size()) return;
    // Armed again first: a step may open a nested modal window.
    Fl::repeat_timeout(0.01, run_script);
    Fl_Window *window = Fl::modal();
    const Step &step = script->steps[script->next];
    if (window && window->shown() && window->label() && step.caption == window->label() &&
        (!step.ready || step.ready())) {
        script->seen_windows.push_back(window->label());
        // next is advanced before act because act may open a nested modal window that runs its own
        // event loop. The timeouts fired inside that loop must already see the following step.
        script->next++;
        step.act(window);
    }
}

int run_with(Script &s, const std::function<int()> &body) {
    script = &s;
    // A zero delay makes the first check run as soon as body's modal loop starts turning, because
    // body blocks until the dialog ends.
    Fl::add_timeout(0.0, run_script);
    int result = body();
    Fl::remove_timeout(run_script);
    script = nullptr;
    return result;
}

// Fills FLTK's global event fields and dispatches the event as if the display had delivered it.
// e_state is cleared afterwards so a modifier such as Alt does not stick to later events.
void key(Fl_Window *window, int keysym, const char *text = "", int state = 0) {
    Fl::e_keysym = keysym;
    Fl::e_text = const_cast<char *>(text);
    Fl::e_length = static_cast<int>(std::strlen(text));
    Fl::e_state = state;
    Fl::handle(FL_KEYBOARD, window);
    Fl::e_state = 0;
}

// The keysym is the plain letter with FL_ALT held, and the event text carries the same letter.
void alt(Fl_Window *window, char letter) {
    char text[2] = {letter, 0};
    key(window, letter, text, FL_ALT);
}

// Searches depth-first in child order and returns the first widget of type T that passes match, or
// null. With T = Fl_Widget and a match function, it serves as a general lookup.
template <typename T>
T *find_widget(Fl_Group *group, const std::function<bool(T *)> &match = nullptr) {
    for (int i = 0; i < group->children(); ++i) {
        Fl_Widget *child = group->child(i);
        if (auto *t = dynamic_cast<T *>(child); t && (!match || match(t))) return t;
        if (auto *inner = child->as_group())
            if (T *t = find_widget<T>(inner, match)) return t;
    }
    return nullptr;
}

// Compares the label exactly, '&' included, as written in the template.
Fl_Widget *labelled(Fl_Window *window, const char *label) {
    return find_widget<Fl_Widget>(
        window, [&](Fl_Widget *w) { return w->label() && std::strcmp(w->label(), label) == 0; });
}

// After a dialog ends, no window may remain shown, nothing may remain modal and no widget callback
// may remain queued.
void expect_nothing_left() {
    EXPECT_EQ(Fl::first_window(), nullptr);
    EXPECT_EQ(Fl::modal(), nullptr);
    EXPECT_EQ(Fl::readqueue(), nullptr);
}

class WindowDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        // The window backend is chosen through TESSARY_DIALOG before any dialog runs.
        setenv("TESSARY_DIALOG", "window", 1);
        char pattern[] = "/tmp/dialog_window_XXXXXX";
        dir_ = mkdtemp(pattern);
        // FLTK's chooser keeps its preferences under $HOME.
        setenv("HOME", dir_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Returns whatever code the handler passed to dialog_end.
    int run(Script &s, Log &log) {
        return run_with(s, [&] { return dialog_run(&kTemplate, handler, &log); });
    }
    std::string dir_;
};

TEST_F(WindowDialog, TypingTabSpaceAndEnter) {
    Log log;
    Script s;
    s.steps.push_back({"Test Dialog", [](Fl_Window *w) {
                           // The edit box holds the template's text; the
                           // cursor goes to its end and "x" is typed.
                           auto *input = find_widget<Fl_Input>(w);
                           ASSERT_NE(input, nullptr);
                           EXPECT_STREQ(input->value(), "abc");
                           input->take_focus();
                           input->position(3);
                           // Typed with the cursor placed at position 3, the end of "abc", which
                           // gives "abcx".
                           key(w, 'x', "x");
                           // Tab past Browse to the check box; Space checks it.
                           key(w, FL_Tab, "\t");
                           // Two Tabs move focus from the edit box through Browse to Lights.
                           key(w, FL_Tab, "\t");
                           EXPECT_EQ(Fl::focus(), labelled(w, "&Lights"));
                           key(w, ' ', " ");
                           // A radio button's mnemonic chooses it.
                           alt(w, 'o');
                           // Enter while focus is on a radio button presses the default button
                           // O&K, giving command 7.
                           key(w, FL_Enter, "\r");
                       }});
    EXPECT_EQ(run(s, log), 7);
    // Tab, Space and Alt-o send no commands to the handler; only opening and OK appear.
    EXPECT_EQ(log.commands, (std::vector<int>{kDialogOpening, 7}));
    EXPECT_EQ(log.text, "abcx");
    EXPECT_TRUE(log.lights);
    EXPECT_TRUE(log.radio_on);
    expect_nothing_left();
}

TEST_F(WindowDialog, EscapeAndTheCloseBoxSendCancel) {
    for (bool close_box : {false, true}) {
        Log log;
        Script s;
        s.steps.push_back({"Test Dialog", [close_box](Fl_Window *w) {
                               if (close_box)
                                   w->do_callback();  // what the window manager's close does
                               else
                                   key(w, FL_Escape, "\x1b");
                           }});
        // Escape and the close box both end up as kDialogCancel, which the handler passes to
        // dialog_end.
        EXPECT_EQ(run(s, log), kDialogCancel);
        EXPECT_EQ(log.commands, (std::vector<int>{kDialogOpening, kDialogCancel}));
        expect_nothing_left();
    }
}

TEST_F(WindowDialog, MnemonicsAndEnterOnAFocusedButton) {
    Log log;
    Script s;
    s.steps.push_back({"Test Dialog", [](Fl_Window *w) {
                           // A label's mnemonic moves to the edit box after it.
                           labelled(w, "&Cancel")->take_focus();
                           alt(w, 'n');
                           EXPECT_EQ(Fl::focus(), find_widget<Fl_Input>(w));
                           // Enter on a focused push button presses that one.
                           labelled(w, "&Cancel")->take_focus();
                           key(w, FL_Enter, "\r");
                       }});
    // The result is 8, not 7: Enter went to the focused Cancel rather than the default button.
    EXPECT_EQ(run(s, log), 8);
    expect_nothing_left();
}

TEST_F(WindowDialog, OwnedMessageBoxOverTheDialog) {
    Log log;
    Script s;
    s.steps.push_back({"Test Dialog", [](Fl_Window *w) { alt(w, 't'); }});
    s.steps.push_back({"Told", [](Fl_Window *w) {
                           EXPECT_NE(labelled(w, "Hello from the handler."), nullptr);
                           EXPECT_NE(labelled(w, "X"), nullptr);  // the error mark
                           key(w, FL_Enter, "\r");
                       }});
    s.steps.push_back({"Test Dialog", [](Fl_Window *w) { alt(w, 'c'); }});
    EXPECT_EQ(run(s, log), 8);
    EXPECT_EQ(log.commands, (std::vector<int>{kDialogOpening, 10, 8}));
    // After the message box closes, the dialog is modal again and is matched a second time.
    EXPECT_EQ(s.seen_windows, (std::vector<std::string>{"Test Dialog", "Told", "Test Dialog"}));
    expect_nothing_left();
}

TEST_F(WindowDialog, FileChooserFiltersAndChecksTheChoice) {
    for (const char *name : {"one.dsk", "TWO.NIB", "notes.txt"})
        std::fclose(std::fopen((dir_ + "/" + name).c_str(), "w"));
    std::string cwd = std::filesystem::current_path();
    // The chooser is expected to list the current directory, so the test moves into the one
    // holding the three files. It moves back right after the run.
    std::filesystem::current_path(dir_);
    std::string missing = dir_ + "/missing.dsk", two = dir_ + "/TWO.NIB";
    Log log;
    Script s;
    auto choose = [](const std::string &path) {
        return [path](Fl_Window *w) {
            auto *input = find_widget<Fl_Input>(w);
            ASSERT_NE(input, nullptr);
            input->value(path.c_str());
            // Pressing the chooser's return button accepts the name typed into its input.
            find_widget<Fl_Return_Button>(w)->do_callback();
        };
    };
    s.steps.push_back({"Test Dialog", [](Fl_Window *w) { alt(w, 'b'); }});
    s.steps.push_back(
        {"Open", [](Fl_Window *w) {
             auto *browser = find_widget<Fl_File_Browser>(w);
             ASSERT_NE(browser, nullptr);
             std::vector<std::string> listed;
             for (int i = 1; i <= browser->size(); ++i) listed.push_back(browser->text(i));
             EXPECT_NE(std::find(listed.begin(), listed.end(), "one.dsk"), listed.end());
             EXPECT_NE(std::find(listed.begin(), listed.end(), "TWO.NIB"), listed.end());
             // One filter matches both "one.dsk" and "TWO.NIB" despite their different case, while
             // notes.txt stays hidden.
             EXPECT_EQ(std::find(listed.begin(), listed.end(), "notes.txt"), listed.end());
             EXPECT_STREQ(find_widget<Fl_Choice>(w)->text(), "Disk Images ({*.DSK,*.NIB})");
         }});
    // kFileMustExist makes the chooser refuse this name. The refusal comes up in a window the next
    // step also finds by the caption "Open", and Enter there returns to the chooser.
    s.steps.push_back({"Open", choose(missing)});
    s.steps.push_back(
        {"Open", [](Fl_Window *w) {
             // The refusal: the file must exist.
             EXPECT_NE(find_widget<Fl_Widget>(w,
                                              [](Fl_Widget *x) {
                                                  return x->label() &&
                                                         std::strstr(x->label(), "File not found.");
                                              }),
                       nullptr);
             key(w, FL_Enter, "\r");
         }});
    s.steps.push_back({"Open", choose(two)});
    // OK only once the chooser has returned and the handler has the path.
    s.steps.push_back(
        {"Test Dialog", [](Fl_Window *w) { alt(w, 'k'); }, [&log] { return !log.chosen.empty(); }});
    int result = run(s, log);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(log.chosen, two);
    EXPECT_EQ(log.text, two);
    // Confirms every step ran, so the dialog did not end before the script finished.
    EXPECT_EQ(s.next, s.steps.size());
    expect_nothing_left();
}

TEST_F(WindowDialog, MessageBoxWithoutOwner) {
    Script s;
    s.steps.push_back({"Firmware Card", [](Fl_Window *w) {
                           EXPECT_NE(labelled(w, "FATAL: 'RomFilename' data inconsistency"),
                                     nullptr);
                           key(w, FL_Escape, "\x1b");
                       }});
    // The message box has no owner dialog, so body returns 0 itself once the box is dismissed.
    run_with(s, [] {
        dialog_message_box("Firmware Card", "FATAL: 'RomFilename' data inconsistency",
                           MessageIcon::Error);
        return 0;
    });
    EXPECT_EQ(s.next, 1u);
    expect_nothing_left();
}

TEST_F(WindowDialog, FromAModuleLoadedAtRunTime) {
    // The second round shows that a dialog can be opened again from the same loaded module after
    // the first has closed.
    void *module = dlopen(DIALOG_FIXTURE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto show = reinterpret_cast<int (*)()>(dlsym(module, "fixture_show_dialog"));
    ASSERT_NE(show, nullptr);
    for (int round = 0; round < 2; ++round) {
        Script s;
        s.steps.push_back({"Fixture", [](Fl_Window *w) { key(w, FL_Enter, "\r"); }});
        EXPECT_EQ(run_with(s, show), 1);
        expect_nothing_left();
    }
}

TEST(FltkFilterList, PatternsInFltkNotation) {
    // Patterns are comma-joined and braced only when there are several, "*.*" becomes "*", and
    // entries are separated by a tab. An empty list gives an empty string.
    EXPECT_EQ(fltk_filter_list(kFilters, 2), "Disk Images ({*.DSK,*.NIB})\tAll Files (*)");
    const FileFilter text[] = {{"Text Files (*.TXT)", "*.TXT"}};
    EXPECT_EQ(fltk_filter_list(text, 1), "Text Files (*.TXT)");
    EXPECT_EQ(fltk_filter_list(nullptr, 0), "");
}

}  // namespace
