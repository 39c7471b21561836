// The configuration file: reading with the classic profile rules, writing
// one key while every other byte of the file stays put.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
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

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/profile_test_XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/tessary.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write_file(const std::string &content) {
        std::ofstream(path_, std::ios::binary) << content;
    }
    std::string read_file() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string get(const char *section, const char *key, const char *def = "DEF",
                    std::size_t size = 256, std::size_t *count = nullptr) {
        std::string buf(size, '\xAA');
        std::size_t n = profile_get_string(section, key, def, buf.data(), size, path_.c_str());
        if (count) *count = n;
        return std::string(buf.c_str());
    }

    std::string dir_, path_;
};

const char kSample[] =
    "; Tessary configuration\n"
    "[System]\n"
    "Console = quillon\n"
    "CPU=cpu65c02\n"
    "BIOS=\n"
    "\n"
    "# cards\n"
    "[SlotCards]\n"
    "Slot6=spindle\n"
    "Quoted=\"with blanks \"\n"
    "\n"
    "[Other]\n"
    "unknown=kept\n";

TEST_F(ProfileTest, ReadsValuesByTheProfileRules) {
    write_file(kSample);
    struct Case {
        const char *section, *key, *expected;
        std::size_t count;
    } cases[] = {
        {"System", "Console", "quillon", 7},  // blanks around '=' dropped
        {"system", "cpu", "cpu65c02", 8},     // names match without regard to case
        {"SYSTEM", "BIOS", "", 0},            // present but empty: empty, not the default
        {"System", "Missing", "DEF", 3},      // missing key: the default
        {"Nowhere", "Console", "DEF", 3},     // missing section: the default
        {"SlotCards", "Slot6", "spindle", 7},
        {"SlotCards", "Quoted", "with blanks ", 12},  // one pair of quotes removed
        {"SlotCards", "Console", "DEF", 3},           // keys belong to their own section
        {"Other", "unknown", "kept", 4},
    };
    for (const Case &c : cases) {
        std::size_t count = 99;
        EXPECT_EQ(get(c.section, c.key, "DEF", 256, &count), c.expected)
            << c.section << "/" << c.key;
        EXPECT_EQ(count, c.count) << c.section << "/" << c.key;
    }
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
    std::size_t count = 0;
    EXPECT_EQ(get("System", "BIOS", "apple2p.rom", 256, &count), "apple2p.rom");
    EXPECT_EQ(count, 11u);
    EXPECT_EQ(get("System", "Console", nullptr, 256, &count), "");
    EXPECT_EQ(count, 0u);
}

TEST_F(ProfileTest, ValuesAreCutAt255CharactersAndAtTheBuffer) {
    write_file("[S]\nlong=" + std::string(300, 'x') + "\n");
    std::size_t count = 0;
    EXPECT_EQ(get("S", "long", "", 1024, &count), std::string(255, 'x'));
    EXPECT_EQ(count, 255u);
    EXPECT_EQ(get("S", "long", "", 10, &count), std::string(9, 'x'));
    EXPECT_EQ(count, 9u);
}

TEST_F(ProfileTest, ReadsCrlfFiles) {
    write_file("[System]\r\nConsole=lantern\r\nCPU=cpu6502\r\n");
    EXPECT_EQ(get("System", "Console"), "lantern");
    EXPECT_EQ(get("System", "CPU"), "cpu6502");
}

TEST_F(ProfileTest, WritingAKeyKeepsEveryOtherByte) {
    write_file(kSample);
    ASSERT_TRUE(profile_write_string("slotcards", "SLOT6", "other.so", path_.c_str()));
    std::string expected = kSample;
    expected.replace(expected.find("Slot6=spindle"), 13, "SLOT6=other.so");
    EXPECT_EQ(read_file(), expected);
}

TEST_F(ProfileTest, MissingKeyJoinsItsSectionBeforeTheBlankLine) {
    write_file(kSample);
    ASSERT_TRUE(profile_write_string("System", "Extra", "1", path_.c_str()));
    std::string expected = kSample;
    expected.insert(expected.find("BIOS=\n") + 6, "Extra=1\n");
    EXPECT_EQ(read_file(), expected);
}

TEST_F(ProfileTest, MissingSectionGoesAtTheEnd) {
    write_file("[System]\nCPU=x");  // no final line ending
    ASSERT_TRUE(profile_write_string("twindrive", "Drive1", "a.dsk", path_.c_str()));
    ASSERT_TRUE(profile_write_string("twindrive", "Drive2", "", path_.c_str()));
    EXPECT_EQ(read_file(), "[System]\nCPU=x\n\n[twindrive]\nDrive1=a.dsk\nDrive2=\n");
    EXPECT_EQ(get("twindrive", "Drive2"), "");
}

TEST_F(ProfileTest, WritingCreatesAMissingFile) {
    ASSERT_TRUE(profile_write_string("ribbon", "LptFile", "printer.txt", path_.c_str()));
    EXPECT_EQ(read_file(), "[ribbon]\nLptFile=printer.txt\n");
}

TEST_F(ProfileTest, CrlfFilesStayCrlf) {
    write_file("[System]\r\nCPU=x\r\n");
    ASSERT_TRUE(profile_write_string("System", "Console", "quillon", path_.c_str()));
    ASSERT_TRUE(profile_write_string("New", "k", "v", path_.c_str()));
    EXPECT_EQ(read_file(), "[System]\r\nCPU=x\r\nConsole=quillon\r\n\r\n[New]\r\nk=v\r\n");
}

// A file whose last line ends in a CR without its LF (cut off, or from an
// old Mac): a key written after that line must start a line of its own.
TEST_F(ProfileTest, FileCutOffAfterACarriageReturnGetsItsLineFeed) {
    struct Case {
        const char *file, *section, *key, *value, *written;
    };
    const Case cases[] = {
        {"[System]\r\nCPU=x\r", "System", "Console", "quillon",
         "[System]\r\nCPU=x\r\nConsole=quillon\r\n"},
        {"[System]\nCPU=x\r", "New", "k", "v", "[System]\nCPU=x\r\n\n[New]\nk=v\n"},
        {"[System]\r", "System", "CPU", "y", "[System]\r\nCPU=y\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        write_file(c.file);
        ASSERT_TRUE(profile_write_string(c.section, c.key, c.value, path_.c_str()));
        EXPECT_EQ(read_file(), c.written);
        EXPECT_EQ(get(c.section, c.key), c.value);
    }
}

TEST_F(ProfileTest, ReadOnlyFileIsLeftAlone) {
    write_file(kSample);
    chmod(path_.c_str(), 0444);
    EXPECT_FALSE(profile_write_string("System", "CPU", "other", path_.c_str()));
    EXPECT_EQ(read_file(), kSample);
}

TEST_F(ProfileTest, CrashWhileWritingLeavesTheOldFile) {
    write_file(kSample);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The process dies (SIGXFSZ) in the middle of writing the new file.
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit = {16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        profile_write_string("System", "CPU", std::string(200, 'y').c_str(), path_.c_str());
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_file(), kSample);
    std::string leftover = path_ + ".tmp" + std::to_string(child);
    ASSERT_TRUE(fs::exists(leftover));
    // A live writer's temporary file is its own and stays.
    std::string live = path_ + ".tmp" + std::to_string(getppid());
    std::ofstream(live) << "being written";
    // The next write works, and the dead writer's leftover is gone.
    ASSERT_TRUE(profile_write_string("System", "CPU", "cpu6502", path_.c_str()));
    EXPECT_EQ(get("System", "CPU"), "cpu6502");
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(live));
}

TEST_F(ProfileTest, ByteOrderMarkIsReadPastAndKept) {
    write_file("\xEF\xBB\xBF[System]\nConsole=quillon\n");
    EXPECT_EQ(get("System", "Console"), "quillon");
    ASSERT_TRUE(profile_write_string("System", "CPU", "cpu6502", path_.c_str()));
    EXPECT_EQ(read_file(), "\xEF\xBB\xBF[System]\nConsole=quillon\nCPU=cpu6502\n");
}

// Nobody ever writes to the FIFO: opening it the usual way would hang here.
TEST_F(ProfileTest, FifoInPlaceOfTheFileIsNeitherReadNorReplaced) {
    ASSERT_EQ(mkfifo(path_.c_str(), 0644), 0);
    EXPECT_EQ(get("System", "Console"), "DEF");
    EXPECT_FALSE(profile_write_string("System", "CPU", "cpu6502", path_.c_str()));
    struct stat info;
    ASSERT_EQ(lstat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ProfileTest, ConfigPathIsTheCurrentDirectory) {
    char path[1024];
    ASSERT_TRUE(profile_config_path(path, sizeof path));
    EXPECT_EQ(std::string(path), (fs::current_path() / "tessary.ini").string());
    // A folder name that does not fit leaves the plain name, which still
    // finds the file from the current folder.
    char tight[16];
    ASSERT_TRUE(profile_config_path(tight, sizeof tight));
    EXPECT_EQ(std::string(tight), "tessary.ini");
    char small[4];
    EXPECT_FALSE(profile_config_path(small, sizeof small));
}

}  // namespace
