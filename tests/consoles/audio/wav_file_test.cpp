// The WAV recording on real files: a recording that fails at any point (the
// file cannot be made, the disk fills up while sound is written, or only
// when the header's sizes go in at the end) says so in one line, and a
// recording that works carries its true sizes.
#include "consoles/audio/wav_file.h"
#include "child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace audio;

namespace {

constexpr int kRate = 44100;
constexpr int kBatch = 256;  // stereo frames a write
constexpr std::size_t kHeaderSize = 44;

struct RecordingCase {
    const char *label;
    const char *file;   // in the test's folder; an absolute path as it stands
    long size_limit;    // the largest file the process may write, 0: none
    int batches;        // writes of kBatch frames
    const char *error;  // what standard error says; %s: the file's path
};

void PrintTo(const RecordingCase &c, std::ostream *out) { *out << c.label; }

// Small recordings stay in the stream's buffer until the header's sizes are
// written at the end; large ones fail on the way.
const RecordingCase kRecordings[] = {
    {"Written", "sound.wav", 0, 8, ""},
    {"FolderMissing", "gone/sound.wav", 0, 8,
     "Could not write the sound to %s: No such file or directory\n"},
    {"DiskFullAtTheEnd", "/dev/full", 0, 1,
     "Could not finish the sound file: No space left on device\n"},
    {"FileLimitAtTheEnd", "sound.wav", 100, 1, "Could not finish the sound file: File too large\n"},
    {"FileLimitWhileRecording", "sound.wav", 4096, 40,
     "Could not write the sound file: File too large; recording stops\n"},
};

class WavRecording : public testing::TestWithParam<RecordingCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/wav_file_test_XXXXXX";
        dir_ = mkdtemp(pattern);
        const char *file = GetParam().file;
        path_ = file[0] == '/' ? file : dir_ + "/" + file;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Records in a child process (which holds the size limit) and returns
    // what it printed on standard error.
    std::string record() {
        const RecordingCase &c = GetParam();
        const test_support::ChildRun run = test_support::run_in_child([&] {
            if (c.size_limit > 0) test_support::limit_file_size(static_cast<rlim_t>(c.size_limit));
            WavFile wav;
            if (open_wav(wav, path_.c_str(), kRate)) {
                std::vector<int16_t> frames(2 * kBatch, 0x1234);
                for (int i = 0; i < c.batches; ++i) write_wav(wav, frames.data(), kBatch);
                close_wav(wav);
            }
            return 0;
        });
        EXPECT_TRUE(run.exited_with(0));
        return run.errors;
    }

    std::string dir_, path_;
};

uint32_t get32(const std::vector<uint8_t> &bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST_P(WavRecording, SaysWhatFailedOrCarriesItsSizes) {
    const RecordingCase &c = GetParam();
    std::string expected = c.error;
    if (std::size_t at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, path_);
    EXPECT_EQ(record(), expected);
    if (expected.empty()) {
        std::ifstream in(path_, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const uint32_t data = static_cast<uint32_t>(c.batches) * kBatch * 4;
        ASSERT_EQ(bytes.size(), kHeaderSize + data);
        EXPECT_EQ(get32(bytes, 40), data);
        EXPECT_EQ(get32(bytes, 4), 36 + data);
    }
}

INSTANTIATE_TEST_SUITE_P(Wav, WavRecording, testing::ValuesIn(kRecordings),
                         [](const testing::TestParamInfo<RecordingCase> &info) {
                             return info.param.label;
                         });

}  // namespace
