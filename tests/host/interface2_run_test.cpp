// The second interface in the running program: the services reach every
// module that takes them, a save is refused for a module that cannot save,
// and a machine restored in a fresh process makes the same bus accesses, to
// the cycle, as the one that was saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_run.h"

namespace {

using namespace host_test;

const std::string kCard = "fixture_two_card";

TEST(Interface2Run, ServicesReachEveryModuleThatTakesThem) {
    HostRun run;
    run.configure(fixture("fixture_console_two"), fixture("fixture_cpu_two"),
                  "Slot2=" + fixture(kCard) + "\nSlot5=" + fixture("fixture_card") + "\n");
    run.rom(std::string(12288, '\x60'));
    // The card's registers at $C0A0: 0 IRQ, 1 NMI, 2 sound, 3 log, 4 mount,
    // 6 drive status (see the fixture).
    run.script(
        "write C0A0 1\nwrite C0A0 0\nwrite C0A1 1\nwrite C0A1 1\n"
        "cycles 4D2\nwrite C0A2 55\nstep\n"
        "write C0A3 7\nwrite C0A4 1\nwrite C0A6 1\nwrite C0A4 3\nwrite C0A6 2\n");
    RunResult result = run.run({"FIXTURE_CONSOLE_CODES=0,0,0", "FIXTURE_CONSOLE_THEN=-1"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "fixture_two_card says 07\n");
    std::vector<std::string> expected = {
        kCard + " init",
        // Once the ROM told the machine model: a II Plus, paced at twice
        // the real machine's rate.
        kCard + " hostservices version 2 size full iie 0 rate 2043600 cycles 0",
        // No overrideranges: the card in slot 5 declares none, so every
        // card keeps the full override pass.
        "cpu cpuinit",
        "cpu hostservices cycles 0",
        "console hostservices version 2",
        // The IRQ line changes twice, the NMI line once however often held.
        "cpu cpuirq 1",
        "cpu cpuirq 0",
        "cpu cpunmi 1",
        "console sound 2 1234 85 -85",
        kCard + " mount 1 card.dsk",
        kCard + " mount through the host: 0",
        kCard + " drive 1 status 0 present 1 track 17",
        kCard + " mount 3 card.dsk",
        kCard + " mount through the host: -1",
        kCard + " drive 2 status -1 present 0 track 0",
    };
    EXPECT_EQ(run.log({kCard, "cpu cpuinit", "cpu hostservices", "cpu cpuirq", "cpu cpunmi",
                       "console hostservices", "console sound"}),
              expected);
}

#if defined(CPU65C02_MODULE) && defined(CPU6502_MODULE)

struct SaveRefusal {
    const char *name;
    std::string console, cpu, slots;
    std::string message;
    friend void PrintTo(const SaveRefusal &refusal, std::ostream *out) { *out << refusal.name; }
};

class SaveRefusedRun : public ::testing::TestWithParam<SaveRefusal> {};

TEST_P(SaveRefusedRun, NamesTheModuleAndWritesNothing) {
    const SaveRefusal &c = GetParam();
    HostRun run;
    run.configure(c.console, c.cpu, c.slots);
    run.rom(read_file(BUSY_ROM_IIPLUS));
    run.script("");
    RunResult result = run.run({"FIXTURE_CONSOLE_CODES=0*5,20,0"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Cannot save the machine: " + c.message + "; nothing was written\n");
    EXPECT_FALSE(fs::exists(run.run_path("tessary.state")));
}

const SaveRefusal kSaveRefusals[] = {
    {"ProcessorOfTheFirstInterface", fixture("fixture_console_two"), fixture("fixture_cpu"), "",
     "the CPU module (Fixture CPU) has no save-state support"},
    {"ConsoleOfTheFirstInterface", fixture("fixture_console"), CPU6502_MODULE, "",
     "the console (Fixture Console) has no save-state support"},
    {"CardOfTheFirstInterface", fixture("fixture_console_two"), CPU6502_MODULE,
     "Slot1=" + fixture("fixture_card") + "\nSlot2=" + fixture(kCard) + "\n",
     "slot 1 (Fixture Card) has no save-state support"},
};
INSTANTIATE_TEST_SUITE_P(Interface2Run, SaveRefusedRun, ::testing::ValuesIn(kSaveRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

struct Machine {
    const char *name;
    const char *cpu;
    const char *rom;
    friend void PrintTo(const Machine &machine, std::ostream *out) { *out << machine.name; }
};

class RestoredRun : public ::testing::TestWithParam<Machine> {};

// The card records the accesses offered to its override hooks from its save
// or restore on, with the cycle of each: run A saves after 300 steps and
// goes on; run B, a fresh process, restores that file after 77 steps of its
// own. Both records must be the same; a save one step later must not be.
TEST_P(RestoredRun, MakesTheSameAccessesAsTheSavedMachine) {
    constexpr int kAccesses = 20000;
    HostRun run;
    run.configure(fixture("fixture_console_two"), GetParam().cpu,
                  "Slot2=" + fixture("fixture_two_card_undeclared") + "\n");
    run.rom(read_file(GetParam().rom));
    run.script("");
    auto record_into = [&](const char *file) {
        return "FIXTURE_TWO_CARD=record=" + run.path(file).string() + ":" +
               std::to_string(kAccesses);
    };
    RunResult saving = run.run({"FIXTURE_CONSOLE_CODES=0*300,20,0*600", record_into("saved.txt")});
    EXPECT_EQ(saving.status, 0);
    EXPECT_EQ(saving.err,
              "Machine state saved to " + run.run_path("tessary.state").string() + "\n");
    RunResult restoring =
        run.run({"FIXTURE_CONSOLE_CODES=0*77,21,0*600", record_into("restored.txt")});
    EXPECT_EQ(restoring.status, 0);
    EXPECT_EQ(restoring.err,
              "Machine state restored from " + run.run_path("tessary.state").string() + "\n");
    std::vector<std::string> saved = read_lines(run.path("saved.txt"));
    std::vector<std::string> restored = read_lines(run.path("restored.txt"));
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(kAccesses));
    ASSERT_EQ(restored.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
        ASSERT_EQ(restored[i], saved[i]) << "access " << i;
    // The program raised the card's IRQ on the way, and its handler, reached
    // through the interrupt, let go of it.
    bool irq_raised = false, irq_handled = false;
    for (const std::string &line : saved) {
        irq_raised = irq_raised || line.rfind("w C0A0 01 ", 0) == 0;
        irq_handled = irq_handled || line.rfind("w C0A0 00 ", 0) == 0;
    }
    EXPECT_TRUE(irq_raised);
    EXPECT_TRUE(irq_handled);

    RunResult later = run.run({"FIXTURE_CONSOLE_CODES=0*301,20,0*600", record_into("later.txt")});
    EXPECT_EQ(later.status, 0);
    EXPECT_NE(read_lines(run.path("later.txt")), saved);
}

const Machine kMachines[] = {
    {"IIPlus6502", CPU6502_MODULE, BUSY_ROM_IIPLUS},
    {"IIe65C02", CPU65C02_MODULE, BUSY_ROM_IIE},
};
INSTANTIATE_TEST_SUITE_P(Interface2Run, RestoredRun, ::testing::ValuesIn(kMachines),
                         [](const auto &info) { return std::string(info.param.name); });

#endif

}  // namespace
