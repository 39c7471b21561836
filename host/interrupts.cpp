/*
 * Keeps one bit per source for each of the IRQ and NMI lines. The processor's line input is called
 * only when a line changes between free and held. interrupts_connect passes on lines already held
 * to a processor bound afterwards.
 */
#include "host/interrupts.h"

namespace {

// Sets or clears the source's bit; tells the processor when the line moved.
void drive_line(std::uint32_t &sources, cpu_line_fn input, int source, int level) {
    // Sources outside 0 to kInterruptSources - 1 are ignored, so the shift never exceeds the
    // mask's width.
    if (source < 0 || source >= kInterruptSources) return;
    std::uint32_t bit = std::uint32_t{1} << source;
    bool was_held = sources != 0;
    if (level)
        sources |= bit;
    else
        sources &= ~bit;
    bool held = sources != 0;
    // Example: sources 2 and 5 hold IRQ. Releasing 2 leaves 5 set, so there is no call; releasing
    // 5 then calls cpuirq(0).
    if (held != was_held && input) input(held ? 1 : 0);
}

}  // namespace

void interrupt_irq(int source, int level) {
    drive_line(host.interrupts.irq_sources, host.cpu.cpuirq, source, level);
}

void interrupt_nmi(int source, int level) {
    drive_line(host.interrupts.nmi_sources, host.cpu.cpunmi, source, level);
}

void interrupts_connect() {
    if (host.interrupts.irq_sources && host.cpu.cpuirq) host.cpu.cpuirq(1);
    if (host.interrupts.nmi_sources && host.cpu.cpunmi) host.cpu.cpunmi(1);
}
