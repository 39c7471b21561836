// What the terminal shows for the Apple text page: the real quillon.so in a
// tmux pane, read back cell by cell with its colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console_session.h"

namespace {

using quillon_test::ConsoleSession;
using quillon_test::ShownCell;

// The PC console colours of text as the console picks them from a 256-colour
// table.
constexpr int kPalette[16] = {16,  18, 28, 30, 88,  90,  100, 250,
                              244, 21, 46, 51, 196, 201, 226, 231};
constexpr int kGrey = kPalette[7];
constexpr int kBlack = kPalette[0];
// The machine's low-resolution colours there: the entries of the colour cube
// and grey ramp nearest to black, magenta, dark blue, purple, dark green,
// grey, medium blue, light blue, brown, orange, grey, pink, green, yellow,
// aquamarine and white of a colour monitor.
constexpr int kMachine[16] = {16, 161, 18,  164, 28, 240, 21, 75,
                              94, 202, 248, 210, 40, 226, 84, 231};

struct Expected {
    const char *text;
    int foreground;
    int background;
};

// A low-resolution byte's two blocks: the top in the low nibble's colour on
// the bottom's; one colour fills the cell.
Expected blocks(unsigned byte) {
    const int top = kMachine[byte & 0x0F];
    const int bottom = kMachine[byte >> 4];
    if ((byte & 0x0F) == byte >> 4) return {"█", top, kMachine[0]};
    return {"▀", top, bottom};
}

void expect_cell(ConsoleSession &session, int column, int row, Expected e,
                 const std::string &what) {
    const ShownCell cell = session.cell(column, row);
    EXPECT_EQ(cell.text, e.text) << what << " at " << column << "," << row;
    EXPECT_EQ(cell.foreground, e.foreground) << what << " at " << column << "," << row;
    EXPECT_EQ(cell.background, e.background) << what << " at " << column << "," << row;
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

void poke(ConsoleSession &s, unsigned address, unsigned value) {
    s.send("poke " + hex(address) + " " + hex(value));
}

struct TextByte {
    unsigned byte;
    int iie;
    int altcharset;
    Expected shown;
};

TEST(QuillonDisplay, TextBytesShowByTheirCharacterClass) {
    const TextByte table[] = {
        {0xC1, 0, 0, {"A", kGrey, kBlack}}, {0xE1, 0, 0, {"a", kGrey, kBlack}},
        {0x81, 0, 0, {"A", kGrey, kBlack}}, {0xA0, 0, 0, {" ", kGrey, kBlack}},
        {0x01, 0, 0, {"A", kBlack, kGrey}}, {0x41, 0, 0, {"A", kBlack, kGrey}},
        {0x21, 0, 0, {"!", kBlack, kGrey}}, {0x61, 0, 0, {"!", kBlack, kGrey}},
        {0x7F, 0, 0, {"?", kBlack, kGrey}}, {0xFF, 0, 0, {"▒", kGrey, kBlack}},
        {0x61, 1, 0, {"!", kBlack, kGrey}}, {0x61, 1, 1, {"a", kBlack, kGrey}},
        {0x7F, 1, 1, {"▒", kBlack, kGrey}}, {0xFF, 1, 1, {"▒", kGrey, kBlack}},
    };
    for (int iie = 0; iie <= 1; ++iie) {
        ConsoleSession s;
        s.send("init " + std::to_string(iie));
        s.send("out 51");  // text
        int column = 0;
        for (const TextByte &t : table) {
            if (t.iie != iie) continue;
            if (t.altcharset) s.send("set altcharset 80");
            poke(s, 0x400 + column, t.byte);
            s.sync();
            expect_cell(s, column, 0, t.shown,
                        "byte $" + hex(t.byte) + (t.altcharset ? " ALTCHARSET" : ""));
            ++column;
        }
    }
}

TEST(QuillonDisplay, LowResolutionBytesShowBothBlocksInTheMachineColours) {
    ConsoleSession s;
    s.send("init 0");  // graphics after start-up
    const unsigned bytes[] = {0x00, 0x1E, 0xF0, 0x0F, 0xA5, 0x77, 0x3C, 0xD9, 0x86, 0x42, 0xB1};
    constexpr int kCount = sizeof bytes / sizeof bytes[0];
    for (int i = 0; i < kCount; ++i) poke(s, 0x400 + i, bytes[i]);
    s.sync();
    for (int i = 0; i < kCount; ++i)
        expect_cell(s, i, 0, blocks(bytes[i]), "lo-res $" + hex(bytes[i]));
}

TEST(QuillonDisplay, MixedModeKeepsTheBottomFourRowsText) {
    ConsoleSession s;
    s.send("init 0");
    s.send("out 53");      // mixed
    poke(s, 0x450, 0xC2);  // row 16
    poke(s, 0x650, 0xC1);  // row 20
    poke(s, 0x6D0, 0xC1);  // row 21
    s.sync();
    // $450 is row 16, $650 row 20, $6D0 row 21 (rows 16-23 start at $450 + $80·k).
    expect_cell(s, 0, 16, blocks(0xC2), "row 16 is graphics");
    expect_cell(s, 0, 20, {"A", kGrey, kBlack}, "row 20 is text");
    expect_cell(s, 0, 21, {"A", kGrey, kBlack}, "row 21 is text");
}

TEST(QuillonDisplay, TheShownPageIsRedrawnWhicheverPageIsWritten) {
    ConsoleSession s;
    s.send("init 0");
    s.send("out 51");
    poke(s, 0x400, 0xC1);
    poke(s, 0x800, 0xC2);  // page 2, not shown: the cell keeps showing page 1
    s.sync();
    expect_cell(s, 0, 0, {"A", kGrey, kBlack}, "page 1 shown");
    s.send("out 55");
    s.sync();
    expect_cell(s, 0, 0, {"B", kGrey, kBlack}, "page 2 shown");
    EXPECT_EQ(s.send("state"), "text=0 mixed=0 page2=0 hires=0 open=00 solid=00")
        << "II Plus keeps MachineState";
}

TEST(QuillonDisplay, ScreenHolesAreNeverDrawn) {
    ConsoleSession s;
    s.send("init 0");
    s.send("out 51");
    s.sync();
    const auto before = s.terminal().screen();
    for (unsigned hole = 0x478; hole < 0x480; ++hole) poke(s, hole, 0xC1);
    poke(s, 0x7F8, 0xC1);
    poke(s, 0x401, 0xC2);
    s.sync();
    auto after = s.terminal().screen();
    ASSERT_EQ(after.size(), before.size());
    after[0][1] = before[0][1];
    for (size_t row = 0; row < after.size(); ++row)
        for (size_t column = 0; column < after[row].size(); ++column)
            EXPECT_EQ(after[row][column].text, before[row][column].text) << column << "," << row;
}

TEST(QuillonDisplay, EightyColumnsTakeTheAuxiliaryByteFirst) {
    ConsoleSession s;
    s.send("init 1");
    s.send("out 51");
    s.send("set col80 80");
    poke(s, 0x10400, 0xC1);
    poke(s, 0x00400, 0xC2);
    poke(s, 0x10427, 0xD9);
    poke(s, 0x00427, 0xDA);
    s.sync();
    expect_cell(s, 0, 0, {"A", kGrey, kBlack}, "auxiliary byte");
    expect_cell(s, 1, 0, {"B", kGrey, kBlack}, "main byte");
    expect_cell(s, 78, 0, {"Y", kGrey, kBlack}, "last auxiliary byte");
    expect_cell(s, 79, 0, {"Z", kGrey, kBlack}, "last main byte");
    EXPECT_EQ(s.terminal().row_text(24).substr(72, 2), "80");

    // Double low resolution: left block from auxiliary memory, right from main.
    s.send("out 50");
    s.send("set dhires 80");
    s.sync();
    expect_cell(s, 0, 0, blocks(0xC1), "double lo-res auxiliary");
    expect_cell(s, 1, 0, blocks(0xC2), "double lo-res main");
    s.send("set dhires 0");
    s.sync();
    expect_cell(s, 0, 0, blocks(0xC2), "lo-res in 80 columns: both blocks from main");

    s.send("out 51");
    s.send("set col80 0");
    s.sync();
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 1), "B");
    EXPECT_EQ(s.terminal().row_text(0).substr(40, 40), std::string(40, ' '))
        << "columns 40-79 blanked";
    EXPECT_EQ(s.terminal().row_text(24).substr(72, 2), "40");
}

TEST(QuillonDisplay, StatusRowShowsColumnsAndHiresGraphics) {
    ConsoleSession s;
    s.send("init 1");
    s.sync();
    EXPECT_EQ(s.terminal().row_text(24).substr(70, 10), "  40      ");
    expect_cell(s, 72, 24, {"4", kGrey, kBlack}, "indicator attribute");
    s.send("out 57");  // hi-res on, text still off: hi-res graphics
    s.sync();
    EXPECT_EQ(s.terminal().row_text(24).substr(72, 6), "40 HGR");
    EXPECT_EQ(s.send("state"), "text=0 mixed=0 page2=0 hires=1 open=00 solid=00");
    s.send("out 51");
    s.sync();
    EXPECT_EQ(s.terminal().row_text(24).substr(72, 6), "40    ");
    s.send("out 53");
    s.send("out 55");
    EXPECT_EQ(s.send("state"), "text=1 mixed=1 page2=1 hires=1 open=00 solid=00");
    s.send("out 50");
    s.send("out 52");
    s.send("out 54");
    s.send("out 56");
    EXPECT_EQ(s.send("state"), "text=0 mixed=0 page2=0 hires=0 open=00 solid=00");
}

TEST(QuillonDisplay, HiresGraphicsShowsTheTextPageAsBlocks) {
    ConsoleSession s;
    s.send("init 0");
    poke(s, 0x400, 0x2A);
    poke(s, 0x2000, 0xFF);  // hi-res memory is never shown
    s.send("out 57");
    s.sync();
    expect_cell(s, 0, 0, blocks(0x2A), "text page as blocks");
    EXPECT_EQ(s.terminal().row_text(24).substr(72, 6), "   HGR") << "no 40/80 on a II Plus";
}

}  // namespace

namespace {

struct TerminalColours {
    const char *term;
    Expected normal;   // $C1: "A", light grey on black
    Expected inverse;  // $01: "A", black on light grey
    Expected block;    // lo-res $1E: the colour numbers as the PC's, bright yellow over blue
    bool bright_bold;  // bright shown as bold
    bool inverse_by_reverse;
};

// A 16-colour xterm: the system has no such entry, so the test compiles one.
std::string sixteen_colour_terminfo(const std::string &dir) {
    const std::string source = dir + "/xterm16.src";
    FILE *f = std::fopen(source.c_str(), "w");
    std::fputs(
        "xterm-16color|xterm with 16 colours,\n"
        "\tcolors#16, pairs#256,\n"
        "\tsetab=\\E[%?%p1%{8}%<%t%p1%'('%+%e%p1%{92}%+%;%dm,\n"
        "\tsetaf=\\E[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm,\n"
        "\tuse=xterm,\n",
        f);
    std::fclose(f);
    quillon_test::run_command("tic -x -o " + dir + " " + source + " 2>&1");
    return "TERMINFO=" + dir;
}

TEST(QuillonDisplay, FewerColoursDegradeToTheNearestTheTerminalHas) {
    const std::string terminfo_dir = quillon_test::make_temp_dir();
    const std::string terminfo = sixteen_colour_terminfo(terminfo_dir);
    const TerminalColours table[] = {
        {"xterm-16color", {"A", 7, 0}, {"A", 0, 7}, {"▀", 11, 4}, false, false},
        {"xterm", {"A", 7, 0}, {"A", 0, 7}, {"▀", 3, 4}, true, false},
        {"vt100", {"A", -1, -1}, {"A", -1, -1}, {"█", -1, -1}, false, true},
    };
    for (const TerminalColours &t : table) {
        ConsoleSession s(100, 30, t.term, terminfo);
        s.send("init 0");
        s.send("out 53");  // mixed: row 20 is text, row 0 lo-res
        poke(s, 0x400, 0x1E);
        poke(s, 0x401, 0x10);  // black over dark blue
        poke(s, 0x650, 0xC1);
        poke(s, 0x651, 0x01);
        s.sync();
        expect_cell(s, 0, 20, t.normal, std::string(t.term) + " normal");
        expect_cell(s, 1, 20, t.inverse, std::string(t.term) + " inverse");
        expect_cell(s, 0, 0, t.block, std::string(t.term) + " block");
        EXPECT_EQ(s.cell(0, 0).bold, t.bright_bold) << t.term;
        EXPECT_EQ(s.cell(1, 20).reverse, t.inverse_by_reverse) << t.term;
        EXPECT_FALSE(s.cell(0, 20).reverse) << t.term;
        if (t.inverse_by_reverse) {
            EXPECT_EQ(s.cell(1, 0).text, "▄") << t.term << ": only the bottom block is lit";
        }
    }
    quillon_test::run_command("rm -rf " + terminfo_dir);
}

// A terminal type with a 256-colour table and its direct-colour variant, as
// the terminal library pairs them ("xterm-256color", "xterm-direct").
std::string direct_colour_terminfo(const std::string &dir) {
    const std::string source = dir + "/direct.src";
    FILE *f = std::fopen(source.c_str(), "w");
    std::fputs(
        "quillontest-256color|a 256-colour table,\n"
        "\tuse=xterm-256color,\n"
        "quillontest-direct|colours given as red green blue,\n"
        "\tRGB, colors#0x1000000, pairs#0x10000,\n"
        "\tsetaf=\\E[38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
        "\tsetab=\\E[48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
        "\tuse=xterm-256color,\n",
        f);
    std::fclose(f);
    quillon_test::run_command("tic -x -o " + dir + " " + source + " 2>&1");
    return "TERMINFO=" + dir;
}

TEST(QuillonDisplay, DirectColourTerminalsShowTheMachineColoursExactly) {
    using quillon_test::kDirectColour;
    const std::string terminfo_dir = quillon_test::make_temp_dir();
    const std::string terminfo = direct_colour_terminfo(terminfo_dir);
    struct Case {
        const char *colorterm;
        Expected block;  // lo-res $1E: aquamarine over magenta
        Expected text;   // $C1
    };
    const Case table[] = {
        {"truecolor",
         {"▀", kDirectColour | 0x44FF99, kDirectColour | 0xDD0033},
         {"A", kDirectColour | 0xBCBCBC, kDirectColour | 0x010101}},
        {"24bit",
         {"▀", kDirectColour | 0x44FF99, kDirectColour | 0xDD0033},
         {"A", kDirectColour | 0xBCBCBC, kDirectColour | 0x010101}},
        {"", blocks(0x1E), {"A", kGrey, kBlack}},  // no COLORTERM: the table
    };
    for (const Case &c : table) {
        ConsoleSession s(100, 30, "quillontest-256color", terminfo + " COLORTERM=" + c.colorterm);
        s.send("init 0");
        s.send("out 53");
        poke(s, 0x400, 0x1E);
        poke(s, 0x650, 0xC1);
        s.sync();
        expect_cell(s, 0, 0, c.block, std::string("COLORTERM=") + c.colorterm + " block");
        expect_cell(s, 0, 20, c.text, std::string("COLORTERM=") + c.colorterm + " text");
    }
    quillon_test::run_command("rm -rf " + terminfo_dir);
}

}  // namespace
