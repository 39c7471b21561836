/*
 * Chooses and draws the notice at the left of the status row. update_status_notice prefers held
 * message lines, then the start-up notice while its deadline lasts, then none, and draws only when
 * that choice differs from held_lines_shown; start_startup_notice sets the deadline from
 * notice_clock_ms.
 */
#include "consoles/quillon/status_notice.h"

#include <cstdio>
#include <ctime>

#include "consoles/quillon/screen_cells.h"

namespace quillon {

namespace {

// Which notice shows: -1 none, 0 the start-up one, n > 0 n held lines.
constexpr int kNoNotice = -1;
constexpr int kStartupLines = 0;

void put_notice(State &s, const char *text) {
    char padded[kNoticeColumns + 1];
    std::snprintf(padded, sizeof padded, "%-*s", kNoticeColumns, text);
    // The whole padded width is first written, inverse when there is text; then the padding is
    // rewritten normal, so a shorter notice also erases the rest of a longer one.
    put_text(s, 0, kStatusRow, padded, text[0] ? kInverse : kNormal);
    // The padding after the text stays in the normal attribute.
    int column = 0;
    while (text[column] && column < kNoticeColumns) ++column;
    put_text(s, column, kStatusRow, padded + column);
}

}  // namespace

void start_startup_notice(State &s, long now_ms) {
    s.startup_notice_until_ms = now_ms + kStartupNoticeMs;
    // This is -2, which no choice in update_status_notice equals.
    s.held_lines_shown = kNoNotice - 1;  // differs from everything: put at the next update
}

void update_status_notice(State &s, long now_ms, int held_lines) {
    // A deadline of 0 means no start-up notice. Example: started at 1000 ms, the deadline is 6000;
    // an update at 6000 ms with no held lines clears it, chooses kNoNotice and blanks the notice.
    if (s.startup_notice_until_ms && now_ms >= s.startup_notice_until_ms)
        s.startup_notice_until_ms = 0;
    const int wanted = held_lines > 0              ? held_lines
                       : s.startup_notice_until_ms ? kStartupLines
                                                   : kNoNotice;
    if (wanted == s.held_lines_shown) return;
    s.held_lines_shown = wanted;
    char text[kNoticeColumns + 1];
    if (wanted == kNoNotice)
        text[0] = '\0';
    else if (wanted == kStartupLines)
        std::snprintf(text, sizeof text,
                      "Start-up lines are on the shell's screen: they show when the run ends");
    else
        std::snprintf(text, sizeof text, "%d message line%s held: shown when the run ends", wanted,
                      wanted == 1 ? "" : "s");
    put_notice(s, text);
}

long notice_clock_ms() {
    struct timespec now;
    // The monotonic clock does not jump when the wall clock is set, so the deadline holds.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace quillon
