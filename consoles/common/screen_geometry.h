/*
 * Where a byte of a text or hi-res page appears on the Apple screen.
 *
 * A text page is 1024 bytes in three interleaved groups of eight 40-byte
 * rows; the last eight bytes of every 128 (low seven bits 120-127) are the
 * screen holes, which map to rows 24-31 and are never shown. A hi-res page is
 * 8192 bytes: scan line 8r+k of text row r sits at text offset o + $400*k.
 *
 * How a console uses it: call text_row/text_column for an offset it redraws,
 * skip it when is_screen_hole; for hi-res use hires_line/hires_column or walk
 * the eight bytes o + hires_stride*k under a text cell.
 */
#pragma once

namespace console {

inline constexpr int text_page_size = 0x400;
inline constexpr int hires_page_size = 0x2000;
inline constexpr int hires_stride = 0x400;  // from one scan line of a text row to the next
inline constexpr int text_rows = 24;
inline constexpr int text_columns = 40;
inline constexpr int hires_lines = 192;
inline constexpr int mixed_text_first_row = 20;  // rows 20-23 stay text in mixed mode

// Offsets 0-$3FF.
constexpr int text_row(int offset) { return 8 * ((offset & 0x7F) / 40) + ((offset >> 7) & 7); }
constexpr int text_column(int offset) { return (offset & 0x7F) % 40; }
constexpr bool is_screen_hole(int offset) { return (offset & 0x7F) >= 120; }

// The text offset of a visible cell (row 0-23, column 0-39).
constexpr int text_offset(int row, int column) { return 128 * (row & 7) + 40 * (row / 8) + column; }

// Offsets 0-$1FFF. Holes (low seven bits 120-127) give lines 192 and above.
constexpr int hires_line(int offset) {
    return 64 * ((offset & 0x7F) / 40) + 8 * ((offset >> 7) & 7) + ((offset >> 10) & 7);
}
constexpr int hires_column(int offset) { return (offset & 0x7F) % 40; }

// The hi-res offset of a visible byte (line 0-191, column 0-39).
constexpr int hires_offset(int line, int column) {
    return text_offset(line / 8, column) + hires_stride * (line & 7);
}

}  // namespace console
