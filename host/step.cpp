#include "host/step.h"

#include <cstdio>

#include "host/signals.h"
#include "host/trace.h"
#include "platform/clock.h"

const PacingClock kPlatformClock = {clock_now, clock_frequency, clock_yield};

namespace {

void toggle_tracing() {
    StepState &step = host.step;
    step.tracing = !step.tracing;
    host.cpu.cpusetrate(step.tracing ? 1 : kCyclesPerStep);
    std::fputs("--\n", stdout);
}

}  // namespace

int hostloop() {
    // A signal ends the run as the console's quit code would.
    if (quit_signal) return HOSTLOOP_STOP;
    StepState &step = host.step;
    if (step.tracing) tracedump();
    ++step.scanline;
    if (!step.pacing_suspended) throttle();
    while (step.scanline >= kScanlinesPerFrame) step.scanline -= kScanlinesPerFrame;
    for (int i = 0; i < step.loop_count; ++i) step.loops[i](host.cpu.cpugetcycles());
    int code = host.console.ttyloop();
    switch (code) {
    case TTY_NOTHING:
        break;
    case TTY_TRACE:
        toggle_tracing();
        break;
    case TTY_QUIT:
        return HOSTLOOP_STOP;
    case TTY_RESET:
        hostreset();
        break;
    default:
        if (code >= TTY_CONFIG_SLOT0 && code < TTY_CONFIG_SLOT0 + kSlotCount) {
            const SlotEntry &slot = host.slots[code - TTY_CONFIG_SLOT0];
            if (slot.handle) slot.config();
        }
        break;
    }
    return HOSTLOOP_CONTINUE;
}

void throttle() {
    StepState &step = host.step;
    const PacingClock &clock = *step.clock;
    std::int64_t now = clock.now();
    std::int64_t frequency = clock.frequency();
    // A step lasts about 32 microseconds, far below what a sleep can hit.
    while (now < step.next_deadline) {
        now = clock.now();
        clock.yield();
    }
    // Counted from the end of the wait: a slow step is never made up.
    step.next_deadline = now + frequency / (std::int64_t{kStepsPerSecond} * step.speed_factor);
}

void hostreset() {
    StepState &step = host.step;
    step.pacing_suspended = false;
    step.scanline = 0;
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        if (host.slots[slot].handle) host.slots[slot].reset();
    }
    MachineState &m = host.machine;
    if (m.iie) {
        // IOUDIS, the apple keys and the language card keep their state.
        m.altzp = m.ramwrt = m.ramrd = m.intcxrom = 0;
        m.hires = m.page2 = m.mixed = m.text = 0;
        m.altcharset = m.col80 = m.dhires = m.store80 = m.an3 = m.slotc3rom = 0;
    }
    host.cpu.cpureset();
}

void step_start(const PacingClock *clock) {
    StepState &step = host.step;
    step.clock = clock;
    step.speed_factor = 1;
    step.next_deadline = 0;
    step.pacing_suspended = false;
    step.motor_acceleration = true;
    step.tracing = false;
}

void step_prepare() {
    StepState &step = host.step;
    int first = host.machine.iie ? 1 : 0;
    int count = 0;
    for (int slot = first; slot < kSlotCount; ++slot) {
        if (host.slots[slot].handle) step.loops[count++] = host.slots[slot].loop;
    }
    step.loop_count = count;
}
