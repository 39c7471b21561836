/*
 * Maps a ClockRate name to steps per second with a case-insensitive search of a small table;
 * unknown names are reported and fall back to Double. clock_rate_from_config reads the value from
 * the file and maps it the same way.
 */
#include "host/clock_rate.h"

#include <strings.h>

#include "host/output.h"
#include "host/step.h"
#include "platform/profile.h"

namespace {

struct ClockRateName {
    const char *name;
    std::uint32_t steps_per_second;
};

constexpr ClockRateName kClockRates[] = {
    {"Double", kStepsPerSecond},
    {"Normal", kRealStepsPerSecond},
    {"Unlimited", 0},
};

}  // namespace

std::uint32_t clock_rate_steps(const char *value) {
    if (!value[0]) return kStepsPerSecond;
    for (const ClockRateName &rate : kClockRates) {
        if (strcasecmp(value, rate.name) == 0) return rate.steps_per_second;
    }
    report_error("ClockRate=%s is not Double, Normal or Unlimited; running at Double\n", value);
    return kStepsPerSecond;
}

std::uint32_t clock_rate_from_config(const char *config_path) {
    char value[256];
    // A missing key gives the empty default, which maps to Double without a report.
    profile_get_string("System", "ClockRate", "", value, sizeof value, config_path);
    return clock_rate_steps(value);
}
