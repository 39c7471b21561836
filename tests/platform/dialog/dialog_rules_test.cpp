// The rules both backends share: where controls go, mnemonics, file filters
// and checks, the terminal chooser's listing, and the fake dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dialog_fake.h"
#include "platform/dialog_layout.h"
#include "platform/dialog_terminal.h"
#include "platform/dialog_text.h"

namespace {

// Gives each test its own directory: mkdtemp fills in the XXXXXX part and creates the directory,
// and the destructor removes it with everything inside.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/dialog_rules_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::string &path() const { return path_; }
    void touch(const std::string &name) const {
        // Opening with "w" creates the file empty, or truncates it if it exists; the stream is
        // closed at once.
        std::fclose(std::fopen((path_ + "/" + name).c_str(), "w"));
    }

private:
    std::string path_;
};

// ---- Layout ----------------------------------------------------------------

struct PixelCase {
    DialogRect units;
    double average_width, height;
    DialogRect pixels;
};

// The expected pixels round each edge and take width and height as differences; e.g.
// {54,14,135,12} at 6.0 by 13.0: left 54*6/4=81, right 189*6/4=283.5 to 284, width 203; top
// 14*13/8=22.75 to 23, bottom 26*13/8=42.25 to 42, height 19 rather than 12*13/8=19.5 rounded
// alone.
TEST(DialogLayout, UnitsToPixels) {
    const PixelCase cases[] = {
        // 4 horizontal units to the average width, 8 vertical to the height.
        {{16, 16, 32, 9}, 6.0, 13.0, {24, 26, 48, 15}},
        {{54, 14, 135, 12}, 6.0, 13.0, {81, 23, 203, 19}},
        {{0, 0, 348, 86}, 6.0, 13.0, {0, 0, 522, 140}},
        // Edges are rounded, so side by side controls never overlap.
        {{1, 1, 1, 1}, 7.0, 15.0, {2, 2, 2, 2}},
        {{2, 2, 1, 1}, 7.0, 15.0, {4, 4, 1, 2}},
    };
    for (const PixelCase &c : cases)
        EXPECT_EQ(dialog_units_to_pixels(c.units, c.average_width, c.height), c.pixels)
            << c.units.x << "," << c.units.y << " " << c.units.width << "x" << c.units.height;
}

struct CellCase {
    DialogControl control;
    DialogRect cells;
};

TEST(DialogLayout, ControlsToCellsOnAWideScreen) {
    const DialogTemplate disk = {"DLGDISKII", "Disk ][", 348, 86, "SEGOE UI", 8, nullptr, 0};
    // A 348 by 86 unit dialog fits 200 by 60 cells at 4 units per column and 8 per row, giving 87
    // columns and 10.75 rows rounded up to 11.
    CellScale scale = cell_scale_for(&disk, 200, 60);
    EXPECT_EQ(scale.units_per_column, 4.0);
    EXPECT_EQ(scale.units_per_row, 8.0);
    EXPECT_EQ(dialog_size_in_cells(&disk, scale), (DialogRect{0, 0, 87, 11}));
    // The expected cells round edges as pixels do; e.g. the first edit box: left 54/4=13.5 to 14,
    // right 189/4=47.25 to 47, width 33; top 14/8=1.75 to 2, bottom 26/8=3.25 to 3, one row.
    const CellCase cases[] = {
        // A label, an edit box and a button laid out side by side share a row
        // although their tops differ by a few units.
        {{0, ControlKind::Label, "Drive &1: ", 16, 16, 32, 9}, {4, 2, 8, 1}},
        {{1, ControlKind::Edit, "", 54, 14, 135, 12}, {14, 2, 33, 1}},
        {{3, ControlKind::Button, "&Browse...", 200, 13, 60, 14}, {50, 2, 15, 1}},
        {{5, ControlKind::Edit, "", 54, 38, 135, 12}, {14, 5, 33, 1}},
        // Two lines of text take two rows.
        {{9, ControlKind::CenteredText, "", 15, 61, 314, 18}, {4, 8, 78, 2}},
        // Radio buttons 10 units apart stay on rows of their own.
        {{3, ControlKind::RadioButton, "", 18, 42, 82, 9}, {5, 5, 20, 1}},
        {{4, ControlKind::RadioButton, "", 18, 52, 42, 9}, {5, 7, 10, 1}},
        {{5, ControlKind::RadioButton, "", 18, 62, 42, 9}, {5, 8, 10, 1}},
    };
    for (const CellCase &c : cases)
        EXPECT_EQ(control_in_cells(c.control, scale), c.cells) << "control " << c.control.id;
}

// At 4 units per column the 361-unit dialog would need more than 78 columns, so columns widen past
// 4 units until it is exactly 78 wide; rows stay at 8 units, 72/8 giving 9.
TEST(DialogLayout, ADialogWiderThanTheScreenIsSqueezedToFit) {
    const DialogTemplate lpt = {"DLGLPT", "LPT Interface", 361, 72, "SEGOE UI", 8, nullptr, 0};
    CellScale scale = cell_scale_for(&lpt, 78, 22);
    EXPECT_GT(scale.units_per_column, 4.0);
    EXPECT_EQ(scale.units_per_row, 8.0);
    DialogRect size = dialog_size_in_cells(&lpt, scale);
    EXPECT_EQ(size.width, 78);
    EXPECT_EQ(size.height, 9);
    DialogControl ok = {5, ControlKind::DefaultButton, "O&K", 287, 10, 60, 14};
    DialogRect cell = control_in_cells(ok, scale);
    // The OK button's right edge sits at unit 347, near the far side, so it must still land inside
    // the squeezed width.
    EXPECT_LE(cell.x + cell.width, size.width);
}

// ---- Text rules --------------------------------------------------------------

TEST(DialogText, Mnemonics) {
    // In these cases "&" marks the next character, "&&" is a literal "&", mnemonic is an index
    // into the shown text and key is lowercased: "Save && &Quit" shows "Save & Quit" with Q at 7;
    // only the first marker counts, and a trailing "&" is dropped, giving -1 and 0.
    struct Case {
        const char *text;
        const char *shown;
        int mnemonic;
        int key;
    } cases[] = {
        {"&Browse...", "Browse...", 0, 'b'},
        {"B&rowse...", "Browse...", 1, 'r'},
        {"O&K", "OK", 1, 'k'},
        {"Drive &1: ", "Drive 1: ", 6, '1'},
        {"Save && &Quit", "Save & Quit", 7, 'q'},
        {"A && B", "A & B", -1, 0},
        {"plain", "plain", -1, 0},
        {"trailing&", "trailing", -1, 0},
        {"&One &Two", "One Two", 0, 'o'},
    };
    for (const Case &c : cases) {
        MnemonicText parsed = parse_mnemonic(c.text);
        EXPECT_EQ(parsed.shown, c.shown) << c.text;
        EXPECT_EQ(parsed.mnemonic, c.mnemonic) << c.text;
        EXPECT_EQ(mnemonic_key(c.text), c.key) << c.text;
    }
}

// Patterns split on commas or semicolons with spaces around them, match case-insensitively and
// must cover the whole name; "*.*" also matches a name without a dot, "?" stands for exactly one
// character, and an empty list matches nothing.
TEST(DialogText, FileFilters) {
    struct Case {
        const char *patterns;
        const char *name;
        bool matches;
    } cases[] = {
        {"*.DSK,*.NIB", "game.dsk", true}, {"*.DSK,*.NIB", "GAME.NIB", true},
        {"*.DSK,*.NIB", "game.Dsk", true}, {"*.DSK,*.NIB", "game.dsk.bak", false},
        {"*.DSK,*.NIB", "dsk", false},     {"*.DSK; *.NIB", "x.nib", true},
        {"*.*", "README", true},           {"*.*", "a.b.c", true},
        {"*.TXT", "printer.txt", true},    {"*.TXT", "printer.txt~", false},
        {"disk?.dsk", "disk6.dsk", true},  {"disk?.dsk", "disk10.dsk", false},
        {"", "anything", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(file_filter_matches(c.patterns, c.name), c.matches)
            << c.patterns << " " << c.name;
}

// The size is the caller's buffer including its NUL, so a path of N characters needs N+1; the
// flags decide what is missing: an absent file passes with only kPathMustExist, and a missing
// parent passes with no flags.
TEST(DialogText, ChosenFileChecks) {
    TempDir dir;
    dir.touch("there.dsk");
    std::string there = dir.path() + "/there.dsk", absent = dir.path() + "/absent.dsk",
                nowhere = dir.path() + "/no/such.dsk";
    struct Case {
        std::string path;
        int flags;
        std::size_t size;
        FileCheck check;
    } cases[] = {
        {there, kPathMustExist | kFileMustExist, 260, FileCheck::Ok},
        {absent, kPathMustExist | kFileMustExist, 260, FileCheck::FileMissing},
        {absent, kPathMustExist, 260, FileCheck::Ok},  // a save: the file may be new
        {nowhere, kPathMustExist, 260, FileCheck::PathMissing},
        {nowhere, 0, 260, FileCheck::Ok},
        {dir.path(), kPathMustExist, 260, FileCheck::IsDirectory},
        {there, kFileMustExist, there.size(), FileCheck::TooLong},  // no room for the NUL
        {there, kFileMustExist, there.size() + 1, FileCheck::Ok},
    };
    for (const Case &c : cases)
        EXPECT_EQ(check_chosen_file(c.path.c_str(), c.flags, c.size), c.check)
            << c.path << " " << c.flags;
    EXPECT_NE(file_check_message(FileCheck::FileMissing, "x").find("File not found."),
              std::string::npos);
}

// Lines break at spaces within the width, a blank line stays as an empty entry, a word longer than
// the width is cut at the width, and empty text still yields one empty line.
TEST(DialogText, WrapText) {
    EXPECT_EQ(wrap_text("The file 'x' could not be opened:\n\nNo such file ($0002)", 20),
              (std::vector<std::string>{"The file 'x' could", "not be opened:", "",
                                        "No such file ($0002)"}));
    EXPECT_EQ(wrap_text("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_EQ(wrap_text("", 10), (std::vector<std::string>{""}));
}

// ---- The terminal chooser's listing -------------------------------------------

TEST(TerminalChooser, ListsDirectoriesThenFilesThroughTheFilter) {
    TempDir dir;
    for (const char *name : {"b.dsk", "A.NIB", "notes.txt", ".hidden.dsk"}) dir.touch(name);
    std::filesystem::create_directory(dir.path() + "/zsub");
    std::filesystem::create_directory(dir.path() + "/.git");
    std::vector<std::string> shown;
    for (const ChooserEntry &e : chooser_list(dir.path(), "*.DSK,*.NIB"))
        shown.push_back(e.name + (e.directory ? "/" : ""));
    EXPECT_EQ(shown, (std::vector<std::string>{"../", "zsub/", "A.NIB", "b.dsk"}));
    shown.clear();
    for (const ChooserEntry &e : chooser_list(dir.path(), "*.*")) shown.push_back(e.name);
    EXPECT_EQ(shown, (std::vector<std::string>{"..", "zsub", "A.NIB", "b.dsk", "notes.txt"}));
    EXPECT_TRUE(chooser_list(dir.path() + "/gone", "*.*").empty());
    EXPECT_EQ(chooser_list("/", "*.*").front().name == "..", false);
}

TEST(TerminalChooser, ResolvesTypedNames) {
    // This sets HOME for the rest of the test process, and "~/" resolves against it.
    setenv("HOME", "/home/user", 1);
    EXPECT_EQ(chooser_resolve("/work", "a.dsk"), "/work/a.dsk");
    EXPECT_EQ(chooser_resolve("/work", "sub/a.dsk"), "/work/sub/a.dsk");
    EXPECT_EQ(chooser_resolve("/work", "/abs/a.dsk"), "/abs/a.dsk");
    EXPECT_EQ(chooser_resolve("/", "a.dsk"), "/a.dsk");
    EXPECT_EQ(chooser_resolve("/work", "~/a.dsk"), "/home/user/a.dsk");
}

// ---- The fake dialog ----------------------------------------------------------

const DialogControl kFakeControls[] = {
    {1, ControlKind::CheckBox, "&Disengage on Reset", 18, 12, 82, 9},
    {3, ControlKind::RadioButton, "&Auto", 18, 42, 82, 9},
    {4, ControlKind::RadioButton, "&On", 18, 52, 42, 9},
    {5, ControlKind::RadioButton, "O&ff", 18, 62, 42, 9},
    {6, ControlKind::DefaultButton, "O&K", 155, 15, 60, 14},
    {9, ControlKind::Edit, "intbasic.rom", 45, 76, 102, 12},
    {10, ControlKind::Button, "&Browse...", 156, 75, 60, 14},
};
const DialogTemplate kFakeTemplate = {"DLGFWCARD", "Firmware Card", 233, 107, "SEGOE UI",
                                      8,           kFakeControls,   7};
const FileFilter kRomFilters[] = {{"ROM Files (*.ROM, *.BIN)", "*.ROM,*.BIN"},
                                  {"All Files (*.*)", "*.*"}};

void fake_handler(Dialog *d, int command, void *) {
    // A 16-byte buffer, so that longer names hit the too-long paths in both the Browse and OK
    // branches.
    char path[16];
    if (command == kDialogOpening) {
        dialog_set_checked(d, 4, true);
    } else if (command == 10) {
        if (dialog_open_file(d, kRomFilters, 2, kPathMustExist | kFileMustExist, path, sizeof path))
            dialog_set_text(d, 9, path);
    } else if (command == 6) {
        // dialog_get_text returns the text's full length, as the terminal test's "text abcxyz 6"
        // shows, so a value of 16 or more means the text did not fit with its NUL.
        if (dialog_get_text(d, 9, path, sizeof path) >= sizeof path)
            dialog_message(d, "Firmware Card", "too long", MessageIcon::Warning);
        else
            dialog_end(d, 0);
    } else if (command == kDialogCancel) {
        dialog_end(d, kDialogCancel);
    }
}

// Open sends the opening command, which checks radio 4; clicking 5 unchecks 4 within the group.
// file_choices are used in order, nullopt as a cancelled chooser, and each request is recorded in
// file_requests.
TEST(FakeDialog, DrivesAHandler) {
    FakeDialog fake;
    fake.open(&kFakeTemplate, fake_handler, nullptr);
    EXPECT_EQ(fake.text(9), "intbasic.rom");
    EXPECT_TRUE(fake.checked(4));
    fake.click(5);
    EXPECT_FALSE(fake.checked(4));
    EXPECT_TRUE(fake.checked(5));
    fake.click(1);
    EXPECT_TRUE(fake.checked(1));
    fake.file_choices.push_back(std::nullopt);
    fake.file_choices.push_back("/r/a.rom");
    fake.file_choices.push_back("/a/path/longer/than/16.rom");
    fake.command(10);
    EXPECT_EQ(fake.text(9), "intbasic.rom");  // cancelled
    fake.command(10);
    EXPECT_EQ(fake.text(9), "/r/a.rom");
    fake.command(10);  // does not fit the handler's buffer: refused
    EXPECT_EQ(fake.text(9), "/r/a.rom");
    ASSERT_EQ(fake.file_requests.size(), 3u);
    EXPECT_FALSE(fake.file_requests[0].save);
    EXPECT_EQ(fake.file_requests[0].flags, kPathMustExist | kFileMustExist);
    EXPECT_EQ(fake.file_requests[0].filters.size(), 2u);
    fake.type(9, "a/name/too/long/for/it.rom");
    // False because the handler answered with a message instead of ending the dialog.
    EXPECT_FALSE(fake.command(6));
    ASSERT_EQ(fake.messages.size(), 1u);
    // Owned since dialog_message was given the dialog.
    EXPECT_TRUE(fake.messages[0].owned);
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Warning);
    fake.type(9, "b.rom");
    EXPECT_TRUE(fake.command(6));
    EXPECT_EQ(fake.result(), 0);
    EXPECT_TRUE(fake.misuse.empty());
    // After the dialog has ended, another command and a text lookup for id 42, which is in no
    // control, are each recorded as misuse rather than failing.
    fake.command(6);
    fake.text(42);
    EXPECT_EQ(fake.misuse.size(), 2u);
}

TEST(FakeDialog, StandsInForDialogRunWhenInstalled) {
    FakeDialog fake;
    {
        // While installed, dialog_run and dialog_message_box go to the fake, and on_run stands in
        // for the user; the fake keeps its records after the scope ends.
        FakeDialog::Installed installed(fake);
        fake.on_run = [](FakeDialog &f) {
            f.click(1);
            f.command(kDialogCancel);
        };
        EXPECT_EQ(dialog_run(&kFakeTemplate, fake_handler, nullptr), kDialogCancel);
        dialog_message_box("Firmware Card", "FATAL: 'RomFilename' data inconsistency",
                           MessageIcon::Error);
    }
    ASSERT_EQ(fake.runs.size(), 1u);
    EXPECT_EQ(fake.runs[0], &kFakeTemplate);
    EXPECT_TRUE(fake.checked(1));
    ASSERT_EQ(fake.messages.size(), 1u);
    // Not owned since dialog_message_box has no dialog to draw over.
    EXPECT_FALSE(fake.messages[0].owned);
    EXPECT_EQ(fake.messages[0].text, "FATAL: 'RomFilename' data inconsistency");
    EXPECT_TRUE(fake.misuse.empty());
}

}  // namespace
