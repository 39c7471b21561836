// End to end: the host with our CPU module boots a disk of our own in slot
// 6, whose program reads and writes sectors through the card.
#include <sys/wait.h>

#include <cstdlib>

#include "disk_decoder.h"
#include "temp_dir_fixture.h"

namespace spindle_test {
namespace {

class BootTest : public TempDirTest, public ::testing::WithParamInterface<const char *> {
protected:
    std::filesystem::path disk = "boot.dsk";

    void SetUp() override {
        TempDirTest::SetUp();
        // Track 0: physical sector P of the program lands in DOS sector kDosSectorOf[P].
        std::vector<uint8_t> program = read_file(SPINDLE_E2E_DISK_PROGRAM);
        ASSERT_EQ(program.size(), 6u * 256);
        std::vector<uint8_t> image = pattern_image(1);
        for (int physical = 0; physical < 6; ++physical)
            std::copy_n(program.begin() + physical * 256, 256,
                        image.begin() + kDosSectorOf[physical] * 256);
        initial = image;
        write_file(dir / disk, image);
        config(std::string("[System]\nConsole=") + SPINDLE_E2E_CONSOLE + "\nCPU=" + GetParam() +
               "\nBIOS=" + SPINDLE_E2E_SYSTEM_ROM +
               "\n[SlotCards]\nSlot6=spindle\n[twindrive]\nDrive1=" + disk.string() +
               "\nDrive2=\n");
    }

    // Runs the machine until the program is done; the text screen, line by line.
    std::vector<std::string> run_machine() {
        std::string command = "SPINDLE_E2E_SCREEN=screen.txt SPINDLE_E2E_STEPS=3000000 " +
                              std::string(SPINDLE_E2E_TESSARY) + " >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << read_text(dir / "out.txt") << read_text(dir / "err.txt");
        std::vector<std::string> lines;
        std::string text = read_text(dir / "screen.txt");
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }

    std::vector<uint8_t> initial;
};

std::vector<uint8_t> expected_after_runs(std::vector<uint8_t> image, int runs) {
    auto sector = [&](int physical) {
        return image.begin() + (2 * 16 + kDosSectorOf[physical]) * 256;
    };
    *sector(0) = static_cast<uint8_t>(*sector(0) + runs);
    for (int i = 0; i < 256; ++i) {
        sector(7)[i] = static_cast<uint8_t>(i ^ 0x57);
        sector(15)[i] = static_cast<uint8_t>(i << 1);
    }
    return image;
}

TEST_P(BootTest, BootsReadsAndWritesSectorsThatSurviveARestart) {
    uint8_t runs_before = initial[(2 * 16 + 0) * 256];
    std::vector<std::string> screen = run_machine();
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(screen[0], "SPINDLE BOOT OK");
    EXPECT_EQ(screen[1], "RUN " + std::string(1, "0123456789:;<=>?"[(runs_before + 1) & 15]));
    EXPECT_EQ(read_file(dir / disk), expected_after_runs(initial, 1));
    // The configuration file got the card's keys back.
    EXPECT_NE(read_text(dir / "tessary.ini").find("Drive1=boot.dsk"), std::string::npos);

    // A second run reads what the first one wrote.
    screen = run_machine();
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(screen[1], "RUN " + std::string(1, "0123456789:;<=>?"[(runs_before + 2) & 15]));
    EXPECT_EQ(read_file(dir / disk), expected_after_runs(initial, 2));
}

// The boot ROM and the programs are plain 6502 code: both processors run them.
INSTANTIATE_TEST_SUITE_P(Processors, BootTest, ::testing::Values("cpu65c02", "cpu6502"));

}  // namespace
}  // namespace spindle_test
