// Save states in process: the whole machine written and read back, saving
// refused for a module that cannot save, and every kind of unusable state
// file refused with one message and the machine left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fake_machine.h"
#include "host/save_state.h"
#include "process.h"

namespace {

using namespace host_test;

// ---- Modules with a state: one number each, and a switch to refuse it ----

struct ModuleState {
    // The single number this module saves and loads.
    std::uint32_t value;
    // When set, load fails with -1 and leaves value alone.
    bool refuse_load;
    // Counts successful loads only.
    int loads;
};
// 0 the CPU, 1 the console, 2 + n the card in slot n.
ModuleState modules[2 + kSlotCount];

// Each instance binds static callbacks to modules[M], so StatefulModule<4> serves slot 2 and
// StatefulModule<8> serves slot 6.
template <int M>
struct StatefulModule {
    static int size() { return 4; }
    static int save(std::uint8_t *buffer, int size) {
        // A size other than 4 makes both save and load return -1.
        if (size != 4) return -1;
        std::memcpy(buffer, &modules[M].value, 4);
        return 0;
    }
    static int load(const std::uint8_t *buffer, int size) {
        if (size != 4 || modules[M].refuse_load) return -1;
        std::memcpy(&modules[M].value, buffer, 4);
        ++modules[M].loads;
        return 0;
    }
    // Gives the size, save and load callbacks in that order, and leaves the fourth member null.
    static ModuleExtras extras() { return {size, save, load, nullptr}; }
};

// Both arrays are indexed by the same kind: 0 the CPU, 1 the console, 2 a card, 3 a second card
// that has a different name.
const char *const kPrefixes[] = {"fxcpu", "fxtty", "fxslot", "fxother"};
const char *const kNames[] = {"Fake CPU", "Fake Console", "Fake Card", "Other Card"};

ModuleData module_data(int kind) {
    // Slots 2 and 6 are both given kind 2, so they carry the same name. Kind 3 exists only so that
    // the OtherCard case can show a differing name.
    return {"    ", &kNames[kind], &kPrefixes[kind], &kNames[kind], &kNames[kind]};
}

class SaveState : public ::testing::Test {
protected:
    void SetUp() override { build_machine(true); }

    // A IIe (or II Plus) with a CPU, a console and cards in slots 2 and 6,
    // all able to save; memory, ROM and switches filled in.
    void build_machine(bool iie) {
        fake::start_machine(iie);
        // modules is global, so values, refusal flags and load counts from an earlier test are
        // cleared here.
        for (ModuleState &m : modules) m = ModuleState{};
        host.cpu.handle = &modules[0];
        host.cpu.data = module_data(0);
        host.cpu.extras = StatefulModule<0>::extras();
        host.console.handle = &modules[1];
        host.console.data = module_data(1);
        host.console.extras = StatefulModule<1>::extras();
        fake::install_card(2);
        host.slots[2].data = module_data(2);
        host.slots[2].extras = StatefulModule<4>::extras();
        fake::install_card(6);
        host.slots[6].data = module_data(2);
        host.slots[6].extras = StatefulModule<8>::extras();
        fake::prepare();
        // Because i*7 is cut to a byte, neighbouring bytes differ. i>>3 gives the ROM runs of
        // eight equal bytes.
        for (int i = 0; i < TESSARY_MEMORY_SIZE; ++i)
            host.memory[i] = static_cast<std::uint8_t>(i * 7);
        for (int i = 0; i < TESSARY_ROM_SIZE; ++i) host.rom[i] = static_cast<std::uint8_t>(i >> 3);
        // These fields are set away from their defaults, so a restore that skipped one of them
        // would show up in the snapshot.
        host.machine.ramrd = SWITCH_ON;
        host.machine.page2 = 1;
        host.bus.expansion_rom_owner = 6;
        host.step.scanline = 200;
        host.interrupts.irq_sources = 1u << 6;
        modules[0].value = 0xC0DE;
        modules[1].value = 0xC1;
        modules[4].value = 22;
        modules[8].value = 66;
        // The tests expect the state file to sit beside this tessary.ini, in the temporary folder;
        // state_file() names that path.
        save_state_locate((dir_.path() / "tessary.ini").c_str());
    }

    // What a restore must put back, or a refused one leave alone.
    struct Snapshot {
        std::vector<std::uint8_t> memory;
        std::vector<std::uint8_t> machine;
        int owner, scanline;
        std::uint32_t irq;
        std::vector<std::uint32_t> values;
        bool operator==(const Snapshot &) const = default;
        friend std::ostream &operator<<(std::ostream &out, const Snapshot &s) {
            out << "owner " << s.owner << " scanline " << s.scanline << " irq " << s.irq
                << " modules";
            for (std::uint32_t v : s.values) out << ' ' << v;
            out << " switches";
            for (int b : s.machine) out << ' ' << b;
            return out;
        }
    };
    static Snapshot snapshot() {
        Snapshot s;
        s.memory.assign(host.memory, host.memory + TESSARY_MEMORY_SIZE);
        auto *bytes = reinterpret_cast<const std::uint8_t *>(&host.machine);
        // Only the bytes before `reserved` are compared, so whatever that tail holds has no effect
        // on equality.
        s.machine.assign(bytes, bytes + offsetof(MachineState, reserved));
        s.owner = host.bus.expansion_rom_owner;
        s.scanline = host.step.scanline;
        s.irq = host.interrupts.irq_sources;
        // Values are stored in module index order, and the unused slot entries stay 0.
        for (const ModuleState &m : modules) s.values.push_back(m.value);
        return s;
    }

    // Everything a running machine changes between the save and the restore.
    static void run_on() {
        host.memory[0x300] ^= 0xFF;
        // This address lies above $FFFF, so a restore has to cover memory past the first 64K as
        // well.
        host.memory[0x1D123] ^= 0xFF;
        host.machine.ramrd = SWITCH_OFF;
        host.machine.store80 = SWITCH_ON;
        host.bus.expansion_rom_owner = 2;
        host.step.scanline = 3;
        host.interrupts.irq_sources = 0;
        // These indices are the CPU, the console, slot 2 (index 4) and slot 6 (index 8).
        for (int m : {0, 1, 4, 8}) modules[m].value += 1;
    }

    fs::path state_file() const { return dir_.path() / "tessary.state"; }

    TempDir dir_;
};

TEST_F(SaveState, RestoredMachineIsTheSavedOne) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(save_machine_state());
    Snapshot saved = snapshot();
    run_on();
    // This check guards against run_on changing nothing, in which case equality after the restore
    // would prove nothing.
    ASSERT_NE(snapshot(), saved);
    ASSERT_TRUE(restore_machine_state());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Machine state saved to " + state_file().string() + "\nMachine state restored from " +
                  state_file().string() + "\n");
    EXPECT_EQ(snapshot(), saved);
    // The file beside tessary.ini, and nothing else left behind.
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(dir_.path()))
        files.push_back(entry.path().filename());
    // The folder must hold only the state file: no temporary file is left over, and no tessary.ini
    // is created by the save.
    EXPECT_EQ(files, (std::vector<std::string>{"tessary.state"}));
}

TEST_F(SaveState, SavingReplacesTheOldFileWhole) {
    testing::internal::CaptureStderr();
    // The old file is 1 MiB. A save that wrote over it without truncating would leave the file at
    // least that large, which the last check rules out.
    write_file(state_file(), std::string(1 << 20, 'x'));  // larger than a state
    ASSERT_TRUE(save_machine_state());
    Snapshot saved = snapshot();
    run_on();
    ASSERT_TRUE(restore_machine_state());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(snapshot(), saved);
    EXPECT_LT(fs::file_size(state_file()), 1u << 20);
}

struct RefusedSave {
    const char *name;
    std::function<void()> spoil;
    const char *message;
};

class SaveRefused : public SaveState, public ::testing::WithParamInterface<RefusedSave> {};

TEST_P(SaveRefused, OneMessageNamingTheModuleAndNothingWritten) {
    // The earlier file lets the test show that a refused save leaves it byte for byte unchanged;
    // the directory count of 1 shows that no other file was added.
    write_file(state_file(), "the state saved before");
    GetParam().spoil();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_machine_state());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(GetParam().message) + "\n");
    EXPECT_EQ(read_file(state_file()), "the state saved before");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// Used as a card's statesize; the save treats the -1 as "cannot save at this moment".
int cannot_save_now() { return -1; }

const RefusedSave kRefusedSaves[] = {
    {"CpuWithoutStateExports", [] { host.cpu.extras = {}; },
     "Cannot save the machine: the CPU module (Fake CPU) has no save-state support; nothing was "
     "written"},
    {"ConsoleWithoutStateExports", [] { host.console.extras = {}; },
     "Cannot save the machine: the console (Fake Console) has no save-state support; nothing was "
     "written"},
    {"CardWithoutStateLoad", [] { host.slots[6].extras.stateload = nullptr; },
     "Cannot save the machine: slot 6 (Fake Card) has no save-state support; nothing was written"},
    {"CardBusyNow", [] { host.slots[2].extras.statesize = cannot_save_now; },
     "Cannot save the machine: slot 2 (Fake Card) cannot save its state at this moment; nothing "
     "was written"},
};
INSTANTIATE_TEST_SUITE_P(SaveState, SaveRefused, ::testing::ValuesIn(kRefusedSaves),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveState, UnwritableFolderRefusedWithTheReason) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    // With read and execute only, the owner can list the folder but not create files in it.
    // Permissions are restored before the check so the TempDir destructor can remove the folder.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_machine_state());
    std::string message = testing::internal::GetCapturedStderr();
    fs::permissions(dir_.path(), fs::perms::owner_all);
    EXPECT_EQ(message, state_file().string() + ": cannot save the machine: Permission denied\n");
}

// ---- Files the restore refuses ----

std::uint32_t crc32(const std::string &bytes, std::size_t size) {
    // The reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted at the
    // end. For example, "123456789" gives 0xCBF43926.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= static_cast<std::uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A file changed where it says, its checksum made good again.
void rewrite_with_checksum(const fs::path &path, std::size_t offset, char byte) {
    std::string file = read_file(path);
    file[offset] = byte;
    // The checksum covers all but the last four bytes and is stored there low byte first. For
    // example, 0x11223344 is written as 44 33 22 11.
    std::uint32_t crc = crc32(file, file.size() - 4);
    for (int i = 0; i < 4; ++i) file[file.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
    write_file(path, file);
}

struct RefusedFile {
    const char *name;
    // Spoils the saved file or changes the machine it is restored into.
    std::function<void(const fs::path &state)> spoil;
    const char *message;  // after "<path>: "
};

class RestoreRefused : public SaveState, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RestoreRefused, OneMessageAndTheMachineUntouched) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(save_machine_state());
    testing::internal::GetCapturedStderr();
    run_on();
    // The snapshot is taken after spoil, so cases that change the machine itself count that change
    // as the state to keep.
    GetParam().spoil(state_file());
    Snapshot before = snapshot();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(restore_machine_state());
    // One line, that starts with what the case says.
    std::string message = testing::internal::GetCapturedStderr();
    std::string expected = state_file().string() + ": " + GetParam().message;
    // Only a prefix is compared, because the Truncated and Lengthened messages go on after
    // "damaged: ".
    EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
    // Exactly one newline means exactly one line of output.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(snapshot(), before);
}

const RefusedFile kRefusedFiles[] = {
    {"Missing", [](const fs::path &p) { fs::remove(p); },
     "cannot restore the machine: No such file or directory"},
    {"AFolder", [](const fs::path &p) { fs::remove(p), fs::create_directory(p); },
     "cannot restore the machine: not a regular file"},
    {"Empty", [](const fs::path &p) { write_file(p, ""); }, "not a Tessary state file"},
    {"SomethingElse", [](const fs::path &p) { write_file(p, std::string(200000, 'A')); },
     "not a Tessary state file"},
    {"Truncated", [](const fs::path &p) { fs::resize_file(p, fs::file_size(p) - 1000); },
     "damaged: "},
    {"Lengthened", [](const fs::path &p) { fs::resize_file(p, fs::file_size(p) + 1); },
     "damaged: "},
    {"OneByteChanged",
     [](const fs::path &p) {
         std::string file = read_file(p);
         // The lowest bit of byte 70000 is flipped, and the checksum is not rewritten, so only the
         // checksum check can catch it.
         file[70000] ^= 1;
         write_file(p, file);
     },
     "damaged: its checksum does not match"},
    {"LaterFormat", [](const fs::path &p) { rewrite_with_checksum(p, 8, 2); },
     "a state file of format 2; this Tessary reads format 1"},
    {"OtherModel", [](const fs::path &) { host.machine.iie = 0; },
     "saved on an Apple IIe; this machine is an Apple II Plus"},
    {"OtherRom", [](const fs::path &) { host.rom[0x3FFC] ^= 0x80; },
     "saved with another system ROM"},
    {"CardTakenOut", [](const fs::path &) { host.slots[6].handle = nullptr; },
     "saved with another set of modules: slot 6 held Fake Card, here nothing"},
    {"OtherCard", [](const fs::path &) { host.slots[2].data = module_data(3); },
     "saved with another set of modules: slot 2 held Fake Card, here Other Card"},
    {"CardAdded", [](const fs::path &) { fake::install_card(4); },
     "saved with another set of modules: slot 4 held nothing, here an unnamed module"},
    {"ImpossibleSwitch",
     [](const fs::path &p) {
         // 0x42 in RAMRD: found by saving a machine that holds it.
         std::uint8_t kept = host.machine.ramrd;
         // The state file is overwritten by a save made with this value, and then ramrd is put
         // back, so only the file holds the impossible setting.
         host.machine.ramrd = 0x42;
         testing::internal::CaptureStderr();
         save_machine_state();
         testing::internal::GetCapturedStderr();
         host.machine.ramrd = kept;
         (void)p;
     },
     "damaged: it holds switch settings no machine could have"},
    {"CardRefusesItsPart", [](const fs::path &) { modules[8].refuse_load = true; },
     "slot 6 (Fake Card) refused its saved state; the machine runs on unchanged"},
};
INSTANTIATE_TEST_SUITE_P(SaveState, RestoreRefused, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveState, ModulesRestoredBeforeARefusalArePutBack) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(save_machine_state());
    run_on();
    // The loads run in the order CPU, console, slot 2, slot 6, so the refusal comes only after the
    // first three have loaded.
    modules[8].refuse_load = true;  // the last of the four
    EXPECT_FALSE(restore_machine_state());
    testing::internal::GetCapturedStderr();
    // The CPU, the console and slot 2 took the file's state, then their own back.
    for (int m : {0, 1, 4}) EXPECT_EQ(modules[m].loads, 2) << m;
    // Slot 6 refused before its count went up, and nothing was loaded back into it.
    EXPECT_EQ(modules[8].loads, 0);
}

}  // namespace
