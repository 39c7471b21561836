// Loading a file of an exact size, and what it says when the file is not.
#include <gtest/gtest.h>

#include "host/loadexact.h"
#include "process.h"

namespace {

using namespace host_test;

struct LoadCase {
    const char *label;
    int file_size;  // -1: no file, -2: a directory, -3: a FIFO, -4: a link to a file of `size`
    unsigned long size;
    bool quiet;
    int result;
    const char *message;  // %s: the file name
};

void PrintTo(const LoadCase &c, std::ostream *out) { *out << c.label; }

class LoadExact : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadExact, LoadsOrExplains) {
    const LoadCase &c = GetParam();
    TempDir temp;
    std::string name = (temp / "image.bin").string();
    if (c.file_size >= 0)
        write_file(name, std::string(static_cast<std::size_t>(c.file_size), '\x5A'));
    if (c.file_size == -2) std::filesystem::create_directory(name);
    // Nobody ever writes the FIFO: a loader that opened it would hang here.
    if (c.file_size == -3) {
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    }
    if (c.file_size == -4) {
        write_file(temp / "target.bin", std::string(c.size, '\x5A'));
        std::filesystem::create_symlink(temp / "target.bin", name);
    }
    std::vector<unsigned char> buffer(c.size + 1, 0);
    testing::internal::CaptureStderr();
    int result = loadexact(name.c_str(), c.size, buffer.data(), c.quiet);
    std::string err = testing::internal::GetCapturedStderr();
    std::string expected = c.message;
    if (auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, name);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(err, expected);
    if (result == 0) {
        EXPECT_EQ(buffer[0], 0x5A);
        EXPECT_EQ(buffer[c.size - 1], 0x5A);
        EXPECT_EQ(buffer[c.size], 0);  // nothing beyond the size
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadExact,
    testing::Values(
        LoadCase{"ExactSize", 12288, 12288, false, 0, ""},
        LoadCase{"TooSmall", 100, 12288, false, -1,
                 "%s: Wrong file size (12288 expected, 100 found)\n"},
        LoadCase{"TooLarge", 16384, 12288, false, -1,
                 "%s: Wrong file size (12288 expected, 16384 found)\n"},
        LoadCase{"WrongSizeQuiet", 16384, 12288, true, -1, ""},
        LoadCase{"Empty", 0, 4, false, -1, "%s: Wrong file size (4 expected, 0 found)\n"},
        LoadCase{"MissingEvenWhenQuiet", -1, 4, true, -1, "%s: No such file or directory\n"},
        LoadCase{"Directory", -2, 4, true, -1, "%s: Is a directory\n"},
        LoadCase{"FifoIsRefusedWithoutBlocking", -3, 4, true, -1,
                 "%s: Not a regular file (a FIFO, device or socket cannot be loaded)\n"},
        LoadCase{"LinkToAFile", -4, 16384, false, 0, ""}),
    [](const testing::TestParamInfo<LoadCase> &info) { return info.param.label; });

}  // namespace
