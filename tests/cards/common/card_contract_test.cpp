// What the host relies on of every slot card, held against each card module
// loaded from its file as the host loads it: the exports, starting and
// stopping (again, in two slots at once, without a settings file), the
// configure command where no dialog can be shown, and the settings read from
// tessary.ini at start and written back at stop with every other line of the
// file kept as it was.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "card_test_files.h"
#include "module_exports.h"
#include "tessary/plugin.h"

namespace {

using card_test::read_file;
using card_test::write_file;

struct Setting {
    const char *key;
    const char *value;          // not the default, written as the card writes it
    const char *default_value;  // what the card writes when the file names nothing
};

struct CardFile {
    const char *name;
    std::size_t size;
};

struct CardRow {
    const char *card;                     // cards/<card>, built into the module <card>.so
    const char *prefix;                   // of every export but the five common ones
    const char *name;                     // mod_name
    const char *version;                  // mod_vers
    bool dma;                             // init asks for direct memory access; dmainit is exported
    std::set<std::string> extras;         // its optional exports (interface 2)
    std::vector<TessaryRange> overrides;  // what its overrideranges answers
    const char *section;                  // its section of tessary.ini; nullptr: no settings
    std::vector<Setting> settings;        // in the order the card writes them
    const char *speaks_as;                // how its messages on standard error begin
    std::vector<CardFile> files;          // what its settings and its defaults name
    std::set<std::string> may_create;     // files it makes of its own accord
    const char *dialog;                   // caption of its configuration dialog; nullptr: none
    bool start_line;                      // says one line on standard output when it starts
};

// One row per card. A card added later gets the whole contract by adding
// its row here and nothing else: the build finds every card module under
// cards/ by itself, and a module without a row fails EveryCardModuleHasARow.
const std::vector<CardRow> kCards = {
    {.card = "annex",
     .prefix = "lcard",
     .name = "16K Language Card",
     .version = "0.01",
     .dma = false,
     .extras = {"overrideranges"},
     .overrides = {{0xD000, 0xFFFF}},
     .section = nullptr,
     .settings = {},
     .speaks_as = "annex",
     .files = {},
     .may_create = {},
     .dialog = nullptr,
     .start_line = false},
    {.card = "bedrock",
     .prefix = "firmware",
     .name = "Integer Basic Firmware Card",
     .version = "0.02",
     .dma = false,
     .extras = {"overrideranges"},
     .overrides = {{0xD000, 0xFFFF}},
     .section = "bedrock",
     .settings = {{"DisengageOnReset", "Off", "On"},
                  {"MonitorRom", "On", "Auto"},
                  {"RomFilename", "other.rom", "intbasic.rom"}},
     .speaks_as = "bedrock",
     .files = {{"intbasic.rom", 12288}, {"other.rom", 12288}},
     .may_create = {},
     .dialog = "Firmware Card",
     .start_line = true},
    {.card = "chorus",
     .prefix = "chorus",
     .name = "Chorus Six-Voice Sound Card",
     .version = "0.01",
     .dma = false,
     .extras = {"hostservices", "overrideranges", "statesize", "statesave", "stateload"},
     .overrides = {},
     .section = "chorus",
     .settings = {{"Volume", "50", "100"}},
     .speaks_as = "chorus",
     .files = {},
     .may_create = {},
     .dialog = nullptr,
     .start_line = false},
    {.card = "cistern",
     .prefix = "massstor",
     .name = "Mass Storage Interface",
     .version = "0.03",
     .dma = true,
     .extras = {"overrideranges", "drivestatus", "mount", "statesize", "statesave", "stateload"},
     .overrides = {},
     .section = "cistern",
     .settings = {{"Drive1", "a.hdv", "disk7a.hdv"}, {"Drive2", "b.hdv", "disk7b.hdv"}},
     // The default images are left out: a card must never make them.
     .speaks_as = "cistern",
     .files = {{"a.hdv", 1024}, {"b.hdv", 2048}},
     .may_create = {},
     .dialog = nullptr,
     .start_line = false},
    {.card = "ribbon",
     .prefix = "lpt",
     .name = "LPT Interface",
     .version = "0.01",
     .dma = false,
     .extras = {"overrideranges", "statesize", "statesave", "stateload"},
     .overrides = {},
     .section = "ribbon",
     .settings = {{"LptFile", "listing.txt", "printer.txt"}, {"LineFeeds", "On", "Off"}},
     .speaks_as = "ribbon",
     .files = {},
     .may_create = {"listing.txt", "printer.txt"},
     .dialog = "LPT Interface",
     .start_line = false},
    {.card = "spindle",
     .prefix = "brindledisk",
     .name = "Brindle-Apple Disk ][ Interface",
     .version = "0.01",
     .dma = false,
     .extras = {"hostservices", "overrideranges", "drivestatus", "mount", "statesize", "statesave",
                "stateload"},
     .overrides = {},
     .section = "twindrive",
     .settings = {{"Drive1", "one.dsk", "disk6a.dsk"}, {"Drive2", "two.dsk", "disk6b.dsk"}},
     // One default image in place, one not: a missing image is an empty drive.
     .speaks_as = "Disk ][",
     .files = {{"one.dsk", 143360}, {"two.dsk", 143360}, {"disk6a.dsk", 143360}},
     .may_create = {},
     .dialog = "Disk ][",
     .start_line = false},
};

// Failures name the card, not the row's bytes.
void PrintTo(const CardRow &row, std::ostream *out) { *out << row.card; }

// Every card module of the build, "name=path|name=path|...".
std::map<std::string, std::string> built_card_modules() {
    std::map<std::string, std::string> modules;
    std::stringstream list(CARD_MODULES);
    for (std::string entry; std::getline(list, entry, '|');) {
        std::size_t equals = entry.find('=');
        if (equals != std::string::npos)
            modules[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return modules;
}

const std::set<std::string> kCommonExports = {"mod_type", "mod_name", "mod_pref", "mod_vers",
                                              "mod_copr"};
const char *const kRequiredExports[] = {"preload_name", "preload_size", "preload_ptr", "write16",
                                        "write256",     "write2048",    "read16",      "read256",
                                        "read2048",     "override_rd",  "override_wr", "reset",
                                        "loop",         "init",         "deinit",      "config"};
const char *const kOptionalExports[] = {"hostservices", "overrideranges", "drivestatus", "mount",
                                        "statesize",    "statesave",      "stateload"};
// Defined by the static linker in some shared objects; no part of any module.
const std::set<std::string> kLinkerSymbols = {"__bss_start", "_edata", "_end"};

// A host's services that do nothing, for the cards that ask for them.
uint32_t no_cycles() { return 0; }
int no_peek(int) { return 0xFF; }
void no_line(int, int) {}
void no_sound(int, uint32_t, int, int) {}
int no_sound_read(TessarySoundEvent *, int) { return 0; }
int no_mount(int, int, const char *) { return -1; }
int no_drive_status(int, int, TessaryDriveStatus *) { return -1; }
void log_line(const char *line) { std::fprintf(stderr, "%s\n", line); }
uint32_t none_dropped() { return 0; }
void no_paddles(int, int, int) {}
const TessaryHostServices kServices = {.version = TESSARY_INTERFACE_VERSION,
                                       .size = sizeof(TessaryHostServices),
                                       .iie = 1,
                                       .cycles_per_second = 1020484,
                                       .cycles = no_cycles,
                                       .peek = no_peek,
                                       .irq = no_line,
                                       .nmi = no_line,
                                       .sound = no_sound,
                                       .sound_read = no_sound_read,
                                       .mount = no_mount,
                                       .drive_status = no_drive_status,
                                       .log = log_line,
                                       .sound_dropped = none_dropped,
                                       .paddles = no_paddles};

void no_memwrite(int, int) {}
int no_memread(int) { return 0xFF; }

// The descriptors the process has open, but the one that lists them.
std::set<int> open_descriptors() {
    std::set<int> open;
    DIR *listing = opendir("/proc/self/fd");
    if (!listing) return open;
    for (dirent *entry; (entry = readdir(listing)) != nullptr;) {
        if (entry->d_name[0] == '.') continue;
        int fd = std::atoi(entry->d_name);
        if (fd != dirfd(listing)) open.insert(fd);
    }
    closedir(listing);
    return open;
}

std::set<std::string> files_here() {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

using IniEntry = std::tuple<std::string, std::string, std::string>;  // section, key, value

// Every key of a profile file in order, as its reader sees them.
std::vector<IniEntry> ini_entries(const std::string &text) {
    std::vector<IniEntry> entries;
    std::stringstream lines(text);
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            entries.emplace_back(section, line.substr(0, equals), line.substr(equals + 1));
    }
    return entries;
}

// Lines about the machine and about other cards, which a card must keep.
const std::string kOtherLines =
    "; remarks stay where they are\n"
    "[System]\nConsole=quillon\nCPU=cpu65c02\n\n"
    "[SlotCards]\nSlot6=spindle\n\n";
const std::string kLaterLines = "\n[elsewhere]\nDrive1=not.this.card\n";

int count_lines(const std::string &text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Sets an environment variable, or removes it, until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    std::optional<std::string> old_;
};

class CardContractTest : public ::testing::TestWithParam<CardRow> {
protected:
    void SetUp() override {
        const CardRow &row = GetParam();
        auto built = built_card_modules();
        ASSERT_EQ(built.count(row.card), 1u) << row.card << " is not among " << CARD_MODULES;
        path_ = built[row.card];
        for (const CardFile &file : row.files) write_file(file.name, std::string(file.size, '\0'));
        // Never unloaded, as the host never unloads a card: the libraries it
        // brings in (the dialog toolkit) keep what they allocated for good.
        library_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(library_, nullptr) << dlerror();
        init_ = reinterpret_cast<slot_init_fn>(symbol("init"));
        deinit_ = reinterpret_cast<slot_deinit_fn>(symbol("deinit"));
        config_ = reinterpret_cast<slot_config_fn>(symbol("config"));
        ASSERT_TRUE(init_ && deinit_ && config_);
    }
    void TearDown() override {
        if (library_) dlclose(library_);
    }

    void *symbol(const std::string &bare) const {
        return dlsym(library_, (std::string(GetParam().prefix) + "_" + bare).c_str());
    }

    // As the host links a card to a slot: init, dmainit for a card that asks
    // for memory access, then the host services for one that takes them.
    // No ASSERT: a test that captures output must get to release it.
    void link() {
        const CardRow &row = GetParam();
        int result = init_();
        EXPECT_EQ(result, row.dma ? TESSARY_WANTS_DMA : TESSARY_OK);
        auto dmainit = reinterpret_cast<slot_dmainit_fn>(symbol("dmainit"));
        if (result == TESSARY_WANTS_DMA && dmainit) dmainit(no_memwrite, no_memread);
        if (auto services = reinterpret_cast<module_hostservices_fn>(symbol("hostservices"))) {
            EXPECT_EQ(services(&kServices), TESSARY_OK);
        }
    }

    // The section with each setting's value, or its default.
    static std::string section_lines(bool defaults, const char *value = nullptr) {
        const CardRow &row = GetParam();
        std::string text = std::string("[") + row.section + "]\n";
        for (const Setting &s : row.settings)
            text += std::string(s.key) + "=" +
                    (value      ? value
                     : defaults ? s.default_value
                                : s.value) +
                    "\n";
        return text;
    }

    // Files the card left that it was not given and may not make.
    std::set<std::string> stray_files(const std::set<std::string> &before) const {
        std::set<std::string> stray;
        for (const std::string &name : files_here())
            if (!before.count(name) && name != "tessary.ini" && !GetParam().may_create.count(name))
                stray.insert(name);
        return stray;
    }

    card_test::TempWorkDir dir;
    std::string path_;
    void *library_ = nullptr;
    slot_init_fn init_ = nullptr;
    slot_deinit_fn deinit_ = nullptr;
    slot_config_fn config_ = nullptr;
};

// The host binds exactly these names; anything else a module exports is a
// leak that another module's names could collide with.
TEST_P(CardContractTest, ExportsTheSlotInterfaceAndNothingElse) {
    const CardRow &row = GetParam();
    std::set<std::string> expected = kCommonExports;
    for (const char *bare : kRequiredExports) expected.insert(std::string(row.prefix) + "_" + bare);
    if (row.dma) expected.insert(std::string(row.prefix) + "_dmainit");
    for (const std::string &extra : row.extras)
        expected.insert(std::string(row.prefix) + "_" + extra);
    std::set<std::string> exported = card_test::module_exports(path_);
    for (const std::string &name : kLinkerSymbols) exported.erase(name);
    EXPECT_EQ(exported, expected);
    for (const std::string &extra : row.extras) {
        bool known = false;
        for (const char *optional : kOptionalExports) known = known || extra == optional;
        EXPECT_TRUE(known) << extra << " is no optional export of the interface";
    }

    EXPECT_EQ(std::memcmp(dlsym(library_, "mod_type"), "SLOT", 4), 0);
    EXPECT_STREQ(*static_cast<const char **>(dlsym(library_, "mod_pref")), row.prefix);
    EXPECT_STREQ(*static_cast<const char **>(dlsym(library_, "mod_name")), row.name);
    EXPECT_STREQ(*static_cast<const char **>(dlsym(library_, "mod_vers")), row.version);
    const char *notice = *static_cast<const char **>(dlsym(library_, "mod_copr"));
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(std::string(notice).find("Copyright"), std::string::npos) << notice;
    // No card preloads a file: the host must not go looking for one.
    EXPECT_EQ(*static_cast<uint8_t **>(symbol("preload_ptr")), nullptr);

    if (auto ranges = reinterpret_cast<slot_overrideranges_fn>(symbol("overrideranges"))) {
        TessaryRange given[8] = {};
        int count = ranges(given, 8);
        ASSERT_EQ(count, static_cast<int>(row.overrides.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(given[i].first, row.overrides[i].first) << i;
            EXPECT_EQ(given[i].last, row.overrides[i].last) << i;
        }
        EXPECT_EQ(ranges(given, 0), 0);  // never past the room it is given
    }
}

// Init then deinit, twice over: every file the card opened is closed again,
// the process's own descriptors stay open, a start with everything in place
// says nothing on standard error, and no file appears that nobody asked for.
TEST_P(CardContractTest, StartsAndStopsCleanlyAgainAndAgain) {
    const CardRow &row = GetParam();
    if (row.section) write_file("tessary.ini", kOtherLines + section_lines(false));
    const std::set<std::string> given = files_here();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::set<int> before = open_descriptors();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        link();
        for (int fd : {0, 1, 2}) EXPECT_NE(fcntl(fd, F_GETFD), -1) << "init closed " << fd;
        std::string start_out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        EXPECT_EQ(deinit_(), TESSARY_OK);
        std::string stop_out = testing::internal::GetCapturedStdout();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, "");
        EXPECT_EQ(count_lines(start_out), row.start_line ? 1 : 0) << start_out;
        EXPECT_EQ(stop_out, "");
        EXPECT_EQ(open_descriptors(), before);
        EXPECT_EQ(stray_files(given), std::set<std::string>{});
        for (const CardFile &file : row.files)
            EXPECT_TRUE(card_test::exists(file.name)) << file.name;
    }
}

// The same module named in two slots is one library with one state: two
// inits, then two deinits, as the host calls them. Nothing may leak or be
// closed twice, and the settings still come back.
TEST_P(CardContractTest, LinkedIntoTwoSlotsStopsCleanly) {
    const CardRow &row = GetParam();
    const std::string file = row.section ? kOtherLines + section_lines(false) : kOtherLines;
    write_file("tessary.ini", file);
    const std::set<int> before = open_descriptors();
    testing::internal::CaptureStdout();
    link();
    link();
    EXPECT_EQ(deinit_(), TESSARY_OK);
    EXPECT_EQ(deinit_(), TESSARY_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(read_file("tessary.ini"), file);
}

// Without a settings file, or with one that lacks the card's section, the
// card starts on its defaults and writes them back when it stops (not
// before), section and all, after whatever the file held; a card without
// settings leaves the file alone.
TEST_P(CardContractTest, StartsWithoutItsSettingsAndWritesTheDefaults) {
    const CardRow &row = GetParam();
    const std::set<std::string> given = files_here();
    for (bool file_exists : {false, true}) {
        SCOPED_TRACE(file_exists ? "a file without the section" : "no file at all");
        std::remove("tessary.ini");
        if (file_exists) write_file("tessary.ini", kOtherLines);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();  // a default may name an image that is not there
        link();
        bool written_at_start = file_exists ? read_file("tessary.ini") != kOtherLines
                                            : card_test::exists("tessary.ini");
        EXPECT_EQ(deinit_(), TESSARY_OK);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(written_at_start) << "settings are written when the card stops, not before";
        EXPECT_EQ(stray_files(given), std::set<std::string>{});
        if (!row.section) {
            if (file_exists) {
                EXPECT_EQ(read_file("tessary.ini"), kOtherLines);
            } else {
                EXPECT_FALSE(card_test::exists("tessary.ini"));
            }
            continue;
        }
        std::string written = read_file("tessary.ini");
        std::vector<IniEntry> expected =
            file_exists ? ini_entries(kOtherLines) : std::vector<IniEntry>{};
        for (const Setting &s : row.settings)
            expected.emplace_back(row.section, s.key, s.default_value);
        EXPECT_EQ(ini_entries(written), expected) << written;
        if (file_exists) {
            EXPECT_EQ(written.substr(0, kOtherLines.size()), kOtherLines);
        }
    }
}

// The values in the file when the card starts are what it writes at its
// stop, whatever the file says by then (the user may edit it meanwhile);
// the next start reads them back. Every other line stays byte for byte.
// The cards that keep settings of their own.
using CardSettingsTest = CardContractTest;

TEST_P(CardSettingsTest, SettingsReadAtStartAreWrittenBackAtStop) {
    const std::string with_values = kOtherLines + section_lines(false) + kLaterLines;
    const std::string edited = kOtherLines + section_lines(false, "edited-meanwhile") + kLaterLines;
    write_file("tessary.ini", with_values);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testing::internal::CaptureStdout();
        link();
        write_file("tessary.ini", edited);
        EXPECT_EQ(deinit_(), TESSARY_OK);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(read_file("tessary.ini"), with_values);
    }
}

// A settings file the card cannot write is said so on standard error, in
// the card's own words, and left as it was; the stop completes.
TEST_P(CardSettingsTest, SettingsThatCannotBeWrittenAreReportedAndKept) {
    const CardRow &row = GetParam();
    const std::string file = kOtherLines + section_lines(false, "as-the-user-left-it");
    write_file("tessary.ini", kOtherLines + section_lines(false));
    testing::internal::CaptureStdout();
    link();
    testing::internal::GetCapturedStdout();
    write_file("tessary.ini", file);
    if (!dir.make_read_only("tessary.ini")) GTEST_SKIP() << "files stay writable here";
    testing::internal::CaptureStderr();
    EXPECT_EQ(deinit_(), TESSARY_OK);
    std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_GE(count_lines(errors), 1) << errors;
    std::stringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind(std::string(row.speaks_as) + ": ", 0), 0u) << line;
        EXPECT_NE(line.find("could not save"), std::string::npos) << line;
    }
    EXPECT_EQ(read_file("tessary.ini"), file);
}

// The host calls config when the user asks to configure the slot. Where no
// dialog can be shown (here: no display, and the window forced) a card with
// a dialog says so in one line and changes nothing; the others do nothing.
TEST_P(CardContractTest, ConfigWithoutAnyDialogChangesNothing) {
    const CardRow &row = GetParam();
    const std::string file = row.section ? kOtherLines + section_lines(false) : kOtherLines;
    write_file("tessary.ini", file);
    ScopedEnv no_display("DISPLAY", nullptr);
    ScopedEnv window_only("TESSARY_DIALOG", "window");
    testing::internal::CaptureStdout();
    link();
    testing::internal::GetCapturedStdout();
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("config " + std::to_string(time));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        config_();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::string expected;
        if (row.dialog) {
            expected = std::string("Cannot show the dialog \"") + row.dialog +
                       "\": TESSARY_DIALOG=window is not usable here\n";
        }
        EXPECT_EQ(errors, expected);
    }
    EXPECT_EQ(deinit_(), TESSARY_OK);
    EXPECT_EQ(read_file("tessary.ini"), file);
}

std::string row_name(const testing::TestParamInfo<CardRow> &info) { return info.param.card; }

std::vector<CardRow> rows_with_settings() {
    std::vector<CardRow> rows;
    for (const CardRow &row : kCards)
        if (row.section) rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cards, CardContractTest, ::testing::ValuesIn(kCards), row_name);
INSTANTIATE_TEST_SUITE_P(Cards, CardSettingsTest, ::testing::ValuesIn(rows_with_settings()),
                         row_name);

// The guard of the table: every card module the build makes has its row,
// and every row a module.
TEST(CardContractTable, EveryCardModuleHasARow) {
    const std::map<std::string, std::string> built = built_card_modules();
    for (const auto &[card, path] : built) {
        bool found = false;
        for (const CardRow &row : kCards) found = found || card == row.card;
        EXPECT_TRUE(found) << card << " (" << path << ") has no row in kCards";
    }
    for (const CardRow &row : kCards)
        EXPECT_EQ(built.count(row.card), 1u) << row.card << " is not built";
}

}  // namespace
