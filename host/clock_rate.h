// [System] ClockRate= in tessary.ini: how fast the machine runs.
//   Double     31440 steps a second, twice the real machine (the default)
//   Normal     15720 steps a second: the real machine's 1.02 MHz
//   Unlimited  no pacing: as fast as the host allows
#pragma once

#include <cstdint>

// Steps per second for a ClockRate value, 0 for Unlimited. Letter case does
// not matter; an empty value is Double. Any other value is reported on
// standard error in one line and gives Double.
std::uint32_t clock_rate_steps(const char *value);

// The ClockRate of the configuration file at `config_path`, as steps per
// second (see clock_rate_steps).
std::uint32_t clock_rate_from_config(const char *config_path);
