// The whole machine on the terminal console: the real host and CPU run our
// echo ROM in a tmux pane; typing echoes, Ctrl+F12 resets, Alt+F4 quits and
// the shell's terminal is as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tmux_terminal.h"

namespace {

using quillon_test::TmuxTerminal;

std::string write_configuration() {
    const std::string dir = quillon_test::make_temp_dir();
    std::ofstream ini(dir + "/tessary.ini");
    ini << "[System]\nConsole=" << QUILLON_MODULE << "\nCPU=" << CPU_MODULE << "\nBIOS=" << ECHO_ROM << "\n";
    return dir;
}

TEST(QuillonHost, TheEchoRomShowsItsTextAndTypingEchoes) {
    const std::string dir = write_configuration();
    TmuxTerminal terminal("sh -c 'cd " + dir + " && " + TESSARY_PROGRAM + "; echo EXIT=$?; read line; echo GOT=$line; exec sleep 60'", 100, 30);
    ASSERT_TRUE(terminal.wait_for_text("HELLO FROM THE TEST ROM"));
    EXPECT_EQ(terminal.query("#{alternate_on} #{cursor_flag}"), "1 0");
    EXPECT_EQ(terminal.row_text(1).substr(0, 9), "RESETS: 1");

    terminal.send_text("apple ii");
    ASSERT_TRUE(terminal.wait_for_text("APPLE II"));
    EXPECT_EQ(terminal.row_text(2).substr(0, 8), "APPLE II");
    terminal.send_text("S");
    ASSERT_TRUE(terminal.wait_for_text("APPLE IIs")) << "Shift gives lower case";

    terminal.send_keys("C-F12");
    ASSERT_TRUE(terminal.wait_for_text("RESETS: 2"));
    EXPECT_EQ(terminal.row_text(2).substr(0, 8), std::string(8, ' ')) << "the ROM started over";

    terminal.send_keys("M-F4");
    ASSERT_TRUE(terminal.wait_for_text("EXIT=0"));
    EXPECT_EQ(terminal.query("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_TRUE(terminal.wait_for_text("Tessary  Version")) << "the banner is still on the shell's screen";
    // The shell reads a line again: echo and line input are back.
    terminal.send_text("usable");
    terminal.send_keys("Enter");
    EXPECT_TRUE(terminal.wait_for_text("usable\nGOT=usable"));
    std::remove((dir + "/tessary.ini").c_str());
    rmdir(dir.c_str());
}

} // namespace
