// What instructions compute where the functional images do not look: the
// decimal-mode flags of each chip, the undocumented NMOS opcodes and the
// 65C02's BRK.
#include "single_step.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Flag masks for the P register. B covers bits 4 and 5 together, because cpugetp reports both as
// set whatever was stored (see the round-trip test).
enum : uint8_t { C = 0x01, Z = 0x02, I = 0x04, D = 0x08, V = 0x40, N = 0x80, B = 0x30 };

// One single-instruction case. The trailing optional fields default to empty, so short
// initializers can leave out the memory and S checks.
struct ResultCase {
    const char *name;
    bool cmos;
    Start start;
    std::vector<uint8_t> code;
    std::vector<Poke> pokes;
    uint8_t a, x, p;  // P as cpugetp shows it (bits 4 and 5 always set)
    std::optional<Poke> memory = std::nullopt;
    std::optional<uint8_t> s = std::nullopt;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const ResultCase &c, std::ostream *out) { *out << c.name; }

class InstructionResult : public testing::TestWithParam<ResultCase> {};

TEST_P(InstructionResult, Computes) {
    const ResultCase &c = GetParam();
    // Both modules are shared statics, so each case starts from the same process-wide instance and
    // depends on step_one reinitialising it.
    CpuModule &cpu = c.cmos ? cmos() : nmos();
    // Clears the flat bus, writes the code and pokes, loads the Start registers and runs at rate
    // 1, so exactly one instruction executes.
    step_one(cpu, c.start, c.code, c.pokes);
    EXPECT_EQ(cpu.cpugeta(), c.a) << "A";
    EXPECT_EQ(cpu.cpugetx(), c.x) << "X";
    // B is ORed into the expectation so rows list only the real flags. A row expecting D therefore
    // checks for $38.
    EXPECT_EQ(cpu.cpugetp(), c.p | B) << "P";
    // The memory byte is read after the step. Rows without one, such as pure register operations,
    // skip the check.
    if (c.memory) {
        EXPECT_EQ(FlatBus::memory[c.memory->address], c.memory->value) << "memory";
    }
    // Only rows that push, pull or transfer to S set this. For example, Las expects S to become
    // $30.
    if (c.s) {
        EXPECT_EQ(cpu.cpugets(), *c.s) << "S";
    }
}

// Each row gives name, chip, start registers, code at $0200, pokes, then expected A, X and P, and
// optionally a memory byte and S. For example, NmosAdcDecimalCarryOut adds $01 to $99: the decimal
// result is $00 with carry, but the binary sum $9A is nonzero, so the NMOS chip leaves Z clear
// while the 65C02 sets it. In both BRK rows S goes from $FF to $FC after three pushes, and the P
// byte at $01FD is $38 (D plus bits 4 and 5) even on the 65C02, which clears D only afterwards.
const ResultCase result_cases[] = {
    // Decimal mode. The NMOS chip takes Z from the binary sum and N, V from
    // the sum before the high digit is corrected; the 65C02 takes N and Z
    // from the result.
    {"NmosAdcDecimalSimple", false, {.a = 0x09, .p = D}, {0x69, 0x01}, {}, 0x10, 0x00, D},
    {"CmosAdcDecimalSimple", true, {.a = 0x09, .p = D}, {0x69, 0x01}, {}, 0x10, 0x00, D},
    {"NmosAdcDecimalCarryOut", false, {.a = 0x99, .p = D}, {0x69, 0x01}, {}, 0x00, 0x00, D | C | N},
    {"CmosAdcDecimalCarryOut", true, {.a = 0x99, .p = D}, {0x69, 0x01}, {}, 0x00, 0x00, D | C | Z},
    {"NmosAdcDecimalOverflow",
     false,
     {.a = 0x50, .p = D},
     {0x69, 0x50},
     {},
     0x00,
     0x00,
     D | C | N | V},
    {"CmosAdcDecimalOverflow",
     true,
     {.a = 0x50, .p = D},
     {0x69, 0x50},
     {},
     0x00,
     0x00,
     D | C | V | Z},
    {"NmosAdcDecimalCarryIn",
     false,
     {.a = 0x58, .p = D | C},
     {0x69, 0x46},
     {},
     0x05,
     0x00,
     D | C | N | V},
    {"NmosSbcDecimalBorrow", false, {.a = 0x00, .p = D | C}, {0xE9, 0x01}, {}, 0x99, 0x00, D | N},
    {"CmosSbcDecimalBorrow", true, {.a = 0x00, .p = D | C}, {0xE9, 0x01}, {}, 0x99, 0x00, D | N},
    {"NmosSbcDecimalZeroFromBinary",
     false,
     {.a = 0x10, .p = D | C},
     {0xE9, 0x10},
     {},
     0x00,
     0x00,
     D | C | Z},
    {"NmosSbcDecimalInvalidDigits",
     false,
     {.a = 0x1A, .p = D | C},
     {0xE9, 0x0B},
     {},
     0x09,
     0x00,
     D | C},
    {"CmosSbcDecimalInvalidDigits",
     true,
     {.a = 0x1A, .p = D | C},
     {0xE9, 0x0B},
     {},
     0x09,
     0x00,
     D | C},
    {"NmosSbcDecimalFlagsFromBinary",
     false,
     {.a = 0x80, .p = D | C},
     {0xE9, 0x01},
     {},
     0x79,
     0x00,
     D | C | V},
    {"CmosSbcDecimalFlagsFromResult",
     true,
     {.a = 0x80, .p = D | C},
     {0xE9, 0x01},
     {},
     0x79,
     0x00,
     D | C | V},
    // BRK: the 65C02 leaves decimal mode, the NMOS chip does not.
    {"NmosBrkKeepsDecimal",
     false,
     {.p = D},
     {0x00},
     {},
     0x00,
     0x00,
     D | I,
     Poke{0x01FD, 0x38},
     0xFC},
    {"CmosBrkClearsDecimal", true, {.p = D}, {0x00}, {}, 0x00, 0x00, I, Poke{0x01FD, 0x38}, 0xFC},
    {"Php", false, {.p = N | C}, {0x08}, {}, 0x00, 0x00, N | C, Poke{0x01FF, N | C | B}},
    {"PlpIgnoresBreakBits", false, {.s = 0xFE}, {0x28}, {{0x01FF, 0xFF}}, 0x00, 0x00, 0xCF},
    {"CmosBitImmediateSetsZOnly",
     true,
     {.a = 0x01, .p = N | V},
     {0x89, 0xC0},
     {},
     0x01,
     0x00,
     N | V | Z},
    {"CmosTrb",
     true,
     {.a = 0x81},
     {0x14, 0x10},
     {{0x0010, 0xC3}},
     0x81,
     0x00,
     0x00,
     Poke{0x0010, 0x42}},
    // Undocumented NMOS opcodes.
    {"Lax", false, {}, {0xA7, 0x10}, {{0x0010, 0x8F}}, 0x8F, 0x8F, N},
    {"Sax", false, {.a = 0xF0, .x = 0x3C}, {0x87, 0x10}, {}, 0xF0, 0x3C, 0x00, Poke{0x0010, 0x30}},
    {"Dcp",
     false,
     {.a = 0x42},
     {0xC7, 0x10},
     {{0x0010, 0x43}},
     0x42,
     0x00,
     Z | C,
     Poke{0x0010, 0x42}},
    {"Isc",
     false,
     {.a = 0x20, .p = C},
     {0xE7, 0x10},
     {{0x0010, 0x0F}},
     0x10,
     0x00,
     C,
     Poke{0x0010, 0x10}},
    {"IscDecimal",
     false,
     {.a = 0x20, .p = C | D},
     {0xE7, 0x10},
     {{0x0010, 0x09}},
     0x10,
     0x00,
     C | D,
     Poke{0x0010, 0x0A}},
    {"Slo", false, {.a = 0x01}, {0x07, 0x10}, {{0x0010, 0x81}}, 0x03, 0x00, C, Poke{0x0010, 0x02}},
    {"Rla",
     false,
     {.a = 0xFF, .p = C},
     {0x27, 0x10},
     {{0x0010, 0x81}},
     0x03,
     0x00,
     C,
     Poke{0x0010, 0x03}},
    {"Sre",
     false,
     {.a = 0xFF},
     {0x47, 0x10},
     {{0x0010, 0x03}},
     0xFE,
     0x00,
     N | C,
     Poke{0x0010, 0x01}},
    {"Rra",
     false,
     {.a = 0x10},
     {0x67, 0x10},
     {{0x0010, 0x03}},
     0x12,
     0x00,
     0x00,
     Poke{0x0010, 0x01}},
    {"Anc", false, {.a = 0xFF}, {0x0B, 0x80}, {}, 0x80, 0x00, N | C},
    {"AncSecondOpcode", false, {.a = 0xFF}, {0x2B, 0x7F}, {}, 0x7F, 0x00, 0x00},
    {"Alr", false, {.a = 0xFF}, {0x4B, 0x03}, {}, 0x01, 0x00, C},
    {"Arr", false, {.a = 0xC0, .p = C}, {0x6B, 0xFF}, {}, 0xE0, 0x00, N | C},
    {"ArrOverflow", false, {.a = 0x40}, {0x6B, 0xFF}, {}, 0x20, 0x00, V},
    {"ArrDecimal", false, {.a = 0xFF, .p = D}, {0x6B, 0xFF}, {}, 0xD5, 0x00, D | C},
    {"Sbx", false, {.a = 0xF0, .x = 0x3F}, {0xCB, 0x10}, {}, 0xF0, 0x20, C},
    {"SbxBorrow", false, {.a = 0x0F, .x = 0x0F}, {0xCB, 0x10}, {}, 0x0F, 0xFF, N},
    {"SbcEB", false, {.a = 0x05, .p = C}, {0xEB, 0x01}, {}, 0x04, 0x00, C},
    {"Las",
     false,
     {.y = 0x01, .s = 0xF0},
     {0xBB, 0x33, 0x12},
     {{0x1234, 0x3C}},
     0x30,
     0x30,
     0x00,
     std::nullopt,
     0x30},
    {"Ane", false, {.a = 0x00, .x = 0x0F}, {0x8B, 0xFF}, {}, 0x0E, 0x0F, 0x00},
    {"Lxa", false, {.a = 0x00}, {0xAB, 0x0F}, {}, 0x0E, 0x0E, 0x00},
    {"Shy",
     false,
     {.x = 0x10, .y = 0xFF},
     {0x9C, 0x34, 0x12},
     {},
     0x00,
     0x10,
     0x00,
     Poke{0x1244, 0x13}},
    {"Tas",
     false,
     {.a = 0xFF, .x = 0xF0, .y = 0x10},
     {0x9B, 0x34, 0x12},
     {},
     0xFF,
     0xF0,
     0x00,
     Poke{0x1244, 0x10},
     0xF0},
    {"ShaIndirectY",
     false,
     {.a = 0xFF, .x = 0xFF},
     {0x93, 0x10},
     {{0x0010, 0x34}, {0x0011, 0x12}},
     0xFF,
     0xFF,
     0x00,
     Poke{0x1234, 0x13}},
    {"ShaAbsoluteY",
     false,
     {.a = 0x0F, .x = 0xFF, .y = 0x01},
     {0x9F, 0x34, 0x12},
     {},
     0x0F,
     0xFF,
     0x00,
     Poke{0x1235, 0x03}},
};

// Each row becomes its own test named after ResultCase::name, so names must be unique and contain
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, InstructionResult, testing::ValuesIn(result_cases),
                         [](const testing::TestParamInfo<ResultCase> &info) {
                             // This name replaces gtest's numeric index in the reported test name.
                             return info.param.name;
                         });

// Every undefined 65C02 opcode is a NOP: it changes no register and no
// memory, whatever its length.
TEST(UndefinedOpcodes, Are65C02NopsOfTheirLength) {
    // The opcode to run and the byte count the PC must advance by.
    struct Nop {
        uint8_t opcode, length;
    };
    std::vector<Nop> nops;
    // Columns 3 and B across all sixteen rows give 32 opcodes. $CB and $DB are dropped because
    // they are WAI and STP, which leaves 30 one-byte NOPs.
    for (int column : {0x3, 0xB})
        for (int row = 0; row < 16; ++row)
            if (const int opcode = row << 4 | column; opcode != 0xCB && opcode != 0xDB)
                nops.push_back({uint8_t(opcode), 1});
    // Eleven two-byte NOPs, which consume one operand byte.
    for (uint8_t opcode : {0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2, 0x44, 0x54, 0xD4, 0xF4})
        nops.push_back({opcode, 2});
    // Three three-byte NOPs, which consume two operand bytes.
    for (uint8_t opcode : {0x5C, 0xDC, 0xFC}) nops.push_back({opcode, 3});
    for (const Nop &nop : nops) {
        // Distinct, nonzero register values make any change by the NOP visible.
        const Start start{.a = 0x5A, .x = 0x11, .y = 0x22, .s = 0xF0, .p = N | C};
        // The trailing $10 and $20 are operand bytes for the longer NOPs. A one-byte NOP simply
        // leaves them unexecuted.
        const StepResult result = step_one(cmos(), start, {nop.opcode, 0x10, 0x20});
        // The PC starts at $0200, so for example $5C must end at $0203. The hex opcode in the
        // message identifies which NOP failed.
        EXPECT_EQ(cmos().cpugetpc(), 0x0200 + nop.length) << std::hex << int(nop.opcode);
        EXPECT_EQ(cmos().cpugeta(), 0x5A);
        EXPECT_EQ(cmos().cpugetx(), 0x11);
        EXPECT_EQ(cmos().cpugety(), 0x22);
        EXPECT_EQ(cmos().cpugets(), 0xF0);
        EXPECT_EQ(cmos().cpugetp(), N | C | B);
        // Reads are allowed, such as operand fetches, but any bus write means the NOP touched
        // memory.
        for (const BusAccess &access : result.accesses)
            EXPECT_FALSE(access.write) << std::hex << int(nop.opcode);
    }
}

// The registers read back as they were set, P with bits 4 and 5 set.
TEST(Registers, SettersAndGettersRoundTrip) {
    // Both chips must behave identically for every setter and getter.
    for (CpuModule *cpu : {&nmos(), &cmos()}) {
        // cpuinit comes first so the setters act on an initialised module.
        cpu->cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
        // Only the low eight bits are kept, so $1A5 reads back as $A5.
        cpu->cpuseta(0x1A5);
        cpu->cpusetx(0x5A);
        cpu->cpusety(0xC3);
        cpu->cpusets(0x80);
        cpu->cpusetp(0x00);
        // The PC keeps sixteen bits, so $1BEEF reads back as $BEEF.
        cpu->cpusetpc(0x1BEEF);
        cpu->cpusetrate(100);
        EXPECT_EQ(cpu->cpugeta(), 0xA5);
        EXPECT_EQ(cpu->cpugetx(), 0x5A);
        EXPECT_EQ(cpu->cpugety(), 0xC3);
        EXPECT_EQ(cpu->cpugets(), 0x80);
        // Storing $00 still reads back as $30, with bits 4 and 5 forced on.
        EXPECT_EQ(cpu->cpugetp(), 0x30);
        EXPECT_EQ(cpu->cpugetpc(), 0xBEEF);
        EXPECT_EQ(cpu->cpugetrate(), 100);
        // With every bit set, $FF reads back unchanged, so no other bit is masked.
        cpu->cpusetp(0xFF);
        EXPECT_EQ(cpu->cpugetp(), 0xFF);
    }
}

TEST(ModuleInfo, NamesTheProcessorType) {
    // type is compared over its first four characters only, so it need not be NUL-terminated
    // there. prefix is compared as a complete C string.
    EXPECT_EQ(std::string(nmos().type, 4), "6502");
    EXPECT_EQ(std::string(cmos().type, 4), "6502");
    EXPECT_STREQ(nmos().prefix, "nmos6502");
    EXPECT_STREQ(cmos().prefix, "wdc65c02");
}

}  // namespace
