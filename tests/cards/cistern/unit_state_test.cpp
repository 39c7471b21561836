// Save states of the mass storage card: a card restored from the bytes of
// another, even one started without images, answers the same register
// accesses and commands with the same bytes; damaged bytes and an image
// that is gone are refused and leave the card as it was.
#include <functional>

#include "mass_storage_fixture.h"

namespace {

using namespace cistern_test;
using card_test::write_file;

std::vector<uint8_t> saved_state() {
    int size = massstor_statesize();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    if (size <= 0 || massstor_statesave(bytes.data(), size) != 0) bytes.clear();
    return bytes;
}

int load(const std::vector<uint8_t> &bytes) {
    return massstor_stateload(bytes.data(), static_cast<int>(bytes.size()));
}

// Every register, then a READ of each drive into memory: what a program
// sees of the card after the restore.
std::vector<int> what_the_program_sees() {
    std::vector<int> seen;
    for (int offset = 0; offset < 16; ++offset) seen.push_back(massstor_read16(kIo + offset));
    memory.fill(0);
    massstor_write16(kIo + 0, 1);  // READ the selected unit's block (the buffer, if still valid)
    seen.push_back(massstor_read16(kIo + 7));
    seen.insert(seen.end(), memory.begin() + 0x2000, memory.begin() + 0x2200);
    for (int unit : {0, 1}) {
        massstor_write16(kIo + 1, unit);
        massstor_write16(kIo + 4, 3);
        massstor_write16(kIo + 5, 0);
        massstor_write16(kIo + 0, 1);
        seen.push_back(massstor_read16(kIo + 7));
        seen.insert(seen.end(), memory.begin() + 0x2000, memory.begin() + 0x2200);
    }
    return seen;
}

class UnitStateTest : public MassStorageTest {
protected:
    // Unit 1 selected, block 5 read into its buffer, the buffer at $2000.
    void get_busy() {
        write_file("a.hdv", numbered_blocks(10));
        write_file("b.hdv", numbered_blocks(20));
        start("Drive1=a.hdv\nDrive2=b.hdv\n");
        select(0, 2, 0x2000);
        EXPECT_EQ(command(1), 0);
        select(1, 5, 0x2000);
        EXPECT_EQ(command(1), 0);
        reg(6, 0x5A);
    }
};

TEST_F(UnitStateTest, RestoredCardAnswersAsTheSavedOneWould) {
    get_busy();
    std::vector<uint8_t> state = saved_state();
    ASSERT_FALSE(state.empty());
    // The buffer of unit 1 holds block 5 as it was read: a restore gives it
    // back even when the file has changed since.
    std::vector<int> expected = what_the_program_sees();

    stop();
    std::vector<uint8_t> changed = numbered_blocks(20);
    changed[5 * 512] ^= 0xFF;
    write_file("b.hdv", changed);
    start("Drive1=\nDrive2=\n");
    ASSERT_EQ(load(state), 0);
    EXPECT_EQ(saved_state(), state);
    std::vector<int> seen = what_the_program_sees();
    EXPECT_EQ(seen, expected);

    // The restored names are the units' names from now on.
    stop();
    std::string ini = card_test::read_file("tessary.ini");
    EXPECT_NE(ini.find("Drive1=a.hdv"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Drive2=b.hdv"), std::string::npos) << ini;
}

TEST_F(UnitStateTest, RefusedStateLeavesTheCardAsItWas) {
    get_busy();
    const std::vector<uint8_t> good = saved_state();
    ASSERT_FALSE(good.empty());
    struct Damage {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> apply;
    };
    // After the header: unit, buffer address, scratch, error, the cycle
    // count; then unit 0's name length.
    constexpr size_t kFirstNameLength = 6 + 1 + 2 + 1 + 1 + 4;
    const Damage damages[] = {
        {"one byte short", [](std::vector<uint8_t> &s) { s.pop_back(); }},
        {"one byte long", [](std::vector<uint8_t> &s) { s.push_back(0); }},
        {"another card's tag", [](std::vector<uint8_t> &s) { s[1] ^= 0x20; }},
        {"another version", [](std::vector<uint8_t> &s) { s[5] = 1; }},
        {"a name longer than a unit's", [](std::vector<uint8_t> &s) { s[kFirstNameLength] = 80; }},
        {"a flag that is neither 0 nor 1",
         [](std::vector<uint8_t> &s) { s[s.size() - 4 - 2 - 1 - 1 - 1] = 2; }},
    };
    select(0, 7, 0x3000);
    const std::vector<uint8_t> before = saved_state();
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = good;
        d.apply(bad);
        EXPECT_NE(load(bad), 0);
        EXPECT_EQ(saved_state(), before);
    }

    // An image that is gone: nothing is restored, unit 0 included.
    stop();
    std::filesystem::rename("b.hdv", "moved-away.hdv");
    write_file("c.hdv", numbered_blocks(4));
    start("Drive1=c.hdv\nDrive2=\n");
    select(0, 1, 0x4000);
    const std::vector<uint8_t> fresh = saved_state();
    testing::internal::CaptureStderr();
    EXPECT_NE(load(good), 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(one_line_about(said, "b.hdv"), "");
    EXPECT_EQ(saved_state(), fresh);
    EXPECT_EQ(status_blocks(0), 4);
}

}  // namespace
