// Terminal byte sequences to key records, the way xterm, tmux, rxvt and the
// Linux console send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_keys.h"

namespace {

// One expected decode: the bytes a terminal sends and the single key record they must give;
// character 0 marks a key with no character, kVkNone a plain character with no virtual key.
struct Sequence {
    const char *name;
    std::string bytes;
    uint8_t character;
    uint16_t virtual_key;
    uint16_t modifiers;
};

// Decodes with a fresh decoder in one feed and drains every ready key; with expire set,
// terminal_keys_expire runs first, so prefixes still waiting for more bytes are settled as they
// stand.
std::vector<TerminalKey> decode(const std::string &bytes, bool expire = false) {
    TerminalKeyDecoder decoder;
    terminal_keys_reset(decoder);
    terminal_keys_feed(decoder, reinterpret_cast<const uint8_t *>(bytes.data()),
                       static_cast<int>(bytes.size()));
    if (expire) terminal_keys_expire(decoder);
    std::vector<TerminalKey> keys;
    TerminalKey key;
    while (terminal_keys_next(decoder, key)) keys.push_back(key);
    return keys;
}

constexpr uint16_t kAlt = kKeyLeftAlt;
constexpr uint16_t kCtrl = kKeyLeftCtrl;
// Function keys are taken to be numbered in a row from kVkF1, so kF(12) is kVkF1 + 11, which the
// in-order test compares against kVkF12.
constexpr uint16_t kF(int n) { return static_cast<uint16_t>(kVkF1 + n - 1); }

// The modifiers show the rules the decoder keeps: ESC before a key adds Alt, a control byte adds
// Ctrl except for Return, Tab and Backspace, and a CSI parameter of 2 adds Shift, 3 or 9 Alt, 5
// Ctrl and 6 Ctrl with Shift.
TEST(TerminalKeys, OneSequenceIsOneKey) {
    const Sequence table[] = {
        {"letter", "a", 'a', kVkNone, 0},
        {"capital", "A", 'A', kVkNone, 0},
        {"Ctrl+C is a key", "\x03", 0x03, kVkNone, kCtrl},
        {"Return", "\r", 0x0D, kVkReturn, 0},
        {"Ctrl+J", "\n", 0x0A, kVkNone, kCtrl},
        {"Tab", "\t", 0x09, kVkTab, 0},
        {"Backspace sends DEL", "\x7f", 0x08, kVkBack, 0},
        {"Ctrl+H", "\x08", 0x08, kVkBack, 0},
        {"pound sign, UTF-8", "\xc2\xa3", 0x9C, kVkNone, 0},
        {"full block typed", "\xe2\x96\x88", 0xDB, kVkNone, 0},
        {"Alt+a",
         "\x1b"
         "a",
         'a', kVkNone, kAlt},
        {"Alt+Backspace", "\x1b\x7f", 0x08, kVkBack, kAlt},
        {"Ctrl+Alt+a", "\x1b\x01", 0x01, kVkNone, kAlt | kCtrl},
        {"Alt+Return is no Ctrl", "\x1b\r", 0x0D, kVkReturn, kAlt},
        {"Up", "\x1b[A", 0, kVkUp, 0},
        {"Down, application mode", "\x1bOB", 0, kVkDown, 0},
        {"Right", "\x1b[C", 0, kVkRight, 0},
        {"Left", "\x1b[D", 0, kVkLeft, 0},
        {"Ctrl+Up", "\x1b[1;5A", 0, kVkUp, kCtrl},
        {"Alt+Left", "\x1b[1;3D", 0, kVkLeft, kAlt},
        {"Alt+Up, rxvt", "\x1b\x1b[A", 0, kVkUp, kAlt},
        {"Delete", "\x1b[3~", 0, kVkDelete, 0},
        {"Shift+Delete", "\x1b[3;2~", 0, kVkDelete, kKeyShift},
        {"Home", "\x1b[H", 0, kVkHome, 0},
        {"Insert", "\x1b[2~", 0, kVkInsert, 0},
        {"F1", "\x1bOP", 0, kF(1), 0},
        {"F4", "\x1bOS", 0, kF(4), 0},
        {"F1, old xterm", "\x1b[11~", 0, kF(1), 0},
        {"F1, Linux console", "\x1b[[A", 0, kF(1), 0},
        {"F5, Linux console", "\x1b[[E", 0, kF(5), 0},
        {"Shift+F1", "\x1b[1;2P", 0, kF(1), kKeyShift},
        {"Alt+F4", "\x1b[1;3S", 0, kF(4), kAlt},
        {"Alt+F4, ESC prefix", "\x1b\x1bOS", 0, kF(4), kAlt},
        {"Meta+F4", "\x1b[1;9S", 0, kF(4), kAlt},
        {"F5", "\x1b[15~", 0, kF(5), 0},
        {"F6", "\x1b[17~", 0, kF(6), 0},
        {"F8", "\x1b[19~", 0, kF(8), 0},
        {"F9", "\x1b[20~", 0, kF(9), 0},
        {"F10", "\x1b[21~", 0, kF(10), 0},
        {"F11", "\x1b[23~", 0, kF(11), 0},
        {"F12", "\x1b[24~", 0, kF(12), 0},
        {"Ctrl+F12", "\x1b[24;5~", 0, kF(12), kCtrl},
        {"Ctrl+F12, rxvt", "\x1b[24^", 0, kF(12), kCtrl},
        {"Ctrl+Shift+F12", "\x1b[24;6~", 0, kF(12), kCtrl | kKeyShift},
        {"Shift+Tab", "\x1b[Z", 0x09, kVkTab, kKeyShift},
        {"keypad Enter, application mode", "\x1bOM", 0x0D, kVkReturn, 0},
        {"Ctrl+a, kitty", "\x1b[97;5u", 0x01, kVkNone, kCtrl},
        {"Escape, kitty", "\x1b[27u", 0x1B, kVkEscape, 0},
        {"Alt+Shift+a, modifyOtherKeys", "\x1b[27;4;97~", 'A', kVkNone, kAlt | kKeyShift},
    };
    // Each row is decoded on its own decoder, so no state carries from one sequence to the next.
    for (const Sequence &s : table) {
        const auto keys = decode(s.bytes);
        // ASSERT stops this row before the field checks read keys[0] when the count is not exactly
        // one.
        ASSERT_EQ(keys.size(), 1u) << s.name;
        EXPECT_EQ(keys[0].character, s.character) << s.name;
        EXPECT_EQ(keys[0].virtual_key, s.virtual_key) << s.name;
        EXPECT_EQ(keys[0].modifiers, s.modifiers) << s.name;
    }
}

// Each input is complete but is no key, or cannot be read, and must be swallowed without producing
// any record.
TEST(TerminalKeys, SequencesThatAreNoKeyGiveNothing) {
    const std::pair<const char *, std::string> table[] = {
        {"focus in", "\x1b[I"},
        {"unknown tilde key", "\x1b[99~"},
        {"stray UTF-8 continuation", "\x80"},
        {"character outside code page 437", "\xe2\x82\xac"},
        {"bad lead byte", "\xff"},
    };
    for (const auto &[name, bytes] : table) EXPECT_TRUE(decode(bytes).empty()) << name;
}

// Characters, CSI sequences and a control byte mixed in one feed come out one record each in the
// order sent: six keys, six records.
TEST(TerminalKeys, KeysInOneReadComeInOrder) {
    const auto keys = decode("ab\x1b[Ac\x1b[24;5~\x03");
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0].character, 'a');
    EXPECT_EQ(keys[1].character, 'b');
    EXPECT_EQ(keys[2].virtual_key, kVkUp);
    EXPECT_EQ(keys[3].character, 'c');
    EXPECT_EQ(keys[4].virtual_key, kVkF12);
    EXPECT_EQ(keys[5].character, 0x03);
}

// The decoder holds an unfinished sequence between feeds: after the first feed 'x' is ready, ESC [
// 24 ; waits and terminal_keys_incomplete reports it, and the second feed completes Ctrl+F12.
TEST(TerminalKeys, ASequenceSplitAcrossReadsWaitsForItsRest) {
    TerminalKeyDecoder decoder;
    terminal_keys_reset(decoder);
    const std::string first = "x\x1b[24;", second = "5~";
    terminal_keys_feed(decoder, reinterpret_cast<const uint8_t *>(first.data()),
                       static_cast<int>(first.size()));
    TerminalKey key;
    ASSERT_TRUE(terminal_keys_next(decoder, key));
    EXPECT_EQ(key.character, 'x');
    EXPECT_FALSE(terminal_keys_next(decoder, key));
    EXPECT_TRUE(terminal_keys_incomplete(decoder));
    terminal_keys_feed(decoder, reinterpret_cast<const uint8_t *>(second.data()),
                       static_cast<int>(second.size()));
    ASSERT_TRUE(terminal_keys_next(decoder, key));
    EXPECT_EQ(key.virtual_key, kVkF12);
    EXPECT_EQ(key.modifiers, kCtrl);
    EXPECT_FALSE(terminal_keys_incomplete(decoder));
}

// Each of these prefixes could still grow into a longer sequence, so it gives nothing until
// expired; then ESC alone is Escape, and ESC before ESC, [ or O is Alt on that key.
TEST(TerminalKeys, WhatWaitsWhenNoMoreComesIsTakenAsItStands) {
    const Sequence table[] = {
        {"lone ESC is Escape", "\x1b", 0x1B, kVkEscape, 0},
        {"ESC ESC is Alt+Escape", "\x1b\x1b", 0x1B, kVkEscape, kAlt},
        {"ESC [ is Alt+[", "\x1b[", '[', kVkNone, kAlt},
        {"ESC O is Alt+O", "\x1bO", 'O', kVkNone, kAlt},
    };
    for (const Sequence &s : table) {
        EXPECT_TRUE(decode(s.bytes).empty()) << s.name << " before the wait";
        const auto keys = decode(s.bytes, true);
        ASSERT_EQ(keys.size(), 1u) << s.name;
        EXPECT_EQ(keys[0].character, s.character) << s.name;
        EXPECT_EQ(keys[0].virtual_key, s.virtual_key) << s.name;
        EXPECT_EQ(keys[0].modifiers, s.modifiers) << s.name;
    }
    // Once expired, a half-read parameter sequence or a partial UTF-8 character gives no key at
    // all.
    EXPECT_TRUE(decode("\x1b[24;5", true).empty()) << "a cut-off sequence is dropped";
    EXPECT_TRUE(decode("\xe2\x96", true).empty()) << "a cut-off character is dropped";
}

// All 200 one-byte keys are fed before any is taken, so the queue must keep every decoded key
// between the feed and the draining loop.
TEST(TerminalKeys, AFloodOfBytesLosesNoKeyOnceTheQueueIsTaken) {
    TerminalKeyDecoder decoder;
    terminal_keys_reset(decoder);
    const std::string bytes(200, 'k');
    terminal_keys_feed(decoder, reinterpret_cast<const uint8_t *>(bytes.data()),
                       static_cast<int>(bytes.size()));
    int taken = 0;
    TerminalKey key;
    while (terminal_keys_next(decoder, key)) ++taken;
    EXPECT_EQ(taken, 200);
}

// A parameter of 40 digits is given up, yet the 'z' after it still decodes; only the last record
// is checked, so what the long sequence itself yields is not pinned down.
TEST(TerminalKeys, AnOverlongSequenceIsDroppedAndDecodingGoesOn) {
    const auto keys = decode("\x1b[" + std::string(40, '1') + "~z");
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back().character, 'z');
}

}  // namespace
