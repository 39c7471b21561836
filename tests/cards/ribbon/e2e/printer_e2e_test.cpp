// The printer driver in the card's slot ROM on the real processor inside the
// real host: PR#1-style output reaches the printer file, with the driver's
// width, flag and command-character commands and its column tracking.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "machine_run.h"

namespace {

using card_test::read_file;

// The [ribbon] section that scripts/run writes into a new run directory:
// the configuration a new user prints with.
std::string default_printer_section() {
    std::istringstream script(read_file(TESSARY_RUN_SCRIPT));
    std::string section, line;
    bool inside = false;
    while (std::getline(script, line)) {
        if (line.rfind("[", 0) == 0)
            inside = line == "[ribbon]";
        else if (line == "INI")
            inside = false;
        if (inside) section += line + "\n";
    }
    return section;
}

// With the default configuration a page comes out single-spaced: the
// driver's own line feed follows each return, and the card adds none.
TEST(PrinterMachine, OutputThroughTheHookReachesThePrinterFile) {
    std::string printer = default_printer_section();
    ASSERT_NE(printer.find("LptFile=printer.txt"), std::string::npos) << printer;
    for (const std::string &cpu : card_test::processors()) {
        SCOPED_TRACE(cpu);
        card_test::TempWorkDir dir;
        card_test::MachineRun run = card_test::run_machine(
            "[SlotCards]\nSlot1=" CARD_E2E_RIBBON "\n" + printer, CARD_E2E_PRINTER_ROM, cpu);
        ASSERT_EQ(run.exit_status, 0) << run.output;
        ASSERT_TRUE(run.finished()) << run.output;

        std::string expected = "HELLO\r\n";             // line feeds from the driver
        expected += std::string(10, ' ') + "X\r\n";     // spaces up to CH
        expected += "NO LF\r";                          // ^I K: no line feed
        expected += std::string(74, 'x') + "y\r";       // ^I 80N: nothing echoed
        expected += "AB" + std::string(14, ' ') + "C";  // to the comma's field
        expected += std::string(15, ' ') + "D\r";       // CH moved on to 32
        expected += "ECHO\r\n\r\nZ";                    // ^A I: echo and line feeds
        EXPECT_EQ(read_file("printer.txt"), expected);

        // Without echo, CH stands as far from 39 as the printer from its width.
        EXPECT_EQ(run.memory[0x0F00], 33);
        EXPECT_EQ(run.memory[0x0F01], 34);
        EXPECT_EQ(run.memory[0x0F02], 0);
        EXPECT_EQ(run.memory[0x0F03], 'Z' | 0x80);
        EXPECT_EQ(run.memory[0x0F04], 0x5A);
        EXPECT_EQ(run.memory[0x0F05], 0xA5);

        // What reached the screen: echoed characters only, never a command.
        std::string echoed;
        for (int i = 0; i < run.memory[0x0FFF]; ++i)
            echoed += static_cast<char>(run.memory[0x1000 + i] & 0x7F);
        EXPECT_EQ(echoed, "HELLO\rX\rNO LF\rECHO\r\rZ");
    }
}

// LineFeeds=On keeps its meaning: a line feed of the card's own after each
// return, so our driver's pages come out double-spaced.
TEST(PrinterMachine, TheFileGrowsAcrossRuns) {
    card_test::TempWorkDir dir;
    card_test::write_file("printer.txt", "before\n");
    const std::string ini =
        "[SlotCards]\nSlot1=" CARD_E2E_RIBBON "\n[ribbon]\nLptFile=printer.txt\nLineFeeds=On\n";
    for (int i = 0; i < 2; ++i) {
        card_test::MachineRun run = card_test::run_machine(ini, CARD_E2E_PRINTER_ROM);
        ASSERT_TRUE(run.finished()) << run.output;
    }
    std::string printed = read_file("printer.txt");
    ASSERT_EQ(printed.rfind("before\n", 0), 0u);
    // The card adds a line feed of its own after each return: "HELLO\r\n\n".
    std::string once = printed.substr(7);
    ASSERT_EQ(once.size() % 2, 0u);
    EXPECT_EQ(once.substr(0, once.size() / 2), once.substr(once.size() / 2));
    EXPECT_EQ(once.rfind("HELLO\r\n\n", 0), 0u);
}

}  // namespace
