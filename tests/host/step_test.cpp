// The machine's step: scan lines, pacing, the cards' and the console's turn,
// the console's commands, the machine reset, and the quit signal.
#include <gtest/gtest.h>

#include "fake_machine.h"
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

TEST_F(Step, PacingHoldsTheMachineToTheStepRate) {
    fake::clock.step_per_read = 1;
    // The first step finds the deadline at 0 and does not wait.
    hostloop();
    EXPECT_EQ(fake::clock.yields, 0);
    EXPECT_EQ(host.step.next_deadline, 0 + kInterval);
    // Later steps spin, yielding, until the deadline, and count the next
    // one from the end of the wait.
    const int steps = 200;
    for (int i = 0; i < steps; ++i) hostloop();
    EXPECT_GE(fake::clock.now, steps * kInterval);
    EXPECT_LT(fake::clock.now, (steps + 1) * kInterval + 3 * steps);
    EXPECT_GT(fake::clock.yields, steps * (kInterval - 10));
}

TEST_F(Step, ASlowStepIsNotMadeUp) {
    hostloop();
    fake::clock.now = 50 * kInterval;  // the host fell behind
    fake::clock.yields = 0;
    hostloop();
    EXPECT_EQ(fake::clock.yields, 0);
    EXPECT_EQ(host.step.next_deadline, 51 * kInterval);
}

TEST_F(Step, DiskMotorSuspendsPacingUntilReset) {
    memwrite(0xC0E9, 0);
    int reads = fake::clock.reads;
    for (int i = 0; i < 10; ++i) hostloop();
    EXPECT_EQ(fake::clock.reads, reads);
    hostreset();
    EXPECT_FALSE(host.step.pacing_suspended);
    hostloop();
    EXPECT_GT(fake::clock.reads, reads);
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
    calls.erase(std::remove_if(calls.begin(), calls.end(),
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
    std::uint8_t *cleared[] = {&m.altzp, &m.ramwrt,     &m.ramrd, &m.intcxrom, &m.hires,
                               &m.page2, &m.mixed,      &m.text,  &m.altcharset, &m.col80,
                               &m.dhires, &m.store80,   &m.an3,   &m.slotc3rom};
    std::uint8_t *kept[] = {&m.ioudis, &m.open_apple, &m.solid_apple, &m.lc_read, &m.lc_write,
                            &m.lc_bank2};
    for (std::uint8_t *field : cleared) *field = 0x80;
    for (std::uint8_t *field : kept) *field = 0x80;
    host.bus.expansion_rom_owner = 4;
    host.memory[0x1234] = 0x56;
    host.step.scanline = 100;
    memwrite(0xC0E9, 0);
    take_calls();
    hostreset();
    for (std::uint8_t *field : cleared) EXPECT_EQ(*field, 0);
    for (std::uint8_t *field : kept) EXPECT_EQ(*field, 0x80);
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
