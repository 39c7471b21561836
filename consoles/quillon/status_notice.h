// The notice at the left of the status row, about what the console's screen
// keeps from the user: the lines printed at start-up, behind it until the run
// ends (shown for a few seconds), and messages printed while it runs, held
// until it closes (shown while any are held).
#pragma once

#include "consoles/quillon/quillon_state.h"

namespace quillon {

inline constexpr long kStartupNoticeMs = 5000;
// Columns 0-70: the indicators start at column 72.
inline constexpr int kNoticeColumns = 71;

// At start-up, when what the process printed before is hidden.
void start_startup_notice(State &s, long now_ms);

// Puts the notice that fits the moment, when it changed.
void update_status_notice(State &s, long now_ms, int held_lines);

// The monotonic clock in milliseconds, coarse and cheap.
long notice_clock_ms();

}  // namespace quillon
