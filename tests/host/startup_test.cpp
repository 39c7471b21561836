// The program as a user meets it: tessary.ini in the current directory, the
// modules it names, what it prints and how it ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "process.h"

namespace {

using namespace host_test;

// Printed first on standard output in every run, whatever fails later.
const std::string kBannerText =
    "Tessary  Version 0.25\n"
    "Copyright (c) 2026 The Tessary developers\n"
    "The plug-in modules are covered by copyrights of their own.\n"
    "\n";
// The lines the fixture CPU and console print once bound; they follow any card entries on standard
// output.
const std::string kCpuEntry = "CPU is Fixture CPU Version 4.56\nCPU notice\n";
const std::string kConsoleEntry = "Console is Fixture Console Version 1.23\nConsole notice\n";

// The entry a fixture card prints for its slot; card_entry(2) begins "Slot 2 is Fixture Card".
std::string card_entry(int slot) {
    return "Slot " + std::to_string(slot) +
           " is Fixture Card Version 9.87\nFixture notice\nsecond line\n";
}

// A run directory with a configuration file and a log for the fixtures.
class Machine {
public:
    // run/ is the program's current folder; the log, script and card copies stay beside it in the
    // temporary folder, outside what the program reads as its own.
    Machine() { fs::create_directory(run_dir()); }

    fs::path run_dir() const { return temp_ / "run"; }
    fs::path log_path() const { return temp_ / "calls.log"; }
    const TempDir &temp() const { return temp_; }

    void configure(const std::string &ini) { write_file(run_dir() / "tessary.ini", ini); }

    // A configuration with the fixture console and CPU, the given system
    // ROM file and slot lines.
    void configure_machine(const std::string &slots, const std::string &bios = "rom.bin") {
        // BIOS defaults to rom.bin in run/; slot lines follow [SlotCards] verbatim, so each must
        // end in a newline.
        configure("[System]\nConsole=" + fixture("fixture_console") +
                  "\nCPU=" + fixture("fixture_cpu") + "\nBIOS=" + bios + "\n[SlotCards]\n" + slots);
    }

    void write_file_in_run(const std::string &name, const std::string &contents) {
        write_file(run_dir() / name, contents);
    }

    void write_rom(std::size_t size) {
        // The size decides the machine, as the SystemRom cases show: 12288 bytes gives iie 0,
        // 16384 gives iie 1.
        write_file(run_dir() / "rom.bin", std::string(size, '\x60'));
    }

    // A copy of the fixture card under its own name: a separate card.
    std::string card_copy(const std::string &name, const std::string &from = "fixture_card") {
        // The fixture logs under the copy's name ("low init" from low.so), so copies tell cards
        // apart in the log.
        fs::path target = temp_ / (name + ".so");
        fs::copy_file(fixture(from), target, fs::copy_options::overwrite_existing);
        return target.string();
    }

    // Read by the fixture CPU through FIXTURE_CPU_SCRIPT.
    void script(const std::string &lines) { write_file(temp_ / "cpu.script", lines); }

    // env is taken by value, so the log and script variables added here never reach the caller's
    // list.
    RunResult run(std::vector<std::string> env = {}) {
        env.push_back("TESSARY_FIXTURE_LOG=" + log_path().string());
        env.push_back("FIXTURE_CPU_SCRIPT=" + (temp_ / "cpu.script").string());
        return run_tessary(temp_, run_dir(), env);
    }

    std::vector<std::string> log() const { return read_lines(log_path()); }

private:
    TempDir temp_;
};

// The line printed when run/ holds no tessary.ini; "No console loaded" follows it.
std::string missing_file_line(const fs::path &folder) {
    return "No tessary.ini in " + folder.string() +
           ". To get a working one, run scripts/run in the Tessary source folder: it builds the "
           "machine and starts it in run/ with its own tessary.ini (README.md shows the file)\n";
}

// With no configuration nothing can be loaded, so the run stops with status 255 after the banner.
TEST(Startup, EmptyDirectoryPrintsBannerAndNeedsAConsole) {
    TempDir temp;
    fs::create_directory(temp / "run");
    RunResult result = run_tessary(temp, temp / "run");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kBannerText);
    EXPECT_EQ(result.err, missing_file_line(temp / "run") + "No console loaded\n");
}

// A tessary.ini that cannot serve is named with what is wrong with it, and
// nothing blocks on it; then the start-up fails as for an empty file.
struct ConfigCase {
    const char *label;
    void (*make)(const fs::path &ini);
    // Its single %s is replaced by the full path of the configuration file.
    std::string line;  // %s: the file's full name
};

void PrintTo(const ConfigCase &c, std::ostream *out) { *out << c.label; }

class ConfigFileProblem : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFileProblem, IsNamedBeforeTheStartUpFails) {
    const ConfigCase &c = GetParam();
    // Root reads a file with mode 0, which would make the Unreadable case pass for the wrong
    // reason.
    if (std::string(c.label) == "Unreadable" && geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    TempDir temp;
    fs::create_directory(temp / "run");
    fs::path ini = temp / "run" / "tessary.ini";
    c.make(ini);
    RunResult result = run_tessary(temp, temp / "run");
    std::string line = c.line;
    line.replace(line.find("%s"), 2, ini.string());
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kBannerText);
    EXPECT_EQ(result.err, line + "No console loaded\n");
}

INSTANTIATE_TEST_SUITE_P(
    Startup, ConfigFileProblem,
    testing::Values(ConfigCase{"Directory", [](const fs::path &ini) { fs::create_directory(ini); },
                               "%s is a folder, not a file\n"},
                    // Nobody writes the FIFO: opening it the plain way would hang.
                    ConfigCase{
                        "Fifo", [](const fs::path &ini) { mkfifo(ini.c_str(), 0644); },
                        "%s is not a regular file (a FIFO, device or socket): the configuration is "
                        "read only from a plain file\n"},
                    ConfigCase{"SymbolicLinkLoop",
                               [](const fs::path &ini) {
                                   // tessary.ini points to loop.ini and loop.ini back to
                                   // tessary.ini; both targets are relative, so they resolve
                                   // inside run/.
                                   fs::create_symlink("loop.ini", ini);
                                   fs::create_symlink("tessary.ini",
                                                      ini.parent_path() / "loop.ini");
                               },
                               "%s is a symbolic link that leads round in a loop\n"},
                    ConfigCase{"DanglingSymbolicLink",
                               [](const fs::path &ini) { fs::create_symlink("gone.ini", ini); },
                               "%s is a symbolic link to gone.ini, which does not exist\n"},
                    ConfigCase{"Unreadable",
                               [](const fs::path &ini) {
                                   write_file(ini, "[System]\n");
                                   // Mode 0 denies reading to anyone but root.
                                   chmod(ini.c_str(), 0);
                               },
                               "%s cannot be read: Permission denied\n"}),
    [](const testing::TestParamInfo<ConfigCase> &info) { return info.param.label; });

// Runs `commands` in a shell in `temp`, with $TESSARY naming the program.
RunResult run_in_shell(const TempDir &temp, const std::string &commands,
                       const std::vector<std::string> &env = {}) {
    // Writes a bash script that sets TESSARY to the program's path, makes it executable and runs
    // it, returning its exit status and output.
    fs::path script = temp / "start.sh";
    write_file(script, "#!/bin/bash\nTESSARY='" + std::string(TESSARY_PROGRAM) + "'\n" + commands);
    chmod(script.c_str(), 0755);
    return run_program(script.string(), temp, temp.path(), env);
}

TEST(Startup, DeletedCurrentFolderIsNamed) {
    TempDir temp;
    fs::create_directory(temp / "gone");
    // exec hands the shell's process to the program, so the script's status is the program's;
    // rmdir ../gone removes the folder the shell stands in.
    RunResult result = run_in_shell(temp, "cd gone && rmdir ../gone && exec \"$TESSARY\"\n");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err,
              "The current folder no longer exists (deleted or moved away): start tessary in the "
              "folder that holds your tessary.ini\nNo console loaded\n");
}

// A folder whose full name is longer than any path buffer still runs the
// machine from the tessary.ini in it.
TEST(Startup, FolderWithAVeryLongNameStillRuns) {
    TempDir temp;
    // The BIOS line gives an absolute path so the ROM is found from the deep folder.
    write_file(temp / "rom.bin", std::string(12288, '\x60'));
    write_file(temp / "tessary.ini", "[System]\nConsole=" + fixture("fixture_console") +
                                         "\nCPU=" + fixture("fixture_cpu") +
                                         "\nBIOS=" + (temp / "rom.bin").string() + "\n");
    std::string level(200, 'd');
    // Twenty-five levels of 200 characters add 25 × 201 = 5025 characters, more than Linux's
    // 4096-byte PATH_MAX. cd -P follows the physical folders, exit 9 or 8 marks a failed climb,
    // and the program's status is saved before cleanup so the script returns it.
    RunResult result = run_in_shell(temp,
                                    "top=$PWD\n"
                                    "for i in $(seq 25); do mkdir " +
                                        level + " && cd -P " + level +
                                        " || exit 9; done\n"
                                        "cp \"$top/tessary.ini\" . && \"$TESSARY\"\nstatus=$?\n"
                                        "rm -f tessary.ini\n"
                                        "for i in $(seq 25); do cd -P .. && rmdir " +
                                        level +
                                        " || exit 8; done\n"
                                        "exit $status\n",
                                    {"TESSARY_FIXTURE_LOG=" + (temp / "calls.log").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> log = read_lines(temp / "calls.log");
    // The ROM is 12288 bytes, so finding iie 0 shows the configuration was read.
    EXPECT_NE(std::find(log.begin(), log.end(), "console ttyinit key 0A iie 0"), log.end());
}

TEST(Startup, ByteOrderMarkBeforeTheFirstSectionIsRead) {
    Machine machine;
    machine.write_rom(16384);
    // A byte order mark and CR-LF line ends; iie 1 in the log shows the BIOS line under [System]
    // was still found.
    machine.configure("\xEF\xBB\xBF[System]\r\nConsole=" + fixture("fixture_console") +
                      "\r\nCPU=" + fixture("fixture_cpu") + "\r\nBIOS=rom.bin\r\n");
    RunResult result = machine.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::vector<std::string> log = machine.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "console ttyinit key 0A iie 1"), log.end());
}

TEST(Startup, ConfigurationWithoutCpuNeedsACpu) {
    Machine machine;
    // Lower-case section and key names are accepted; with no CPU key the program stops before
    // loading any module, hence the empty log.
    machine.configure("[system]\nconsole=" + fixture("fixture_console") + "\n");
    RunResult result = machine.run();
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kBannerText);
    EXPECT_EQ(result.err, "No CPU loaded\n");
    // No module was touched.
    EXPECT_TRUE(machine.log().empty());
}

// Console and CPU modules that cannot serve: message and exit status.
struct MainModuleCase {
    const char *label;
    std::string console;
    std::string cpu;
    std::string expected_err;  // with %s for the failing file
    std::string failing;
    // The expected exit status: 255 or 1 depending on the case.
    int status;
};

void PrintTo(const MainModuleCase &c, std::ostream *out) { *out << c.label; }

class MainModuleFailure : public testing::TestWithParam<MainModuleCase> {};

TEST_P(MainModuleFailure, StopsWithItsMessage) {
    const MainModuleCase &c = GetParam();
    Machine machine;
    machine.configure("[System]\nConsole=" + c.console + "\nCPU=" + c.cpu + "\n");
    RunResult result = machine.run();
    std::string expected = c.expected_err;
    // Expected texts here hold one %s, so one replacement suffices.
    expected.replace(expected.find("%s"), 2, c.failing);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, expected);
    EXPECT_EQ(result.out, kBannerText);
    EXPECT_TRUE(machine.log().empty());
}

// Unopenable files and modules of the wrong type end with 255; files that are not modules or lack
// a required function end with 1.
INSTANTIATE_TEST_SUITE_P(
    Binding, MainModuleFailure,
    testing::Values(
        MainModuleCase{"ConsoleMissing", "/nonexistent/console.so", fixture("fixture_cpu"),
                       "Could not open module %s\n", "/nonexistent/console.so", 255},
        MainModuleCase{"CpuMissing", fixture("fixture_console"), "/nonexistent/cpu",
                       "Could not open module %s\n", "/nonexistent/cpu", 255},
        MainModuleCase{"ConsoleNotAModule", fixture("not_a_module"), fixture("fixture_cpu"),
                       "%s is not a module\n", fixture("not_a_module"), 1},
        MainModuleCase{"ConsoleWithoutName", fixture("fixture_console_no_name"),
                       fixture("fixture_cpu"), "%s is not a module\n",
                       fixture("fixture_console_no_name"), 1},
        MainModuleCase{"ConsoleOfCpuType", fixture("fixture_console_cpu_type"),
                       fixture("fixture_cpu"), "%s is not a console module\n",
                       fixture("fixture_console_cpu_type"), 255},
        MainModuleCase{"ConsoleWithoutTtyloop", fixture("fixture_console_no_ttyloop"),
                       fixture("fixture_cpu"), "Could not find a 'ttyloop' function in %s\n",
                       fixture("fixture_console_no_ttyloop"), 1},
        MainModuleCase{"CpuOfSlotType", fixture("fixture_console"),
                       fixture("fixture_cpu_slot_type"), "%s is not a CPU module\n",
                       fixture("fixture_cpu_slot_type"), 255},
        MainModuleCase{"CpuWithoutCycles", fixture("fixture_console"),
                       fixture("fixture_cpu_no_cycles"),
                       "Could not find a 'cpugetcycles' function in %s\n",
                       fixture("fixture_cpu_no_cycles"), 1},
        MainModuleCase{"CpuNotAModule", fixture("fixture_console"), fixture("not_a_module"),
                       "%s is not a module\n", fixture("not_a_module"), 1}),
    [](const testing::TestParamInfo<MainModuleCase> &info) { return info.param.label; });

// A card that fails to link: its message, the link message, and the run goes
// on without it.
struct CardCase {
    const char *label;
    // The fixture copied under the name "card", so its options come from FIXTURE_card.
    std::string module;        // fixture to copy as "card" into the temp folder
    std::string options;       // FIXTURE_card
    std::string expected_err;  // %s: the card's file
};

void PrintTo(const CardCase &c, std::ostream *out) { *out << c.label; }

class CardFailure : public testing::TestWithParam<CardCase> {};

TEST_P(CardFailure, LeavesTheSlotEmpty) {
    const CardCase &c = GetParam();
    Machine machine;
    std::string card = machine.card_copy("card", c.module);
    machine.write_rom(12288);
    // Three bytes, against the four the PreloadWrongSize option asks for.
    machine.write_file_in_run("short.img", "abc");
    machine.configure_machine("Slot3=" + card + "\n");
    RunResult result = machine.run({"FIXTURE_card=" + c.options});
    std::string expected = c.expected_err;
    // Replaces every %s, in case one expected text names the card more than once.
    for (auto at = expected.find("%s"); at != std::string::npos; at = expected.find("%s"))
        expected.replace(at, 2, card);
    // A card that fails to link never stops the run: status stays 0.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, expected + "Could not link " + card + " to slot 3\n");
    // No entry is printed for the refused card.
    EXPECT_EQ(result.out, kBannerText + kCpuEntry + kConsoleEntry);
    // The card is never reset, stepped or shut down.
    for (const std::string &line : machine.log()) {
        EXPECT_EQ(line.find("card reset"), std::string::npos);
        EXPECT_EQ(line.find("card deinit"), std::string::npos);
    }
}

// The init option decides the card's init result: -1 and 1 both fail. With the init option the DMA
// test also uses, the host requires dmainit; preload failures report the file's own name and size.
INSTANTIATE_TEST_SUITE_P(
    Binding, CardFailure,
    testing::Values(
        CardCase{"WithoutConfig", "fixture_card_no_config", "",
                 "Could not find a 'config' function in %s\n"},
        CardCase{"WithoutRead16", "fixture_card_no_read16", "",
                 "Could not find a 'read16' function in %s\n"},
        CardCase{"OfConsoleType", "fixture_card_console_type", "", "%s is not a slot module\n"},
        CardCase{"InitFails", "fixture_card", "init=-1", "Could not initialize module %s\n"},
        CardCase{"InitReturnsOne", "fixture_card", "init=1", "Could not initialize module %s\n"},
        CardCase{"DmaWithoutDmainit", "fixture_card_no_dmainit", "init=6502",
                 "Could not find a 'dmainit' function in %s\n"},
        CardCase{"PreloadMissing", "fixture_card", "preload=absent.img:4",
                 "absent.img: No such file or directory\n"},
        CardCase{"PreloadWrongSize", "fixture_card", "preload=short.img:4",
                 "short.img: Wrong file size (4 expected, 3 found)\n"}),
    [](const testing::TestParamInfo<CardCase> &info) { return info.param.label; });

TEST(Startup, CardThatIsNotALibraryGivesTheLoadersReason) {
    Machine machine;
    fs::path fake = machine.temp() / "text.so";
    write_file(fake, "not a library\n");
    machine.write_rom(12288);
    machine.configure_machine("Slot1=" + fake.string() + "\n");
    RunResult result = machine.run();
    EXPECT_EQ(result.status, 0);
    std::string first = "Could not open module " + fake.string() + "\n";
    std::string last = "Could not link " + fake.string() + " to slot 1\n";
    // The loader's wording is not fixed, so only the first and last lines are compared exactly.
    ASSERT_EQ(result.err.substr(0, first.size()), first);
    // The loader's reason sits between the two lines.
    EXPECT_GT(result.err.size(), first.size() + last.size());
    EXPECT_EQ(result.err.substr(result.err.size() - last.size()), last);
}

TEST(Startup, CardWithoutCopyrightEndsTheProgram) {
    Machine machine;
    std::string card = machine.card_copy("card", "fixture_card_no_copr");
    machine.write_rom(12288);
    machine.configure_machine("Slot4=" + card + "\n");
    RunResult result = machine.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, card + " is not a module\n");
    EXPECT_EQ(result.out, kBannerText);
}

TEST(Startup, RunsStartUpStepsAndShutdownInOrder) {
    Machine machine;
    std::string low = machine.card_copy("low");
    std::string high = machine.card_copy("high");
    machine.write_rom(12288);
    machine.configure_machine("Slot2=" + low + "\nSlot5=" + high + "\n");
    RunResult result = machine.run({"FIXTURE_CONSOLE_CODES=0"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Card entries come first in slot order, then the CPU, then the console.
    EXPECT_EQ(result.out, kBannerText + card_entry(2) + card_entry(5) + kCpuEntry + kConsoleEntry);
    // Cards are initialised in ascending slot order but reset, and later shut down, in descending
    // order (high before low); the CPU is reset once before the console starts and once more
    // before running; ttyloop -1 ends the run.
    std::vector<std::string> expected = {
        "low init",           "high init",         "cpu cpuinit",
        "cpu cpureset",       "cpu cpusetrate 65", "console ttyinit key 0A iie 0",
        "high reset",         "low reset",         "cpu cpureset",
        "cpu cpurun",         "low loop 1",        "high loop 1",
        "console ttyloop -1", "console ttydeinit", "high deinit",
        "low deinit"};
    EXPECT_EQ(machine.log(), expected);
}

TEST(Startup, ConsoleCommandsReachTheMachine) {
    Machine machine;
    std::string card = machine.card_copy("card");
    machine.write_rom(12288);
    machine.configure_machine("Slot2=" + card + "\n");
    // Configure slot 2, configure empty slot 5, trace on and off, reset.
    RunResult result = machine.run({"FIXTURE_CONSOLE_CODES=12,15,6502,6502,1,99"});
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> log = machine.log();
    std::vector<std::string> after_run(std::find(log.begin(), log.end(), "cpu cpurun") + 1,
                                       log.end());
    // Code 10 plus a slot configures that slot: 12 reaches slot 2's card, 15 finds slot 5 empty
    // and calls nothing. Each 6502 toggles tracing, moving the CPU rate to 1 and back to 65; code
    // 1 resets the card and the CPU; 99 leaves no trace but its own ttyloop line.
    std::vector<std::string> expected = {
        "card loop 1",          "console ttyloop 12", "card config",          "console ttyloop 15",
        "console ttyloop 6502", "cpu cpusetrate 1",   "console ttyloop 6502", "cpu cpusetrate 65",
        "console ttyloop 1",    "card reset",         "cpu cpureset",         "console ttyloop 99",
        "console ttyloop -1",   "console ttydeinit",  "card deinit"};
    EXPECT_EQ(after_run, expected);
    // Each toggle marks the trace with "--"; the one traced step prints its lines.
    std::string tail = result.out.substr(result.out.find(kConsoleEntry) + kConsoleEntry.size());
    // Each toggle prints "--"; between them the single traced step prints its registers and its
    // disassembled instruction.
    EXPECT_EQ(tail, "--\n0000- A=00 X=00 Y=00 S=00 P=00\n0000:  00            BRK\n--\n");
}

TEST(Startup, DmaCardMovesMemoryThroughTheHostRoutines) {
    Machine machine;
    std::string card = machine.card_copy("dma");
    machine.write_rom(12288);
    machine.configure_machine("Slot1=" + card + "\n");
    // The script stores 11, 22, 33 at 310–312 and writes 3 to C090. Reads at 300–302 then return
    // those bytes while 303 stays 0: three bytes moved, the count that was written.
    machine.script(
        "write 310 11\nwrite 311 22\nwrite 312 33\nwrite C090 3\n"
        "read 300\nread 301\nread 302\nread 303\n");
    RunResult result = machine.run({"FIXTURE_dma=init=6502"});
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> log = machine.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "dma init");
    EXPECT_EQ(log[1], "dma dmainit");
    // dmainit is called once, straight after init.
    EXPECT_EQ(std::count(log.begin(), log.end(), "dma dmainit"), 1);
    std::vector<std::string> reads;
    for (const std::string &line : log)
        if (line.rfind("cpu read", 0) == 0) reads.push_back(line);
    std::vector<std::string> expected = {"cpu read 0300 -> 11", "cpu read 0301 -> 22",
                                         "cpu read 0302 -> 33", "cpu read 0303 -> 0"};
    EXPECT_EQ(reads, expected);
    EXPECT_EQ(result.out, kBannerText + card_entry(1) + kCpuEntry + kConsoleEntry);
}

TEST(Startup, PreloadArrivesBeforeInit) {
    Machine machine;
    std::string card = machine.card_copy("card");
    machine.write_rom(12288);
    machine.write_file_in_run("boot.img", "\x01\x02\x03\x04");
    machine.configure_machine("Slot6=" + card + "\n");
    RunResult result = machine.run({"FIXTURE_card=preload=boot.img:4"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_FALSE(machine.log().empty());
    // The first log line carries the image's bytes in hex, so the file was in hand when init ran.
    EXPECT_EQ(machine.log()[0], "card init preload 01020304");
}

TEST(Startup, IIeSlotZeroIsLinkedButNeverStepped) {
    Machine machine;
    std::string card = machine.card_copy("zero");
    machine.write_rom(16384);
    machine.configure_machine("Slot0=" + card + "\n");
    // The script reads and writes C080; only the read shows in the log, returning 0.
    machine.script("read C080\nwrite C080 0\n");
    RunResult result = machine.run({"FIXTURE_CONSOLE_CODES=10"});
    EXPECT_EQ(result.status, 0);
    // The slot 0 card is initialised, reset, configured through code 10 and shut down, but never
    // looped: no "zero loop" line.
    std::vector<std::string> expected = {"zero init",
                                         "cpu cpuinit",
                                         "cpu cpureset",
                                         "cpu cpusetrate 65",
                                         "console ttyinit key 0A iie 1",
                                         "zero reset",
                                         "cpu cpureset",
                                         "cpu cpurun",
                                         "cpu read C080 -> 0",
                                         "console ttyloop 10",
                                         "zero config",
                                         "console ttyloop -1",
                                         "console ttydeinit",
                                         "zero deinit"};
    EXPECT_EQ(machine.log(), expected);
}

// The system ROM decides the machine; its size problems are reported.
struct RomCase {
    const char *label;
    int size;  // -1: no file, -2: a FIFO that nobody writes
    std::string bios_line;
    std::string expected_err;
    int iie;
};

void PrintTo(const RomCase &c, std::ostream *out) { *out << c.label; }

class SystemRom : public testing::TestWithParam<RomCase> {};

TEST_P(SystemRom, ChoosesTheMachine) {
    const RomCase &c = GetParam();
    Machine machine;
    if (c.size >= 0) machine.write_rom(c.size);
    // A FIFO nobody writes, which a plain open-and-read would hang on.
    if (c.size == -2) {
        ASSERT_EQ(mkfifo((machine.run_dir() / "rom.bin").c_str(), 0644), 0);
    }
    machine.configure("[System]\nConsole=" + fixture("fixture_console") +
                      "\nCPU=" + fixture("fixture_cpu") + "\n" + c.bios_line);
    RunResult result = machine.run();
    // ROM problems never end the run; without a loaded ROM the log shows iie 0.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.expected_err);
    std::vector<std::string> log = machine.log();
    std::string ttyinit = "console ttyinit key 0A iie " + std::to_string(c.iie);
    EXPECT_NE(std::find(log.begin(), log.end(), ttyinit), log.end());
}

// A wrong size is reported once against 16384; a missing file, a folder or a FIFO produces the
// same line twice before "No BIOS loaded". With no BIOS line, or an empty value, the name
// apple2p.rom is used.
INSTANTIATE_TEST_SUITE_P(
    Bios, SystemRom,
    testing::Values(
        RomCase{"TwelveK", 12288, "BIOS=rom.bin\n", "", 0},
        RomCase{"SixteenK", 16384, "BIOS=rom.bin\n", "", 1},
        RomCase{"OtherSize", 100, "BIOS=rom.bin\n",
                "rom.bin: Wrong file size (16384 expected, 100 found)\nNo BIOS loaded\n", 0},
        RomCase{"Empty", 0, "BIOS=rom.bin\n",
                "rom.bin: Wrong file size (16384 expected, 0 found)\nNo BIOS loaded\n", 0},
        RomCase{"Missing", -1, "BIOS=rom.bin\n",
                "rom.bin: No such file or directory\nrom.bin: No such file or directory\n"
                "No BIOS loaded\n",
                0},
        RomCase{"DefaultName", -1, "",
                "apple2p.rom: No such file or directory\napple2p.rom: No such file or directory\n"
                "No BIOS loaded\n",
                0},
        RomCase{"EmptyValueMeansDefault", -1, "BIOS=\n",
                "apple2p.rom: No such file or directory\napple2p.rom: No such file or directory\n"
                "No BIOS loaded\n",
                0},
        RomCase{"Directory", -1, "BIOS=.\n",
                ".: Is a directory\n.: Is a directory\nNo BIOS loaded\n", 0},
        RomCase{"Fifo", -2, "BIOS=rom.bin\n",
                "rom.bin: Not a regular file (a FIFO, device or socket cannot be loaded)\n"
                "rom.bin: Not a regular file (a FIFO, device or socket cannot be loaded)\n"
                "No BIOS loaded\n",
                0}),
    [](const testing::TestParamInfo<RomCase> &info) { return info.param.label; });

// Messages on standard error keep their place among the banner lines, in a
// pipe and in a file alike.
TEST(Startup, MessagesInterleaveWithTheBannerInOrder) {
    // Standard output and error share one descriptor, so the combined text shows the real order of
    // the writes.
    for (bool into_file : {false, true}) {
        Machine machine;
        std::string card = machine.card_copy("card");
        machine.write_rom(12288);
        machine.configure_machine("Slot1=/nonexistent/one.so\nSlot2=" + card + "\n");
        std::vector<std::string> env = {"TESSARY_FIXTURE_LOG=" + machine.log_path().string(),
                                        "FIXTURE_CPU_SCRIPT=/nonexistent"};
        std::string combined;
        int status;
        if (into_file) {
            fs::path both = machine.temp() / "both.txt";
            int fd = open(both.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // The same descriptor is given for both standard output and standard error.
            Spawned spawned = spawn_program(TESSARY_PROGRAM, machine.run_dir(), env, fd, fd);
            close(fd);
            status = wait_for(spawned.pid);
            combined = read_file(both);
        } else {
            int fds[2];
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            Spawned spawned =
                spawn_program(TESSARY_PROGRAM, machine.run_dir(), env, fds[1], fds[1]);
            close(fds[1]);
            char buffer[4096];
            // Reads to end of file before waiting, so the program never blocks on a full pipe.
            for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
                combined.append(buffer, static_cast<std::size_t>(got));
            close(fds[0]);
            status = wait_for(spawned.pid);
        }
        EXPECT_EQ(status, 0);
        // The missing card's two lines fall between the banner and the next card's entry, in the
        // order they happened.
        EXPECT_EQ(combined, kBannerText +
                                "Could not open module /nonexistent/one.so\n"
                                "Could not link /nonexistent/one.so to slot 1\n" +
                                card_entry(2) + kCpuEntry + kConsoleEntry)
            << (into_file ? "file" : "pipe");
    }
}

// A bare ROM name is looked for beside the installed modules when the
// current folder has no such file; one in the current folder wins.
TEST(Startup, FindsABareRomNameBesideTheModules) {
    for (bool local_copy : {false, true}) {
        Machine machine;
        fs::path bin = machine.temp() / "bin";
        fs::create_directories(bin / "modules");
        fs::copy_file(TESSARY_PROGRAM, bin / "tessary");
        // The copy beside the modules is 16384 bytes and the local one 12288, so the iie value in
        // the log tells which was loaded.
        write_file(bin / "modules" / "own.rom", std::string(16384, '\x60'));
        if (local_copy) machine.write_file_in_run("own.rom", std::string(12288, '\x60'));
        machine.configure("[System]\nConsole=" + fixture("fixture_console") +
                          "\nCPU=" + fixture("fixture_cpu") + "\nBIOS=own.rom\n");
        RunResult result =
            run_program((bin / "tessary").string(), machine.temp(), machine.run_dir(),
                        {"TESSARY_FIXTURE_LOG=" + machine.log_path().string()});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        std::vector<std::string> log = machine.log();
        std::string ttyinit =
            local_copy ? "console ttyinit key 0A iie 0" : "console ttyinit key 0A iie 1";
        EXPECT_NE(std::find(log.begin(), log.end(), ttyinit), log.end()) << local_copy;
    }
}

// A module file that would crash or mislead the system's loader is looked
// at first and refused with what it is; the slot stays empty, the run goes on.
struct ModuleFileCase {
    const char *label;
    void (*make)(const fs::path &module);
    std::string reason;  // how the line after "Could not open module" starts; %s: the file
};

void PrintTo(const ModuleFileCase &c, std::ostream *out) { *out << c.label; }

class BrokenModuleFile : public testing::TestWithParam<ModuleFileCase> {};

// The fixture card with `bytes` written over it at `offset`.
void patched_card(const fs::path &module, std::size_t offset, const std::string &bytes) {
    // Reads the whole fixture, overwrites bytes.size() bytes at offset and writes the result as a
    // new file.
    std::string image = read_file(fixture("fixture_card"));
    image.replace(offset, bytes.size(), bytes);
    write_file(module, image);
}

TEST_P(BrokenModuleFile, IsRefusedBeforeTheLoaderSeesIt) {
    const ModuleFileCase &c = GetParam();
    Machine machine;
    fs::path module = machine.temp() / "card.so";
    c.make(module);
    machine.write_rom(12288);
    machine.configure_machine("Slot1=" + module.string() + "\n");
    RunResult result = machine.run();
    EXPECT_EQ(result.status, 0);  // never SIGBUS
    std::string reason = c.reason;
    reason.replace(reason.find("%s"), 2, module.string());
    std::string first = "Could not open module " + module.string() + "\n";
    std::string last = "Could not link " + module.string() + " to slot 1\n";
    // The opening line and the reason must begin the error text together.
    ASSERT_EQ(result.err.rfind(first + reason, 0), 0u) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - last.size()), last);
    // Exactly three lines: the open failure, the reason, the link failure.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Startup, BrokenModuleFile,
    testing::Values(
        ModuleFileCase{"CutShort",
                       [](const fs::path &module) {
                           // The first 1000 bytes only, too few for the headers.
                           write_file(module, read_file(fixture("fixture_card")).substr(0, 1000));
                       },
                       "%s is cut short (1000 bytes, its headers need "},
        // e_machine at offset 18: an aarch64 module on this machine.
        ModuleFileCase{
            "ForeignProcessor",
            [](const fs::path &module) { patched_card(module, 18, std::string("\xB7\x00", 2)); },
            "%s is built for another processor: 64-bit ARM (aarch64), but this machine is "},
        ModuleFileCase{"OtherWordSize",
                       [](const fs::path &module) { patched_card(module, 4, "\x01"); },
                       "%s is a 32-bit module; this program is built for another word size\n"},
        // e_type at offset 16: a relocatable object file, not a shared object.
        ModuleFileCase{
            "NotASharedObject",
            [](const fs::path &module) { patched_card(module, 16, std::string("\x01\x00", 2)); },
            "%s is not a module: an ELF file, but not a shared object\n"},
        ModuleFileCase{"Fifo", [](const fs::path &module) { mkfifo(module.c_str(), 0644); },
                       "%s is not a regular file\n"}),
    [](const testing::TestParamInfo<ModuleFileCase> &info) { return info.param.label; });

// Bare module names: the program's own modules folder first, then the
// current directory, with or without ".so"; the loader's search path never.
TEST(Startup, FindsModulesByBareName) {
    Machine machine;
    fs::path bin = machine.temp() / "bin";
    fs::create_directories(bin / "modules");
    fs::copy_file(TESSARY_PROGRAM, bin / "tessary");
    // Installed copies beside the program, found by bare names.
    fs::copy_file(fixture("fixture_console"), bin / "modules" / "console.so");
    fs::copy_file(fixture("fixture_cpu"), bin / "modules" / "cpu.so");
    fs::copy_file(fixture("fixture_card"), machine.run_dir() / "local.so");
    // Decoys that must lose: a broken cpu.so in the current directory and on
    // the loader's search path.
    fs::path decoys = machine.temp() / "decoys";
    fs::create_directory(decoys);
    // Broken files with the same names; loading any of them would fail the run.
    write_file(machine.run_dir() / "cpu.so", "broken");
    write_file(decoys / "cpu.so", "broken");
    write_file(decoys / "console.so", "broken");
    machine.write_rom(12288);
    machine.configure(
        "[System]\nConsole=console\nCPU=cpu.so\nBIOS=rom.bin\n[SlotCards]\nSlot3=local\n");
    std::vector<std::string> env = {"TESSARY_FIXTURE_LOG=" + machine.log_path().string(),
                                    "LD_LIBRARY_PATH=" + decoys.string()};
    RunResult result =
        run_program((bin / "tessary").string(), machine.temp(), machine.run_dir(), env);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kBannerText +
                              "Slot 3 is Fixture Card Version 9.87\nFixture notice\nsecond line\n" +
                              kCpuEntry + kConsoleEntry);
    std::vector<std::string> log = machine.log();
    // "local init" shows the card came from the current folder.
    EXPECT_NE(std::find(log.begin(), log.end(), "local init"), log.end());
}

}  // namespace
