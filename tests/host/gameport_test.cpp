// The game port against a fake joystick, and the Linux joystick layer fed
// through a pipe in place of /dev/input/js0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fake_machine.h"
#include "host/services.h"
#include "process.h"

namespace {

// Each test starts on a II Plus machine (iie false) with no joystick.
class GamePortTest : public testing::Test {
protected:
    void SetUp() override { fake::start_machine(false); }
    // A joystick at `x`, `y` detected at start-up.
    void plug(std::uint32_t x, std::uint32_t y, std::uint32_t buttons = 0) {
        // Two devices with only id 0 plugged, so detection must settle on id 0.
        fake::joystick.count = 2;
        fake::joystick.plugged[0] = true;
        fake::joystick.position = {x, y, 0, buttons};
        joyinit(&fake::joystick_driver);
        // The assertion ends only this helper on failure, not the test that called it.
        ASSERT_EQ(host.gameport.joypresent, 1);
    }
    // Cycles during which $C064 reads $80 after a trigger at cycle 1000.
    int timer_length(int address) {
        // Triggers the timers with a write to $C070 at cycle 1000, then advances one cycle at a
        // time until the read is no longer $80; x 256 (top byte 1) reads $80 for cycles 1000 to
        // 1010 and gives 11. The 70000 limit stops a timer that never runs out.
        fake::cpu.cycles = 1000;
        memwrite(0xC070, 0);
        int length = 0;
        while (length < 70000) {
            fake::cpu.cycles = 1000 + length;
            if (memread(address) != 0x80) break;
            ++length;
        }
        return length;
    }
};

TEST_F(GamePortTest, Detection) {
    struct Case {
        unsigned count;
        bool plugged0, plugged1;
        int present;
        unsigned id;
    };
    // Each row gives count, plugged ids 0 and 1, then the expected presence and id; for example
    // {2, false, true} finds id 1, and {1, false, true} finds nothing because a count of 1 covers
    // id 0 only.
    const Case cases[] = {
        {0, true, true, 0, 0},   {2, false, false, 0, 0}, {1, true, false, 1, 0},
        {2, true, true, 1, 0},   {2, false, true, 1, 1},  {16, false, true, 0, 0},
        {16, true, false, 1, 0}, {1, false, true, 0, 0},
    };
    for (const Case &c : cases) {
        fake::joystick = fake::JoystickState{};
        fake::joystick.count = c.count;
        fake::joystick.plugged[0] = c.plugged0;
        fake::joystick.plugged[1] = c.plugged1;
        joyinit(&fake::joystick_driver);
        EXPECT_EQ(host.gameport.joypresent, c.present) << c.count << c.plugged0 << c.plugged1;
        EXPECT_EQ(host.gameport.joyid, c.id) << c.count << c.plugged0 << c.plugged1;
        // Clears the port so one case's detection cannot leak into the next.
        host.gameport = GamePort{};
    }
}

TEST_F(GamePortTest, PaddleTimerRunsElevenCyclesPerUnitOfTheTopByte) {
    struct Case {
        std::uint32_t x;
        int cycles;
    };
    // 32768 has top byte 128, giving 1408 cycles; 255 has top byte 0, giving none; $C06C must
    // match $C064.
    const Case cases[] = {{32768, 128 * 11}, {65535, 255 * 11}, {255, 0}, {0, 0}, {256, 11}};
    for (const Case &c : cases) {
        plug(c.x, 0);
        EXPECT_EQ(timer_length(0xC064), c.cycles) << c.x;
        EXPECT_EQ(timer_length(0xC06C), c.cycles) << c.x;
    }
}

TEST_F(GamePortTest, PaddleOneFollowsTheYAxis) {
    plug(0, 40000);
    // 40000 >> 8 is 156, so the timer runs 1716 cycles.
    EXPECT_EQ(timer_length(0xC065), (40000 >> 8) * 11);
    EXPECT_EQ(timer_length(0xC06D), (40000 >> 8) * 11);
    EXPECT_EQ(timer_length(0xC064), 0);
    // Paddles 2 and 3 read 0.
    EXPECT_EQ(memread(0xC066), 0);
    EXPECT_EQ(memread(0xC067), 0);
}

TEST_F(GamePortTest, MovingAfterTheTriggerDoesNotChangeTheRunningTimer) {
    plug(32768, 0);
    // Reading $C070 triggers too; at cycle 0 it latches 128 * 11 cycles, so cycle 100 still reads
    // $80 after the stick has moved.
    fake::cpu.cycles = 0;
    memread(0xC070);
    fake::joystick.position.x = 0;
    fake::cpu.cycles = 100;
    EXPECT_EQ(memread(0xC064), 0x80);  // the query refreshed the record, not the latch
    EXPECT_EQ(host.gameport.position.x, 0u);
    EXPECT_EQ(timer_length(0xC064), 0);  // the next trigger picks it up
}

TEST_F(GamePortTest, TimerReadLongAfterItsTriggerHasExpired) {
    plug(65535, 0);
    fake::cpu.cycles = 5;
    memwrite(0xC070, 0);
    // The timer lasts 255 * 11 = 2805 cycles; every offset here is past that, including ones
    // beyond 65536 and 1 << 20.
    for (std::uint32_t later : {3000u, 32768u, 40000u, 65536u, 65540u, 1u << 20}) {
        fake::cpu.cycles = 5 + later;
        EXPECT_EQ(memread(0xC064), 0) << later;
    }
}

TEST_F(GamePortTest, ButtonsFollowTheJoystick) {
    // Bit 0 drives $C061 and $C069, bit 1 drives $C062 and $C06A.
    plug(0, 0, 0b10);
    EXPECT_EQ(memread(0xC061), 0x00);
    EXPECT_EQ(memread(0xC062), 0x80);
    // No replug is needed: each read asks the driver again.
    fake::joystick.position.buttons = 0b01;
    EXPECT_EQ(memread(0xC069), 0x80);
    EXPECT_EQ(memread(0xC06A), 0x00);
}

TEST_F(GamePortTest, NoJoystickMeansNoQueries) {
    // Two devices but none plugged, so no joystick is found; the baseline is taken after detection
    // so its probes are not counted.
    fake::joystick.count = 2;
    joyinit(&fake::joystick_driver);
    int after_detection = fake::joystick.queries;
    for (int address : {0xC030, 0xC050, 0xC061, 0xC064, 0xC070}) memread(address);
    EXPECT_EQ(fake::joystick.queries, after_detection);
}

// Without a joystick a program must see a stick at rest: both paddles read
// mid-scale (the monitor's PREAD counts about 128), no button is held.
TEST_F(GamePortTest, NoJoystickReadsAsACentredStickWithNoButtons) {
    for (bool iie : {false, true}) {
        fake::start_machine(iie);
        for (int address : {0xC064, 0xC065, 0xC06C, 0xC06D})
            EXPECT_EQ(timer_length(address), 128 * 11) << std::hex << address << " iie " << iie;
        for (int address : {0xC061, 0xC062, 0xC069, 0xC06A})
            EXPECT_EQ(memread(address), 0x00) << std::hex << address << " iie " << iie;
    }
}

// ---- The console's joystick, through the paddles host service ----

TEST_F(GamePortTest, ConsolePaddlesTimeTheTimersElevenCyclesPerUnit) {
    struct Case {
        int x, y;
        int cycles_x, cycles_y;
    };
    // x 40 gives 440 cycles, and y 300 is clamped to 255, giving 2805.
    const Case cases[] = {
        {128, 128, 128 * 11, 128 * 11},
        {0, 255, 0, 255 * 11},
        {255, 1, 255 * 11, 11},
        {40, 300, 40 * 11, 255 * 11},  // y clamped to the paddle's travel
    };
    // On its own this stick would time $C064 at 2805 cycles, so 128 * 11 shows the console's
    // values win.
    plug(65535, 0);  // the host's own joystick is overruled
    services_prepare(kStepsPerSecond);
    for (const Case &c : cases) {
        host_services()->paddles(c.x, c.y, 0);
        EXPECT_EQ(timer_length(0xC064), c.cycles_x) << c.x;
        EXPECT_EQ(timer_length(0xC065), c.cycles_y) << c.y;
        EXPECT_EQ(timer_length(0xC06D), c.cycles_y) << c.y;
    }
    const int queries = fake::joystick.queries;
    memread(0xC061);
    EXPECT_EQ(fake::joystick.queries, queries) << "the host's joystick is left alone";
    // A negative x gives the port back to the host's joystick.
    host_services()->paddles(-1, 0, 0);
    // The host's stick at 65535 times at 255 * 11 again.
    EXPECT_EQ(timer_length(0xC064), 255 * 11);
}

TEST_F(GamePortTest, ConsoleButtonsAreTheGamePortButtonsOnBothModels) {
    struct Case {
        int buttons;
        int c061, c062;
    };
    // Only bits 0 and 1 count, so 4 presses neither button.
    const Case cases[] = {
        {0, 0x00, 0x00}, {1, 0x80, 0x00}, {2, 0x00, 0x80}, {3, 0x80, 0x80}, {4, 0x00, 0x00}};
    for (bool iie : {false, true}) {
        fake::start_machine(iie);
        plug(0, 0, 0b11);  // the host's joystick's buttons no longer count
        services_prepare(kStepsPerSecond);
        for (const Case &c : cases) {
            host_services()->paddles(128, 128, c.buttons);
            EXPECT_EQ(memread(0xC061), c.c061) << c.buttons << " iie " << iie;
            EXPECT_EQ(memread(0xC062), c.c062) << c.buttons << " iie " << iie;
            EXPECT_EQ(memread(0xC069), c.c061) << c.buttons << " iie " << iie;
            EXPECT_EQ(memread(0xC06A), c.c062) << c.buttons << " iie " << iie;
        }
    }
    // On the IIe the apple keys still press the same buttons.
    host.machine.open_apple = SWITCH_ON;
    host_services()->paddles(128, 128, 0);
    EXPECT_EQ(memread(0xC061), 0x80);
}

// ---- The Linux joystick layer ----

class LinuxJoystick : public testing::Test {
protected:
    void SetUp() override {
        // A FIFO stands in as device 0, and device 1 names a file that does not exist.
        fifo_ = temp_ / "js0";
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
        joystick_set_device_path(0, fifo_.c_str());
        joystick_set_device_path(1, (temp_ / "absent").c_str());
    }
    void TearDown() override {
        if (writer_ >= 0) close(writer_);
        // Clears both device paths set in SetUp so no other test sees them.
        joystick_set_device_path(0, nullptr);
        joystick_set_device_path(1, nullptr);
    }
    void send(std::uint8_t type, std::uint8_t number, std::int16_t value) {
        // Opened lazily and nonblocking: opening a FIFO this way for writing fails unless a reader
        // already has it open, so the first send must come after the layer opened its device.
        if (writer_ < 0) writer_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer_, 0);
        // Fields in the order of struct js_event: time, value, type, number.
        js_event event = {0, value, type, number};
        ASSERT_EQ(write(writer_, &event, sizeof event), static_cast<ssize_t>(sizeof event));
    }
    host_test::TempDir temp_;
    std::filesystem::path fifo_;
    int writer_ = -1;
};

TEST_F(LinuxJoystick, ReportsAxesScaledAndButtons) {
    // Both configured paths count, even though device 1 is absent.
    EXPECT_EQ(joystick_device_count(), 2u);
    JoystickPosition position = {};
    ASSERT_EQ(joystick_get_position(0, &position), 0);
    EXPECT_EQ(position.x, 32768u);  // centred until the driver says otherwise
    // Axis values map as value + 32768, so -32768 gives 0, 0 gives 32768 and 32767 gives 65535;
    // the later -32768 on axis 0 replaces the first value.
    send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, -32767);
    send(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 32767);
    send(JS_EVENT_BUTTON, 1, 1);
    send(JS_EVENT_BUTTON, 3, 1);
    send(JS_EVENT_AXIS, 0, -32768);
    ASSERT_EQ(joystick_get_position(0, &position), 0);
    EXPECT_EQ(position.x, 0u);
    EXPECT_EQ(position.y, 65535u);
    EXPECT_EQ(position.buttons, 0b1010u);
    // Releasing button 1 clears bit 1 only, leaving 0b1000.
    send(JS_EVENT_BUTTON, 1, 0);
    send(JS_EVENT_AXIS, 0, 0);
    ASSERT_EQ(joystick_get_position(0, &position), 0);
    EXPECT_EQ(position.x, 32768u);
    EXPECT_EQ(position.buttons, 0b1000u);
}

TEST_F(LinuxJoystick, AbsentDeviceIsUnpluggedAndLeavesThePosition) {
    JoystickPosition position = {1, 2, 3, 4};
    EXPECT_EQ(joystick_get_position(1, &position), kJoystickUnplugged);
    // An id beyond the configured paths is unplugged as well, and position keeps the values it
    // had.
    EXPECT_EQ(joystick_get_position(7, &position), kJoystickUnplugged);
    EXPECT_EQ(position.x, 1u);
    EXPECT_EQ(position.buttons, 4u);
}

TEST_F(LinuxJoystick, GamePortDetectsTheDevice) {
    fake::start_machine(false);
    // Detects the FIFO-backed device; button 0 then shows at $C061.
    joyinit(&kPlatformJoystick);
    EXPECT_EQ(host.gameport.joypresent, 1);
    EXPECT_EQ(host.gameport.joyid, 0u);
    send(JS_EVENT_BUTTON, 0, 1);
    EXPECT_EQ(memread(0xC061), 0x80);
}

}  // namespace
