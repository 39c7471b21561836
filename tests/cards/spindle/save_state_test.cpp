// Save states of the card: a card restored from the bytes of another one,
// even one started with empty drives, answers the same accesses with the
// same bytes; bytes that are damaged, from another version, or name an
// image that is gone are refused and leave the card as it was.
#include "card_extras.h"
#include "card_fixture.h"
#include "image_builders.h"

namespace spindle_test {
namespace {

struct Access {
    int offset;
    int cycles_before;  // machine time that passes before the access
};

// What disk software does after the moment of saving: reads in the middle
// of a sector, a step to the next track, the other drive and back.
std::vector<Access> accesses_after_saving() {
    std::vector<Access> script;
    auto reads = [&](int count) {
        for (int i = 0; i < count; ++i) script.push_back({kQ6L, 7 + i % 5});
    };
    reads(600);
    script.push_back({kPhase0On + 2 * 3, 20});  // phase 3 pulls the head from 2 to 3
    script.push_back({kPhase0Off + 2 * 1, 20});
    reads(300);
    script.push_back({kDrive2, 12});
    reads(200);
    script.push_back({kDrive1, 12});
    reads(100);
    return script;
}

std::vector<int> run(const std::vector<Access> &script) {
    std::vector<int> answers;
    for (const Access &a : script) {
        machine_cycles += static_cast<uint32_t>(a.cycles_before);
        answers.push_back(sw(a.offset));
    }
    return answers;
}

struct Kind {
    const char *format;
    bool on_machine_time;  // the host offers its cycle count
};

void PrintTo(const Kind &kind, std::ostream *out) {
    *out << kind.format << (kind.on_machine_time ? " on machine time" : "");
}

class SaveStateTest : public CardTest, public ::testing::WithParamInterface<Kind> {
protected:
    std::string name1, name2;

    void SetUp() override {
        CardTest::SetUp();
        std::string ext = extension_of(GetParam().format);
        name1 = "one." + ext;
        name2 = "two." + ext;
        write_file(dir / name1, image_as(GetParam().format, 1));
        write_file(dir / name2, image_as(GetParam().format, 2));
        config("[twindrive]\nDrive1=" + name1 + "\nDrive2=" + name2 + "\n");
        machine_cycles = 1000;
    }

    void start() {
        start_card();
        if (GetParam().on_machine_time) brindledisk_hostservices(clock_services());
    }

    // Drive 1 on half-track 2, both drives read into the middle of a sector.
    void get_busy() {
        sw(kDrive2);
        sw(kMotorOn);
        sw(kQ7L);
        machine_cycles += 2000;
        for (int i = 0; i < 150; ++i) sw(kQ6L), machine_cycles += 9;
        sw(kDrive1);
        seek(0, 2);
        for (int i = 0; i < 250; ++i) sw(kQ6L), machine_cycles += 9;
    }
};

TEST_P(SaveStateTest, RestoredCardAnswersAsTheSavedOneWould) {
    start();
    get_busy();
    std::vector<uint8_t> state = saved_state();
    ASSERT_FALSE(state.empty());
    const uint32_t saved_at = machine_cycles;
    const std::vector<Access> script = accesses_after_saving();
    const std::vector<int> expected = run(script);

    // A card of its own, started with both drives empty, takes the state:
    // it opens the images by name and puts the heads where they were.
    stop_card();
    config("[twindrive]\nDrive1=\nDrive2=\n");
    start();
    machine_cycles = saved_at + 12345;  // the host's clock before the restore
    ASSERT_EQ(brindledisk_stateload(state.data(), static_cast<int>(state.size())), 0);
    machine_cycles = saved_at;  // ... and as the restore sets it
    EXPECT_EQ(saved_state(), state);
    EXPECT_EQ(drive_status(1).position, 1);
    EXPECT_TRUE(drive_status(2).present);
    EXPECT_EQ(run(script), expected);

    // The restored names are the drives' names from now on.
    stop_card();
    EXPECT_NE(read_text(dir / "tessary.ini").find("Drive1=" + name1), std::string::npos);
    EXPECT_NE(read_text(dir / "tessary.ini").find("Drive2=" + name2), std::string::npos);
}

TEST_P(SaveStateTest, RefusedStateLeavesTheCardAsItWas) {
    start();
    get_busy();
    std::vector<uint8_t> good = saved_state();
    ASSERT_FALSE(good.empty());
    // Drive 1's head: after the header, the name's length and the name, then
    // the stepper phases.
    const size_t halftrack_at = 6 + 2 + name1.size() + 4;

    struct Damage {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> apply;
    };
    const Damage damages[] = {
        {"one byte short", [](std::vector<uint8_t> &s) { s.pop_back(); }},
        {"one byte long", [](std::vector<uint8_t> &s) { s.push_back(0); }},
        {"another card's tag", [](std::vector<uint8_t> &s) { s[0] = 'X'; }},
        {"another version", [](std::vector<uint8_t> &s) { s[4] += 1; }},
        {"a head past the last half-track",
         [&](std::vector<uint8_t> &s) { s[halftrack_at] = 141; }},
        {"a name longer than its buffer",
         [](std::vector<uint8_t> &s) { s[6] = 0x04, s[7] = 0x01; }},
        {"empty", [](std::vector<uint8_t> &s) { s.clear(); }},
    };
    // The card the damaged bytes are offered to: elsewhere on the disks.
    seek(2, 9);
    for (int i = 0; i < 40; ++i) sw(kQ6L);
    const std::vector<uint8_t> before = saved_state();
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = good;
        d.apply(bad);
        EXPECT_NE(brindledisk_stateload(bad.data(), static_cast<int>(bad.size())), 0);
        EXPECT_EQ(saved_state(), before);
    }

    // An image that is gone: the whole restore is refused, drive 1 included.
    std::filesystem::rename(dir / name2, dir / "moved-away");
    testing::internal::CaptureStderr();
    stop_card();
    config("[twindrive]\nDrive1=" + name1 + "\nDrive2=\n");
    start();
    seek(0, 5);
    const std::vector<uint8_t> fresh = saved_state();
    EXPECT_NE(brindledisk_stateload(good.data(), static_cast<int>(good.size())), 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(name2), std::string::npos) << said;
    EXPECT_EQ(saved_state(), fresh);
    EXPECT_FALSE(drive_status(2).present);
    EXPECT_EQ(drive_status(1).position, 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveStateTest,
                         ::testing::Values(Kind{"dsk", false}, Kind{"nib", false},
                                           Kind{"woz", false}, Kind{"woz", true}),
                         [](const auto &info) {
                             return std::string(info.param.format) +
                                    (info.param.on_machine_time ? "_timed" : "");
                         });

}  // namespace
}  // namespace spindle_test
