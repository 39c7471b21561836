// [System] ClockRate=: the values a user may write, and what an unknown one
// does to a run.
#include <gtest/gtest.h>

#include "host/clock_rate.h"
#include "host/step.h"
#include "process.h"

namespace {

using namespace host_test;

TEST(ClockRate, ValuesGiveTheirStepRate) {
    struct Case {
        const char *value;
        std::uint32_t steps_per_second;
        const char *warning;
    };
    const Case cases[] = {
        {"", 31440, ""},
        {"Double", 31440, ""},
        {"normal", 15720, ""},
        {"NORMAL", 15720, ""},
        {"Unlimited", 0, ""},
        {"Fast", 31440, "ClockRate=Fast is not Double, Normal or Unlimited; running at Double\n"},
        {"Normal2", 31440,
         "ClockRate=Normal2 is not Double, Normal or Unlimited; running at Double\n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(clock_rate_steps(c.value), c.steps_per_second) << c.value;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.value;
    }
}

// The program reads the key from tessary.ini; an unknown value is reported
// once and the run goes on.
TEST(ClockRate, UnknownValueInTheFileWarnsAndRuns) {
    TempDir temp;
    fs::path run = temp / "run";
    fs::create_directory(run);
    write_file(run / "rom.bin", std::string(16384, '\x60'));
    write_file(run / "tessary.ini", "[System]\nConsole=" + fixture("fixture_console") +
                                        "\nCPU=" + fixture("fixture_cpu") +
                                        "\nBIOS=rom.bin\nClockRate=Turbo\n");
    RunResult result = run_tessary(temp, run, {"FIXTURE_CPU_SCRIPT=/nonexistent"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "ClockRate=Turbo is not Double, Normal or Unlimited; running at Double\n");
}

}  // namespace
