// Writing the configuration file when the disk will not take it: the call
// fails with the system's reason, the old file stays byte for byte, no
// temporary file is left beside it and no descriptor stays open.
#include "child_process.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char kOld[] = "[System]\nConsole=quillon\nCPU=cpu65c02\n";

int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

struct FailureCase {
    const char *label;
    void (*limit)(const std::string &dir);  // applied in the child that writes
    int error;                              // the errno the write ends with
};

void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.label; }

// A file system that fills up: files may not grow past 16 bytes (writes then
// fail with EFBIG, as they would with ENOSPC on a full disk).
void small_file_limit(const std::string &) { test_support::limit_file_size(16); }

void read_only_folder(const std::string &dir) { chmod(dir.c_str(), 0555); }

const FailureCase kFailures[] = {
    {"FullDisk", small_file_limit, EFBIG},
    {"ReadOnlyFolder", read_only_folder, EACCES},
};

class ProfileWriteFailure : public testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/profile_write_failures_XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/tessary.ini";
        std::ofstream(path_, std::ios::binary) << kOld;
    }
    void TearDown() override {
        chmod(dir_.c_str(), 0755);
        fs::remove_all(dir_);
    }

    std::string dir_, path_;
};

TEST_P(ProfileWriteFailure, KeepsTheOldFileWhole) {
    if (GetParam().error == EACCES && geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GetParam().limit(dir_);
        int before = open_descriptors();
        bool written =
            profile_write_string("System", "CPU", std::string(200, 'y').c_str(), path_.c_str());
        int error = errno;
        if (written) _exit(1);
        if (error != GetParam().error) _exit(2);
        if (open_descriptors() != before) _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: reported as written, 2: another errno, 3: a descriptor left open";

    std::ifstream in(path_, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), kOld);
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"tessary.ini"});
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileWriteFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase> &info) {
                             return info.param.label;
                         });

}  // namespace
