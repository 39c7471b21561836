// The host's own output on a disk that will not take it: a save state that
// cannot be written in full keeps the old one, and standard output that
// cannot be written (a trace into a file on a full disk) is reported when
// the run ends instead of passing for complete.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "child_process.h"
#include "fake_machine.h"
#include "host/save_state.h"
#include "process.h"

namespace {

using namespace host_test;

const std::string kStdoutLost =
    "Standard output could not be written in full: the banner or trace there is incomplete\n";

// ---- The save state ----

int no_state_size() { return 0; }
int save_nothing(std::uint8_t *, int) { return 0; }
int load_nothing(const std::uint8_t *, int) { return 0; }

const char *const kName = "Fake";
const ModuleData kData = {"    ", &kName, &kName, &kName, &kName};

// A file system that fills up: files may not grow past 4K, far less than a
// state (writes then fail with EFBIG, as they would with ENOSPC).
TEST(HostWriteFailure, SaveStateOnAFullDiskKeepsTheOldState) {
    TempDir dir;
    fs::path state = dir / "tessary.state";
    write_file(state, "the state saved before");
    const test_support::ChildRun run = test_support::run_in_child([&] {
        fake::start_machine(true);
        static int handle;
        const ModuleExtras extras = {no_state_size, save_nothing, load_nothing, nullptr};
        host.cpu.handle = &handle;
        host.cpu.data = kData;
        host.cpu.extras = extras;
        host.console.handle = &handle;
        host.console.data = kData;
        host.console.extras = extras;
        fake::prepare();
        save_state_locate((dir / "tessary.ini").c_str());
        test_support::limit_file_size(4096);
        return save_machine_state() ? 1 : 0;
    });
    const std::string &message = run.errors;
    EXPECT_TRUE(run.exited_with(0)) << "the save passed for done";
    EXPECT_EQ(message, state.string() + ": cannot save the machine: File too large\n");
    EXPECT_EQ(read_file(state), "the state saved before");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// ---- Standard output ----

struct OutputCase {
    const char *label;
    bool machine;           // the fixture machine, or no configuration at all
    int status;             // the run ends as it would have
    const char *last_line;  // standard error's last line
};

void PrintTo(const OutputCase &c, std::ostream *out) { *out << c.label; }

const OutputCase kOutputCases[] = {
    {"NormalRun", true, 0, kStdoutLost.c_str()},
    {"FailedStartUp", false, 255, kStdoutLost.c_str()},
};

class StandardOutputLost : public testing::TestWithParam<OutputCase> {};

TEST_P(StandardOutputLost, IsReportedOnceAtTheEnd) {
    const OutputCase &c = GetParam();
    TempDir temp;
    fs::path run = temp / "run";
    fs::create_directory(run);
    if (c.machine) {
        write_file(run / "rom.bin", std::string(12288, '\x60'));
        write_file(run / "tessary.ini", "[System]\nConsole=" + fixture("fixture_console") +
                                            "\nCPU=" + fixture("fixture_cpu") + "\nBIOS=rom.bin\n");
    }
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    fs::path err_path = temp / "stderr.txt";
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Spawned spawned = spawn_program(
        TESSARY_PROGRAM, run,
        {"TESSARY_FIXTURE_LOG=" + (temp / "calls.log").string(), "FIXTURE_CONSOLE_CODES=0"}, full,
        err);
    close(full);
    close(err);
    ASSERT_GE(spawned.pid, 0);
    EXPECT_EQ(wait_for(spawned.pid), c.status);
    std::vector<std::string> lines = read_lines(err_path);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back() + "\n", c.last_line);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.back()), 1);
}

INSTANTIATE_TEST_SUITE_P(HostWriteFailure, StandardOutputLost, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase> &info) {
                             return info.param.label;
                         });

}  // namespace
