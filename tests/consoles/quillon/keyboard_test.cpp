// Keys typed on the terminal, through the real quillon.so in a tmux pane:
// what reaches the latch, the apple keys and the host commands.
#include <gtest/gtest.h>

#include <string>

#include "console_session.h"
#include "consoles/quillon/key_input.h"

namespace {

using quillon_test::ConsoleSession;

struct TypedKey {
    const char *keys;  // tmux send-keys names
    bool literal;      // typed as text rather than named
    const char *reply;
};

// Each row is typed into one shared session in table order, and the driver's "key" reply is
// compared. For example, "a" latches $C1, which is 'A' with bit 7 set, while "A" latches $E1 ('a'
// | $80): Shift gives the lower case.
TEST(QuillonKeyboard, KeysReachTheLatchOrBecomeCommands) {
    const TypedKey table[] = {
        {"a", true, "command=0 latch=C1 open=00 solid=00"},
        {"A", true, "command=0 latch=E1 open=00 solid=00"},
        {"1", true, "command=0 latch=B1 open=00 solid=00"},
        {"£", true, "command=0 latch=9C open=00 solid=00"},
        {"C-a", false, "command=0 latch=81 open=00 solid=00"},
        {"C-c", false, "command=0 latch=83 open=00 solid=00"},
        {"Enter", false, "command=0 latch=8D open=00 solid=00"},
        {"Tab", false, "command=0 latch=89 open=00 solid=00"},
        {"BSpace", false, "command=0 latch=88 open=00 solid=00"},
        {"Escape", false, "command=0 latch=9B open=00 solid=00"},
        {"Left", false, "command=0 latch=88 open=00 solid=00"},
        {"Up", false, "command=0 latch=8B open=00 solid=00"},
        {"Right", false, "command=0 latch=95 open=00 solid=00"},
        {"Down", false, "command=0 latch=8A open=00 solid=00"},
        {"DC", false, "command=0 latch=FF open=00 solid=00"},
        {"F1", false, "command=11 latch=00 open=00 solid=00"},
        {"F7", false, "command=17 latch=00 open=00 solid=00"},
        {"F8", false, "command=10 latch=00 open=00 solid=00"},
        {"F4", false, "command=14 latch=00 open=00 solid=00"},
        {"S-F1", false, "command=11 latch=00 open=00 solid=00"},
        {"F9", false, "command=0 latch=89 open=00 solid=00"},
        {"F10", false, "command=0 latch=8A open=00 solid=00"},
        {"F11", false, "command=0 latch=8B open=00 solid=00"},
        {"F12", false, "command=0 latch=8C open=00 solid=00"},
        {"C-F12", false, "command=1 latch=00 open=00 solid=00"},
        {"M-F4", false, "command=-1 latch=00 open=80 solid=00"},
        {"M-a", false, "command=0 latch=C1 open=80 solid=00"},
        {"C-M-a", false, "command=0 latch=81 open=00 solid=80"},  // the solid apple
        {"C-M-F12", false, "command=1 latch=00 open=00 solid=80"},
        {"M-Up", false, "command=0 latch=8B open=80 solid=00"},
        {"b", true, "command=0 latch=C2 open=00 solid=00"},
    };
    ConsoleSession s;
    s.send("init 1");
    for (const TypedKey &k : table) {
        // Literal rows go through send_text as characters; the others go through send_keys as tmux
        // key names such as "C-a" or "S-F1".
        if (k.literal)
            s.terminal().send_text(k.keys);
        else
            s.terminal().send_keys(k.keys);
        std::string reply = s.send("key");
        // Commands leave the latch as it was; only its strobe matters there.
        if (reply.rfind("command=0 ", 0) != 0) reply.replace(reply.find("latch=") + 6, 2, "00");
        EXPECT_EQ(reply, k.reply) << k.keys;
        // After a row that became a host command, "in 10" is sent before the next key, the same
        // access that clears the strobe in ReadingTheStrobeKeepsTheCode.
        if (reply.rfind("command=0 ", 0) != 0) s.send("in 10");
    }
}

// All 300 keys arrive in one burst, and each "key" request must return the next one in order. For
// example, i = 27 is 'b', so the expected latch is $C1 + 1 = $C2.
TEST(QuillonKeyboard, HundredsOfKeysAreAllTaken) {
    ConsoleSession s;
    s.send("init 0");
    std::string typed;
    for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
    s.terminal().send_text(typed);
    for (int i = 0; i < 300; ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "command=0 latch=%02X open=00 solid=00",
                      0xC1 + i % 26);
        ASSERT_EQ(s.send("key"), expected) << "key " << i;
    }
}

TEST(QuillonKeyboard, ReadingTheStrobeKeepsTheCode) {
    ConsoleSession s;
    s.send("init 0");
    s.terminal().send_text("q");
    s.send("loop 1");  // start-up: the first look at the input comes within a poll interval
    std::string reply;
    // Runs up to 100 rounds of "loop 64", reading address 0 each time until it answers 209 ($D1,
    // 'Q' with bit 7 set).
    for (int i = 0; i < 100 && s.send("in 0") != "209"; ++i) s.send("loop 64");
    EXPECT_EQ(s.send("in 0"), "209");  // $D1
    // Address $10 answers 81 ($51): the same code with bit 7 clear. The following read of address
    // 0 shows the clear stuck.
    EXPECT_EQ(s.send("in 10"), "81");  // strobe cleared, code kept: $51
    EXPECT_EQ(s.send("in 0"), "81");
}

// The key values and commands on their own, for what a terminal cannot type.
TEST(QuillonKeyValues, ValuesBecomeCommandsOrLatchedCodes) {
    // A latch of -1 means key_command must leave the latch byte untouched; a command of 0 means
    // the value is latched instead.
    struct Case {
        int value;
        int command;
        int latch;
    };
    // Negative values wrap to a byte: -100 + 256 = 156 = $9C, -1 gives $FF and -128 gives $80.
    // Letters are case-swapped and get bit 7, so 'Z' latches $FA ('z' | $80).
    const Case table[] = {
        {0x81, 11, -1},
        {0x87, 17, -1},
        {0x88, 10, -1},
        {0xFF, -1, -1},
        {0x80, 1, -1},
        {0x89, 0, 0x89},
        {0x8C, 0, 0x8C},
        {'a', 0, 0xC1},
        {'Z', 0, 0xFA},
        {0x03, 0, 0x83},
        {0x7F, 0, 0xFF},
        {-100, 0, 0x9C},
        {-1, 0, 0xFF},
        {-128, 0, 0x80},
        {quillon::kSaveStateKey, TTY_SAVE_STATE, -1},
        {quillon::kLoadStateKey, TTY_LOAD_STATE, -1},
    };
    for (const Case &c : table) {
        // The latch starts at $11, so a value that must not touch it is caught if it writes
        // anything.
        uint8_t latch = 0x11;
        EXPECT_EQ(quillon::key_command(c.value, latch), c.command) << c.value;
        EXPECT_EQ(latch, c.latch < 0 ? 0x11 : c.latch) << c.value;
    }
}

// Each call sets both apple bytes from that press's modifiers alone. Left Alt gives the open
// apple, right Alt the solid apple, and Ctrl with Alt only the solid apple. A press with no
// modifiers, like Home, clears them.
TEST(QuillonKeyValues, AppleKeysFollowEveryPress) {
    MachineState machine{};
    quillon::follow_apple_keys({'a', kVkNone, kKeyLeftAlt}, machine);
    EXPECT_EQ(machine.open_apple, 0x80);
    EXPECT_EQ(machine.solid_apple, 0x00);
    quillon::follow_apple_keys({0, kVkF1 + 3, kKeyRightAlt}, machine);
    EXPECT_EQ(machine.open_apple, 0x00);
    EXPECT_EQ(machine.solid_apple, 0x80);
    quillon::follow_apple_keys({0x01, kVkNone, kKeyLeftAlt | kKeyLeftCtrl}, machine);
    EXPECT_EQ(machine.open_apple, 0x00) << "Ctrl+Alt is the solid apple alone";
    EXPECT_EQ(machine.solid_apple, 0x80);
    quillon::follow_apple_keys({0, kVkHome, 0}, machine);
    EXPECT_EQ(machine.solid_apple, 0x00);
}

TEST(QuillonKeyValues, KeysGiveThePcConsoleValues) {
    struct Case {
        TerminalKey key;
        int value;
        const char *name;
    };
    // kVkF1 + n is function key n + 1, so kVkF1 + 3 is F4. Shift+F4 gives $84 and F11 gives $8B.
    // Keys without a mapping give kNoKey. Typed $9C comes back negative as $9C - 256 = -100.
    const Case table[] = {
        {{'a', kVkNone, 0}, 'a', "letter"},
        {{0x9C, kVkNone, 0}, -100, "typed $9C is negative"},
        {{0, kVkF1 + 3, kKeyRightAlt}, 0xFF, "right Alt+F4"},
        {{0, kVkF1 + 3, kKeyShift}, 0x84, "Shift+F4"},
        {{0, kVkF12, kKeyRightCtrl}, 0x80, "right Ctrl+F12"},
        {{0, kVkF1 + 10, 0}, 0x8B, "F11"},
        {{0, kVkHome, 0}, quillon::kNoKey, "Home"},
        {{0, kVkF1 + 12, 0}, quillon::kNoKey, "F13"},
        {{0, 0x10, 0}, quillon::kNoKey, "Shift alone"},
        {{0, 0x03, 0}, 0x80, "Ctrl+Break resets"},
        {{0, kVkF1 + 1, kKeyShift}, quillon::kSaveStateKey, "Shift+F2 saves the machine"},
        {{0, kVkF1 + 2, kKeyShift}, quillon::kLoadStateKey, "Shift+F3 restores it"},
        {{0, kVkF1 + 1, kKeyShift | kKeyLeftCtrl}, 0x82, "Ctrl+Shift+F2 is F2"},
        {{0, kVkF1 + 2, kKeyShift | kKeyLeftAlt}, 0x83, "Alt+Shift+F3 is F3"},
    };
    for (const Case &c : table) EXPECT_EQ(quillon::key_value(c.key), c.value) << c.name;
}

// Waits until the next key has reached the latch, and returns its value.
int wait_for_latched_key(ConsoleSession &s) {
    // Tries up to 1000 times, running "loop 262" between reads of address 0 until bit 7 is set. If
    // it never is, the last value read is returned.
    int latch = 0;
    for (int tries = 0; tries < 1000 && (latch = std::stoi(s.send("in 0"))) < 0x80; ++tries)
        s.send("loop 262");  // until the key has come through the terminal
    return latch;
}

// Shift+F2 and Shift+F3 from a real terminal reach the host as the save and
// restore commands, past keys still waiting for the program.
TEST(QuillonKeyboard, ShiftF2SavesAndShiftF3Restores) {
    ConsoleSession s;
    s.send("init 1");
    // "ab" is typed before either function key, so those two keys are still waiting when the
    // commands arrive.
    s.terminal().send_text("ab");
    for (const auto &[keys, command] :
         {std::pair{"S-F2", TTY_SAVE_STATE}, std::pair{"S-F3", TTY_LOAD_STATE}}) {
        s.terminal().send_keys(keys);
        std::string result;
        // "loop 262" answers "0" until a host command comes through; the first nonzero answer is
        // the command number.
        for (int tries = 0; tries < 100 && (result = s.send("loop 262")) == "0"; ++tries) {
        }
        EXPECT_EQ(result, std::to_string(command)) << keys;
    }
    // After both commands, the first waiting key still latches as $C1 ('a' typed, 'A' | $80), so
    // neither command used up the typed keys.
    EXPECT_EQ(wait_for_latched_key(s), 0x80 | 'A');
}

TEST(QuillonKeyboard, TypedKeysWaitForTheProgramHoweverLongItTakes) {
    ConsoleSession s;
    s.send("init 0");
    s.terminal().send_text("PRINT 1");
    s.terminal().send_keys("F9");
    // The program takes its time between two reads: many frames.
    std::string typed;
    // Each key is taken only after "loop 5000" has run, and "in 10" returns its code without bit
    // 7. For example, 'P' comes back as 112 ('p'), and F9 comes back as 9.
    for (int i = 0; i < 8; ++i) {
        wait_for_latched_key(s);
        s.send("loop 5000");
        typed += s.send("in 10");
        typed += " ";
    }
    EXPECT_EQ(typed, "112 114 105 110 116 32 49 9 ") << "p r i n t space 1 F9, in order";

    // Nobody reads: the typed keys wait, and a key for the host does not.
    s.terminal().send_text("xy");
    // 'x' is latched as $D8 and left unread, so 'y' stays queued behind it.
    EXPECT_EQ(wait_for_latched_key(s), 0x80 | 'X');
    s.terminal().send_keys("F6");
    std::string command;
    for (int tries = 0; tries < 100 && (command = s.send("loop 262")) == "0"; ++tries) {
    }
    // F6 reaches the host as command 16 even though 'x' and 'y' have not been taken.
    EXPECT_EQ(command, "16") << "F6 goes past the keys waiting";
    s.send("loop 20000");
    // std::to_string('X') is "88": even after "loop 20000" the latch still holds 'x', and reading
    // it now takes it.
    EXPECT_EQ(s.send("in 10"), std::to_string('X')) << "still the first key, taken now";
    EXPECT_EQ(wait_for_latched_key(s), 0x80 | 'Y');
}

}  // namespace
