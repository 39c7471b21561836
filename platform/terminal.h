// The text terminal as a character console.
//
// A console of 80 x 25 cells, each a code page 437 character and a PC
// console attribute (low nibble foreground, high nibble background, colour
// bits 0 blue, 1 green, 2 red, 3 bright), shown on the terminal the process
// runs in: standard input and output when both are the terminal, else the
// controlling terminal (/dev/tty), so that standard output can go to a file.
// Opening takes the terminal's alternate screen, raw key input (Ctrl+C is a
// key, not a signal) and a hidden cursor; closing gives back the screen, the
// modes, the cursor and the colours as they were.
//
// A cell may instead be in the machine's colours (terminal_put's last
// argument): on a terminal of 256 colours or more its two colour numbers
// index the palette given to terminal_set_machine_palette, shown as the
// nearest colours of the terminal's table (or exactly, on a direct-colour
// terminal); on fewer colours they are PC colour numbers like any other.
//
// While the console is open, whatever the process writes on standard error
// or standard output that would land on this terminal (a card's warning, a
// dialog's error) is held back instead of painting over the picture, and
// written out after the screen is given back at close. terminal_held_lines
// tells how much waits. An exit() while open closes the console too.
//
// Drawing goes into the terminal library's copy of the screen; terminal_show
// sends what changed. Cells outside a terminal that is too small are not
// drawn. After a resize, or after anything else in the process took the
// terminal for a while (a dialog raises SIGWINCH when it gives it back),
// terminal_take_repaint says so once, and the caller puts every cell again.
//
// Keys are read without waiting and decoded into PC console key records
// (platform/terminal_keys.h).
#pragma once

#include <cstdint>

#include "platform/terminal_keys.h"

// Why the terminal could not be opened, in the order the checks are made.
// Nothing on the terminal has changed when one of these is reported.
enum class TerminalFailure {
    None,
    NoTerminal,  // standard input or output is not a terminal, and there is no controlling terminal
    NoInputSettings,  // the terminal's modes cannot be read
    NoCharset,        // no UTF-8 locale to show code page 437 in
    NoScreen,         // the terminal type is unknown to the terminal library
    NoCursorControl,  // the terminal cannot place the cursor
};

TerminalFailure terminal_open();
void terminal_close();
bool terminal_is_open();

// The terminal's size now, in cells.
int terminal_rows();
int terminal_columns();

// Colours the terminal shows: 256, 16, 8, or 0 (attributes become reverse video).
int terminal_colour_count();

// The machine's sixteen colours as 0xRRGGBB, for cells put in machine colours.
void terminal_set_machine_palette(const uint32_t (&rgb)[16]);

// Code page 437 $DF (upper half block) in machine colours shows both blocks
// of a low-resolution byte; on a terminal without colours it becomes the
// full, upper, lower or no block by which of the two colours are lit.
void terminal_put(int column, int row, uint8_t character, uint8_t attribute,
                  bool machine_colours = false);
void terminal_show();

// True once after a resize or a SIGWINCH: the terminal has been taken back
// at its current size and every cell must be put again.
bool terminal_take_repaint();

enum class TerminalInput { Nothing, Keys, HungUp };

// Reads what the terminal has sent so far, without waiting. HungUp: the
// terminal is gone (its window was closed).
TerminalInput terminal_poll_input();

// Takes the oldest decoded key, or only looks at it.
bool terminal_next_key(TerminalKey &key);
bool terminal_peek_key(TerminalKey &key);
bool terminal_key_waiting();

// Lines written on standard output or error since the console opened and
// held back until it closes (a last line without its newline counts).
int terminal_held_lines();

// True when standard output or error is the terminal the console took: what
// the process printed there before (banner, start-up messages) is hidden
// behind the console's screen until it closes.
bool terminal_hides_earlier_output();
