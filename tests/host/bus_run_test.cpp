// The bus in the running program: a card moving memory from dmainit, before
// the console and the processor are bound; a transfer that reaches the
// card's own register; and a traced program that must run as an untraced one.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/dma.h"
#include "host_run.h"

namespace {

using namespace host_test;

const std::string kCard = "fixture_bus_card";

TEST(BusRun, CardMovesMemoryFromDmainitBeforeConsoleAndProcessor) {
    HostRun run;
    run.configure(fixture("fixture_console"), fixture("fixture_cpu"),
                  "Slot2=" + fixture(kCard) + "\n");
    run.rom(std::string(12288, '\x60'));
    run.script("read 400\nread 800\nread 2000\nread 4000\n");
    RunResult result = run.run({"FIXTURE_BUS_CARD=dma,touch"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Nothing is bound yet: no key, switches that read 0, a cycle counter at 0.
    std::vector<std::string> expected = {
        kCard + " dmainit",
        kCard + " dmainit read C000 -> 0",
        kCard + " dmainit read C010 -> 0",
        kCard + " dmainit read C019 -> 0",
        kCard + " dmainit read C030 -> 0",
        kCard + " dmainit read C055 -> 0",
        kCard + " dmainit read C061 -> 0",
        kCard + " dmainit read C064 -> 0",
        kCard + " dmainit read C070 -> 0",
        kCard + " dmainit read 0400 -> C1",
        kCard + " dmainit done",
    };
    EXPECT_EQ(run.log(kCard + " dmainit"), expected);
    // What it wrote is in memory when the machine runs.
    EXPECT_EQ(run.log("cpu read"),
              (std::vector<std::string>{"cpu read 0400 -> C1", "cpu read 0800 -> C2",
                                        "cpu read 2000 -> 2A", "cpu read 4000 -> 4A"}));
}

TEST(BusRun, TransferReachingItsOwnRegisterStopsAtTheDepthLimit) {
    HostRun run;
    run.configure(fixture("fixture_console"), fixture("fixture_cpu"),
                  "Slot1=" + fixture(kCard) + "\n");
    run.rom(std::string(12288, '\x60'));
    // Two transfers that each write the card's own register $C090.
    run.script("write 300 77\nwrite C090 5\nwrite C090 6\nread 300\n");
    RunResult result = run.run({"FIXTURE_BUS_CARD=dma,echo"});
    EXPECT_EQ(result.status, 0);
    // One line, the first time only.
    EXPECT_EQ(result.err, "Card memory transfers nested more than " +
                              std::to_string(kDmaDepthLimit) +
                              " deep: deeper reads give $FF, writes are dropped\n");
    std::vector<std::string> expected;
    for (const char *value : {"05", "06"}) {
        // The CPU's write and kDmaDepthLimit nested ones reach the card; the
        // innermost reads $FF and its write goes nowhere.
        for (int depth = 0; depth <= kDmaDepthLimit; ++depth)
            expected.push_back(kCard + " write16 C090 " + value + " read " +
                               (depth < kDmaDepthLimit ? "77" : "FF"));
        for (int depth = 0; depth <= kDmaDepthLimit; ++depth)
            expected.push_back(kCard + " write16 returns");
    }
    EXPECT_EQ(run.log(kCard + " write16"), expected);
    EXPECT_EQ(run.log("cpu read"), (std::vector<std::string>{"cpu read 0300 -> 77"}));
}

#ifdef TESSARY_CPU_MODULE

// A II Plus ROM whose reset enters a short delay loop (long enough for the
// first step to switch the trace on), then jumps to slot 1's ROM page. The
// card's page jumps to $CFFE, where LDA #$5A takes its operand from $CFFF,
// the address that releases the expansion space; then $D000 stores A into
// the card's register.
std::string program_rom() {
    std::string rom(12288, '\0');
    const unsigned char at_d000[] = {0x8D, 0x90, 0xC0,   // STA $C090
                                     0x4C, 0x03, 0xD0};  // JMP *
    const unsigned char at_e000[] = {0xA2, 0x10,         // LDX #$10
                                     0xCA,               // DEX
                                     0xD0, 0xFD,         // BNE $E002
                                     0x4C, 0x00, 0xC1};  // JMP $C100
    std::copy(std::begin(at_d000), std::end(at_d000), rom.begin());
    std::copy(std::begin(at_e000), std::end(at_e000), rom.begin() + 0x1000);
    rom[0x2FFC] = '\x00';
    rom[0x2FFD] = '\xE0';
    return rom;
}

// Console codes: the first step's, then 39 quiet steps; the run then ends.
std::string console_codes(const std::string &first) {
    std::string codes = first;
    for (int i = 0; i < 39; ++i) codes += ",0";
    return "FIXTURE_CONSOLE_CODES=" + codes;
}

TEST(BusRun, TracedProgramRunsAsTheUntracedOne) {
    HostRun run;
    run.configure(fixture("fixture_console"), TESSARY_CPU_MODULE, "Slot1=" + fixture(kCard) + "\n");
    run.rom(program_rom());
    RunResult plain = run.run({console_codes("0")});
    std::vector<std::string> plain_card = run.log(kCard);
    RunResult traced = run.run({console_codes("6502")});
    std::vector<std::string> traced_card = run.log(kCard);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(plain_card, (std::vector<std::string>{kCard + " init", kCard + " write16 C090 5A"}));
    EXPECT_EQ(traced_card, plain_card);
    EXPECT_NE(traced.out.find("CFFE:  A95A          LDA #$5A\n"
                              "D000- A=5A"),
              std::string::npos)
        << traced.out;
    EXPECT_NE(traced.out.find("D000:  8D90C0        STA $C090\n"), std::string::npos);
}

#endif

}  // namespace
