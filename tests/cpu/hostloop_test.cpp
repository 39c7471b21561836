// When the processor calls hostloop, and what the host may do from inside it:
// stop and resume the run, change the rate, reset the processor. Also the
// halted chip, which keeps the machine's time going, and the cycle counter.
#include "single_step.h"

#include <gtest/gtest.h>

namespace {

CpuModule &module(bool is_cmos) { return is_cmos ? cmos() : nmos(); }

// INC $1000,X (7 cycles on both chips) then JMP $0200 (3 cycles).
void load_loop() {
    FlatBus::clear();
    FlatBus::load(0x0200, {0xFE, 0x00, 0x10, 0x4C, 0x00, 0x02});
}
constexpr int loop_cycles[] = {7, 3};

// A call falls on an instruction boundary exactly when a multiple of the
// rate (counted from when it was set) lies after the previous boundary and
// at or before this one.
std::vector<uint64_t> expected_calls(uint64_t origin, uint64_t first_boundary_offset, uint64_t rate,
                                     size_t count, size_t loop_phase = 0) {
    std::vector<uint64_t> calls;
    uint64_t previous = origin, boundary = origin + first_boundary_offset;
    for (size_t i = loop_phase; calls.size() < count; ++i) {
        if ((boundary - origin) / rate > (previous - origin) / rate) calls.push_back(boundary);
        previous = boundary;
        boundary += loop_cycles[(i + 1) % 2];
    }
    return calls;
}

class HostloopRate : public testing::TestWithParam<std::tuple<bool, int>> {};

// Stopping the run every 25 calls and calling cpurun again must not move
// the grid either.
TEST_P(HostloopRate, CallsOnEveryMultipleWithoutDrift) {
    const auto [is_cmos, rate] = GetParam();
    CpuModule &cpu = module(is_cmos);
    load_loop();
    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    cpu.cpusetpc(0x0200);
    cpu.cpusetrate(rate);
    const uint64_t origin = cpu.cpugetcycles();
    std::vector<uint64_t> calls;
    FlatBus::on_hostloop = [&] {
        calls.push_back(cpu.cpugetcycles());
        return calls.size() % 25 == 0 ? HOSTLOOP_STOP : HOSTLOOP_CONTINUE;
    };
    while (calls.size() < 200) {
        cpu.cpurun();
        ASSERT_EQ(calls.size() % 25, 0u) << "cpurun returned only on a non-zero hostloop";
    }
    EXPECT_EQ(calls, expected_calls(origin, 7, rate, 200));
}

INSTANTIATE_TEST_SUITE_P(Rates, HostloopRate,
                         testing::Combine(testing::Bool(), testing::Values(1, 2, 3, 4, 7, 10, 65)));

TEST(Hostloop, RateSetInsideHostloopCountsFromThatMoment) {
    for (bool is_cmos : {false, true}) {
        CpuModule &cpu = module(is_cmos);
        load_loop();
        cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
        cpu.cpusetpc(0x0200);
        cpu.cpusetrate(65);
        std::vector<uint64_t> calls;
        FlatBus::on_hostloop = [&] {
            calls.push_back(cpu.cpugetcycles());
            if (calls.size() == 1) cpu.cpusetrate(4);
            return calls.size() == 60 ? HOSTLOOP_STOP : HOSTLOOP_CONTINUE;
        };
        cpu.cpurun();
        EXPECT_EQ(cpu.cpugetrate(), 4);
        ASSERT_EQ(calls.size(), 60u);
        // The first call came at 67, after an INC; the next instruction is
        // the JMP.
        EXPECT_EQ(calls[0], 67u);
        const std::vector<uint64_t> rest(calls.begin() + 1, calls.end());
        EXPECT_EQ(rest, expected_calls(67, 3, 4, 59, 1));
    }
}

TEST(Hostloop, RateBelowOneMeansEveryInstruction) {
    CpuModule &cpu = nmos();
    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    cpu.cpusetrate(0);
    EXPECT_EQ(cpu.cpugetrate(), 1);
    cpu.cpusetrate(-5);
    EXPECT_EQ(cpu.cpugetrate(), 1);
}

// A reset from inside hostloop runs its sequence at once; the next
// instruction is the one at the reset vector.
TEST(Hostloop, ResetInsideHostloopTakesEffectBeforeTheNextInstruction) {
    for (bool is_cmos : {false, true}) {
        CpuModule &cpu = module(is_cmos);
        load_loop();
        FlatBus::load(0x0300, {0xA9, 0x42, 0x4C, 0x02, 0x03});  // LDA #$42, then JMP *
        FlatBus::load(0xFFFC, {0x00, 0x03});
        cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
        cpu.cpusetpc(0x0200);
        cpu.cpusetrate(10);
        int calls = 0;
        uint32_t cycles_at_reset = 0;
        FlatBus::on_hostloop = [&] {
            if (++calls == 1) {
                cycles_at_reset = cpu.cpugetcycles();
                FlatBus::logging = true;
                cpu.cpureset();
                return HOSTLOOP_CONTINUE;
            }
            return HOSTLOOP_STOP;
        };
        cpu.cpurun();
        ASSERT_GE(FlatBus::log.size(), 9u);
        EXPECT_EQ(FlatBus::log[5], R(0xFFFC, 0x00));
        EXPECT_EQ(FlatBus::log[6], R(0xFFFD, 0x03));
        EXPECT_EQ(FlatBus::log[7], R(0x0300, 0xA9)) << "first fetch after the reset";
        EXPECT_EQ(cpu.cpugeta(), 0x42);
        // The reset's own seven cycles count like any others.
        EXPECT_EQ(FlatBus::log.size(), cpu.cpugetcycles() - cycles_at_reset);
    }
}

struct HaltCase {
    bool cmos;
    uint8_t opcode;
    const char *name;
};

class HaltedProcessor : public testing::TestWithParam<HaltCase> {};

// The halting NMOS opcodes, WAI and STP: no more bus traffic, but hostloop
// still comes every `rate` cycles, and a reset starts the chip again.
TEST_P(HaltedProcessor, KeepsCallingHostloopUntilReset) {
    const HaltCase &c = GetParam();
    CpuModule &cpu = module(c.cmos);
    FlatBus::clear();
    FlatBus::load(0x0200, {c.opcode});
    FlatBus::load(0x0300, {0xA9, 0x42, 0x4C, 0x02, 0x03});  // LDA #$42, then JMP *
    FlatBus::load(0xFFFC, {0x00, 0x03});
    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    cpu.cpusetpc(0x0200);
    cpu.cpusetrate(65);
    std::vector<uint32_t> calls;
    size_t accesses_after_halt = 0;
    FlatBus::on_hostloop = [&] {
        calls.push_back(cpu.cpugetcycles());
        if (calls.size() == 1) FlatBus::logging = true;
        if (calls.size() == 5) {
            accesses_after_halt = FlatBus::log.size();
            cpu.cpureset();
        }
        return calls.size() == 7 ? HOSTLOOP_STOP : HOSTLOOP_CONTINUE;
    };
    cpu.cpurun();
    // Halted, the calls fall on the multiples themselves. After the reset
    // (7 cycles) and LDA (2) the JMP * loop ends at 334 + 3k.
    EXPECT_EQ(calls, (std::vector<uint32_t>{65, 130, 195, 260, 325, 391, 457}));
    EXPECT_EQ(accesses_after_halt, 0u);
    EXPECT_EQ(cpu.cpugeta(), 0x42) << "running again after the reset";
    EXPECT_EQ(cpu.cpugetpc(), 0x0302);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, HaltedProcessor,
                         testing::Values(HaltCase{false, 0x02, "Jam02"},
                                         HaltCase{false, 0xF2, "JamF2"},
                                         HaltCase{true, 0xCB, "Wai"}, HaltCase{true, 0xDB, "Stp"}),
                         [](const testing::TestParamInfo<HaltCase> &info) {
                             return info.param.name;
                         });

TEST(Cycles, WrapAtThirtyTwoBits) {
    CpuModule &cpu = nmos();
    FlatBus::clear();
    FlatBus::load(0x0200, {0x02});  // halts; hostloop then comes every `rate` cycles
    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    cpu.cpusetpc(0x0200);
    cpu.cpusetrate(0x40000000);
    std::vector<uint32_t> calls;
    FlatBus::on_hostloop = [&] {
        calls.push_back(cpu.cpugetcycles());
        return calls.size() == 5 ? HOSTLOOP_STOP : HOSTLOOP_CONTINUE;
    };
    cpu.cpurun();
    EXPECT_EQ(calls,
              (std::vector<uint32_t>{0x40000000, 0x80000000, 0xC0000000, 0x00000000, 0x40000000}));
}

// A device timing itself by the cycle counter (the paddles) reads it from
// inside the access: it sees the cycle of that access.
TEST(Cycles, CountTheAccessInProgress) {
    for (bool is_cmos : {false, true}) {
        CpuModule &cpu = module(is_cmos);
        uint32_t seen = 0;
        FlatBus::clear();
        FlatBus::load(0x0200, {0xEA, 0xAD, 0x64, 0xC0});  // NOP; LDA $C064
        cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
        cpu.cpusetpc(0x0200);
        cpu.cpusetrate(6);
        FlatBus::on_read = [&](int address) {
            if (address == 0xC064) seen = cpu.cpugetcycles();
        };
        cpu.cpurun();
        EXPECT_EQ(seen, 2u + 4u);
    }
}

}  // namespace
