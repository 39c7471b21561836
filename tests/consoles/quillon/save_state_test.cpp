// The terminal console's save state: a console restored from the bytes of
// another shows the same screen and answers the same soft-switch accesses;
// bytes that are damaged or another console's are refused and change
// nothing.
#include <gtest/gtest.h>

#include "console_session.h"

namespace {

using quillon_test::ConsoleSession;

// What the program reads back, and what the terminal shows of rows 0 and 24.
std::string what_shows(ConsoleSession &s) {
    s.sync();
    return s.send("in 0") + " | " + s.send("state") + " | " + s.terminal().row_text(0) + " | " +
           s.terminal().row_text(24);
}

TEST(QuillonSaveState, RestoredConsoleShowsAndAnswersAsTheSavedOne) {
    ConsoleSession s;
    s.send("init 1");
    s.send("fill 400 28 c1");
    s.send("fill 10400 28 b1");
    s.send("out 51");
    s.send("set col80 80");
    s.terminal().send_text("k");
    for (int tries = 0; tries < 1000 && std::stoi(s.send("in 0")) < 0x80; ++tries)
        s.send("loop 262");
    const std::string state = s.send("save");
    ASSERT_NE(state, "none");
    const std::string shown = what_shows(s);
    ASSERT_NE(shown.find("1A1A"), std::string::npos) << shown;

    s.send("in 10");
    s.send("out 50");
    s.send("out 57");
    s.send("set col80 0");
    ASSERT_NE(what_shows(s), shown);
    s.send("set col80 80");  // the host puts its own part back
    EXPECT_EQ(s.send("load " + state), "0");
    EXPECT_EQ(s.send("save"), state);
    EXPECT_EQ(what_shows(s), shown);
}

TEST(QuillonSaveState, RefusedStateChangesNothing) {
    ConsoleSession s;
    s.send("init 1");
    s.send("out 51");
    const std::string good = s.send("save");
    ASSERT_EQ(good.size(), 2u * 12);
    struct Damage {
        const char *what;
        std::string bytes;
    };
    const Damage damages[] = {
        {"one byte short", good.substr(0, good.size() - 2)},
        {"one byte long", good + "00"},
        {"another console's tag", "4c414e54" + good.substr(8)},
        {"another version", good.substr(0, 8) + "0200" + good.substr(12)},
        {"a display switch of 2", good.substr(0, 14) + "02" + good.substr(16)},
        {"an 80-column copy that is no switch value", good.substr(0, 22) + "01"},
    };
    s.send("out 50");
    const std::string before = s.send("save");
    for (const Damage &d : damages) {
        EXPECT_NE(s.send("load " + d.bytes), "0") << d.what;
        EXPECT_EQ(s.send("save"), before) << d.what;
    }
}

}  // namespace
