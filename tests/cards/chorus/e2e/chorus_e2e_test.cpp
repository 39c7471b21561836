// The card's timer interrupts reaching the real processors through the real
// host: a program counts the interrupts of a free-running T1 over a delay of
// known length (irq_program.s).
#include <gtest/gtest.h>

#include "machine_run.h"

namespace {

TEST(ChorusMachine, TimerInterruptsReachTheProcessor) {
    for (const std::string &cpu : card_test::processors()) {
        SCOPED_TRACE(cpu);
        card_test::TempWorkDir dir;
        card_test::MachineRun run = card_test::run_machine(
            "ClockRate=Unlimited\n[SlotCards]\nSlot4=" CARD_E2E_CHORUS "\n", CARD_E2E_IRQ_ROM, cpu);
        ASSERT_EQ(run.exit_status, 0) << run.output;
        ASSERT_TRUE(run.finished()) << run.output;
        // 328703 cycles of waiting plus about 33 for each interrupt taken,
        // one interrupt every 4096 cycles: 80 or 81.
        int count = run.memory[0x0F00] | (run.memory[0x0F01] << 8);
        EXPECT_GE(count, 80);
        EXPECT_LE(count, 81);
        EXPECT_EQ(run.memory[0x0F02], 0) << "interrupts taken while masked";
    }
}

}  // namespace
