// The mass storage card's test fixture: the host's memwrite and memread
// faked by a flat 64K memory (with the card's own registers at $C0F0, as in
// slot 7), real image files in a temp dir, and the card started and stopped
// with the [cistern] lines a test gives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "card_test_files.h"
#include "mass_storage.h"

namespace cistern_test {

using card_test::file_size;
using card_test::read_file;
using card_test::write_file;

constexpr int kIo = 0xC0F0;  // slot 7

inline std::array<uint8_t, 0x10000> memory;
inline int memory_writes;

// The bus as the host runs it: the card's registers answer their addresses.
inline bool card_register(int address) { return (address & 0xFFF0) == kIo; }

inline void fake_memwrite(int address, int value) {
    ++memory_writes;
    if (card_register(address))
        massstor_write16(address, value);
    else
        memory[address & 0xFFFF] = static_cast<uint8_t>(value);
}
inline int fake_memread(int address) {
    return card_register(address) ? massstor_read16(address) : memory[address & 0xFFFF];
}
constexpr long kFloppySize = 143360;
constexpr long kFormattedSize = 33553920;

inline std::vector<uint8_t> numbered_blocks(int blocks) {
    std::vector<uint8_t> image(static_cast<size_t>(blocks) * 512);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i / 512) * 7 + i % 251);
    return image;
}

inline void put_le32(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A 2IMG file: header, `gap` bytes, the data, then a comment after it.
struct TwoImg {
    uint32_t format = 1;  // ProDOS order
    uint32_t flags = 0;
    uint32_t gap = 0;
    int64_t length_delta = 0;  // the header's data length minus the real one
    std::vector<uint8_t> data;
    std::string comment = "made for a test";

    std::vector<uint8_t> file() const {
        std::vector<uint8_t> bytes(64 + gap);
        std::memcpy(bytes.data(), "2IMGTEST", 8);
        bytes[8] = 64;
        bytes[10] = 1;
        put_le32(bytes, 12, format);
        put_le32(bytes, 16, flags);
        put_le32(bytes, 20, format == 1 ? static_cast<uint32_t>(data.size() / 512) : 0);
        put_le32(bytes, 24, 64 + gap);
        put_le32(bytes, 28, static_cast<uint32_t>(data.size() + length_delta));
        put_le32(bytes, 32, static_cast<uint32_t>(64 + gap + data.size()));
        put_le32(bytes, 36, static_cast<uint32_t>(comment.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        bytes.insert(bytes.end(), comment.begin(), comment.end());
        return bytes;
    }
};

inline std::string one_line_about(const std::string &errors, const std::string &name) {
    if (std::count(errors.begin(), errors.end(), '\n') != 1) return "not one line: " + errors;
    if (errors.find(name) == std::string::npos) return "does not name " + name + ": " + errors;
    return "";
}

class MassStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory.fill(0);
        memory_writes = 0;
        // Drive2's default image, so that only the drive a test names speaks.
        write_file("disk7b.hdv", numbered_blocks(1));
    }
    void TearDown() override {
        if (started_) massstor_deinit();
    }
    // Starts the card with the given [cistern] lines in tessary.ini.
    void start(const std::string &section_lines) {
        write_file("tessary.ini", "[cistern]\n" + section_lines);
        ASSERT_EQ(massstor_init(), TESSARY_WANTS_DMA);
        massstor_dmainit(fake_memwrite, fake_memread);
        started_ = true;
    }
    void stop() {
        massstor_deinit();
        started_ = false;
    }
    static void reg(int offset, int value) { massstor_write16(kIo + offset, value); }
    static int reg(int offset) { return massstor_read16(kIo + offset); }
    static void select(int unit, int block, int buffer) {
        reg(1, unit);
        reg(2, buffer & 0xFF);
        reg(3, buffer >> 8);
        reg(4, block & 0xFF);
        reg(5, block >> 8);
    }
    static int command(int code) {
        reg(0, code);
        return reg(7);
    }
    static int status_blocks(int unit) {
        reg(1, unit);
        EXPECT_EQ(command(0), 0);
        return reg(4) | reg(5) << 8;
    }
    // Starts the card and gives what it said on standard error.
    std::string start_quoting(const std::string &section_lines) {
        testing::internal::CaptureStderr();
        start(section_lines);
        return testing::internal::GetCapturedStderr();
    }

    card_test::TempWorkDir dir;
    bool started_ = false;
};

}  // namespace cistern_test
