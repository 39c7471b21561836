// The printer card through its exports, printing into real files in a temp
// dir, and its dialog driven through the shared fake dialog.
#include "printer_card.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "card_test_files.h"

#ifdef RIBBON_HAVE_DIALOG
#include "child_process.h"
#include "lpt_dialog.h"
#include "platform/dialog_fake.h"
#endif

namespace {

using card_test::read_file;
using card_test::write_file;

constexpr int kDataPort = 0xC090;  // slot 1

void print_text(const std::string &bytes) {
    for (unsigned char c : bytes) lpt_write16(kDataPort, c);
}

// Printable text of `size` bytes that shows where a cut fell.
std::string page_text(size_t size) {
    std::string text;
    for (size_t line = 0; text.size() < size; ++line) text += "LINE " + std::to_string(line) + "\r";
    text.resize(size);
    return text;
}

int line_count(const std::string &text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class PrinterCardTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (started_) lpt_deinit();
    }
    void start(const std::string &section_lines) {
        write_file("tessary.ini", "[ribbon]\n" + section_lines);
        ASSERT_EQ(lpt_init(), 0);
        started_ = true;
    }
    void stop() {
        lpt_deinit();
        started_ = false;
    }
    card_test::TempWorkDir dir;
    bool started_ = false;
};

TEST_F(PrinterCardTest, DataPortAppendsSevenBitBytes) {
    start("");
    print_text("\xC1\x42\xE1");
    stop();
    EXPECT_EQ(read_file("printer.txt"), "ABa");
}

TEST_F(PrinterCardTest, CarriageReturnsWithAndWithoutLineFeeds) {
    struct Case {
        const char *setting;  // nullptr: no key
        const char *sent;
        const char *written;
    };
    const Case cases[] = {
        {nullptr, "A\x8D", "A\r"},  // the default is off
        {"Off", "A\x8D", "A\r"},       {"oFF", "A\x0D", "A\r"},
        {"On", "A\x8D", "A\r\n"},      {"", "A\x0D", "A\r\n"},  // present but empty: on
        {"yes", "\x8D\x8A", "\r\n\n"},                          // a program's own line feed stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(none)");
        std::remove("printer.txt");
        start(c.setting ? std::string("LineFeeds=") + c.setting + "\n" : "");
        print_text(c.sent);
        stop();
        EXPECT_EQ(read_file("printer.txt"), c.written);
    }
}

TEST_F(PrinterCardTest, OnlyOffsetZeroPrintsAndReadsGiveZero) {
    start("");
    for (int offset = 1; offset < 16; ++offset) lpt_write16(0xC090 + offset, 0xC1);
    for (int offset = 0; offset < 16; ++offset) EXPECT_EQ(lpt_read16(0xC090 + offset), 0);
    EXPECT_EQ(lpt_read2048(0x10), 0);
    EXPECT_EQ(lpt_override_rd(0xD000), -1);
    EXPECT_EQ(lpt_override_wr(0xC090, 1), -1);
    stop();
    EXPECT_EQ(read_file("printer.txt"), "");
}

TEST_F(PrinterCardTest, ResetFlushesAndARestartAppends) {
    write_file("printer.txt", "earlier run\r");
    start("LptFile=printer.txt\n");
    print_text("HELLO\x8D");
    EXPECT_EQ(lpt_reset(), 0);
    EXPECT_EQ(read_file("printer.txt"), "earlier run\rHELLO\r");  // still open
    print_text("AGAIN");
    stop();
    start("LptFile=printer.txt\n");
    print_text("!");
    stop();
    EXPECT_EQ(read_file("printer.txt"), "earlier run\rHELLO\rAGAIN!");
}

TEST_F(PrinterCardTest, SettingsAreWrittenBack) {
    write_file("tessary.ini", "[System]\nCPU=cpu65c02\n[ribbon]\nLineFeeds=\n");
    ASSERT_EQ(lpt_init(), 0);
    lpt_deinit();
    std::string ini = read_file("tessary.ini");
    EXPECT_NE(ini.find("CPU=cpu65c02"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LptFile=printer.txt"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LineFeeds=On"), std::string::npos) << ini;
}

TEST_F(PrinterCardTest, UnopenableFilesAreNamedOnStandardError) {
    std::filesystem::create_directory("folder");
    write_file("locked.txt", "kept");
    bool locked = dir.make_read_only("locked.txt");
    for (const char *name : {"folder", "no/such/dir/p.txt", "locked.txt"}) {
        if (std::string(name) == "locked.txt" && !locked) continue;
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        start(std::string("LptFile=") + name + "\n");
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(name), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        print_text("LOST\x8D");  // dropped, and the card goes on answering
        EXPECT_EQ(lpt_reset(), 0);
        EXPECT_EQ(lpt_read16(kDataPort), 0);
        EXPECT_EQ(lpt_read256(0xC100), lpt_read256(0xC200));
        stop();
    }
    EXPECT_EQ(read_file("locked.txt"), "kept");
}

// A printer file that fails: the first failure is said once, with the
// reason; what is lost after it is counted when the file closes; the
// machine never waits. Bytes go out when 4096 have gathered, at reset and
// at the end.
TEST_F(PrinterCardTest, FailingPrinterFilesAreReportedOnceAndNeverHangTheMachine) {
    ASSERT_EQ(mkfifo("unread.fifo", 0600), 0);
    ASSERT_EQ(mkfifo("stalled.fifo", 0600), 0);
    // A reader that never reads: the pipe fills and then refuses bytes.
    int reader = open("stalled.fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct Case {
        const char *file;
        size_t printed;
        const char *reason;
        int lines;  // the report, and the count of lost bytes when there is one
    };
    const Case cases[] = {
        {"/dev/full", 10000, "No space left on device", 2},
        {"unread.fifo", 10000, "nobody reads", 1},  // refused at once: nothing to count
        {"stalled.fifo", 200000, "nobody reads", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        start(std::string("LptFile=") + c.file + "\n");
        print_text(page_text(c.printed));
        lpt_reset();
        print_text("MORE\r");
        stop();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line_count(errors), c.lines) << errors;
        std::string first = errors.substr(0, errors.find('\n'));
        EXPECT_NE(first.find(c.file), std::string::npos) << first;
        EXPECT_NE(first.find(c.reason), std::string::npos) << first;
        if (c.lines == 2) {
            EXPECT_NE(errors.find("lost in all"), std::string::npos) << errors;
        }
    }
    // What did reach the stalled reader is the start of the page, unbroken.
    std::string arrived;
    char chunk[4096];
    for (ssize_t got; (got = read(reader, chunk, sizeof chunk)) > 0;) arrived.append(chunk, got);
    close(reader);
    EXPECT_GT(arrived.size(), 0u);
    EXPECT_EQ(arrived, page_text(200000).substr(0, arrived.size()));
    EXPECT_TRUE(std::filesystem::is_fifo("unread.fifo"));
}

// A full file system: the process may not grow files past 8K, so writes
// past that point fail (EFBIG here, as ENOSPC on a full disk). In a child
// process of its own so that the limit stays there.
TEST_F(PrinterCardTest, AFullFileSystemIsReportedAndWhatFitIsKept) {
    write_file("tessary.ini", "[ribbon]\nLptFile=printer.txt\n");
    const test_support::ChildRun run = test_support::run_in_child([&] {
        test_support::limit_file_size(8192);
        lpt_init();
        print_text(page_text(20000));
        lpt_deinit();
        return 0;
    });
    const std::string &errors = run.errors;
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(line_count(errors), 2) << errors;
    EXPECT_NE(errors.find("could not write to 'printer.txt': File too large"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("11808 printed bytes lost in all"), std::string::npos) << errors;
    EXPECT_EQ(read_file("printer.txt"), page_text(8192));
}

TEST_F(PrinterCardTest, SettingsFilesThatCannotBeWrittenAreReportedAndKept) {
    write_file("tessary.ini", "[ribbon]\nLptFile=out.txt\n");
    bool locked = dir.make_read_only("tessary.ini");
    if (!locked) GTEST_SKIP() << "files stay writable here";
    ASSERT_EQ(lpt_init(), 0);
    print_text("A");
    testing::internal::CaptureStderr();
    lpt_deinit();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("could not save settings"), std::string::npos) << errors;
    EXPECT_EQ(read_file("tessary.ini"), "[ribbon]\nLptFile=out.txt\n");
    EXPECT_EQ(read_file("out.txt"), "A");  // printing does not suffer
}

std::vector<uint8_t> saved_state() {
    int size = lpt_statesize();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    if (size <= 0 || lpt_statesave(bytes.data(), size) != 0) bytes.clear();
    return bytes;
}

int load(const std::vector<uint8_t> &bytes) {
    return lpt_stateload(bytes.data(), static_cast<int>(bytes.size()));
}

// A card restored from another's state prints as that one would: into its
// file, with its line feeds. What was printed stays printed, on both sides
// of the restore.
TEST_F(PrinterCardTest, RestoredCardPrintsWhereTheSavedOneDid) {
    start("LptFile=a.txt\nLineFeeds=On\n");
    print_text("AB\r");
    std::vector<uint8_t> state = saved_state();
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(read_file("a.txt"), "AB\r\n");  // saving wrote out what was gathered
    print_text("CD\r");
    stop();

    start("LptFile=b.txt\nLineFeeds=Off\n");
    print_text("xy\r");
    ASSERT_EQ(load(state), 0);
    EXPECT_EQ(saved_state(), state);
    print_text("EF\r");
    stop();
    EXPECT_EQ(read_file("a.txt"), "AB\r\nCD\r\nEF\r\n");
    EXPECT_EQ(read_file("b.txt"), "xy\r");
    EXPECT_NE(read_file("tessary.ini").find("LptFile=a.txt"), std::string::npos);
}

TEST_F(PrinterCardTest, RefusedStateLeavesTheCardAsItWas) {
    start("LptFile=a.txt\nLineFeeds=On\n");
    const std::vector<uint8_t> good = saved_state();
    ASSERT_EQ(good.size(), 6u + 2 + 5 + 1);
    struct Damage {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> apply;
    };
    const Damage damages[] = {
        {"one byte short", [](std::vector<uint8_t> &s) { s.pop_back(); }},
        {"one byte long", [](std::vector<uint8_t> &s) { s.push_back(0); }},
        {"another card's tag", [](std::vector<uint8_t> &s) { s[0] = 'X'; }},
        {"another version", [](std::vector<uint8_t> &s) { s[4] = 2; }},
        {"a line feed option of 2", [](std::vector<uint8_t> &s) { s.back() = 2; }},
        {"a NUL in the name", [](std::vector<uint8_t> &s) { s[9] = 0; }},
        {"a name longer than 259 characters",
         [](std::vector<uint8_t> &s) {
             s.resize(6);
             s.push_back(4), s.push_back(1);  // 260
             s.insert(s.end(), 260, 'n');
             s.push_back(0);
         }},
    };
    stop();
    start("LptFile=b.txt\n");
    const std::vector<uint8_t> before = saved_state();
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = good;
        d.apply(bad);
        EXPECT_NE(load(bad), 0);
        EXPECT_EQ(saved_state(), before);
    }
    print_text("Z\r");
    stop();
    EXPECT_EQ(read_file("b.txt"), "Z\r");
}

TEST(PrinterCardRom, HoldsTheAssembledDriver) {
    std::string driver = read_file(RIBBON_DRIVER_BIN);
    ASSERT_EQ(driver.size(), 256u);
    for (int offset = 0; offset < 256; ++offset) {
        EXPECT_EQ(lpt_read256(0xC100 + offset), static_cast<uint8_t>(driver[offset]));
        EXPECT_EQ(lpt_read256(0xC700 + offset), static_cast<uint8_t>(driver[offset]));
    }
    // Entered first at $Cs00 and from then on at $Cs02; nothing there may look
    // like the ID bytes of a boot device ($Cs01 = $20, $Cs03 = $00, $Cs05 = $03).
    EXPECT_FALSE(driver[1] == 0x20 && driver[3] == 0x00 && driver[5] == 0x03);
}

#ifdef RIBBON_HAVE_DIALOG

class LptDialogTest : public PrinterCardTest {
protected:
    FakeDialog fake;
    FakeDialog::Installed installed{fake};
};

TEST_F(LptDialogTest, OpensWithTheCurrentSettings) {
    start("LptFile=listing.txt\nLineFeeds=On\n");
    fake.on_run = [](FakeDialog &f) {
        EXPECT_EQ(f.text(ribbon::kFileEdit), "listing.txt");
        EXPECT_TRUE(f.checked(ribbon::kLinefeedBox));
        f.command(kDialogCancel);
    };
    EXPECT_EQ(lpt_config(), kDialogCancel);
    ASSERT_EQ(fake.runs.size(), 1u);
    EXPECT_STREQ(fake.runs[0]->name, "DLGLPT");
    EXPECT_STREQ(fake.runs[0]->caption, "LPT Interface");
    EXPECT_TRUE(fake.misuse.empty());
}

TEST_F(LptDialogTest, OkSwitchesFileAndLineFeedsAtOnce) {
    start("");
    print_text("FIRST\x8D");
    fake.on_run = [](FakeDialog &f) {
        f.type(ribbon::kFileEdit, "second.txt");
        f.click(ribbon::kLinefeedBox);
        f.command(ribbon::kOkButton);
    };
    EXPECT_EQ(lpt_config(), ribbon::kDialogOk);
    EXPECT_EQ(read_file("printer.txt"), "FIRST\r");  // closed, so flushed
    print_text("NEXT\x8D");
    stop();
    EXPECT_EQ(read_file("second.txt"), "NEXT\r\n");
    std::string ini = read_file("tessary.ini");
    EXPECT_NE(ini.find("LptFile=second.txt"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LineFeeds=On"), std::string::npos) << ini;
    EXPECT_TRUE(fake.misuse.empty());
}

TEST_F(LptDialogTest, CancelAndEscapeChangeNothing) {
    start("");
    for (int command : {static_cast<int>(ribbon::kCancelButton), kDialogCancel}) {
        fake.on_run = [command](FakeDialog &f) {
            f.type(ribbon::kFileEdit, "other.txt");
            f.click(ribbon::kLinefeedBox);
            f.command(command);
        };
        EXPECT_EQ(lpt_config(), kDialogCancel);
    }
    print_text("X\x8D");
    stop();
    EXPECT_EQ(read_file("printer.txt"), "X\r");
    EXPECT_FALSE(card_test::exists("other.txt"));
}

TEST_F(LptDialogTest, BrowseAsksForASaveFileAndFillsTheName) {
    start("");
    std::string chosen = dir.path("chosen.txt");
    fake.file_choices.push_back(chosen);
    fake.file_choices.push_back(std::nullopt);  // the second browse is cancelled
    fake.on_run = [&](FakeDialog &f) {
        f.command(ribbon::kBrowseButton);
        EXPECT_EQ(f.text(ribbon::kFileEdit), chosen);
        f.command(ribbon::kBrowseButton);
        EXPECT_EQ(f.text(ribbon::kFileEdit), chosen);
        f.command(kDialogCancel);
    };
    lpt_config();
    ASSERT_EQ(fake.file_requests.size(), 2u);
    const FakeFileRequest &request = fake.file_requests[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.flags, kPathMustExist);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_STREQ(request.filters[0].description, "Text Files (*.TXT)");
    EXPECT_STREQ(request.filters[0].patterns, "*.TXT");
    EXPECT_STREQ(request.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(request.path_size, 260u);
}

TEST_F(LptDialogTest, BadNamesAfterOk) {
    start("");
    std::filesystem::create_directory("folder");
    // A name that cannot be opened closes the dialog, says so on standard
    // error, and printing is dropped until a good name is given.
    fake.on_run = [](FakeDialog &f) {
        f.type(ribbon::kFileEdit, "folder");
        f.command(ribbon::kOkButton);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(lpt_config(), ribbon::kDialogOk);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("'folder'"), std::string::npos) << errors;
    ASSERT_EQ(fake.messages.size(), 1u);  // and in the dialog, over it
    EXPECT_NE(fake.messages[0].text.find("'folder'"), std::string::npos);
    EXPECT_TRUE(fake.messages[0].owned);
    fake.messages.clear();
    print_text("DROPPED");
    EXPECT_EQ(lpt_reset(), 0);

    // A name longer than the card keeps is refused; the dialog stays open.
    std::string too_long(260, 'n');
    fake.on_run = [&](FakeDialog &f) {
        f.type(ribbon::kFileEdit, too_long);
        EXPECT_FALSE(f.command(ribbon::kOkButton));
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0].caption, "LPT Interface");
        EXPECT_TRUE(f.messages[0].owned);
        f.type(ribbon::kFileEdit, "good.txt");
        EXPECT_TRUE(f.command(ribbon::kOkButton));
    };
    lpt_config();
    print_text("KEPT");
    stop();
    EXPECT_EQ(read_file("good.txt"), "KEPT");
    EXPECT_TRUE(fake.misuse.empty());
}

TEST_F(LptDialogTest, AFailureWhileTheDialogIsOpenIsShownInIt) {
    start("LptFile=/dev/full\n");
    print_text("WAITING\r");  // not written yet: the dialog's OK closes the file
    fake.on_run = [](FakeDialog &f) {
        f.type(ribbon::kFileEdit, "after.txt");
        f.command(ribbon::kOkButton);
    };
    testing::internal::CaptureStderr();
    lpt_config();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
    ASSERT_GE(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, "LPT Interface");
    EXPECT_NE(fake.messages[0].text.find("/dev/full"), std::string::npos);
    EXPECT_TRUE(fake.messages[0].owned);
    // Closed, the dialog shows nothing more: later failures go to standard error.
    size_t shown = fake.messages.size();
    stop();
    start("LptFile=/dev/full\n");
    print_text("LATER\r");
    testing::internal::CaptureStderr();
    stop();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/dev/full"), std::string::npos);
    EXPECT_EQ(fake.messages.size(), shown);
    EXPECT_TRUE(fake.misuse.empty());
}

#endif  // RIBBON_HAVE_DIALOG

}  // namespace
