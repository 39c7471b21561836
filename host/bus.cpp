#include "host/bus.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "host/gameport.h"

namespace {

// Added to an address to reach the auxiliary half of host.memory.
constexpr int kAux = TESSARY_AUX_OFFSET;

bool in_range(int address, int first, int last) {
    // One unsigned compare checks both bounds: with first 0x0400, address 0x03FF wraps to
    // 0xFFFFFFFF and fails, and 0x0500 gives 0x100, which passes against 0x3FF.
    return static_cast<unsigned>(address - first) <= static_cast<unsigned>(last - first);
}

// The disk card's motor switches in slot 6 double as the pacing switch, for
// whatever card sits there.
inline void watch_disk_motor(int address) {
    // Only $C0E8 and $C0E9 match. Motor off ($C0E8, even) clears the suspension and motor on
    // ($C0E9) sets it, and only while motor acceleration is on.
    if (static_cast<unsigned>(address - 0xC0E8) < 2 && host.step.motor_acceleration)
        host.step.pacing_suspended = (address & 1) != 0;
}

// Built-in language card of the IIe: one access of $C080-$C08F sets all
// three switches from the low four bits.
inline void switch_language_card(int address) {
    // Worked cases: $C083 gives low 3, so read on, bit 3 clear so bank 2, bit 0 set so write on.
    // $C08A gives bank 1, read off and write off.
    int low = address & 3;
    host.machine.lc_bank2 = (address & 8) ? SWITCH_OFF : SWITCH_ON;
    host.machine.lc_read = (low == 0 || low == 3) ? SWITCH_ON : SWITCH_OFF;
    host.machine.lc_write = (address & 1) ? SWITCH_ON : SWITCH_OFF;
}

// $C000-$C00F in IIe mode: even addresses clear a switch, odd ones set it.
void write_iie_switch(int address) {
    MachineState &m = host.machine;
    // Switch index is (address >> 1) & 7: $C004 and $C005 pick ramwrt, and the odd $C005 turns it
    // on. $C00E and $C00F pick altcharset.
    std::uint8_t *const switches[8] = {&m.store80, &m.ramrd,     &m.ramwrt, &m.intcxrom,
                                       &m.altzp,   &m.slotc3rom, &m.col80,  &m.altcharset};
    *switches[(address >> 1) & 7] = (address & 1) ? SWITCH_ON : SWITCH_OFF;
}

// Bit 7 of the IIe status reads $C011-$C01F.
int iie_status_bit(int address) {
    const MachineState &m = host.machine;
    // Cases 1 to 8, E and F return the stored switch byte as it is. Cases 9 to D build 0x80 or 0,
    // with $C019 set while the scanline is at most 191.
    switch (address & 0x0F) {
    case 0x1: return m.lc_bank2;
    case 0x2: return m.lc_read;
    case 0x3: return m.ramrd;
    case 0x4: return m.ramwrt;
    case 0x5: return m.intcxrom;
    case 0x6: return m.altzp;
    case 0x7: return m.slotc3rom;
    case 0x8: return m.store80;
    case 0x9: return host.step.scanline <= 191 ? 0x80 : 0x00;
    case 0xA: return m.text ? 0x80 : 0x00;
    case 0xB: return m.mixed ? 0x80 : 0x00;
    case 0xC: return m.page2 ? 0x80 : 0x00;
    case 0xD: return m.hires ? 0x80 : 0x00;
    case 0xE: return m.altcharset;
    case 0xF: return m.col80;
    default: return 0x00;
    }
}

// $C05E/$C05F in IIe mode: double hi-res, and annunciator 3 unless IOUDIS.
void switch_double_hires(int address) {
    MachineState &m = host.machine;
    // Even $C05E turns double hi-res on and annunciator 3 off; odd $C05F does the reverse.
    // Annunciator 3 changes only while IOUDIS is off.
    bool on = (address & 1) == 0;
    m.dhires = on ? SWITCH_ON : SWITCH_OFF;
    if (m.ioudis == SWITCH_OFF) m.an3 = on ? SWITCH_OFF : SWITCH_ON;
}

// Under 80STORE, text page 1 (and hi-res page 1 while HIRES is on) follows
// PAGE2 instead of RAMRD/RAMWRT.
inline bool follows_page2(int address) {
    return in_range(address, 0x0400, 0x07FF) ||
           (host.machine.hires && in_range(address, 0x2000, 0x3FFF));
}

inline int language_card_offset(int address, bool bank2) {
    int half = host.machine.altzp ? kAux : 0;
    // In bank 2, $D000-$DFFF shifts down 0x1000 into $C000-$CFFF, so the two banks are stored
    // apart: $D123 maps to 0xC123 in bank 2 and stays 0xD123 in bank 1. $E000 and up is shared,
    // and ALTZP moves the whole area into aux.
    return half + ((bank2 && address < 0xE000) ? address - 0x1000 : address);
}

// Yields only 0 or 0x80, at random.
int read_empty_rom_page() { return std::rand() & 0x80; }

// $C020-$C07F not handled before, and $C800-$CFFF without owner.
template <bool IIe>
int read_game_port_group(int address) {
    // Positions are refreshed first, so button and paddle reads see the current state.
    gameport_query_position();
    switch (address) {
    case 0xC061:
    case 0xC069: return push_button(0) | (IIe ? host.machine.open_apple : 0);
    case 0xC062:
    case 0xC06A: return push_button(1) | (IIe ? host.machine.solid_apple : 0);
    case 0xC064:
    case 0xC065:
    case 0xC06C:
    case 0xC06D: return pdlread(address & 0xFF);
    default:
        // Display and speaker switches go to the console; every other address, including $C800 and
        // up with no owner, reads 0.
        if (in_range(address, 0xC030, 0xC03F) || in_range(address, 0xC050, 0xC05F))
            return host.console.ttyin(address & 0xFF);
        return 0;
    }
}

template <bool IIe>
int read_io_page(int address) {
    // $C080-$C0FF: bits 4 to 6 pick the slot, so $C0E3 goes to slot 6, and an empty slot reads 0.
    // In IIe mode $C080-$C08F never gets here, because read_bus takes it first.
    if (address >= 0xC080) {
        const SlotEntry &slot = host.slots[(address >> 4) & 7];
        return slot.handle ? slot.read16(address) : 0;
    }
    if (address < 0xC010) return host.console.ttyin(address & 0xFF);
    if (address < 0xC020) {
        if constexpr (!IIe) {
            return host.console.ttyin(address & 0xFF);
        } else {
            // The last key code without its strobe, under the switch's state.
            if (address == 0xC010) return host.console.ttyin(0x10) & 0x7F;
            // The key's low 7 bits with the switch state in bit 7.
            return (host.console.ttyin(0x00) & 0x7F) | iie_status_bit(address);
        }
    }
    if constexpr (IIe) {
        if (address == 0xC05E || address == 0xC05F) {
            switch_double_hires(address);
            return 0;
        }
        if (address == 0xC07E) return host.machine.ioudis;
        if (address == 0xC07F) return host.machine.dhires;
    }
    // Starts the paddle timers.
    if (address == 0xC070) {
        pdltrigger();
        return 0;
    }
    return read_game_port_group<IIe>(address);
}

template <bool IIe>
int read_expansion_space(int address) {
    if (address < 0xC800) {
        int slot_number = (address >> 8) & 7;
        host.bus.expansion_rom_owner = slot_number;
        // The owner of $C800-$CFFF is recorded even when the internal ROM answers. host.rom is
        // indexed from $C000 here, so $C300 reads host.rom[0x300].
        if (IIe && (host.machine.intcxrom || slot_number == 3)) return host.rom[address & 0x0FFF];
        const SlotEntry &slot = host.slots[slot_number];
        return slot.handle ? slot.read256(address) : read_empty_rom_page();
    }
    if (IIe && host.machine.intcxrom) return host.rom[address - 0xC000];
    int owner = host.bus.expansion_rom_owner;
    // Owner 0 means no slot page was touched yet, or $CFFF released it.
    if (owner == 0) return read_game_port_group<IIe>(address);
    // The IIe's own 80-column firmware stands in for a slot 3 card.
    if (IIe && owner == 3) return host.rom[address & 0x0FFF];
    const SlotEntry &slot = host.slots[owner];
    // An empty owner slot reads -1 here, while bus_peek gives 0xFF for the same case.
    if (!slot.handle) return -1;
    int result = slot.read2048(address - 0xC800) & 0xFF;
    // Reading $CFFF releases the space, after the card has answered.
    if (address == 0xCFFF) host.bus.expansion_rom_owner = 0;
    return result;
}

// $0000-$BFFF as the memory switches map it.
template <bool IIe>
inline int read_ram(int address) {
    if constexpr (!IIe) {
        return host.memory[address];
    } else {
        const MachineState &m = host.machine;
        // Zero page and stack follow ALTZP; other RAM follows RAMRD unless 80STORE routes it by
        // PAGE2.
        if (address < 0x0200) return host.memory[address + (m.altzp ? kAux : 0)];
        if (m.store80 && follows_page2(address)) return host.memory[address + (m.page2 ? kAux : 0)];
        return host.memory[address + (m.ramrd ? kAux : 0)];
    }
}

// $D000-$FFFF: the ROM, or the IIe's built-in language card.
template <bool IIe>
inline int read_upper(int address) {
    if constexpr (!IIe) {
        return host.rom[address - 0xD000];
    } else {
        const MachineState &m = host.machine;
        // With language card reading off the ROM answers, indexed from $C000 in IIe mode but from
        // $D000 in the other variant.
        if (!m.lc_read) return host.rom[address - 0xC000];
        return host.memory[language_card_offset(address, m.lc_bank2)];
    }
}

template <bool IIe>
int read_bus(int address) {
    address &= 0xFFFF;
    watch_disk_motor(address);
    // Walks the page's hook bits from the lowest, clearing one per step; countr_zero gives the
    // hook index. A result whose low 16 bits are negative as int16 means the hook declined: 0x00FF
    // is taken, 0xFFFF passes on.
    for (unsigned hooks = host.bus.override_hooks_by_page[address >> 8]; hooks;
         hooks &= hooks - 1) {
        int result = host.bus.read_overrides[std::countr_zero(hooks)](address);
        if (static_cast<std::int16_t>(result) >= 0) return result;
    }
    if (address < 0xC000) return read_ram<IIe>(address);
    if (address >= 0xD000) return read_upper<IIe>(address);
    if constexpr (IIe) {
        // In IIe mode $C080-$C08F is the language card and never reaches slot 0.
        if ((address & 0xFFF0) == 0xC080) {
            switch_language_card(address);
            return 0;
        }
    }
    if (address >= 0xC100) return read_expansion_space<IIe>(address);
    return read_io_page<IIe>(address);
}

// Display pages announced to the console: text pages 1 and 2, hi-res pages
// 1 and 2. Under 80STORE page 1 was settled already, and hi-res page 1 with
// HIRES off is plain memory.
template <bool IIe>
inline bool announced_to_console(int address) {
    // Text page 2 and hi-res page 2 are always announced; page 1 only without 80STORE.
    if (in_range(address, 0x0800, 0x0BFF) || in_range(address, 0x4000, 0x5FFF)) return true;
    if (IIe && host.machine.store80) return false;
    return in_range(address, 0x0400, 0x07FF) || in_range(address, 0x2000, 0x3FFF);
}

template <bool IIe>
void write_io_page(int address, int value) {
    if (address >= 0xC080) {
        const SlotEntry &slot = host.slots[(address >> 4) & 7];
        if (slot.handle) slot.write16(address, value);
        return;
    }
    if constexpr (IIe) {
        if (address == 0xC05E || address == 0xC05F) {
            switch_double_hires(address);
            return;
        }
        if (address == 0xC07E || address == 0xC07F) {
            host.machine.ioudis = (address & 1) ? SWITCH_ON : SWITCH_OFF;
            return;
        }
    }
    // The console gets $C000-$C01F, the speaker range $C030-$C03F and the display switches
    // $C050-$C05F. Other writes below $C080 are dropped, apart from the paddle trigger.
    if (address < 0xC020 || in_range(address, 0xC030, 0xC03F) ||
        in_range(address, 0xC050, 0xC05F)) {
        host.console.ttyout(address & 0xFF, value);
    } else if (address == 0xC070) {
        pdltrigger();
    }
}

template <bool IIe>
void write_expansion_space(int address, int value) {
    if (address < 0xC800) {
        // Touching a slot's ROM page claims $C800-$CFFF for it, card or not.
        int slot_number = (address >> 8) & 7;
        host.bus.expansion_rom_owner = slot_number;
        const SlotEntry &slot = host.slots[slot_number];
        if (slot.handle) slot.write256(address, value);
        return;
    }
    int owner = host.bus.expansion_rom_owner;
    // With IIe internal ROM switched in, or with no owner, the write goes nowhere.
    if (owner == 0 || (IIe && host.machine.intcxrom)) return;
    const SlotEntry &slot = host.slots[owner];
    if (!slot.handle) return;
    slot.write2048(address - 0xC800, value);
    if (address == 0xCFFF) host.bus.expansion_rom_owner = 0;
}

template <bool IIe>
void write_bus(int address, int value) {
    address &= 0xFFFF;
    value &= 0xFF;
    if constexpr (IIe) {
        // No card sees these: the IIe decodes them before the slots.
        if ((address & 0xFFF0) == 0xC000) {
            write_iie_switch(address);
            // The console is told after each IIe switch write, so it can follow display changes.
            host.console.ttyiie();
            return;
        }
    }
    watch_disk_motor(address);
    for (unsigned hooks = host.bus.override_hooks_by_page[address >> 8]; hooks;
         hooks &= hooks - 1) {
        // Opposite sense to reads: a write hook whose result has zero in its low 16 bits has
        // handled the write; any other value lets the next hook, then the normal path, see it.
        if ((host.bus.write_overrides[std::countr_zero(hooks)](address, value) & 0xFFFF) == 0)
            return;
    }
    const MachineState &m = host.machine;
    if (address < 0xC000) {
        if (address < 0x0200) {
            host.memory[address + (IIe && m.altzp ? kAux : 0)] = static_cast<std::uint8_t>(value);
            return;
        }
        if (IIe && m.store80 && follows_page2(address)) {
            int target = address + (m.page2 ? kAux : 0);
            host.memory[target] = static_cast<std::uint8_t>(value);
            // The console gets the target with the aux offset added, so it can tell main memory
            // from auxiliary.
            host.console.ttywrite(target, value);
            return;
        }
        int target = address + (IIe && m.ramwrt ? kAux : 0);
        host.memory[target] = static_cast<std::uint8_t>(value);
        if (announced_to_console<IIe>(address)) host.console.ttywrite(target, value);
        return;
    }
    if (address >= 0xD000) {
        // Without RAM switched in, the ROM swallows the write.
        if (IIe && m.lc_write)
            host.memory[language_card_offset(address, m.lc_bank2)] =
                static_cast<std::uint8_t>(value);
        return;
    }
    if constexpr (IIe) {
        if ((address & 0xFFF0) == 0xC080) {
            switch_language_card(address);
            return;
        }
    }
    if (address >= 0xC100) {
        write_expansion_space<IIe>(address, value);
        return;
    }
    write_io_page<IIe>(address, value);
}

// ---- The peek: what a read would give, without acting ----

// The keyboard latch as the console holds it; no key before one is bound.
inline int key_latch() { return host.console.ttykey ? *host.console.ttykey : 0; }

template <bool IIe>
int peek_io_page(int address) {
    // Nothing on a card is touched, and the language card switches are not flipped.
    if (address >= 0xC080) return 0;  // card registers and the language card's switches
    if (address < 0xC010) return key_latch();
    if (address < 0xC020) {
        int key = key_latch() & 0x7F;
        return IIe && address != 0xC010 ? key | iie_status_bit(address) : key;
    }
    if constexpr (IIe) {
        if (address == 0xC07E) return host.machine.ioudis;
        if (address == 0xC07F) return host.machine.dhires;
    }
    switch (address) {
    case 0xC061:
    case 0xC069: return push_button(0) | (IIe ? host.machine.open_apple : 0);
    case 0xC062:
    case 0xC06A: return push_button(1) | (IIe ? host.machine.solid_apple : 0);
    case 0xC064:
    case 0xC065:
    case 0xC06C:
    // Paddles are read only once a cycle counter routine is set, since bus_stand_in may not have
    // run yet.
    case 0xC06D: return host.cpu.cpugetcycles ? pdlread(address & 0xFF) : 0;
    default: return 0;  // the speaker, the display switches, $C070 and the silent rest
    }
}

template <bool IIe>
int peek_expansion_space(int address) {
    if (address < 0xC800) {
        int slot_number = (address >> 8) & 7;
        if (IIe && (host.machine.intcxrom || slot_number == 3)) return host.rom[address & 0x0FFF];
        const SlotEntry &slot = host.slots[slot_number];
        return slot.handle ? slot.read256(address) & 0xFF : 0;
    }
    if (IIe && host.machine.intcxrom) return host.rom[address - 0xC000];
    int owner = host.bus.expansion_rom_owner;
    if (owner == 0) return 0;
    if (IIe && owner == 3) return host.rom[address & 0x0FFF];
    const SlotEntry &slot = host.slots[owner];
    // An empty owner slot peeks as 0xFF.
    return slot.handle ? slot.read2048(address - 0xC800) & 0xFF : 0xFF;
}

template <bool IIe>
int peek_bus(int address) {
    address &= 0xFFFF;
    // No motor watch and no hooks: a peek shows plain memory even where a card overrides reads.
    if (address < 0xC000) return read_ram<IIe>(address);
    if (address >= 0xD000) return read_upper<IIe>(address);
    if (address >= 0xC100) return peek_expansion_space<IIe>(address);
    return peek_io_page<IIe>(address);
}

// ---- Stand-ins for routines not bound yet ----

int no_console_in(int) { return 0; }
// Also stands in for ttywrite, which takes the same arguments.
int no_console_out(int, int) { return 0; }
int no_console_iie() { return 0; }
std::uint32_t no_cpu_cycles() { return 0; }

// Which hooks each page offers its accesses to. Only when every card in the
// pass declares its ranges can a page skip a card; one card without the
// declaration keeps the whole pass on every page, as in the first interface.
void mark_override_pages(const slot_overrideranges_fn *declared, int count) {
    std::uint8_t *pages = host.bus.override_hooks_by_page;
    // One bit per hook, so count 3 gives 0b111, and count can use at most the eight bits of a page
    // entry.
    const std::uint8_t every_hook = static_cast<std::uint8_t>((1u << count) - 1);
    bool all_declared = true;
    for (int i = 0; i < count; ++i) all_declared = all_declared && declared[i];
    // Without full declarations every page offers every hook; with them, pages start empty and
    // gain bits from the declared ranges.
    std::memset(pages, all_declared ? 0 : every_hook, sizeof host.bus.override_hooks_by_page);
    if (!all_declared) return;
    for (int i = 0; i < count; ++i) {
        TessaryRange ranges[kMaxOverrideRanges];
        // The count is clamped to 0..kMaxOverrideRanges, so a negative or too large result never
        // reads past `ranges`.
        int n = std::clamp(declared[i](ranges, kMaxOverrideRanges), 0, kMaxOverrideRanges);
        for (int r = 0; r < n; ++r) {
            // Reversed ranges are skipped. Pages run inclusive from first >> 8 to last >> 8:
            // {0x0400, 0x07FF} marks pages 4 to 7.
            if (ranges[r].first > ranges[r].last) continue;
            for (int page = ranges[r].first >> 8; page <= ranges[r].last >> 8; ++page)
                pages[page] |= static_cast<std::uint8_t>(1u << i);
        }
    }
}

}  // namespace

int memread_iiplus(int address) { return read_bus<false>(address); }
void memwrite_iiplus(int address, int value) { write_bus<false>(address, value); }
int memread_iie(int address) { return read_bus<true>(address); }
void memwrite_iie(int address, int value) { write_bus<true>(address, value); }

// Until bus_prepare sets host.bus.read, the plain variant serves.
int memread(int address) {
    return host.bus.read ? host.bus.read(address) : memread_iiplus(address);
}

void memwrite(int address, int value) {
    if (host.bus.write)
        host.bus.write(address, value);
    else
        memwrite_iiplus(address, value);
}

void bus_prepare() {
    bool iie = host.machine.iie != 0;
    host.bus.read = iie ? memread_iie : memread_iiplus;
    host.bus.write = iie ? memwrite_iie : memwrite_iiplus;
    // In IIe mode slot 0 is the built-in language card's place.
    int lowest = iie ? 1 : 0;
    int count = 0;
    slot_overrideranges_fn declared[kSlotCount];
    // Counting down makes hook 0 the highest-numbered slot with a card; since hooks run from bit
    // 0, higher slots get the first chance.
    for (int slot = kSlotCount - 1; slot >= lowest; --slot) {
        if (!host.slots[slot].handle) continue;
        host.bus.read_overrides[count] = host.slots[slot].override_rd;
        host.bus.write_overrides[count] = host.slots[slot].override_wr;
        declared[count] = host.slots[slot].overrideranges;
        ++count;
    }
    host.bus.override_count = count;
    mark_override_pages(declared, count);
}

int bus_peek(int address) {
    // The variant comes from machine.iie directly, so a peek works before bus_prepare.
    return host.machine.iie ? peek_bus<true>(address) : peek_bus<false>(address);
}

// Only null routines are replaced, so those already bound stay in use.
void bus_stand_in() {
    ConsoleBinding &console = host.console;
    if (!console.ttyin) console.ttyin = no_console_in;
    if (!console.ttyout) console.ttyout = no_console_out;
    if (!console.ttywrite) console.ttywrite = no_console_out;
    if (!console.ttyiie) console.ttyiie = no_console_iie;
    if (!host.cpu.cpugetcycles) host.cpu.cpugetcycles = no_cpu_cycles;
}

// Replaces the console routines even when they are bound, so the bus stops calling into the
// console module.
void bus_release_console() {
    ConsoleBinding &console = host.console;
    console.ttyin = no_console_in;
    console.ttyout = no_console_out;
    console.ttywrite = no_console_out;
    console.ttyiie = no_console_iie;
}
