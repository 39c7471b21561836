/*
 * A fake host for ChorusTest: a global record collects the card's IRQ and sound callbacks against
 * a clock the tests move by hand. start writes the settings, wipes the record, initializes and
 * resets the card, and sets both VIAs' ports for the chip bus. chip_write and chip_read step port
 * B through latch, write and read codes. level_at, changes and rising_edges rebuild each side's
 * output from the event list.
 */
#include "chorus_fixture.h"

#include <algorithm>

namespace chorus_test {

HostRecord host;

namespace {

uint32_t fake_cycles() { return host.clock; }
// irq_line follows the last level reported, so run knows whether an interrupt is still raised.
void fake_irq(int source, int level) {
    host.irq.push_back({host.clock, source, level});
    host.irq_line = level != 0;
}
void fake_nmi(int, int) {}
void fake_sound(int source, uint32_t cycle, int left, int right) {
    host.sound.push_back({cycle, source, left, right});
}

TessaryHostServices make_services() {
    TessaryHostServices services{};
    services.version = TESSARY_INTERFACE_VERSION;
    services.size = sizeof services;
    services.iie = 1;
    services.cycles_per_second = 1020484;
    services.cycles = fake_cycles;
    services.irq = fake_irq;
    services.nmi = fake_nmi;
    services.sound = fake_sound;
    return services;
}

}  // namespace

const TessaryHostServices kServices = make_services();

void ChorusTest::start(const std::string &settings, int slot) {
    if (started_) stop();
    card_test::write_file("tessary.ini", "[chorus]\n" + settings);
    // The record is wiped before init so that calls from an earlier start never mix with this
    // one's.
    host = HostRecord{};
    host.clock = 1000;  // not zero, so a card that ignores the clock shows it
    slot_ = slot;
    ASSERT_EQ(chorus_init(), 0);
    ASSERT_EQ(chorus_hostservices(&kServices), 0);
    ASSERT_EQ(chorus_reset(), 0);
    started_ = true;
    for (int chip = 0; chip < 2; ++chip) {
        write(via_base(chip) + 3, 0xFF);  // DDRA: data bus out
        write(via_base(chip) + 2, 0x07);  // DDRB: BC1, BDIR, RESET out
        write(via_base(chip) + 0, 0x04);  // inactive, out of reset
    }
}

void ChorusTest::stop() {
    chorus_deinit();
    started_ = false;
}

void ChorusTest::run(uint32_t cycles, uint32_t step, bool acknowledge) {
    while (cycles > 0) {
        // The last step may be shorter. For example, 100 cycles with step 65 give loop calls at
        // clock+65 and clock+100.
        uint32_t now = std::min(cycles, step);
        host.clock += now;
        cycles -= now;
        chorus_loop(host.clock);
        if (acknowledge && host.irq_line) {
            // Reading T1C-L clears a 6522's T1 interrupt flag. Both VIAs are read because either
            // one may be raising the line.
            read(via_base(0) + 4);
            read(via_base(1) + 4);
        }
    }
}

void ChorusTest::chip_write(int chip, int reg, int value) {
    int base = via_base(chip);
    write(base + 1, reg);
    write(base + 0, 0x07);  // latch address
    write(base + 0, 0x04);
    write(base + 1, value);
    write(base + 0, 0x06);  // write
    write(base + 0, 0x04);
}

int ChorusTest::chip_read(int chip, int reg) {
    int base = via_base(chip);
    write(base + 1, reg);
    write(base + 0, 0x07);
    write(base + 0, 0x04);
    // Port A turns to input before the read code, so the VIA stops driving the data lines the chip
    // answers on. It goes back to output afterwards.
    write(base + 3, 0x00);  // port A in
    write(base + 0, 0x05);  // read
    int value = read(base + 1);
    write(base + 0, 0x04);
    write(base + 3, 0xFF);
    return value;
}

int ChorusTest::level_at(int side, uint32_t cycle) const {
    // upper_bound assumes events sorted by cycle and finds the first event after cycle, so the one
    // before it holds the level then. Before any event, the level is 0.
    auto after =
        std::upper_bound(host.sound.begin(), host.sound.end(), cycle,
                         [](uint32_t c, const SoundEvent &event) { return c < event.cycle; });
    if (after == host.sound.begin()) return 0;
    --after;
    return side == 0 ? after->left : after->right;
}

std::vector<uint32_t> ChorusTest::rising_edges(int side, uint32_t from, uint32_t to) const {
    std::vector<uint32_t> edges;
    int level = 0;
    for (const SoundEvent &event : host.sound) {
        int now = side == 0 ? event.left : event.right;
        // Events before from still update level, so an edge at from is compared with the true
        // earlier level.
        if (now > level && event.cycle >= from && event.cycle <= to) edges.push_back(event.cycle);
        level = now;
    }
    return edges;
}

std::vector<uint32_t> ChorusTest::changes(int side, uint32_t from, uint32_t to) const {
    std::vector<uint32_t> found;
    int level = 0;
    for (const SoundEvent &event : host.sound) {
        int now = side == 0 ? event.left : event.right;
        if (now != level && event.cycle >= from && event.cycle <= to) found.push_back(event.cycle);
        level = now;
    }
    return found;
}

}  // namespace chorus_test
