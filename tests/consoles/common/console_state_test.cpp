// The SDL console's save state: a console restored from the bytes of
// another shows the same screen and answers the same soft-switch accesses;
// bytes that are damaged or another console's are refused and change
// nothing.
#include <functional>

#include "module_fixture.h"

namespace {

struct StateExports {
    module_state_size_fn size = nullptr;
    module_state_save_fn save = nullptr;
    module_state_load_fn load = nullptr;
};

const StateExports &state_exports() {
    static const StateExports exports = [] {
        StateExports e;
        e.size = reinterpret_cast<module_state_size_fn>(console_export("statesize"));
        e.save = reinterpret_cast<module_state_save_fn>(console_export("statesave"));
        e.load = reinterpret_cast<module_state_load_fn>(console_export("stateload"));
        return e;
    }();
    return exports;
}

class ConsoleState : public ConsoleTest {
protected:
    std::vector<uint8_t> save() {
        const StateExports &e = state_exports();
        int size = e.size();
        std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
        if (size <= 0 || e.save(bytes.data(), size) != 0) bytes.clear();
        return bytes;
    }
    int load(const std::vector<uint8_t> &bytes) {
        return state_exports().load(bytes.data(), static_cast<int>(bytes.size()));
    }
    // The display area, every third pixel of every other row.
    std::vector<uint32_t> screen() const {
        std::vector<uint32_t> pixels;
        for (int y = 48; y < 48 + 384; y += 2)
            for (int x = 40; x < 40 + 560; x += 3) pixels.push_back(pixel(x, y));
        return pixels;
    }
    // The switches and latch a program reads back: $C000, and on a IIe the
    // MachineState copies the host answers $C01A-$C01D from.
    std::vector<int> what_the_program_sees() {
        return {in(0x00), machine.text, machine.mixed, machine.page2, machine.hires};
    }
};

TEST_F(ConsoleState, RestoredConsoleShowsAndAnswersAsTheSavedOne) {
    ASSERT_NE(state_exports().size, nullptr);
    ASSERT_NE(state_exports().save, nullptr);
    ASSERT_NE(state_exports().load, nullptr);
    start(true);
    for (int i = 0; i < 0x400; ++i) memory[0x400 + i] = static_cast<uint8_t>(0xA0 + i % 64);
    for (int i = 0; i < 0x400; ++i) memory[0x10400 + i] = static_cast<uint8_t>(0xC0 + i % 32);
    machine.col80 = SWITCH_ON;
    mod().ttyiie();
    out(0x51);  // text
    out(0x53);  // mixed
    *mod().ttykey = 0xC1;
    for (int i = 0; i < 100; ++i) mod().ttyloop();
    const std::vector<uint8_t> state = save();
    ASSERT_FALSE(state.empty());
    const std::vector<uint32_t> shown = screen();
    const std::vector<int> seen = what_the_program_sees();

    // Everything changes, then the state comes back.
    machine.col80 = SWITCH_OFF;
    mod().ttyiie();
    out(0x50);
    out(0x52);
    out(0x55);
    *mod().ttykey = 0x05;
    mod().ttyloop();
    ASSERT_NE(screen(), shown);
    machine.col80 = SWITCH_ON;  // the host restores its own part
    ASSERT_EQ(load(state), 0);
    EXPECT_EQ(save(), state);
    EXPECT_EQ(screen(), shown);
    EXPECT_EQ(what_the_program_sees(), seen);
}

TEST_F(ConsoleState, RefusedStateChangesNothing) {
    start(true);
    out(0x51);
    *mod().ttykey = 0xC1;
    const std::vector<uint8_t> good = save();
    ASSERT_FALSE(good.empty());
    struct Damage {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> apply;
    };
    const Damage damages[] = {
        {"one byte short", [](std::vector<uint8_t> &s) { s.pop_back(); }},
        {"one byte long", [](std::vector<uint8_t> &s) { s.push_back(0); }},
        {"another console's tag", [](std::vector<uint8_t> &s) { s[0] ^= 0x01; }},
        {"another version", [](std::vector<uint8_t> &s) { s[4] += 1; }},
        {"a display switch of 2", [](std::vector<uint8_t> &s) { s[8] = 2; }},
        {"an 80-column copy that is no switch value",
         [](std::vector<uint8_t> &s) { s[11] = 0x41; }},
        {"a frame phase past the frame",
         [](std::vector<uint8_t> &s) { s[s.size() - 2] = 6, s.back() = 1; }},
    };
    out(0x50);
    *mod().ttykey = 0x42;
    const std::vector<uint8_t> before = save();
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = good;
        d.apply(bad);
        EXPECT_NE(load(bad), 0);
        EXPECT_EQ(save(), before);
    }
}

}  // namespace
