#include "host/step.h"

#include <cstdio>

#include "host/save_state.h"
#include "host/signals.h"
#include "host/trace.h"
#include "platform/clock.h"

const PacingClock kPlatformClock = {clock_prepare, clock_now, clock_frequency, clock_sleep_until};

namespace {

void toggle_tracing() {
    StepState &step = host.step;
    step.tracing = !step.tracing;
    host.cpu.cpusetrate(step.tracing ? 1 : kCyclesPerStep);
    (void)std::fputs("--\n", stdout);  // a failure is reported at the end of the run
}

// After fast-forward the next frame is due one frame from now: the machine
// time run ahead is neither slept off nor raced after.
void resume_pacing() {
    StepState &step = host.step;
    if (step.steps_per_second == 0) return;
    step.frame_steps = 0;
    step.frame_deadline = step.clock->now();
}

}  // namespace

int hostloop() {
    // A signal ends the run as the console's quit code would.
    if (quit_signal) return HOSTLOOP_STOP;
    StepState &step = host.step;
    if (step.tracing) tracedump();
    ++step.scanline;
    if (!step.pacing_suspended && !step.fast_forward) throttle();
    while (step.scanline >= kScanlinesPerFrame) step.scanline -= kScanlinesPerFrame;
    for (int i = 0; i < step.loop_count; ++i) step.loops[i](host.cpu.cpugetcycles());
    int code = host.console.ttyloop();
    switch (code) {
    case TTY_NOTHING: break;
    case TTY_TRACE: toggle_tracing(); break;
    case TTY_QUIT: return HOSTLOOP_STOP;
    case TTY_RESET: hostreset(); break;
    case TTY_SAVE_STATE: save_machine_state(); break;
    case TTY_LOAD_STATE: restore_machine_state(); break;
    case TTY_FAST_FORWARD: step.fast_forward = true; break;
    case TTY_NORMAL_SPEED:
        if (step.fast_forward) resume_pacing();
        step.fast_forward = false;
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
    if (step.steps_per_second == 0) return;
    // The clock is looked at once a frame: the machine runs up to one frame
    // ahead of it, then sleeps until that frame is due. Deadlines follow one
    // another, so a late wake-up is made good by the next frame.
    if (++step.frame_steps < kScanlinesPerFrame) return;
    step.frame_steps = 0;
    const PacingClock &clock = *step.clock;
    step.frame_deadline += step.frame_ticks;
    std::int64_t now = clock.now();
    if (now < step.frame_deadline) {
        clock.sleep_until(step.frame_deadline);
    } else if (now - step.frame_deadline > step.frame_ticks) {
        // More than a frame behind: the host could not keep up. Count afresh
        // from now rather than race to make the lost time up.
        step.frame_deadline = now;
    }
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
        // IOUDIS and the apple keys keep their state.
        m.altzp = m.ramwrt = m.ramrd = m.intcxrom = 0;
        m.hires = m.page2 = m.mixed = m.text = 0;
        m.altcharset = m.col80 = m.dhires = m.store80 = m.an3 = m.slotc3rom = 0;
        // The real IIe's reset sets the built-in language card to read ROM,
        // write RAM, bank 2 (as two reads of $C081 would), so the processor
        // takes the ROM's reset vector whatever a program had selected.
        m.lc_read = SWITCH_OFF;
        m.lc_write = SWITCH_ON;
        m.lc_bank2 = SWITCH_ON;
    }
    host.cpu.cpureset();
}

void step_start(const PacingClock *clock) {
    StepState &step = host.step;
    step.clock = clock;
    step.pacing_suspended = false;
    step.fast_forward = false;
    step.motor_acceleration = true;
    step.tracing = false;
    clock->prepare();
    step_set_rate(kStepsPerSecond);
}

void step_set_rate(std::uint32_t steps_per_second) {
    StepState &step = host.step;
    step.steps_per_second = steps_per_second;
    step.frame_ticks =
        steps_per_second ? step.clock->frequency() * kScanlinesPerFrame / steps_per_second : 0;
    // The first frame is counted from the first look at the clock.
    step.frame_steps = 0;
    step.frame_deadline = 0;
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
