// The IRQ and NMI inputs of both processors: the seven-cycle entry and what
// it pushes, masking by I with the chips' late poll after CLI, SEI and PLP,
// NMI on the edge, lines that change in the middle of an instruction, BRK
// meeting an interrupt, and WAI and STP on the 65C02.
#include "single_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

CpuModule &module(bool is_cmos) { return is_cmos ? cmos() : nmos(); }
const char *chip_name(bool is_cmos) { return is_cmos ? "65C02" : "NMOS 6502"; }

constexpr uint16_t irq_handler = 0x3000, nmi_handler = 0x4000;

// A machine at rate 1: hostloop comes at every instruction boundary (not
// inside an interrupt entry), where `at_boundary(n)` may drive the lines;
// the run stops after `boundaries` of them. Memory is NOPs, the handlers
// included, unless the case pokes something else.
struct Machine {
    CpuModule &cpu;
    std::function<void(int)> at_boundary;
    std::vector<uint16_t> boundary_pcs;

    Machine(CpuModule &module, const Start &start, const std::vector<uint8_t> &code,
            const std::vector<Poke> &pokes = {})
        : cpu(module) {
        cpu.require_optional_exports();
        FlatBus::clear();
        std::fill(std::begin(FlatBus::memory), std::end(FlatBus::memory), 0xEA);
        FlatBus::load(0xFFFA, {uint8_t(nmi_handler), uint8_t(nmi_handler >> 8), 0x00, 0x02,
                               uint8_t(irq_handler), uint8_t(irq_handler >> 8)});
        for (size_t i = 0; i < code.size(); ++i) FlatBus::memory[uint16_t(start.pc + i)] = code[i];
        for (const Poke &poke : pokes) FlatBus::memory[poke.address] = poke.value;
        cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
        cpu.cpusetpc(start.pc);
        cpu.cpuseta(start.a);
        cpu.cpusetx(start.x);
        cpu.cpusety(start.y);
        cpu.cpusets(start.s);
        cpu.cpusetp(start.p);
        cpu.cpusetrate(1);
    }

    void run(int boundaries) {
        FlatBus::logging = true;
        FlatBus::on_hostloop = [this, boundaries] {
            boundary_pcs.push_back(uint16_t(cpu.cpugetpc()));
            const int n = int(boundary_pcs.size());
            if (at_boundary) at_boundary(n);
            return n >= boundaries ? HOSTLOOP_STOP : HOSTLOOP_CONTINUE;
        };
        cpu.cpurun();
        FlatBus::logging = false;
    }

    // The addresses of the vector reads, in order: which entries happened.
    static std::vector<uint16_t> vector_reads() {
        std::vector<uint16_t> vectors;
        for (const BusAccess &access : FlatBus::log)
            if (!access.write && (access.address == 0xFFFA || access.address == 0xFFFE))
                vectors.push_back(access.address);
        return vectors;
    }

    // What the first entry pushed: the return address and P.
    struct Pushed {
        uint16_t pc;
        uint8_t p;
    };
    static std::vector<Pushed> entries() {
        std::vector<Pushed> pushed;
        const auto &log = FlatBus::log;
        for (size_t i = 3; i < log.size(); ++i)
            if (!log[i].write && (log[i].address == 0xFFFA || log[i].address == 0xFFFE))
                pushed.push_back(
                    {uint16_t(log[i - 3].value << 8 | log[i - 2].value), log[i - 1].value});
        return pushed;
    }
};

// ---- The entry sequence ------------------------------------------------------

struct EntryCase {
    const char *name;
    bool nmi;
    uint8_t p;  // I clear for the IRQ; D set to show the 65C02 leaving decimal mode
};

class InterruptEntry : public testing::TestWithParam<std::tuple<bool, EntryCase>> {};

// Asserted before the first instruction, the line is taken at once: two idle
// reads of PC, PCH, PCL and P (B clear, bit 5 set) pushed, I set, the vector.
TEST_P(InterruptEntry, TakesSevenCyclesAndPushesPcAndPWithBClear) {
    const auto &[is_cmos, c] = GetParam();
    Machine machine(module(is_cmos), Start{.pc = 0x0234, .s = 0xFF, .p = c.p}, {0x18});
    if (c.nmi)
        machine.cpu.cpunmi(1);
    else
        machine.cpu.cpuirq(1);
    const uint32_t before = machine.cpu.cpugetcycles();
    machine.run(1);
    const uint16_t vector = c.nmi ? 0xFFFA : 0xFFFE;
    const uint16_t handler = c.nmi ? nmi_handler : irq_handler;
    const uint8_t pushed_p = uint8_t((c.p & ~0x10) | 0x20);
    const std::vector<BusAccess> entry{
        R(0x0234, 0x18), R(0x0234, 0x18), W(0x01FF, 0x02), W(0x01FE, 0x34), W(0x01FD, pushed_p),
        R(vector, uint8_t(handler)), R(uint16_t(vector + 1), uint8_t(handler >> 8)),
        // the handler's first instruction, a NOP
        R(handler, 0xEA), R(uint16_t(handler + 1), 0xEA)};
    EXPECT_EQ(FlatBus::log, entry);
    EXPECT_EQ(machine.cpu.cpugetcycles() - before, 7u + 2u);
    EXPECT_EQ(machine.cpu.cpugets(), 0xFC);
    EXPECT_EQ(machine.cpu.cpugetpc(), handler + 1);
    const int p = machine.cpu.cpugetp();
    EXPECT_TRUE(p & 0x04) << "I set in the handler";
    EXPECT_EQ(bool(p & 0x08), !is_cmos && (c.p & 0x08)) << "only the 65C02 leaves decimal mode";
}

INSTANTIATE_TEST_SUITE_P(Chips, InterruptEntry,
                         testing::Combine(testing::Bool(),
                                          testing::Values(EntryCase{"Irq", false, 0x08 | 0xC3},
                                                          EntryCase{"NmiWhileIMasks", true,
                                                                    0x0C | 0xC3})),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) ? "Cmos" : "Nmos") +
                                    std::get<1>(info.param).name;
                         });

// ---- IRQ and the I flag ------------------------------------------------------

struct MaskCase {
    const char *name;
    Start start;
    std::vector<uint8_t> code;
    std::vector<Poke> pokes;
    int return_to;  // the PC the IRQ entry pushes; -1: never taken
    uint8_t pushed_p;
};

void PrintTo(const MaskCase &c, std::ostream *out) { *out << c.name; }

class IrqMask : public testing::TestWithParam<MaskCase> {};

// IRQ held from the start. The chips poll before CLI, SEI and PLP change I,
// so those take effect one instruction late; RTI's I counts at once.
TEST_P(IrqMask, TakesTheIrqWhereTheChipDoes) {
    const MaskCase &c = GetParam();
    for (bool is_cmos : {false, true}) {
        Machine machine(module(is_cmos), c.start, c.code, c.pokes);
        machine.cpu.cpuirq(1);
        machine.run(8);
        const auto entries = Machine::entries();
        if (c.return_to < 0) {
            EXPECT_TRUE(entries.empty()) << chip_name(is_cmos);
            continue;
        }
        ASSERT_FALSE(entries.empty()) << chip_name(is_cmos);
        EXPECT_EQ(entries[0].pc, c.return_to) << chip_name(is_cmos);
        EXPECT_EQ(entries[0].p, c.pushed_p) << chip_name(is_cmos);
    }
}

constexpr uint8_t CLI = 0x58, SEI = 0x78, PLP = 0x28, RTI = 0x40, NOP = 0xEA, JMP = 0x4C;

const MaskCase mask_cases[] = {
    {"ClearIAtOnce", {.p = 0x00}, {NOP}, {}, 0x0200, 0x20},
    {"MaskedNeverTaken", {.p = 0x04}, {NOP, JMP, 0x00, 0x02}, {}, -1, 0},
    {"CliTakesItAfterTheNextInstruction", {.p = 0x04}, {CLI, NOP, NOP}, {}, 0x0202, 0x20},
    {"CliThenSeiStillTakesItWithISet", {.p = 0x04}, {CLI, SEI, NOP}, {}, 0x0202, 0x24},
    {"PlpClearingITakesItAfterTheNextInstruction",
     {.s = 0xFE, .p = 0x04},
     {PLP, NOP, NOP},
     {{0x01FF, 0x00}},
     0x0202,
     0x20},
    {"RtiClearingITakesItAtOnce",
     {.s = 0xFC, .p = 0x04},
     {RTI},
     {{0x01FD, 0x00}, {0x01FE, 0x00}, {0x01FF, 0x05}},
     0x0500,
     0x20},
};

INSTANTIATE_TEST_SUITE_P(Cases, IrqMask, testing::ValuesIn(mask_cases),
                         [](const testing::TestParamInfo<MaskCase> &info) {
                             return info.param.name;
                         });

TEST(Irq, ReleasedBeforeCliIsNotTaken) {
    for (bool is_cmos : {false, true}) {
        Machine machine(module(is_cmos), Start{.p = 0x04}, {NOP, CLI, NOP, NOP});
        machine.cpu.cpuirq(1);
        machine.at_boundary = [&](int n) {
            if (n == 1) machine.cpu.cpuirq(0);
        };
        machine.run(6);
        EXPECT_TRUE(Machine::vector_reads().empty()) << chip_name(is_cmos);
    }
}

// LDA $12F0,X crossing into $13xx takes five cycles; the line asserted in
// any of them is taken at the boundary right after the LDA.
TEST(Irq, RaisedInAnyCycleOfAPageCrossingInstructionIsTakenAtItsEnd) {
    for (bool is_cmos : {false, true}) {
        for (int raise_at = 1; raise_at <= 5; ++raise_at) {
            Machine machine(module(is_cmos), Start{.x = 0x20}, {0xBD, 0xF0, 0x12},
                            {{0x1310, 0x66}});
            int accesses = 0;
            FlatBus::on_read = [&](int) {
                if (++accesses == raise_at) machine.cpu.cpuirq(1);
            };
            machine.run(2);
            const auto entries = Machine::entries();
            ASSERT_EQ(entries.size(), 1u) << chip_name(is_cmos) << " cycle " << raise_at;
            EXPECT_EQ(entries[0].pc, 0x0203) << chip_name(is_cmos) << " cycle " << raise_at;
            EXPECT_EQ(machine.cpu.cpugeta(), 0x66);
        }
    }
}

// ---- NMI ---------------------------------------------------------------------

// The handler returns at once; the program loops. Only a release followed by
// a new assertion makes a second NMI; repeating the assertion does not.
TEST(Nmi, OneInterruptPerEdge) {
    for (bool is_cmos : {false, true}) {
        Machine machine(module(is_cmos), Start{.p = 0x04}, {NOP, JMP, 0x00, 0x02},
                        {{nmi_handler, RTI}});
        machine.at_boundary = [&](int n) {
            if (n == 2 || n == 10) machine.cpu.cpunmi(1);  // the second call: still held, no edge
            if (n == 20) machine.cpu.cpunmi(0);
            if (n == 30) machine.cpu.cpunmi(1);
        };
        machine.run(40);
        EXPECT_EQ(Machine::vector_reads(), (std::vector<uint16_t>{0xFFFA, 0xFFFA}))
            << chip_name(is_cmos);
    }
}

// ---- BRK meeting an interrupt ------------------------------------------------

// IRQ asserted while BRK runs: BRK goes through $FFFE with B set and I set,
// so the IRQ waits until the handler's RTI clears I, then enters with B clear.
TEST(Brk, IrqDuringBrkIsTakenAfterTheHandlerReturns) {
    for (bool is_cmos : {false, true}) {
        Machine machine(module(is_cmos), Start{.p = 0x00}, {0x00, 0x77, NOP}, {{irq_handler, RTI}});
        FlatBus::on_read = [&](int address) {
            if (address == 0x0201) machine.cpu.cpuirq(1);
        };
        machine.run(3);
        const auto entries = Machine::entries();
        ASSERT_EQ(entries.size(), 2u) << chip_name(is_cmos);
        EXPECT_EQ(entries[0].p, 0x30) << "BRK pushes B set";
        EXPECT_EQ(entries[1].p, 0x20) << "the IRQ pushes B clear";
        EXPECT_EQ(entries[0].pc, 0x0202);
        EXPECT_EQ(entries[1].pc, 0x0202) << "the IRQ returns where BRK would have";
    }
}

// NMI asserted while BRK runs, before the vector is fetched. The NMOS chip
// fetches the NMI vector instead (B set on the stack tells the handler); the
// BRK handler never runs. The 65C02 finishes the BRK and takes the NMI at
// once, so the NMI handler returns into the BRK handler.
TEST(Brk, NmiDuringBrk) {
    for (bool is_cmos : {false, true}) {
        for (uint16_t raise_at : {uint16_t(0x0201), uint16_t(0x01FD)}) {
            Machine machine(module(is_cmos), Start{.p = 0x04}, {0x00, 0x77, NOP},
                            {{irq_handler, RTI}, {nmi_handler, RTI}});
            const auto raise = [&](int address) {
                if (address == raise_at) machine.cpu.cpunmi(1);
            };
            FlatBus::on_read = raise;   // the signature byte
            FlatBus::on_write = raise;  // the push of P
            machine.run(3);
            const std::vector<uint16_t> expected =
                is_cmos ? std::vector<uint16_t>{0xFFFE, 0xFFFA} : std::vector<uint16_t>{0xFFFA};
            EXPECT_EQ(Machine::vector_reads(), expected)
                << chip_name(is_cmos) << " at $" << std::hex << raise_at;
            EXPECT_EQ(Machine::entries()[0].p, 0x34) << "BRK's P, B set";
        }
    }
}

// ---- WAI and STP (65C02) -----------------------------------------------------

struct SleepCase {
    const char *name;
    uint8_t opcode;  // WAI or STP
    uint8_t p;
    bool irq, nmi;
    std::vector<uint16_t> vectors;  // the entries that follow
    bool wakes;
};

void PrintTo(const SleepCase &c, std::ostream *out) { *out << c.name; }

class Sleeping : public testing::TestWithParam<SleepCase> {};

// The chip sleeps for a few host steps (no bus cycles, hostloop still at its
// rate), then a line is asserted from hostloop.
TEST_P(Sleeping, WakesOnlyWhereTheChipDoes) {
    const SleepCase &c = GetParam();
    Machine machine(cmos(), Start{.p = c.p}, {c.opcode, NOP, NOP});
    size_t accesses_while_asleep = 0;
    uint32_t asleep_at = 0;
    machine.at_boundary = [&](int n) {
        if (n == 2) asleep_at = machine.cpu.cpugetcycles();
        if (n == 6) {
            accesses_while_asleep = FlatBus::log.size() - 3;
            EXPECT_EQ(machine.cpu.cpugetcycles() - asleep_at, 4u)
                << "time goes on, one step a cycle";
            if (c.irq) machine.cpu.cpuirq(1);
            if (c.nmi) machine.cpu.cpunmi(1);
        }
    };
    machine.run(9);
    EXPECT_EQ(accesses_while_asleep, 0u);
    EXPECT_EQ(Machine::vector_reads(), c.vectors);
    if (!c.vectors.empty()) {
        EXPECT_EQ(Machine::entries()[0].pc, 0x0201) << "returns after the WAI";
    }
    EXPECT_EQ(machine.boundary_pcs.back() != 0x0201, c.wakes) << "running again after the sleep";
}

constexpr uint8_t WAI = 0xCB, STP = 0xDB;

INSTANTIATE_TEST_SUITE_P(
    Cases, Sleeping,
    testing::Values(SleepCase{"WaiIrq", WAI, 0x00, true, false, {0xFFFE}, true},
                    SleepCase{
                        "WaiMaskedIrqGoesOnWithoutEntering", WAI, 0x04, true, false, {}, true},
                    SleepCase{"WaiNmi", WAI, 0x04, false, true, {0xFFFA}, true},
                    SleepCase{"StpIgnoresBoth", STP, 0x00, true, true, {}, false}),
    [](const testing::TestParamInfo<SleepCase> &info) { return info.param.name; });

}  // namespace
