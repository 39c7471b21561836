// A whole machine saved while it reads a disk and restored in a fresh process
// makes, cycle for cycle, the same bus accesses and the same sound as the
// machine that was saved. Our ROM boots the disk in slot 6 at power-on: the
// demo disk, or a disk of our own that plays the sound card in slot 4 while
// it reads on. The card in slot 2 records every access offered to its
// override hooks, with its cycle, from the save or the restore on; the
// console logs every sound event it takes from the sink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"

namespace {

using namespace host_test;

constexpr unsigned long kWindow = 1000000;  // cycles compared after the save
// More accesses than a million cycles can make, so the window is complete.
constexpr long kRecorded = 1100000;
// Steps (65 cycles each) the console lets run after the save or restore: a
// little more than the window.
constexpr int kStepsAfter = 16000;
// Run A saves after this many steps, with the Disk II motor on, the disk being
// read and the sound disk's tone playing; run B restores after steps of its
// own, fewer than A's.
constexpr int kSaveStep = 6000;
constexpr int kRestoreStep = 77;

struct Machine {
    const char *cpu;
    const char *rom;
};

struct Case {
    const char *name;
    Machine machine;
    const char *folder;
    const char *image;
    bool plays;   // the disk plays the sound card
    bool writes;  // the program writes its disk within the run
    friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }
};

// One machine run in a folder of its own, starting from a fresh copy of its
// disk image each time.
class MachineRun {
public:
    explicit MachineRun(const Case &c) : case_(c) {
        fs::create_directory(temp_ / "run");
        write_file(temp_ / "run" / "tessary.ini",
                   std::string("[System]\nConsole=") + fixture("fixture_console_two") +
                       "\nCPU=" + c.machine.cpu + "\nBIOS=" + c.machine.rom +
                       "\nClockRate=Unlimited\n[SlotCards]\nSlot2=" +
                       fixture("fixture_two_card_undeclared") +
                       "\nSlot4=" CHORUS_MODULE "\nSlot6=" SPINDLE_MODULE "\n[twindrive]\nDrive1=" +
                       c.image + "\n");
    }

    // Runs the console's codes with a fresh image; the accesses recorded go
    // to <record>.txt, the console's log to <record>.log, the image
    // afterwards to <record>.image.
    RunResult run(const std::string &codes, const std::string &record) {
        std::error_code ignored;
        fs::remove(image_in_run(), ignored);
        fs::copy_file(fs::path(case_.folder) / case_.image, image_in_run());
        fs::remove(path(record + ".log"), ignored);
        RunResult result =
            run_tessary(temp_, temp_ / "run",
                        {"FIXTURE_CONSOLE_CODES=" + codes,
                         "TESSARY_FIXTURE_LOG=" + path(record + ".log").string(),
                         "FIXTURE_TWO_CARD=record=" + path(record + ".txt").string() + ":" +
                             std::to_string(kRecorded)});
        fs::copy_file(image_in_run(), path(record + ".image"),
                      fs::copy_options::overwrite_existing);
        return result;
    }

    fs::path path(const std::string &name) const { return temp_ / name; }
    fs::path run_path(const std::string &name) const { return temp_ / "run" / name; }
    fs::path image_in_run() const { return run_path(case_.image); }

private:
    Case case_;
    TempDir temp_;
};

unsigned long cycle_of(const std::string &line) {
    return std::strtoul(line.substr(line.rfind(' ') + 1).c_str(), nullptr, 10);
}

// The recorded accesses within the window's cycles of the first one.
std::vector<std::string> window_of(const std::vector<std::string> &lines) {
    std::vector<std::string> window;
    if (lines.empty()) return window;
    unsigned long first = cycle_of(lines.front());
    for (const std::string &line : lines) {
        if (cycle_of(line) - first >= kWindow) break;
        window.push_back(line);
    }
    return window;
}

// A sound event the console logged: "console sound <source> <cycle> <left>
// <right>", and whether it came after the save or restore.
struct SoundEvent {
    unsigned long cycle;
    std::string levels;  // "<left> <right>"
    std::string line;
    bool after;
};

std::vector<SoundEvent> sound_events(const fs::path &log, const std::string &from) {
    std::vector<SoundEvent> events;
    bool after = false;
    for (const std::string &line : read_lines(log)) {
        after = after || line == from;
        if (line.rfind("console sound ", 0) != 0) continue;
        char *end = nullptr;
        unsigned long cycle = std::strtoul(line.c_str() + line.find(' ', 14) + 1, &end, 10);
        events.push_back({cycle, std::string(end + 1), line, after});
    }
    return events;
}

// The events after the save or restore within the window's cycles of
// `first_cycle`.
std::vector<SoundEvent> in_window(const std::vector<SoundEvent> &events,
                                  unsigned long first_cycle) {
    std::vector<SoundEvent> window;
    for (const SoundEvent &event : events)
        if (event.after && event.cycle - first_cycle < kWindow) window.push_back(event);
    return window;
}

std::vector<std::string> lines_of(const std::vector<SoundEvent> &events) {
    std::vector<std::string> lines;
    for (const SoundEvent &event : events) lines.push_back(event.line);
    return lines;
}

std::size_t count_starting(const std::vector<std::string> &lines, const std::string &prefix) {
    std::size_t count = 0;
    for (const std::string &line : lines) count += line.rfind(prefix, 0) == 0;
    return count;
}

std::string codes(int before, int code) {
    return "0*" + std::to_string(before) + "," + std::to_string(code) + ",0*" +
           std::to_string(kStepsAfter);
}

class BootingMachine : public ::testing::TestWithParam<Case> {};

TEST_P(BootingMachine, RestoredInAFreshProcessMakesTheSameAccesses) {
    MachineRun run(GetParam());
    const std::string state = run.run_path("tessary.state").string();

    RunResult saving = run.run(codes(kSaveStep, 20), "saved");
    EXPECT_EQ(saving.status, 0);
    EXPECT_EQ(saving.err, "Machine state saved to " + state + "\n");
    RunResult restoring = run.run(codes(kRestoreStep, 21), "restored");
    EXPECT_EQ(restoring.status, 0);
    EXPECT_EQ(restoring.err, "Machine state restored from " + state + "\n");

    std::vector<std::string> saved_all = read_lines(run.path("saved.txt"));
    ASSERT_FALSE(saved_all.empty());
    // The record runs past the window, so the window is complete.
    ASSERT_GE(cycle_of(saved_all.back()) - cycle_of(saved_all.front()), kWindow);
    std::vector<std::string> saved = window_of(saved_all);
    std::vector<std::string> restored = window_of(read_lines(run.path("restored.txt")));
    ASSERT_EQ(restored.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
        ASSERT_EQ(restored[i], saved[i]) << "access " << i;

    // The disk was being read in the window: the data latch of slot 6 was
    // read from the start and on through thousands of nibbles.
    std::size_t latch_reads = 0, first_latch_read = saved.size();
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i].rfind("r C0EC ", 0) == 0) {
            ++latch_reads;
            if (first_latch_read == saved.size()) first_latch_read = i;
        }
    }
    EXPECT_GT(latch_reads, 5000u);
    EXPECT_LT(first_latch_read, 100u);

    // The sound card played from the save on, and the restored one played
    // the same, to the cycle. A restored card first restates the level it
    // was restored with, which the saved card had at that cycle too.
    const unsigned long first_cycle = cycle_of(saved.front());
    std::vector<SoundEvent> saved_events =
        sound_events(run.path("saved.log"), "console ttyloop 20");
    std::vector<SoundEvent> sound = in_window(saved_events, first_cycle);
    std::vector<SoundEvent> restored_sound =
        in_window(sound_events(run.path("restored.log"), "console stateload"), first_cycle);
    if (restored_sound.size() == sound.size() + 1) {
        std::string level_then = "0 0";
        for (const SoundEvent &event : saved_events)
            if (event.cycle <= restored_sound.front().cycle) level_then = event.levels;
        EXPECT_EQ(restored_sound.front().levels, level_then);
        restored_sound.erase(restored_sound.begin());
    }
    EXPECT_EQ(lines_of(restored_sound), lines_of(sound));
    if (GetParam().plays) {
        // A tone of period $123 changes level every 8 * $123 cycles.
        EXPECT_GT(sound.size(), 150u);
        // The timer's interrupt handler ran about every 12000 cycles.
        EXPECT_GT(count_starting(saved, "r C404 "), 60u);
    } else {
        EXPECT_TRUE(sound.empty());
    }
    // Both runs left the same image: as it was, or with the demo's start
    // counter written once the boot has finished.
    const std::string image = read_file(fs::path(GetParam().folder) / GetParam().image);
    const std::string saved_image = read_file(run.path("saved.image"));
    EXPECT_EQ(read_file(run.path("restored.image")), saved_image);
    EXPECT_EQ(saved_image.size(), image.size());
    EXPECT_EQ(saved_image != image, GetParam().writes);

    // A save one step later continues differently.
    RunResult later = run.run(codes(kSaveStep + 1, 20), "later");
    EXPECT_EQ(later.status, 0);
    EXPECT_NE(window_of(read_lines(run.path("later.txt"))), saved);
}

const Machine kIIe = {CPU65C02_MODULE, ROM_IIE};
const Machine kIIPlus = {CPU6502_MODULE, ROM_IIPLUS};

const Case kCases[] = {
    // The cycle-timed image is still booting when the run ends; from the
    // sector image the boot is done within the window and the demo counts
    // its start on the disk.
    {"IIeDemoWoz", kIIe, DEMO_DIR, "tessary-demo.woz", false, false},
    {"IIPlusDemoDsk", kIIPlus, DEMO_DIR, "tessary-demo.dsk", false, true},
    {"IIeSoundWoz", kIIe, SOUND_DISK_DIR, "sound-disk.woz", true, false},
    {"IIeSoundDsk", kIIe, SOUND_DISK_DIR, "sound-disk.dsk", true, false},
    {"IIPlusSoundWoz", kIIPlus, SOUND_DISK_DIR, "sound-disk.woz", true, false},
};
INSTANTIATE_TEST_SUITE_P(MachineState, BootingMachine, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
