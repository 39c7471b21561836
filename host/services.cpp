/*
 * Fills one static record of host constants and callbacks and hands that record's address to each
 * module that exports hostservices. services_prepare must run before any offer, since the record
 * stays zeroed until then. The cards are offered in slot order, and empty slots are skipped.
 */
#include "host/services.h"

#include "host/bus.h"
#include "host/gameport.h"
#include "host/interrupts.h"
#include "host/output.h"
#include "host/sound_sink.h"
#include "host/step.h"

namespace {

TessaryHostServices services;

// The processor's count; 0 until a processor with a counter is bound.
std::uint32_t current_cycles() { return host.cpu.cpugetcycles ? host.cpu.cpugetcycles() : 0; }

int peek(int address) { return bus_peek(address); }

const SlotEntry *card_in(int slot) {
    if (slot < 0 || slot >= kSlotCount || !host.slots[slot].handle) return nullptr;
    return &host.slots[slot];
}

int mount(int slot, int drive, const char *path) {
    const SlotEntry *card = card_in(slot);
    // A bad slot, an empty slot, a card without the export or a null path all give TESSARY_FAIL;
    // any card result other than TESSARY_OK is folded into TESSARY_FAIL.
    if (!card || !card->mount || !path) return TESSARY_FAIL;
    return card->mount(drive, path) == TESSARY_OK ? TESSARY_OK : TESSARY_FAIL;
}

int drive_status(int slot, int drive, TessaryDriveStatus *status) {
    const SlotEntry *card = card_in(slot);
    if (!card || !card->drivestatus || !status) return TESSARY_FAIL;
    return card->drivestatus(drive, status) == TESSARY_OK ? TESSARY_OK : TESSARY_FAIL;
}

// Goes through report_error, so standard output is flushed first; a null line prints an empty one.
void log_line(const char *line) { report_error("%s\n", line ? line : ""); }

}  // namespace

void services_prepare(std::uint32_t steps_per_second) {
    services.version = TESSARY_INTERFACE_VERSION;
    services.size = sizeof services;
    services.iie = host.machine.iie ? 1 : 0;
    // Cycles per step times steps per second; unpaced (0) gives 0.
    services.cycles_per_second = steps_per_second * kCyclesPerStep;
    services.cycles = current_cycles;
    services.peek = peek;
    services.irq = interrupt_irq;
    services.nmi = interrupt_nmi;
    services.sound = sound_sink_put;
    services.sound_read = sound_sink_take;
    services.mount = mount;
    services.drive_status = drive_status;
    services.log = log_line;
    services.sound_dropped = sound_sink_dropped;
    services.paddles = console_paddles;
}

const TessaryHostServices *host_services() { return &services; }

void services_offer(const ModuleExtras &extras) {
    if (extras.hostservices) extras.hostservices(&services);
}

void services_offer_cards() {
    for (const SlotEntry &slot : host.slots) {
        if (slot.handle) services_offer(slot.extras);
    }
}
