// The demo image builder on a disk that will not take the image: it fails
// with one line naming the image and leaves no half image behind that a
// later build could take for a finished one; a device named as the output
// is never removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"

namespace fs = std::filesystem;

namespace {

struct ImageCase {
    const char *label;
    const char *kind;
    const char *output;  // in the test's folder; an absolute path as it stands
    long size_limit;     // the largest file the builder may write, 0: none
    int status;
};

void PrintTo(const ImageCase &c, std::ostream *out) { *out << c.label; }

// Files may not grow past 64K in the limited case (writes then fail with
// EFBIG, as with ENOSPC on a full disk); every image is larger. All kinds
// of image leave through the same write.
const ImageCase kCases[] = {
    {"Built", "dsk", "demo.dsk", 0, 0},
    {"FullDisk", "hdv", "demo.hdv", 65536, 1},
    {"FullDevice", "po", "/dev/full", 0, 1},
};

class DemoImageWrite : public testing::TestWithParam<ImageCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/demo_image_writes_XXXXXX";
        dir_ = mkdtemp(pattern);
        std::ofstream(dir_ + "/program.bin", std::ios::binary) << std::string(4096, '\xEA');
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
};

TEST_P(DemoImageWrite, FailsWithOneLineAndNoHalfImage) {
    const ImageCase &c = GetParam();
    const std::string output = c.output[0] == '/' ? c.output : dir_ + "/" + c.output;
    const std::string errors_path = dir_ + "/errors.txt";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errors, STDERR_FILENO);
        if (c.size_limit > 0) test_support::limit_file_size(static_cast<rlim_t>(c.size_limit));
        execl(MAKE_DEMO_IMAGE, MAKE_DEMO_IMAGE, c.kind, (dir_ + "/program.bin").c_str(),
              output.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    std::ifstream in(errors_path);
    std::string errors{std::istreambuf_iterator<char>(in), {}};
    if (c.status == 0) {
        EXPECT_EQ(errors, "");
        EXPECT_EQ(fs::file_size(output), 35u * 16 * 256);
        return;
    }
    EXPECT_EQ(errors, "make_demo_image: " + output + ": cannot be written\n");
    if (c.output[0] == '/')
        EXPECT_TRUE(fs::exists(output));  // the device stays
    else
        EXPECT_FALSE(fs::exists(output));
}

INSTANTIATE_TEST_SUITE_P(Rom, DemoImageWrite, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ImageCase> &info) {
                             return info.param.label;
                         });

}  // namespace
