// The machine reset as a program meets it, through the real program and bus.
#include <gtest/gtest.h>

#include "process.h"

namespace {

using namespace host_test;

// A IIe program that reads its language-card RAM (as cc65's runtime does)
// is reset from the console: the processor must find the ROM's reset vector,
// not the $0000 that the RAM holds there.
TEST(MachineReset, IIeResetWithLanguageCardRamSelectedReachesTheRomVector) {
    TempDir temp;
    fs::path run = temp / "run";
    fs::create_directory(run);
    std::string rom(16384, '\x60');
    rom[0x3FFC] = '\x62';  // reset vector $FA62
    rom[0x3FFD] = '\xFA';
    write_file(run / "rom.bin", rom);
    write_file(run / "tessary.ini", "[System]\nConsole=" + fixture("fixture_console") +
                                        "\nCPU=" + fixture("fixture_cpu") + "\nBIOS=rom.bin\n");
    // $C080: read RAM, bank 2. The first step brings the console's reset.
    write_file(temp / "cpu.script",
               "read C080\nread FFFC\nread FFFD\nstep\nread FFFC\nread FFFD\nread D000\n");
    fs::path log = temp / "calls.log";
    RunResult result = run_tessary(
        temp, run,
        {"TESSARY_FIXTURE_LOG=" + log.string(),
         "FIXTURE_CPU_SCRIPT=" + (temp / "cpu.script").string(), "FIXTURE_CONSOLE_CODES=1"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines = read_lines(log);
    std::vector<std::string> from_the_program;
    for (const std::string &line : lines) {
        if (line.rfind("cpu read", 0) == 0 || line == "cpu cpureset" || line == "console ttyloop 1")
            from_the_program.push_back(line);
    }
    EXPECT_EQ(from_the_program, (std::vector<std::string>{
                                    "cpu cpureset",  // start-up
                                    "cpu cpureset",  // start-up's machine reset
                                    "cpu read C080 -> 0",
                                    "cpu read FFFC -> 0",
                                    "cpu read FFFD -> 0",
                                    "console ttyloop 1",
                                    "cpu cpureset",
                                    "cpu read FFFC -> 62",
                                    "cpu read FFFD -> FA",
                                    "cpu read D000 -> 60",
                                }));
}

}  // namespace
