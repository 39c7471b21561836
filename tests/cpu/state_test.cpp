// Saving and restoring the processor: a restored processor continues with the
// very bus accesses the saved one made, interrupt lines, pending NMI edge and
// WAI included; a record of another chip, size or version, or a damaged one,
// is refused and changes nothing.
#include "single_step.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

CpuModule &module(bool is_cmos) {
    CpuModule &cpu = is_cmos ? cmos() : nmos();
    cpu.require_optional_exports();
    return cpu;
}
const char *chip_name(bool is_cmos) { return is_cmos ? "65C02" : "NMOS 6502"; }

// A busy program: a page of memory summed into a running count, a JSR and
// an ADC in decimal mode, with an IRQ handler (INC $F0, RTI) behind $FFFE
// and an NMI handler (INC $F1, RTI) behind $FFFA.
void load_program() {
    FlatBus::clear();
    FlatBus::load(0x0200, {0xF8,              // SED
                           0xA2, 0x00,        // LDX #0
                           0xBD, 0x00, 0x10,  // loop: LDA $1000,X
                           0x65, 0x10,        // ADC $10
                           0x85, 0x10,        // STA $10
                           0x20, 0x00, 0x05,  // JSR $0500
                           0xE8,              // INX
                           0xD0, 0xF3,        // BNE loop
                           0x58,              // CLI
                           0x4C, 0x03, 0x02});
    FlatBus::load(0x0500, {0xE6, 0x11, 0x60});  // INC $11; RTS
    FlatBus::load(0x0600, {0xE6, 0xF0, 0x40});  // INC $F0; RTI
    FlatBus::load(0x0700, {0xE6, 0xF1, 0x40});  // INC $F1; RTI
    FlatBus::load(0xFFFA, {0x00, 0x07, 0x00, 0x02, 0x00, 0x06});
    for (int i = 0; i < 256; ++i) FlatBus::memory[0x1000 + i] = uint8_t(i * 7);
}

struct Snapshot {
    std::vector<uint8_t> processor;
    std::array<uint8_t, 0x10000> memory;
};

Snapshot take(CpuModule &cpu) {
    Snapshot snapshot;
    const int size = cpu.statesize();
    EXPECT_GT(size, 0);
    snapshot.processor.resize(size_t(size));
    EXPECT_EQ(cpu.statesave(snapshot.processor.data(), size), 0);
    std::memcpy(snapshot.memory.data(), FlatBus::memory, sizeof FlatBus::memory);
    return snapshot;
}

// The next host steps' bus accesses and the cycle count at each step. Every
// few steps the IRQ line is raised or released, as a timer would.
struct Trace {
    std::vector<BusAccess> accesses;
    std::vector<uint32_t> steps;
    bool operator==(const Trace &) const = default;
};

Trace run_steps(CpuModule &cpu, int steps) {
    Trace trace;
    FlatBus::log.clear();
    FlatBus::logging = true;
    FlatBus::on_hostloop = [&] {
        trace.steps.push_back(cpu.cpugetcycles());
        const size_t n = trace.steps.size();
        if (n % 7 == 3) cpu.cpuirq(1);
        if (n % 7 == 5) cpu.cpuirq(0);
        return int(n) == steps ? HOSTLOOP_STOP : HOSTLOOP_CONTINUE;
    };
    cpu.cpurun();
    FlatBus::logging = false;
    trace.accesses = FlatBus::log;
    return trace;
}

struct Moment {
    const char *name;
    bool nmi_edge_pending, irq_held;
};

class SaveRestore : public testing::TestWithParam<std::tuple<bool, Moment>> {};

// Saved between host steps, then the original runs on; a freshly started
// module restored from the record must make exactly the same accesses.
TEST_P(SaveRestore, RestoredProcessorContinuesWithTheSameAccesses) {
    const auto &[is_cmos, moment] = GetParam();
    CpuModule &cpu = module(is_cmos);
    load_program();
    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    cpu.cpusetpc(0x0200);
    cpu.cpusets(0xFF);
    cpu.cpusetp(0x00);
    cpu.cpusetrate(13);
    run_steps(cpu, 200);
    if (moment.nmi_edge_pending) cpu.cpunmi(1);
    if (moment.irq_held) cpu.cpuirq(1);
    const Snapshot saved = take(cpu);
    const Trace original = run_steps(cpu, 400);

    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    std::memcpy(FlatBus::memory, saved.memory.data(), sizeof FlatBus::memory);
    ASSERT_EQ(cpu.stateload(saved.processor.data(), int(saved.processor.size())), 0);
    const Trace restored = run_steps(cpu, 400);

    EXPECT_EQ(restored.steps, original.steps) << chip_name(is_cmos);
    EXPECT_TRUE(restored.accesses == original.accesses) << chip_name(is_cmos);
    EXPECT_GT(FlatBus::memory[0xF0], 0) << "the IRQ handler ran";
    if (moment.nmi_edge_pending) {
        EXPECT_EQ(FlatBus::memory[0xF1], 1) << "the NMI was taken once";
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, SaveRestore,
                         testing::Combine(testing::Bool(),
                                          testing::Values(Moment{"Running", false, false},
                                                          Moment{"NmiEdgePending", true, false},
                                                          Moment{"IrqHeld", false, true})),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) ? "Cmos" : "Nmos") +
                                    std::get<1>(info.param).name;
                         });

// WAI is the 65C02's: saved asleep, the processor wakes on the same IRQ.
TEST(SaveRestore, WaitingProcessorWakesAlike) {
    CpuModule &cpu = module(true);
    load_program();
    FlatBus::load(0x0210, {0xCB, 0x4C, 0x03, 0x02});  // WAI instead of CLI
    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    cpu.cpusetpc(0x0200);
    cpu.cpusetp(0x04);
    cpu.cpusetrate(13);
    FlatBus::on_hostloop = [&] {
        return cpu.cpugetpc() == 0x0211 ? HOSTLOOP_STOP : HOSTLOOP_CONTINUE;
    };
    cpu.cpurun();
    ASSERT_EQ(cpu.cpugetpc(), 0x0211) << "asleep after the WAI";
    const Snapshot saved = take(cpu);
    const Trace original = run_steps(cpu, 100);

    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    std::memcpy(FlatBus::memory, saved.memory.data(), sizeof FlatBus::memory);
    ASSERT_EQ(cpu.stateload(saved.processor.data(), int(saved.processor.size())), 0);
    const Trace restored = run_steps(cpu, 100);
    EXPECT_EQ(restored.steps, original.steps);
    EXPECT_TRUE(restored.accesses == original.accesses);
    EXPECT_FALSE(original.accesses.empty()) << "woken by the IRQ";
}

// ---- Refusals ------------------------------------------------------------

struct Damage {
    const char *name;
    int size_change;  // bytes added to (or cut from) the record
    int offset;       // byte to overwrite, or -1
    uint8_t value;
    bool other_chip;  // a record the other processor wrote
};

void PrintTo(const Damage &d, std::ostream *out) { *out << d.name; }

class Refusal : public testing::TestWithParam<Damage> {};

TEST_P(Refusal, LeavesTheProcessorAsItWas) {
    const Damage &d = GetParam();
    for (bool is_cmos : {false, true}) {
        CpuModule &writer = module(d.other_chip ? !is_cmos : is_cmos);
        CpuModule &cpu = module(is_cmos);
        load_program();
        writer.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
        writer.cpusetpc(0x1234);
        writer.cpuseta(0x56);
        std::vector<uint8_t> record(size_t(writer.statesize()));
        ASSERT_EQ(writer.statesave(record.data(), int(record.size())), 0);
        record.resize(size_t(int(record.size()) + d.size_change));
        if (d.offset >= 0) record[size_t(d.offset)] = d.value;

        cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
        cpu.cpusetpc(0x0200);
        cpu.cpusetrate(13);
        run_steps(cpu, 20);
        const Snapshot before = take(cpu);
        EXPECT_NE(cpu.stateload(record.data(), int(record.size())), 0) << chip_name(is_cmos);
        EXPECT_EQ(take(cpu).processor, before.processor) << chip_name(is_cmos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, Refusal,
    testing::Values(Damage{"Truncated", -1, -1, 0, false}, Damage{"Oversized", 1, -1, 0, false},
                    Damage{"Empty", -40, -1, 0, false}, Damage{"OtherChip", 0, -1, 0, true},
                    Damage{"NotAProcessorRecord", 0, 0, 'X', false},
                    Damage{"NewerVersion", 0, 4, 2, false},
                    Damage{"RunStateOutOfRange", 0, 15, 3, false},
                    Damage{"LineNotABoolean", 0, 16, 2, false},
                    Damage{"RateZero", 0, 36, 0, false}),
    [](const testing::TestParamInfo<Damage> &info) { return info.param.name; });

TEST(StateSave, WritesOnlyTheSizeItAnnounced) {
    for (bool is_cmos : {false, true}) {
        CpuModule &cpu = module(is_cmos);
        cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
        const int size = cpu.statesize();
        std::vector<uint8_t> buffer(size_t(size) + 8, 0xA5);
        EXPECT_NE(cpu.statesave(buffer.data(), size - 1), 0) << "too small a buffer is refused";
        EXPECT_EQ(cpu.statesave(buffer.data(), size), 0);
        EXPECT_EQ(std::count(buffer.begin() + size, buffer.end(), 0xA5), 8) << chip_name(is_cmos);
    }
}

}  // namespace
