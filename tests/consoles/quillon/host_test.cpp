// The whole machine on the terminal console: the real host and CPU run our
// echo ROM (or the system ROM's monitor) in a tmux pane; typing echoes,
// Ctrl+F12 resets, Alt+F4 quits and the shell's terminal is as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tmux_terminal.h"

namespace {

using quillon_test::TmuxTerminal;

std::string write_configuration(const std::string &rom = ECHO_ROM) {
    const std::string dir = quillon_test::make_temp_dir();
    std::ofstream ini(dir + "/tessary.ini");
    ini << "[System]\nConsole=" << QUILLON_MODULE << "\nCPU=" << CPU_MODULE << "\nBIOS=" << rom
        << "\n";
    return dir;
}

std::string read_file(const std::string &path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void remove_directory(const std::string &dir) { quillon_test::run_command("rm -rf '" + dir + "'"); }

// The process id of the program the pane's shell started.
pid_t program_pid(TmuxTerminal &terminal) {
    const std::string shell = terminal.query("#{pane_pid}");
    return static_cast<pid_t>(std::atol(quillon_test::run_command("pgrep -n -P " + shell).c_str()));
}

TEST(QuillonHost, TheEchoRomShowsItsTextAndTypingEchoes) {
    const std::string dir = write_configuration();
    TmuxTerminal terminal("sh -c 'cd " + dir + " && " + TESSARY_PROGRAM +
                              "; echo EXIT=$?; read line; echo GOT=$line; exec sleep 60'",
                          100, 30);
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
    EXPECT_TRUE(terminal.wait_for_text("Tessary  Version"))
        << "the banner is still on the shell's screen";
    // The shell reads a line again: echo and line input are back.
    terminal.send_text("usable");
    terminal.send_keys("Enter");
    EXPECT_TRUE(terminal.wait_for_text("usable\nGOT=usable"));
    std::remove((dir + "/tessary.ini").c_str());
    rmdir(dir.c_str());
}

TEST(QuillonHost, WithStandardOutputInAFileTheConsoleDrawsOnTheTerminal) {
    const std::string dir = write_configuration();
    TmuxTerminal terminal("sh -c 'cd " + dir + " && " + TESSARY_PROGRAM +
                              " < /dev/null > out.txt; echo EXIT=$?; exec sleep 60'",
                          100, 30);
    ASSERT_TRUE(terminal.wait_for_text("HELLO FROM THE TEST ROM"));
    terminal.send_text("keys from the terminal");
    ASSERT_TRUE(terminal.wait_for_text("KEYS FROM THE TERMINAL"));
    terminal.send_keys("M-F4");
    ASSERT_TRUE(terminal.wait_for_text("EXIT=0"));
    EXPECT_EQ(terminal.query("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_NE(read_file(dir + "/out.txt").find("Tessary  Version"), std::string::npos)
        << "the banner is in the file";
    EXPECT_EQ(terminal.tmux("capture-pane -p -t 0").find("Tessary  Version"), std::string::npos);
    remove_directory(dir);
}

TEST(QuillonHost, AMessageHeldWhenASignalEndsTheRunIsShownAfterwards) {
    const std::string dir = write_configuration();
    TmuxTerminal terminal(
        "sh -c 'cd " + dir + " && " + TESSARY_PROGRAM + "; echo EXIT; exec sleep 60'", 100, 30);
    ASSERT_TRUE(terminal.wait_for_text("HELLO FROM THE TEST ROM"));
    const pid_t pid = program_pid(terminal);
    ASSERT_GT(pid, 0);
    // What a module would print on standard error while the console runs.
    const int error = open(("/proc/" + std::to_string(pid) + "/fd/2").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(error, 0);
    const std::string message = "a card complains\n";
    ASSERT_EQ(write(error, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(error);
    ASSERT_TRUE(terminal.wait_for_text("1 message line held"));
    kill(pid, SIGTERM);
    ASSERT_TRUE(terminal.wait_for_text("EXIT"));
    const std::string shell = terminal.tmux("capture-pane -p -t 0");
    // Shown once the console has given the screen back, before the shell's
    // next line (other start-up or shutdown lines may stand between).
    const std::size_t shown = shell.rfind("a card complains");
    ASSERT_NE(shown, std::string::npos) << shell;
    EXPECT_LT(shown, shell.rfind("EXIT")) << shell;
    remove_directory(dir);
}

// Monitor lines that store `count` bytes from $1000 on, sixteen a line.
std::string monitor_store_lines(int count, std::map<int, int> &stored) {
    std::string text;
    char part[16];
    for (int address = 0x1000; address < 0x1000 + count; address += 16) {
        std::snprintf(part, sizeof part, "%04X:", address);
        text += part;
        for (int i = 0; i < 16; ++i) {
            const int value = (address + i) * 37 / 3 & 0xFF;
            stored[address + i] = value;
            std::snprintf(part, sizeof part, " %02X", value);
            text += part;
        }
        text += "\n";
    }
    return text;
}

// The bytes of the monitor's "AAAA- BB BB ..." lines on the screen.
void read_dump(const std::string &screen, std::map<int, int> &shown) {
    std::istringstream lines(screen);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned address;
        int used = 0;
        if (std::sscanf(line.c_str(), "%4x-%n", &address, &used) != 1 || used != 5) continue;
        std::istringstream bytes(line.substr(5));
        std::string byte;
        for (unsigned a = address; bytes >> byte; ++a)
            shown[static_cast<int>(a)] = std::stoi(byte, nullptr, 16);
    }
}

TEST(QuillonHost, PastedMonitorCommandsLandAtTheirAddresses) {
    const std::string dir = write_configuration(SYSTEM_ROM);
    TmuxTerminal terminal(
        "sh -c 'cd " + dir + " && " + TESSARY_PROGRAM + "; echo EXIT; exec sleep 60'", 100, 30);
    // No card to start from: the monitor's prompt.
    ASSERT_TRUE(terminal.wait_for_text("*"));
    std::map<int, int> stored;
    const std::string paste = monitor_store_lines(608, stored);  // 38 lines, 2,052 characters
    ASSERT_GE(paste.size(), 2000u);
    { std::ofstream(terminal.directory() + "/paste.txt") << paste; }
    // All at once, as a terminal pastes; the screen scrolls with every line.
    terminal.tmux("load-buffer " + terminal.directory() + "/paste.txt");
    terminal.tmux("paste-buffer -t 0");
    std::map<int, int> shown;
    for (int from = 0x1000; from < 0x1000 + 608; from += 96) {
        char command[32];
        std::snprintf(command, sizeof command, "%04X.%04X", from, from + 95);
        terminal.send_text(command);
        terminal.send_keys("Enter");
        char last[8];
        std::snprintf(last, sizeof last, "%04X-", from + 88);
        ASSERT_TRUE(terminal.wait_for_text(last)) << "dump from " << command;
        read_dump(terminal.tmux("capture-pane -p -t 0"), shown);
    }
    for (const auto &[address, value] : stored)
        EXPECT_EQ(shown[address], value) << "at $" << std::hex << address;
    terminal.send_keys("M-F4");
    EXPECT_TRUE(terminal.wait_for_text("EXIT"));
    remove_directory(dir);
}

}  // namespace
