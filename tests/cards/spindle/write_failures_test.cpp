// Writing to an image on a disk that fills up: the first failure of an image
// gets one line naming the file and the system's reason, later ones are
// counted and the count given when the image is closed; the bytes on the
// disk stay as they were.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

#include "card_fixture.h"
#include "child_process.h"
#include "disk_decoder.h"
#include "soft_switch_writes.h"

namespace spindle_test {
namespace {

struct FailingWrites {
    const char *label;
    int sectors;           // written in a row on track 17, past the limit
    const char *messages;  // standard error until the card has stopped
};

void PrintTo(const FailingWrites &c, std::ostream *out) { *out << c.label; }

const FailingWrites kCases[] = {
    {"OneSector", 1, "Disk ][: one.dsk: could not be written: File too large\n"},
    {"WholeTrack", 16,
     "Disk ][: one.dsk: could not be written: File too large\n"
     "Disk ][: one.dsk: 16 writes failed in all\n"},
};

class WriteFailure : public CardTest, public testing::WithParamInterface<FailingWrites> {};

// Files may not grow past 64K here, as on a full disk (writes there fail
// with EFBIG); track 17 lies beyond that. The card runs in a child process
// that keeps the limit to itself.
TEST_P(WriteFailure, IsSaidOnceThenCounted) {
    two_disks();
    const test_support::ChildRun run = test_support::run_in_child([&] {
        test_support::limit_file_size(65536);
        if (brindledisk_init() != 0) return 10;
        const int track = 17;
        seek(0, 2 * track);
        std::vector<uint8_t> nibbles;
        for (int physical = 0; physical < GetParam().sectors; ++physical) {
            std::vector<uint8_t> a = address_field(track, physical);
            std::vector<uint8_t> d = data_field(sector_data(physical));
            nibbles.insert(nibbles.end(), a.begin(), a.end());
            nibbles.insert(nibbles.end(), d.begin(), d.end());
        }
        if (!write_nibbles(nibbles)) return 11;
        brindledisk_deinit();
        return 0;
    });
    const std::string &messages = run.errors;
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(messages, GetParam().messages);
    EXPECT_EQ(read_file(dir / "one.dsk"), pattern_image(1));
}

INSTANTIATE_TEST_SUITE_P(Spindle, WriteFailure, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FailingWrites> &info) {
                             return info.param.label;
                         });

}  // namespace
}  // namespace spindle_test
