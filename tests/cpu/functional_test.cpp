// Klaus Dormann's functional test images run to their success trap through
// the real module exports, on a flat 64K memory.
#include "flat_bus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

struct ImageCase {
    const char *name;
    const char *module_path;
    const char *image;
    uint16_t success;
};

void PrintTo(const ImageCase &c, std::ostream *out) { *out << c.name; }

bool load_image(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (bytes.size() != sizeof FlatBus::memory) return false;
    std::copy(bytes.begin(), bytes.end(), FlatBus::memory);
    return true;
}

class FunctionalImage : public testing::TestWithParam<ImageCase> {};

// A trap is an instruction that jumps or branches to itself; at rate 1 the
// hostloop sees the same PC twice in a row there and nowhere else.
TEST_P(FunctionalImage, ReachesItsSuccessTrap) {
    const ImageCase &c = GetParam();
    CpuModule cpu(c.module_path);
    FlatBus::clear();
    const std::string path = std::string(TESSARY_CPU_TESTDATA) + "/" + c.image;
    ASSERT_TRUE(load_image(path)) << "could not read the 64K image " << path;
    FlatBus::read_noise = 0x5A00;  // only the low eight bits of a read count
    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    cpu.cpusetpc(0x0400);
    cpu.cpusetrate(1);
    int previous_pc = -1;
    uint64_t instructions = 0;
    FlatBus::on_hostloop = [&] {
        const int pc = cpu.cpugetpc();
        if (pc == previous_pc || ++instructions > 200'000'000) return HOSTLOOP_STOP;
        previous_pc = pc;
        return HOSTLOOP_CONTINUE;
    };
    cpu.cpurun();
    char registers[96];
    std::snprintf(registers, sizeof registers, "PC=$%04X A=$%02X X=$%02X Y=$%02X S=$%02X P=$%02X",
                  cpu.cpugetpc(), cpu.cpugeta(), cpu.cpugetx(), cpu.cpugety(), cpu.cpugets(),
                  cpu.cpugetp());
    EXPECT_EQ(cpu.cpugetpc(), c.success) << "trapped at " << registers << " (see the listing)";
}

INSTANTIATE_TEST_SUITE_P(Images, FunctionalImage,
                         testing::Values(ImageCase{"Nmos6502ImageOnCpu6502", CPU6502_PATH,
                                                   "6502_functional_test.bin", 0x3469},
                                         ImageCase{"Nmos6502ImageOnCpu65c02", CPU65C02_PATH,
                                                   "6502_functional_test.bin", 0x3469},
                                         ImageCase{"Extended65C02ImageOnCpu65c02", CPU65C02_PATH,
                                                   "65C02_extended_opcodes_test.bin", 0x24F1}),
                         [](const testing::TestParamInfo<ImageCase> &info) {
                             return info.param.name;
                         });

}  // namespace
