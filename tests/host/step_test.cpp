// The machine's step: scan lines, pacing, the cards' and the console's turn,
// the console's commands, the machine reset, and the quit signal.
#include <gtest/gtest.h>

#include "fake_machine.h"
#include "host/services.h"
#include "host/signals.h"

namespace {

using Calls = std::vector<std::string>;

class Step : public testing::Test {
protected:
    void SetUp() override { fake::start_machine(false); }
    void TearDown() override { quit_signal = 0; }
    Calls take_calls() {
        Calls taken = fake::calls;
        fake::calls.clear();
        return taken;
    }
    // The step's deadline interval on the fake clock.
    static constexpr std::int64_t kInterval = 1000;
};

TEST_F(Step, ScanlineRunsThroughTheFrameFromOne) {
    hostreset();
    take_calls();
    EXPECT_EQ(host.step.scanline, 0);
    EXPECT_EQ(hostloop(), HOSTLOOP_CONTINUE);
    EXPECT_EQ(host.step.scanline, 1);
    for (int i = 0; i < 260; ++i) hostloop();
    EXPECT_EQ(host.step.scanline, 261);
    hostloop();
    EXPECT_EQ(host.step.scanline, 0);
    hostloop();
    EXPECT_EQ(host.step.scanline, 1);
}

// Runs the machine for `wall` clock ticks, each step costing the host
// `cost` ticks; returns the steps made. Checks on the way that the machine
// never runs more than `frames_ahead` frames ahead of the clock.
int run_for(std::int64_t wall, std::int64_t cost, int frames_ahead = 1) {
    const std::int64_t start = fake::clock.now;
    const std::int64_t interval = fake::clock_frequency() / host.step.steps_per_second;
    int steps = 0;
    while (fake::clock.now - start < wall) {
        fake::clock.now += cost;
        hostloop();
        ++steps;
        std::int64_t ahead = steps * interval - (fake::clock.now - start);
        const std::int64_t most = (frames_ahead * kScanlinesPerFrame + 1) * interval;
        EXPECT_LE(ahead, most) << "step " << steps;
        if (ahead > most) break;
    }
    return steps;
}

TEST_F(Step, PacingHoldsTheTargetRate) {
    struct Case {
        const char *what;
        std::uint32_t rate;
        std::int64_t cost;       // host ticks per step
        std::int64_t oversleep;  // how late each sleep wakes
        std::int64_t interval;   // expected ticks per step
    };
    const Case cases[] = {
        {"idle host", kStepsPerSecond, 0, 0, kInterval},
        {"busy host", kStepsPerSecond, kInterval / 2, 0, kInterval},
        {"sleeps wake late", kStepsPerSecond, 10, 40 * kInterval, kInterval},
        {"real machine's rate", kRealStepsPerSecond, 10, 0, 2 * kInterval},
        {"late at the real rate", kRealStepsPerSecond, 10, 70 * kInterval, 2 * kInterval},
        {"host too slow", kStepsPerSecond, 2 * kInterval, 0, 2 * kInterval},
    };
    const int frames = 500;
    for (const Case &c : cases) {
        fake::start_machine(false);
        step_set_rate(c.rate);
        fake::clock.oversleep = c.oversleep;
        const std::int64_t wall = frames * kScanlinesPerFrame * c.interval;
        int steps = run_for(wall, c.cost);
        // Within one frame over the whole run: late wake-ups are made good.
        EXPECT_NEAR(steps, frames * kScanlinesPerFrame, kScanlinesPerFrame) << c.what;
        // The clock is looked at once a frame, not once a step.
        EXPECT_LE(fake::clock.reads, frames + 1) << c.what;
        if (c.cost < c.interval)
            EXPECT_GE(fake::clock.sleeps, frames - 2) << c.what;
        else
            EXPECT_EQ(fake::clock.sleeps, 0) << c.what;
    }
}

TEST_F(Step, TimeLostToAStalledHostIsNotMadeUp) {
    const std::int64_t frame = kScanlinesPerFrame * kInterval;
    // However long the host stalled, the next 20 frames of its time bring
    // at most one frame more than 20 frames of steps: no race to catch up.
    // The frame the stall struck is finished at once, and the next one runs
    // ahead as every frame does: two frames ahead of the moment the host
    // came back, at most.
    for (std::int64_t lost : {frame / 2, 2 * frame, 50 * frame}) {
        fake::start_machine(false);
        run_for(10 * frame + frame / 3, 10);
        fake::clock.now += lost;
        int steps = run_for(20 * frame, 10, 2);
        EXPECT_LE(steps, 21 * kScanlinesPerFrame) << lost;
        EXPECT_GE(steps, 20 * kScanlinesPerFrame) << lost;
    }
}

TEST_F(Step, UnlimitedRateNeverLooksAtTheClock) {
    step_set_rate(0);
    for (int i = 0; i < 10 * kScanlinesPerFrame; ++i) hostloop();
    EXPECT_EQ(fake::clock.reads, 0);
    EXPECT_EQ(fake::clock.sleeps, 0);
}

TEST_F(Step, DiskMotorSuspendsPacingUntilReset) {
    memwrite(0xC0E9, 0);
    for (int i = 0; i < 3 * kScanlinesPerFrame; ++i) hostloop();
    EXPECT_EQ(fake::clock.reads, 0);
    hostreset();
    EXPECT_FALSE(host.step.pacing_suspended);
    for (int i = 0; i < kScanlinesPerFrame; ++i) hostloop();
    EXPECT_EQ(fake::clock.reads, 1);
}

// Page Down held in the colour console: codes 22 and 23 around the time the
// machine should run flat out.
TEST_F(Step, FastForwardRunsUnpacedUntilNormalSpeed) {
    const std::int64_t frame = kScanlinesPerFrame * kInterval;
    services_prepare(kStepsPerSecond);
    run_for(5 * frame, 10);
    fake::console.codes = {TTY_FAST_FORWARD};
    fake::console.next_code = 0;
    hostreset();  // the key is still held: a reset keeps fast-forward
    const int reads = fake::clock.reads, sleeps = fake::clock.sleeps;
    for (int i = 0; i < 50 * kScanlinesPerFrame; ++i) {
        fake::clock.now += 10;
        hostloop();
    }
    EXPECT_EQ(fake::clock.reads, reads);
    EXPECT_EQ(fake::clock.sleeps, sleeps);
    // The sound keeps the machine's pitch.
    EXPECT_EQ(host_services()->cycles_per_second, std::uint32_t{kStepsPerSecond} * kCyclesPerStep);

    // Released: paced again from now, neither racing nor sleeping off the
    // fifty frames run ahead.
    fake::console.codes = {TTY_NORMAL_SPEED};
    fake::console.next_code = 0;
    int steps = run_for(20 * frame, 10);
    EXPECT_NEAR(steps, 20 * kScanlinesPerFrame, kScanlinesPerFrame);
}

TEST_F(Step, FastForwardAndTheDiskMotorEachSuspendPacing) {
    struct Case {
        const char *what;
        bool motor;
        std::vector<int> codes;
        bool paced;
    };
    const Case cases[] = {
        {"fast-forward", false, {TTY_FAST_FORWARD}, false},
        {"fast-forward ended", false, {TTY_FAST_FORWARD, TTY_NORMAL_SPEED}, true},
        {"normal speed alone", false, {TTY_NORMAL_SPEED}, true},
        {"motor outlasts fast-forward", true, {TTY_FAST_FORWARD, TTY_NORMAL_SPEED}, false},
    };
    for (const Case &c : cases) {
        fake::start_machine(false);
        memwrite(0xC0E9, 0);                // the motor on...
        if (!c.motor) memwrite(0xC0E8, 0);  // ...and off again, or left on
        fake::console.codes = c.codes;
        for (int i = 0; i < 3 * kScanlinesPerFrame; ++i) hostloop();
        EXPECT_EQ(fake::clock.sleeps > 0, c.paced) << c.what;
    }
}

TEST_F(Step, CardsLoopInSlotOrderWithFreshCycleCounts) {
    for (int slot : {0, 4, 7}) fake::install_card(slot);
    fake::prepare();
    fake::cpu.cycles = 1000;
    hostloop();
    EXPECT_EQ(take_calls(), (Calls{"slot0 loop 1000", "slot4 loop 1000", "slot7 loop 1000"}));

    fake::start_machine(true);  // IIe: slot 0 gets no loop
    for (int slot : {0, 4}) fake::install_card(slot);
    fake::prepare();
    hostloop();
    EXPECT_EQ(take_calls(), (Calls{"slot4 loop 0"}));
}

TEST_F(Step, ConsoleCommands) {
    fake::install_card(2);
    fake::prepare();
    fake::console.codes = {12, 15, 1, 99, 9, 18, TTY_QUIT};
    testing::internal::CaptureStdout();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(hostloop(), HOSTLOOP_CONTINUE);
    EXPECT_EQ(hostloop(), HOSTLOOP_STOP);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Calls calls = take_calls();
    calls.erase(
        std::remove_if(calls.begin(), calls.end(),
                       [](const std::string &c) { return c.find("loop") != std::string::npos; }),
        calls.end());
    EXPECT_EQ(calls, (Calls{"slot2 config", "slot2 reset", "cpureset"}));
}

TEST_F(Step, QuitEndsTheStepAtOnce) {
    fake::install_card(1);
    fake::prepare();
    fake::console.codes = {TTY_QUIT};
    hostloop();
    // The step did its work up to the console, and nothing after.
    EXPECT_EQ(take_calls(), (Calls{"slot1 loop 0"}));
}

TEST_F(Step, TraceToggleTracesEachInstruction) {
    fake::console.codes = {TTY_TRACE, 0, TTY_TRACE, 0};
    fake::cpu.pc = 0x0300;
    fake::cpu.a = 0x01;
    fake::cpu.p = 0x30;
    fake::cpu.s = 0xFF;
    host.memory[0x0300] = 0xA9;
    host.memory[0x0301] = 0x01;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4; ++i) hostloop();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "--\n"
              "0300- A=01 X=00 Y=00 S=FF P=30\n0300:  A901          LDA #$01\n"
              "0300- A=01 X=00 Y=00 S=FF P=30\n0300:  A901          LDA #$01\n"
              "--\n");
    Calls calls = take_calls();
    EXPECT_EQ(calls.front(), "cpusetrate 1");
    EXPECT_EQ(calls.back(), "cpusetrate 65");
    // Registers are asked for in the order PC, P, S, Y, X, A.
    EXPECT_EQ(Calls(calls.begin() + 1, calls.begin() + 7),
              (Calls{"cpugetpc", "cpugetp", "cpugets", "cpugety", "cpugetx", "cpugeta"}));
}

TEST_F(Step, ResetClearsTheIIeSwitchesAndKeepsTheRest) {
    fake::start_machine(true);
    fake::install_card(0);
    fake::install_card(6);
    fake::prepare();
    MachineState &m = host.machine;
    std::uint8_t *cleared[] = {&m.altzp,  &m.ramwrt,  &m.ramrd, &m.intcxrom,   &m.hires,
                               &m.page2,  &m.mixed,   &m.text,  &m.altcharset, &m.col80,
                               &m.dhires, &m.store80, &m.an3,   &m.slotc3rom};
    std::uint8_t *kept[] = {&m.ioudis, &m.open_apple, &m.solid_apple};
    for (std::uint8_t *field : cleared) *field = 0x80;
    for (std::uint8_t *field : kept) *field = 0x80;
    // Language card RAM read, write-protected, bank 1.
    m.lc_read = 0x80;
    m.lc_write = 0x00;
    m.lc_bank2 = 0x00;
    host.bus.expansion_rom_owner = 4;
    host.memory[0x1234] = 0x56;
    host.step.scanline = 100;
    memwrite(0xC0E9, 0);
    take_calls();
    hostreset();
    for (std::uint8_t *field : cleared) EXPECT_EQ(*field, 0);
    for (std::uint8_t *field : kept) EXPECT_EQ(*field, 0x80);
    // ROM read, RAM write-enabled, bank 2.
    EXPECT_EQ(m.lc_read, 0x00);
    EXPECT_EQ(m.lc_write, 0x80);
    EXPECT_EQ(m.lc_bank2, 0x80);
    EXPECT_EQ(host.bus.expansion_rom_owner, 4);
    EXPECT_EQ(host.memory[0x1234], 0x56);
    EXPECT_EQ(host.step.scanline, 0);
    EXPECT_FALSE(host.step.pacing_suspended);
    EXPECT_EQ(take_calls(), (Calls{"slot6 reset", "slot0 reset", "cpureset"}));
}

TEST_F(Step, IIPlusResetLeavesMachineStateAlone) {
    host.machine.text = 1;
    hostreset();
    EXPECT_EQ(host.machine.text, 1);
}

TEST_F(Step, QuitSignalEndsTheRunAtTheNextStep) {
    fake::install_card(3);
    fake::prepare();
    quit_signal = 1;
    EXPECT_EQ(hostloop(), HOSTLOOP_STOP);
    EXPECT_TRUE(take_calls().empty());
}

}  // namespace
