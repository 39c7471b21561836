// The 6522s' timers and interrupt registers, timed to the cycle through the
// card's exports, and the IRQ line the card raises through the host.
#include "chorus_fixture.h"

namespace chorus_test {
namespace {

enum Reg {
    ORB = 0,
    ORA = 1,
    DDRB = 2,
    DDRA = 3,
    T1CL = 4,
    T1CH = 5,
    T1LL = 6,
    T1LH = 7,
    T2CL = 8,
    T2CH = 9,
    ACR = 11,
    IFR = 13,
    IER = 14
};

class ViaTest : public ChorusTest {
protected:
    int reg(int chip, int r) const { return via_base(chip) + r; }
    // Starts T1 of `chip` at the present cycle with period value `n`.
    void start_t1(int chip, int n) {
        write(reg(chip, T1LL), n & 0xFF);
        write(reg(chip, T1CH), n >> 8);
    }
    void start_t2(int chip, int n) {
        write(reg(chip, T2CL), n & 0xFF);
        write(reg(chip, T2CH), n >> 8);
    }
    // Cycles at which the IRQ line went up.
    std::vector<uint32_t> raises() const {
        std::vector<uint32_t> found;
        for (const IrqCall &call : host.irq)
            if (call.level) found.push_back(call.cycle);
        return found;
    }
};

// Free-running T1 interrupts every N + 2 cycles, the first N + 1 cycles
// after the write that started it. Stepped every cycle the raise falls on
// the expiry itself; stepped as the host does, within one step after it.
TEST_F(ViaTest, FreeRunningT1InterruptsEveryNPlusTwoCycles) {
    struct Case {
        int n;
        uint32_t step;
    };
    const Case cases[] = {{0x0004, 1}, {0x0100, 1}, {0x1234, 1}, {0x0100, kStep}, {0x4E20, kStep}};
    for (const Case &c : cases) {
        SCOPED_TRACE("N=" + std::to_string(c.n) + " step=" + std::to_string(c.step));
        start("");
        write(reg(0, IER), 0xC0);
        write(reg(0, ACR), 0x40);
        uint32_t started = host.clock;
        start_t1(0, c.n);
        run(4 * (c.n + 2) + 10, c.step, true);
        std::vector<uint32_t> up = raises();
        ASSERT_GE(up.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            uint32_t expiry = started + c.n + 1 + static_cast<uint32_t>(i) * (c.n + 2);
            EXPECT_GE(up[i], expiry) << "interrupt " << i;
            EXPECT_LT(up[i], expiry + c.step) << "interrupt " << i;
        }
        for (const IrqCall &call : host.irq) EXPECT_EQ(call.source, kSlot);
    }
}

TEST_F(ViaTest, OneShotTimersInterruptOnceAfterNPlusOneCycles) {
    struct Case {
        const char *timer;
        int n;
    };
    const Case cases[] = {{"T1", 0x0010}, {"T1", 0x0300}, {"T2", 0x0010}, {"T2", 0x0300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.timer) + " N=" + std::to_string(c.n));
        start("");
        bool t1 = c.timer[1] == '1';
        write(reg(0, IER), t1 ? 0xC0 : 0xA0);
        uint32_t started = host.clock;
        if (t1)
            start_t1(0, c.n);
        else
            start_t2(0, c.n);
        run(5 * (c.n + 2), 1);
        ASSERT_EQ(raises(), std::vector<uint32_t>{started + c.n + 1});
        // Acknowledged, it stays quiet though the counter goes on.
        read(reg(0, t1 ? T1CL : T2CL));
        EXPECT_FALSE(host.irq_line);
        run(0x30000, kStep);
        EXPECT_FALSE(host.irq_line);
        EXPECT_EQ(raises().size(), 1u);
    }
}

TEST_F(ViaTest, CountersCountDownOncePerCycle) {
    write(reg(1, T1LL), 0x34);
    uint32_t t1_started = host.clock;
    write(reg(1, T1CH), 0x12);
    host.clock += 0x100;
    write(reg(1, T2CL), 0x00);
    uint32_t t2_started = host.clock;
    write(reg(1, T2CH), 0x20);
    host.clock += 0x35;
    EXPECT_EQ(read(reg(1, T1CL)) | (read(reg(1, T1CH)) << 8),
              0x1234 - int(host.clock - t1_started));
    EXPECT_EQ(read(reg(1, T2CL)) | (read(reg(1, T2CH)) << 8),
              0x2000 - int(host.clock - t2_started));
    EXPECT_EQ(read(reg(1, T1LL)), 0x34);
    EXPECT_EQ(read(reg(1, T1LH)), 0x12);
}

// The card catches up lazily: a long stretch without calls must leave a
// fast free-running T1 just where a card called every cycle has it.
TEST_F(ViaTest, LongGapLeavesFreeRunningT1WhereSteppingDoes) {
    struct Case {
        int n;
        uint32_t gap;
    };
    const Case cases[] = {{0, 1000}, {3, 1001}, {0x41, 65537}, {0x1000, 300000}};
    for (const Case &c : cases) {
        SCOPED_TRACE("N=" + std::to_string(c.n) + " gap=" + std::to_string(c.gap));
        int counter[2];
        for (uint32_t step : {1u, c.gap}) {
            start("");
            write(reg(0, ACR), 0x40);
            start_t1(0, c.n);
            run(c.gap, step);
            counter[step == 1 ? 0 : 1] = read(reg(0, T1CL)) | (read(reg(0, T1CH)) << 8);
        }
        EXPECT_EQ(counter[1], counter[0]);
    }
}

// The flag and enable registers, step by step: what each access does to the
// IFR, the IER and the IRQ line.
TEST_F(ViaTest, FlagAndEnableProtocol) {
    const int ifr = reg(0, IFR), ier = reg(0, IER);
    write(ier, 0x7F);
    EXPECT_EQ(read(ier), 0x80);  // bit 7 reads 1
    write(ier, 0xA0);
    EXPECT_EQ(read(ier), 0xA0);
    write(ier, 0xC0);
    EXPECT_EQ(read(ier), 0xE0);  // bit 7 set: 1 bits set, others stay
    write(ier, 0x20);
    EXPECT_EQ(read(ier), 0xC0);  // bit 7 clear: 1 bits clear

    // A flag that is not enabled shows in the IFR without bit 7 or IRQ.
    start_t2(0, 10);
    run(20, 1);
    EXPECT_EQ(read(ifr), 0x20);
    EXPECT_FALSE(host.irq_line);
    write(ier, 0xA0);  // enabling it raises IRQ at once
    EXPECT_TRUE(host.irq_line);
    EXPECT_EQ(read(ifr), 0xA0);
    write(ifr, 0x40);  // a 1 for another flag clears nothing
    EXPECT_EQ(read(ifr), 0xA0);
    write(ifr, 0x20);
    EXPECT_EQ(read(ifr), 0x00);
    EXPECT_FALSE(host.irq_line);

    // Ways to clear T1's flag: reading T1C-L, writing T1L-H or T1C-H; not reading T1C-H.
    const int clears[] = {T1CL, T1LH, T1CH};
    for (int clearing : clears) {
        SCOPED_TRACE("register " + std::to_string(clearing));
        start_t1(0, 8);
        run(12, 1);
        EXPECT_TRUE(host.irq_line);
        read(reg(0, T1CH));
        EXPECT_EQ(read(ifr), 0xC0);
        if (clearing == T1CL)
            read(reg(0, clearing));
        else
            write(reg(0, clearing), 0);
        EXPECT_EQ(read(ifr) & 0x40, 0);
        EXPECT_FALSE(host.irq_line);
    }
}

// Both VIAs drive the card's one IRQ output: it stays up until both let go.
TEST_F(ViaTest, BothViasShareTheIrqLine) {
    for (int chip = 0; chip < 2; ++chip) {
        write(reg(chip, IER), 0xA0);
        start_t2(chip, 5 + chip);
    }
    run(10, 1);
    EXPECT_TRUE(host.irq_line);
    EXPECT_EQ(read(reg(1, IFR)), 0xA0);
    read(reg(0, T2CL));
    EXPECT_TRUE(host.irq_line);
    read(reg(1, T2CL));
    EXPECT_FALSE(host.irq_line);
    EXPECT_EQ(host.irq.size(), 2u);  // one raise, one release: the host hears only changes
}

TEST_F(ViaTest, MachineResetClearsRegistersAndReleasesIrq) {
    write(reg(0, IER), 0xC0);
    write(reg(0, ACR), 0x40);
    start_t1(0, 0x40);
    run(0x50, 1);
    ASSERT_TRUE(host.irq_line);
    chorus_reset();
    EXPECT_FALSE(host.irq_line);
    for (int r : {ORB, ORA, DDRB, DDRA, ACR, IFR})
        EXPECT_EQ(read(reg(0, r)), r == ORB || r == ORA ? 0xFF : 0) << r;
    EXPECT_EQ(read(reg(0, IER)), 0x80);
    run(0x1000, kStep);
    EXPECT_FALSE(host.irq_line);
}

// Port pins programmed as inputs read high: nothing drives them.
TEST_F(ViaTest, PortsReadOutputsAsWrittenAndInputsHigh) {
    write(reg(1, DDRB), 0x0F);
    write(reg(1, ORB), 0xA5);
    EXPECT_EQ(read(reg(1, ORB)), 0xF5);
    write(reg(1, DDRA), 0xF0);
    write(reg(1, 0), 0x04);  // the sound chip inactive: it drives nothing either
    write(reg(1, ORA), 0x3C);
    EXPECT_EQ(read(reg(1, ORA)), 0x3F);
    EXPECT_EQ(read(reg(1, 15)), 0x3F);
}

}  // namespace
}  // namespace chorus_test
