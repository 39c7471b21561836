// Cycles of every opcode on both chips with no page crossed, binary mode,
// X = Y = 0 and P = 0 (so BPL, BVC, BCC, BNE, BRA and BBRn are taken, within
// the page, and the others fall through). Page crossings, decimal mode and
// the bus order are the bus sequence tables' business.
#include "single_step.h"

#include <gtest/gtest.h>

namespace {

// clang-format off
constexpr uint8_t nmos_cycles[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, // 0
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // 1
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, // 2
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // 3
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, // 4
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // 5
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, // 6
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // 7
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, // 8
    3, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5, // 9
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, // A
    2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4, // B
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, // C
    3, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // D
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, // E
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7, // F
};
constexpr uint8_t cmos_cycles[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 2, 1, 5, 3, 5, 5, 3, 2, 2, 1, 6, 4, 6, 6, // 0
    3, 5, 5, 1, 5, 4, 6, 5, 2, 4, 2, 1, 6, 4, 6, 6, // 1
    6, 6, 2, 1, 3, 3, 5, 5, 4, 2, 2, 1, 4, 4, 6, 6, // 2
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 2, 1, 4, 4, 6, 6, // 3
    6, 6, 2, 1, 3, 3, 5, 5, 3, 2, 2, 1, 3, 4, 6, 6, // 4
    3, 5, 5, 1, 4, 4, 6, 5, 2, 4, 3, 1, 8, 4, 6, 6, // 5
    6, 6, 2, 1, 3, 3, 5, 5, 4, 2, 2, 1, 6, 4, 6, 6, // 6
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 4, 1, 6, 4, 6, 6, // 7
    3, 6, 2, 1, 3, 3, 3, 5, 2, 2, 2, 1, 4, 4, 4, 5, // 8
    3, 6, 5, 1, 4, 4, 4, 5, 2, 5, 2, 1, 4, 5, 5, 5, // 9
    2, 6, 2, 1, 3, 3, 3, 5, 2, 2, 2, 1, 4, 4, 4, 5, // A
    2, 5, 5, 1, 4, 4, 4, 5, 2, 4, 2, 1, 4, 4, 4, 5, // B
    2, 6, 2, 1, 3, 3, 5, 5, 2, 2, 2, 3, 4, 4, 6, 5, // C
    3, 5, 5, 1, 4, 4, 6, 5, 2, 4, 3, 3, 4, 4, 7, 5, // D
    2, 6, 2, 1, 3, 3, 5, 5, 2, 2, 2, 1, 4, 4, 6, 5, // E
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 4, 1, 4, 4, 7, 5, // F
};
// clang-format on

void expect_cycles(CpuModule &cpu, const uint8_t (&table)[256]) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const StepResult result = step_one(cpu, Start{}, {uint8_t(opcode), 0x00, 0x00});
        EXPECT_EQ(result.cycles, table[opcode])
            << cpu.name << " opcode $" << std::hex << std::uppercase << opcode;
    }
}

TEST(CycleCount, EveryNmosOpcode) { expect_cycles(nmos(), nmos_cycles); }
TEST(CycleCount, Every65C02Opcode) { expect_cycles(cmos(), cmos_cycles); }

// The page-crossing cycle: reads pay it only when the index crosses, stores
// and read-modify-writes always (but the 65C02's shifts only when crossing).
struct CrossingCase {
    uint8_t opcode;
    int nmos_extra, cmos_extra;  // cycles added by crossing; -1: not that chip's opcode
};

TEST(CycleCount, PageCrossingPenalty) {
    const CrossingCase cases[] = {
        {0xBD, 1, 1},  {0xB9, 1, 1},  {0xB1, 1, 1},  {0x9D, 0, 0},  {0x99, 0, 0},
        {0x91, 0, 0},  {0x1E, 0, 1},  {0xFE, 0, 0},  {0xBF, 1, -1}, {0x1C, 1, -1},
        {0x1B, 0, -1}, {0xBB, 1, -1}, {0x3C, -1, 1}, {0xDC, -1, 0},
    };
    for (const CrossingCase &c : cases) {
        for (bool is_cmos : {false, true}) {
            const int extra = is_cmos ? c.cmos_extra : c.nmos_extra;
            if (extra < 0) continue;
            CpuModule &cpu = is_cmos ? cmos() : nmos();
            const uint8_t *table = is_cmos ? cmos_cycles : nmos_cycles;
            // Operand $00F0, or a pointer at $F0 holding $00F0: index $20 carries into the next
            // page.
            const StepResult crossed = step_one(cpu, Start{.x = 0x20, .y = 0x20},
                                                {c.opcode, 0xF0, 0x00}, {{0x00F0, 0xF0}});
            EXPECT_EQ(crossed.cycles, table[c.opcode] + extra)
                << cpu.name << " opcode $" << std::hex << std::uppercase << int(c.opcode);
        }
    }
}

// Taken branches into another page pay one more cycle on both chips.
TEST(CycleCount, BranchAcrossPage) {
    for (CpuModule *cpu : {&nmos(), &cmos()}) {
        EXPECT_EQ(step_one(*cpu, Start{.pc = 0x02F0}, {0xD0, 0x20}).cycles, 4u) << cpu->name;
        EXPECT_EQ(step_one(*cpu, Start{.pc = 0x02F0}, {0xF0, 0x20}).cycles, 2u) << cpu->name;
    }
    EXPECT_EQ(step_one(cmos(), Start{.pc = 0x02F0}, {0x0F, 0x10, 0x20}).cycles, 7u) << "BBR0";
}

}  // namespace
