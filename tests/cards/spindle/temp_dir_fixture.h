// Test helpers: a temporary directory as the current directory, files in it,
// and disk images whose every byte tells where it lives.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace spindle_test {

inline constexpr int kTracks = 35;
inline constexpr int kImageSize = kTracks * 16 * 256;

// Every byte tells where it lives: which image, track, sector and offset.
inline uint8_t pattern_byte(int seed, int track, int sector, int offset) {
    return static_cast<uint8_t>(seed * 131 + track * 37 + sector * 11 + offset * 7 + (offset >> 3));
}

inline std::vector<uint8_t> pattern_image(int seed, int size = kImageSize) {
    std::vector<uint8_t> image(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) image[i] = pattern_byte(seed, i / 4096, (i / 256) % 16, i % 256);
    return image;
}

inline void write_file(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const std::filesystem::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

inline std::vector<uint8_t> read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

inline std::string read_text(const std::filesystem::path &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh temporary directory as the current directory; the card's
// configuration file is tessary.ini there.
class TempDirTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path old_cwd;

    void SetUp() override {
        old_cwd = std::filesystem::current_path();
        std::string templ = (std::filesystem::temp_directory_path() / "spindle-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        std::filesystem::current_path(dir);
    }

    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }

    void config(const std::string &ini) { write_text(dir / "tessary.ini", ini); }
};

}  // namespace spindle_test
