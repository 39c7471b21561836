// End to end: the host with our II Plus ROM boots the demo disk in each
// image format from the Disk ][ in slot 6. The demo counts its starts on
// the disk itself, through the card's soft switches: the count must go up
// on every start and be found in the file in that format's own layout.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "image_builders.h"

namespace spindle_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPatience = 90s;  // generous, for a slow (sanitized) build

// Physical sector 0 of track 1 from a nibble or bit image. The demo writes
// its data field straight after the address field's checksum, over the
// field's epilogue, so this reader does not ask for one.
std::array<uint8_t, 256> counter_sector_of_track(const std::vector<uint8_t> &nibbles) {
    for (size_t i = 0; i + 11 + 48 + 346 < nibbles.size(); ++i) {
        const uint8_t *a = &nibbles[i];
        if (a[0] != 0xD5 || a[1] != 0xAA || a[2] != 0x96) continue;
        if (odd_even(a[5], a[6]) != 1 || odd_even(a[7], a[8]) != 0) continue;
        for (size_t j = i + 11; j < i + 11 + 48; ++j) {
            if (nibbles[j] != 0xD5 || nibbles[j + 1] != 0xAA || nibbles[j + 2] != 0xAD) continue;
            auto data = decode_data_field(&nibbles[j + 3]);
            if (data) return *data;
            break;
        }
    }
    return {};
}

// The count the demo keeps in track 1 sector 0; -1 before it wrote one.
int counter_in(const std::vector<uint8_t> &file, const std::string &reader) {
    std::array<uint8_t, 256> track1_sector0{};
    if (reader == "nib" || reader == "woz") {
        track1_sector0 = counter_sector_of_track(file_track_nibbles(file, reader, 1));
    } else {
        std::vector<uint8_t> dos = dos_image_of(file, reader);
        std::copy_n(dos.begin() + 4096, 256, track1_sector0.begin());
    }
    const uint8_t *sector = track1_sector0.data();
    const char signature[] = "TESSARY COUNTER";
    for (size_t i = 0; i + 1 < sizeof signature; ++i)
        if (sector[i] != (static_cast<uint8_t>(signature[i]) | 0x80)) return -1;
    return sector[16] | sector[17] << 8;
}

pid_t start_host() {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SPINDLE_E2E_SCREEN", "screen.txt", 1);
        setenv("SPINDLE_E2E_STEPS", "1000000000", 1);
        if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr))
            _exit(126);
        execl(SPINDLE_E2E_TESSARY, SPINDLE_E2E_TESSARY, static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

class DemoImageTest : public TempDirTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(DemoImageTest, BootsToTheMenuAndCountsEachStartInItsOwnFormat) {
    const std::string ext = GetParam();
    const std::string image = "tessary-demo." + ext;
    fs::copy_file(fs::path(SPINDLE_DEMO_DIR) / image, dir / image);
    const size_t size = fs::file_size(dir / image);
    config(std::string("[System]\nConsole=") + SPINDLE_E2E_CONSOLE +
           "\nCPU=cpu6502\nBIOS=" + SPINDLE_IIPLUS_ROM +
           "\n[SlotCards]\nSlot6=spindle\n[twindrive]\nDrive1=" + image + "\nDrive2=\n");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        pid_t host = start_host();
        ASSERT_GT(host, 0);
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        int count = -1;
        while (std::chrono::steady_clock::now() < deadline &&
               waitpid(host, nullptr, WNOHANG) == 0) {
            count = counter_in(read_file(dir / image), ext);
            if (count == start) break;
            std::this_thread::sleep_for(100ms);
        }
        // The menu follows the count at once; give it a moment on the screen.
        std::this_thread::sleep_for(1s);
        kill(host, SIGTERM);
        int status = 0;
        waitpid(host, &status, 0);
        ASSERT_EQ(count, start) << read_text(dir / "err.txt");
        std::string screen = read_text(dir / "screen.txt");
        std::string times = start == 1 ? "1 TIME." : "2 TIMES.";
        EXPECT_NE(screen.find("THIS DISK HAS BEEN STARTED " + times), std::string::npos) << screen;
        EXPECT_NE(screen.find("THE DISK II IN SLOT 6"), std::string::npos) << screen;
        EXPECT_EQ(read_text(dir / "err.txt"), "");
    }
    std::vector<uint8_t> file = read_file(dir / image);
    EXPECT_EQ(file.size(), size);
    if (ext == "woz") {
        EXPECT_EQ(get32(file, 8), crc32_of(&file[12], file.size() - 12));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DemoImageTest,
                         ::testing::Values("dsk", "po", "nib", "woz", "2mg"));

}  // namespace
}  // namespace spindle_test
