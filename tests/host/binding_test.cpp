// Linking slot cards inside the host process: the slot table it fills and
// the cases no configuration file can reach.
#include <gtest/gtest.h>

#include "fake_machine.h"
#include "host/binding.h"
#include "process.h"

namespace {

using namespace host_test;

class Binding : public testing::Test {
protected:
    void SetUp() override {
        fake::start_machine(false);
        setenv("TESSARY_FIXTURE_LOG", (temp_ / "calls.log").c_str(), 1);
    }
    void TearDown() override { unsetenv("TESSARY_FIXTURE_LOG"); }
    TempDir temp_;
};

TEST_F(Binding, SlotNumberOutsideTheMachineIsRefused) {
    for (int slot : {-1, 8}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(link_slot(fixture("fixture_card").c_str(), slot));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Invalid slot " + std::to_string(slot) + "\n");
    }
    EXPECT_FALSE(fs::exists(temp_ / "calls.log"));  // nothing was loaded
}

TEST_F(Binding, OneLibraryInTwoSlotsIsOneCardStartedTwice) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(link_slot(fixture("fixture_card").c_str(), 1));
    ASSERT_TRUE(link_slot(fixture("fixture_card").c_str(), 4));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Slot 1 is Fixture Card Version 9.87\nFixture notice\nsecond line\n"
              "Slot 4 is Fixture Card Version 9.87\nFixture notice\nsecond line\n");
    EXPECT_EQ(host.slots[1].handle, host.slots[4].handle);
    EXPECT_EQ(host.slots[1].read16, host.slots[4].read16);
    EXPECT_EQ(host.slots[1].dmainit, nullptr);  // bound only for a DMA card
    EXPECT_EQ(read_lines(temp_ / "calls.log"),
              (std::vector<std::string>{"fixture_card init", "fixture_card init"}));
    // The bound functions are the card's: its I/O answers through the bus.
    fake::prepare();
    EXPECT_EQ(memread(0xC090), 0x42);
    EXPECT_EQ(memread(0xC0C0), 0x42);
}

}  // namespace
