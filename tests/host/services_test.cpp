// The host services of the second interface, in process: the record every
// module is handed, the wired-OR interrupt lines, the sound sink, and the
// forwarding of drive status and mount requests to the cards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_machine.h"
#include "host/interrupts.h"
#include "host/services.h"
#include "host/sound_sink.h"

namespace {

// Stands in for the processor's IRQ input: each level it is driven to is logged as "cpuirq N", so
// a test can compare the exact sequence of edges delivered.
int cpuirq(int level) {
    fake::record("cpuirq %d", level);
    return 0;
}
int cpunmi(int level) {
    fake::record("cpunmi %d", level);
    return 0;
}

// Each test starts from a fresh fake machine and an empty sound sink; events left by an earlier
// test would otherwise shift the counts and order the sound test checks.
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        fake::start_machine(true);
        sound_sink_clear();
        TessarySoundEvent drain[64];
        // Drains in batches of 64 until a take returns 0, since one take may not empty the sink.
        while (sound_sink_take(drain, 64) > 0) {
        }
    }
};

// ---- Interrupt lines ----

struct LineCase {
    const char *name;
    std::vector<std::pair<int, int>> changes;  // (source, level)
    // Suffixes expected after "cpuirq" or "cpunmi", one per processor call in order; " 1" becomes
    // "cpuirq 1" on the IRQ pass.
    std::vector<std::string> processor_hears;
};

class LineWiring : public Services, public ::testing::WithParamInterface<LineCase> {};

// Each case runs twice, once through the IRQ entry and once through the NMI entry, so both lines
// must show the same wired-OR behaviour.
TEST_P(LineWiring, ProcessorHearsOnlyTheLineChanging) {
    for (bool nmi : {false, true}) {
        SCOPED_TRACE(nmi ? "NMI" : "IRQ");
        fake::calls.clear();
        // Resets every held source; without this the NMI pass would start with lines the IRQ pass
        // left held.
        host.interrupts = ::InterruptLines{};
        host.cpu.cpuirq = cpuirq;
        host.cpu.cpunmi = cpunmi;
        for (auto [source, level] : GetParam().changes)
            nmi ? interrupt_nmi(source, level) : interrupt_irq(source, level);
        std::vector<std::string> expected;
        for (const std::string &call : GetParam().processor_hears)
            expected.push_back((nmi ? "cpunmi" : "cpuirq") + call);
        EXPECT_EQ(fake::calls, expected);
    }
}

// WiredOr traced: 2 raises (call " 1"), 6 raises (line already up, no call), 2 lets go (6 still
// holds, no call), 6 lets go (" 0"). Sources -1 and 32 fall outside 0..31 and are dropped, so
// releasing the never-held 7 changes nothing.
const LineCase kLineCases[] = {
    {"OneSource", {{6, 1}, {6, 0}}, {" 1", " 0"}},
    {"HoldingTwiceIsOneChange", {{6, 1}, {6, 5}, {6, 0}, {6, 0}}, {" 1", " 0"}},
    {"WiredOr", {{2, 1}, {6, 1}, {2, 0}, {6, 0}}, {" 1", " 0"}},
    {"LastSourceLetsGo", {{0, 1}, {31, 1}, {31, 0}, {0, 0}}, {" 1", " 0"}},
    {"SourcesOutsideTheBusIgnored", {{-1, 1}, {32, 1}, {7, 0}}, {}},
    {"AgainAfterRelease", {{4, 1}, {4, 0}, {5, 1}}, {" 1", " 0", " 1"}},
};
// Names each instance after its case, so a failure names the scenario.
INSTANTIATE_TEST_SUITE_P(Services, LineWiring, ::testing::ValuesIn(kLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Services, LinesWithoutTheProcessorsInputsAreKeptForALaterOne) {
    interrupt_irq(3, 1);  // no cpuirq bound: nothing to call, no crash
    // irq_sources keeps one bit per source, so source 3 alone gives 1 << 3 = 8.
    EXPECT_EQ(host.interrupts.irq_sources, 1u << 3);
    host.cpu.cpuirq = cpuirq;
    host.cpu.cpunmi = cpunmi;
    fake::calls.clear();
    interrupts_connect();  // a processor started after the card raised it
    // Connecting replays the level already held to the newly bound input.
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"cpuirq 1"}));
    interrupt_irq(3, 0);
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"cpuirq 1", "cpuirq 0"}));
}

// ---- The sound sink ----

TEST_F(Services, SoundSinkHandsEventsOnOldestFirstAndDropsTheOldestWhenFull) {
    const TessaryHostServices &s = *host_services();
    services_prepare(kStepsPerSecond);
    // The dropped counter may carry over between tests, so only its growth is checked.
    std::uint32_t dropped_before = s.sound_dropped();
    s.sound(4, 100, 1000, -1000);
    s.sound(4, 108, 40000, -40000);  // beyond 16 bits: clipped
    s.sound(40, 110, 1, 1);          // no such source: ignored
    TessarySoundEvent events[4];
    // Two of the three calls were stored; the source-40 event never reached the sink.
    ASSERT_EQ(s.sound_read(events, 4), 2);
    EXPECT_EQ(events[0].source, 4);
    EXPECT_EQ(events[0].cycle, 100u);
    EXPECT_EQ(events[0].left, 1000);
    EXPECT_EQ(events[0].right, -1000);
    // 40000 and -40000 are clamped to the 16-bit range, 32767 and -32768.
    EXPECT_EQ(events[1].left, 32767);
    EXPECT_EQ(events[1].right, -32768);
    // A read removes what it hands on, so a second read finds nothing.
    EXPECT_EQ(s.sound_read(events, 4), 0);

    // Two more than the sink holds: the first two are gone.
    for (int i = 0; i < kSoundSinkEvents + 2; ++i) s.sound(1, static_cast<std::uint32_t>(i), i, 0);
    // Events with cycles 0 to kSoundSinkEvents + 1 were written; the two oldest, cycles 0 and 1,
    // were dropped to make room.
    EXPECT_EQ(s.sound_dropped() - dropped_before, 2u);
    std::vector<TessarySoundEvent> all(kSoundSinkEvents + 8);
    int taken = 0;
    // Reads until a read returns 0, appending each batch after the last.
    for (int n; (n = s.sound_read(all.data() + taken, 1000)) > 0;) taken += n;
    ASSERT_EQ(taken, kSoundSinkEvents);
    // The oldest survivor is therefore cycle 2 and the newest kSoundSinkEvents + 1.
    EXPECT_EQ(all[0].cycle, 2u);
    EXPECT_EQ(all[kSoundSinkEvents - 1].cycle, static_cast<std::uint32_t>(kSoundSinkEvents + 1));
}

// ---- The record and what it forwards ----

int drive_status_of_card(int drive, TessaryDriveStatus *status) {
    // Logs each query and answers only for drive 2, filling present and position; other drives get
    // -1.
    fake::record("drivestatus %d", drive);
    if (drive != 2) return -1;
    status->present = 1;
    status->position = 22;
    return 0;
}

int mount_in_card(int drive, const char *path) {
    // The path is appended to the logged line so the test can see it was passed through unchanged.
    fake::record("mount %d", drive);
    fake::calls.back() += std::string(" ") + path;
    return drive == 1 ? 0 : 7;  // any failure reaches the module as -1
}

std::uint32_t cycles_at_1234() { return 1234; }

// The record's fields are fixed at services_prepare time, but cycles() follows whatever
// cpugetcycles is bound at each call.
TEST_F(Services, RecordDescribesTheMachineAndForwardsToTheCards) {
    fake::cpu.cycles = 777;
    services_prepare(kRealStepsPerSecond);
    const TessaryHostServices &s = *host_services();
    EXPECT_EQ(s.version, 2u);
    EXPECT_EQ(s.size, sizeof(TessaryHostServices));
    EXPECT_EQ(s.iie, 1);
    // The rate reported is the steps per second handed to services_prepare times 65.
    EXPECT_EQ(s.cycles_per_second, static_cast<std::uint32_t>(kRealStepsPerSecond * 65));
    EXPECT_EQ(s.cycles(), 777u);
    host.cpu.cpugetcycles = cycles_at_1234;
    EXPECT_EQ(s.cycles(), 1234u);
    host.cpu.cpugetcycles = nullptr;
    // Returns 0 instead of calling through a null pointer.
    EXPECT_EQ(s.cycles(), 0u);  // before a processor is bound

    // Zero steps per second gives zero cycles per second.
    services_prepare(0);
    EXPECT_EQ(s.cycles_per_second, 0u);  // unpaced

    fake::install_card(5);
    host.slots[5].drivestatus = drive_status_of_card;
    host.slots[5].mount = mount_in_card;
    // This card has no drivestatus or mount hook, so forwarding to slot 6 returns -1.
    fake::install_card(6);  // a card of the first interface
    fake::calls.clear();
    TessaryDriveStatus status = {};
    EXPECT_EQ(s.drive_status(5, 2, &status), 0);
    EXPECT_EQ(status.present, 1);
    EXPECT_EQ(status.position, 22);
    EXPECT_EQ(s.drive_status(5, 3, &status), -1);
    EXPECT_EQ(s.drive_status(6, 1, &status), -1);
    EXPECT_EQ(s.drive_status(4, 1, &status), -1);  // empty slot
    EXPECT_EQ(s.drive_status(9, 1, &status), -1);  // no such slot
    EXPECT_EQ(s.mount(5, 1, "a.dsk"), 0);
    // The card's 7 reaches the caller as -1.
    EXPECT_EQ(s.mount(5, 2, "b.dsk"), -1);
    EXPECT_EQ(s.mount(6, 1, "c.dsk"), -1);
    // Only slot 5's hooks ran; slots 6, 4 and 9 were refused without any card call.
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"drivestatus 2", "drivestatus 3",
                                                     "mount 1 a.dsk", "mount 2 b.dsk"}));
}

// Peeking a soft-switch address must not act like a processor read: no card call, no pacing
// change, no language-card state change.
TEST_F(Services, PeekChangesNothingAndLogIsOneLine) {
    services_prepare(kStepsPerSecond);
    const TessaryHostServices &s = *host_services();
    host.memory[0x1234] = 0x5A;
    EXPECT_EQ(s.peek(0x1234), 0x5A);
    fake::install_card(6);
    fake::prepare();
    fake::calls.clear();
    s.peek(0xC0E9);  // the disk motor's switch, a card register
    s.peek(0xC083);  // the language card's switch
    EXPECT_FALSE(host.step.pacing_suspended);
    EXPECT_EQ(host.machine.lc_read, SWITCH_OFF);
    EXPECT_TRUE(fake::calls.empty());

    testing::internal::CaptureStderr();
    s.log("a card has something to say");
    // Logged text goes to standard error with one newline added.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a card has something to say\n");
}

// Keeps the pointer the last card was handed, to compare with host_services().
const TessaryHostServices *handed;
int take_services(const TessaryHostServices *services) {
    handed = services;
    fake::record("hostservices");
    return 0;
}

// Three cards are installed but only slots 1 and 4 take services, so exactly two offers are made;
// slot 3 is skipped without a call.
TEST_F(Services, OfferedToEachCardThatTakesThem) {
    fake::install_card(1);
    fake::install_card(3);
    fake::install_card(4);
    host.slots[1].extras.hostservices = take_services;
    host.slots[4].extras.hostservices = take_services;
    fake::calls.clear();
    services_offer_cards();
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"hostservices", "hostservices"}));
    EXPECT_EQ(handed, host_services());
}

}  // namespace
