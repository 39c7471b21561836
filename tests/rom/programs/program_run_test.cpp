// Whole programs on the real host with our ROM: cc65's programs for the
// apple2 target on the II Plus (NMOS 6502, language card) and the IIe
// (65C02), for the apple2enh target on the IIe, and our own test of AUXMOVE
// and XFER. A stand-in for a disk operating system (dos_stub.s) starts each
// one from the monitor; the program console loads them, types the monitor
// command and hands back memory and the display switches.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "hires_model.h"
#include "tgi_picture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModules = PROGRAM_MODULES;
const fs::path kPrograms = PROGRAM_DIR;

struct Machine {
    const char *name;
    const char *rom;
    const char *cpu;
    bool language_card;  // the II Plus needs one in slot 0 for cc65's runtime
};
const Machine kIIPlus{"IIPlus", "tessary-iiplus.rom", "cpu6502.so", true};
const Machine kIIe{"IIe", "tessary-iie.rom", "cpu65c02.so", false};

struct ProgramRun {
    bool finished = false;        // the program left through $03D0
    std::vector<uint8_t> memory;  // main 64K, auxiliary 64K
    uint8_t text = 0, mixed = 0, page2 = 0, hires = 0;
    std::string log;
    uint8_t main(int address) const { return memory[size_t(address)]; }
    uint8_t aux(int address) const { return memory[0x10000 + size_t(address)]; }
    std::string screen_row(int row) const {
        std::string line;
        for (int c = 0; c < 40; ++c) {
            const uint8_t b = main(0x400 + 0x80 * (row % 8) + 40 * (row / 8) + c);
            line += static_cast<char>(b >= 0xA0 ? b & 0x7F : ' ');
        }
        return line;
    }
    std::string screen() const {
        std::string all;
        for (int r = 0; r < 24; ++r) all += screen_row(r) + "\n";
        return all;
    }
};

std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Boots the machine, starts the program at $0803 through the stand-in, and
// ends when it leaves (or after the console's step limit).
ProgramRun run_program(const Machine &machine, const std::string &program) {
    std::string pattern = (fs::temp_directory_path() / "rom-program-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    {
        std::ofstream ini(dir / "tessary.ini");
        ini << "[System]\nConsole=" << PROGRAM_CONSOLE
            << "\nCPU=" << (kModules / machine.cpu).string()
            << "\nBIOS=" << (kModules / machine.rom).string() << "\n\n[SlotCards]\n"
            << (machine.language_card ? "Slot0=annex\n" : "");
    }
    // The monitor reads $C0E9 first: that lets the machine run unpaced.
    const std::string command =
        "cd '" + dir.string() + "' && PROGRAM_CONSOLE_LOAD='" +
        (kPrograms / "dos_stub.bin").string() + "@3B0," + (kPrograms / program).string() +
        "@803' PROGRAM_CONSOLE_KEYS='C0E9\n3B0G\n' PROGRAM_CONSOLE_DUMP=dump.bin '" + PROGRAM_HOST +
        "' > run.log 2>&1 < /dev/null";
    std::system(command.c_str());
    ProgramRun run;
    run.log = read_file(dir / "run.log");
    const std::string dump = read_file(dir / "dump.bin");
    if (dump.size() == 0x20000 + 4) {
        run.memory.assign(dump.begin(), dump.begin() + 0x20000);
        run.text = uint8_t(dump[0x20000]);
        run.mixed = uint8_t(dump[0x20001]);
        run.page2 = uint8_t(dump[0x20002]);
        run.hires = uint8_t(dump[0x20003]);
        run.finished = run.main(0x03CF) == 0xA5;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return run;
}

struct Case {
    const char *name;
    Machine machine;
    const char *target;
};
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

std::string case_name(const ::testing::TestParamInfo<Case> &info) { return info.param.name; }

class Cc65Program : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
#ifndef PROGRAM_CC65
        GTEST_SKIP() << "cc65 is not installed";
#endif
    }
    ProgramRun run(const std::string &name) {
        return run_program(GetParam().machine, name + "-" + GetParam().target + ".bin");
    }
};

const Case kTargets[] = {{"Apple2OnIIPlus", kIIPlus, "apple2"},
                         {"Apple2OnIIe", kIIe, "apple2"},
                         {"Apple2enhOnIIe", kIIe, "apple2enh"}};

// The TGI hi-res driver draws through HCLR, HPOSN, HPLOT, HLIN and SETHCOL;
// page 1 must hold the picture worked out dot by dot, and the driver's
// shutdown must leave the text screen on.
TEST_P(Cc65Program, HiresPictureMatchesTheModel) {
    const ProgramRun r = run("tgi_hires");
    ASSERT_TRUE(r.finished) << r.log << r.screen();
    rom_test::HiresModel model;
    model.clear();
    for (const picture_step &s : picture) {
        model.set_colour(s.colour);
        if (s.kind == PICTURE_LINE) {
            model.move_to(s.x1, s.y1);
            model.line_to(s.x2, s.y2);
        } else if (s.kind == PICTURE_PIXEL) {
            model.plot(s.x1, s.y1);
        } else {
            for (int y = s.y1; y <= s.y2; ++y) {
                model.move_to(s.x1, y);
                model.line_to(s.x2, y);
            }
        }
    }
    EXPECT_EQ(model.first_difference(&r.memory[0x2000]), "");
    EXPECT_EQ(r.text, 1);
}

// The low-resolution driver plots through the monitor; its shutdown calls
// TEXT, which must bring the text screen back.
TEST_P(Cc65Program, LoresProgramEndsInText) {
    const ProgramRun r = run("tgi_lores");
    ASSERT_TRUE(r.finished) << r.log << r.screen();
    EXPECT_EQ(r.text, 1);
    // The copy the program kept of the picture: TGI colour c (the driver
    // picks the block colour for it) in columns 2c and 2c+1 of rows 0-9 and
    // at (c, 20 + c); sixteen different colours, black first.
    auto block = [&](int x, int y) {
        const uint8_t b = r.main(0x8000 + 0x80 * ((y / 2) % 8) + 40 * (y / 16) + x);
        return y % 2 ? b >> 4 : b & 0x0F;
    };
    std::set<int> colours;
    for (int c = 0; c < 16; ++c) {
        const int colour = block(2 * c, 0);
        colours.insert(colour);
        for (int y = 0; y < 10; ++y) {
            EXPECT_EQ(block(2 * c, y), colour) << "colour " << c << " row " << y;
            EXPECT_EQ(block(2 * c + 1, y), colour) << "colour " << c << " row " << y;
        }
        EXPECT_EQ(block(c, 20 + c), colour) << "dot " << c;
    }
    EXPECT_EQ(colours.size(), 16u);
    EXPECT_EQ(block(0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Rom, Cc65Program, ::testing::ValuesIn(kTargets), case_name);

// cc65's auxiliary-memory driver moves pages through AUXMOVE; the program
// checks them itself, and every page must also be found in auxiliary memory.
TEST(Cc65AuxMemory, EveryPageVerifies) {
#ifndef PROGRAM_CC65
    GTEST_SKIP() << "cc65 is not installed";
#endif
    const ProgramRun r = run_program(kIIe, "aux_pages-apple2enh.bin");
    ASSERT_TRUE(r.finished) << r.log << r.screen();
    const std::string screen = r.screen();
    const size_t at = screen.find("AUX PAGES ");
    ASSERT_NE(at, std::string::npos) << screen;
    const int pages = std::atoi(screen.c_str() + at + 10);
    EXPECT_GT(pages, 100) << screen;
    EXPECT_NE(screen.find(" BAD 0"), std::string::npos) << screen;
    auto expected = [](int page, int i) { return uint8_t(i + page * 7); };
    int base = -1;
    for (int start = 0; start < 0xC000 && base < 0; start += 0x100) {
        bool same = true;
        for (int i = 0; i < 256 && same; ++i) same = r.aux(start + i) == expected(0, i);
        if (same) base = start;
    }
    ASSERT_GE(base, 0) << "page 0 is nowhere in auxiliary memory";
    for (int page = 0; page < pages; ++page)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(r.aux(base + page * 256 + i), expected(page, i))
                << "page " << page << " byte " << i;
}

// AUXMOVE both ways across page boundaries, without touching a byte beside
// the destination, keeping A, X and Y; XFER into auxiliary memory with its
// zero page and back, keeping the registers and flags.
TEST(AuxMoves, AuxmoveAndXfer) {
    const ProgramRun r = run_program(kIIe, "aux_moves.bin");
    ASSERT_TRUE(r.finished) << r.log << r.screen();
    auto pattern = [](int address) { return uint8_t((address & 0xFF) * 3 + (address >> 8)); };
    // 1. main $2F80-$30FF to aux $2FC3.
    std::vector<uint8_t> aux(0x400, 0xEE);  // aux $2F00-$32FF as it must end
    for (int i = 0; i < 0x180; ++i) aux[size_t(0xC3 + i)] = pattern(0x2F80 + i);
    for (int a = 0x2F00; a < 0x3300; ++a)
        ASSERT_EQ(r.aux(a), aux[size_t(a - 0x2F00)]) << std::hex << "aux " << a;
    // 2. back to main $4000, and nothing after it.
    for (int i = 0; i < 0x180; ++i)
        ASSERT_EQ(r.main(0x4000 + i), pattern(0x2F80 + i)) << "main $4000+" << i;
    EXPECT_EQ(r.main(0x4180), 0);
    // 3. aux $3000-$30FF over main $3040-$313F; the pattern stays around it.
    for (int a = 0x2F00; a < 0x3300; ++a) {
        const uint8_t want =
            a >= 0x3040 && a < 0x3140 ? aux[size_t(a - 0x40 - 0x2F00)] : pattern(a);
        ASSERT_EQ(r.main(a), want) << std::hex << "main " << a;
    }
    const uint8_t registers[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.main(0x0300 + i), registers[i]) << "register " << i;
    // 4. XFER: the routine ran in auxiliary memory with its own zero page.
    EXPECT_EQ(r.aux(0x6100), 0x5A);
    EXPECT_EQ(r.aux(0x6101), 0xA5);
    EXPECT_EQ(r.aux(0x6102), 0x3C);
    EXPECT_EQ(r.aux(0x6103) & 0x41, 0x41) << "carry and overflow as the caller set them";
    EXPECT_EQ(r.aux(0x00F0), 0x77);
    EXPECT_EQ(r.main(0x00F0), 0xF0);
    EXPECT_EQ(r.main(0x6100), 0x00);
    EXPECT_EQ(r.main(0x0309) & 0x80, 0) << "main memory read after the way back";
    EXPECT_EQ(r.main(0x030A) & 0x80, 0) << "main zero page after the way back";
}

}  // namespace
