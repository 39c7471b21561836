// End to end: the host with our ROM starts each demo image. Through the
// terminal console on a tmux pseudo-terminal the menu is read off the screen
// and driven by keys; through the SDL consoles (dummy video driver) the
// counter on the image shows that the demo ran. The counter must go up by
// one on every start, and the printed page must reach the printer's file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kBuild = TESSARY_BUILD_DIR;
const fs::path kModules = kBuild / "modules";
const fs::path kDemo = kBuild / "demo";
constexpr auto kPatience = 90s;        // a generous bound for a slow (sanitized) build
constexpr long kCounterOffset = 4096;  // track 1 sector 0 of the disk, block 8 of the hdv

std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The count the demo keeps on its image; -1 before the demo first wrote it.
int counter_on(const fs::path &image) {
    const std::string bytes = read_file(image);
    if (bytes.size() < kCounterOffset + 18) return -1;
    const std::string signature = "TESSARY COUNTER";
    for (size_t i = 0; i < signature.size(); ++i)
        if (static_cast<uint8_t>(bytes[kCounterOffset + i]) != (signature[i] | 0x80)) return -1;
    return static_cast<uint8_t>(bytes[kCounterOffset + 16]) |
           static_cast<uint8_t>(bytes[kCounterOffset + 17]) << 8;
}

struct RunDir {
    fs::path path;
    RunDir() {
        std::string pattern = (fs::temp_directory_path() / "rom-demo-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~RunDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // tessary.ini for a IIe (or II Plus) with the printer in slot 1 and the
    // image in slot 6 (.dsk) or slot 7 (.hdv).
    void configure(const std::string &console, const std::string &rom, const std::string &cpu,
                   const std::string &image) const {
        const bool disk = fs::path(image).extension() == ".dsk";
        fs::copy_file(kDemo / image, path / image);
        std::ofstream ini(path / "tessary.ini");
        ini << "[System]\nConsole=" << console << "\nCPU=" << cpu
            << "\nBIOS=" << (kModules / rom).string() << "\n\n[SlotCards]\nSlot1=ribbon\n"
            << (disk ? "Slot6=spindle\n" : "Slot7=cistern\n")
            << "\n[twindrive]\nDrive1=" << (disk ? image : "")
            << "\n\n[cistern]\nDrive1=" << (disk ? "" : image)
            << "\n\n[ribbon]\nLptFile=printer.txt\nLineFeeds=Off\n";
    }
};

template <class Check>
bool eventually(Check check) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (check()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return check();
}

// A tmux server of the test's own, running the host in an 80 x 25 window.
class Terminal {
public:
    explicit Terminal(const fs::path &dir) : dir_(dir) {
        socket_ = "rom-demo-" + std::to_string(getpid()) + "-" + std::to_string(++count_);
    }
    ~Terminal() { tmux("kill-server"); }
    void start() {
        const std::string command = "cd '" + dir_.string() + "' && '" +
                                    (kBuild / "tessary").string() +
                                    "' 2>stderr.txt; echo $? > finished";
        tmux("new-session -d -x 80 -y 25 \"" + command + "\"");
    }
    std::string screen() {
        const std::string file = (dir_ / "screen.txt").string();
        tmux("capture-pane -p > '" + file + "'");
        return read_file(file);
    }
    bool shows(const std::string &text) {
        return eventually([&] { return screen().find(text) != std::string::npos; });
    }
    // One key at a time, each after the machine has had time to take the one
    // before (the keyboard latch holds a single key).
    void type(const std::string &keys) {
        for (char c : keys) {
            tmux(std::string("send-keys -l '") + c + "'");
            std::this_thread::sleep_for(150ms);
        }
    }
    // Types a line at the monitor's prompt, each key once the one before has
    // shown up (the terminal types letters in the other case, which the
    // monitor takes either way), then Return.
    bool type_line(const std::string &line) {
        std::string typed = "*";
        for (char c : line) {
            tmux(std::string("send-keys -l '") + c + "'");
            typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (c == ' ') {  // the captured screen drops trailing blanks: give it time
                std::this_thread::sleep_for(200ms);
                continue;
            }
            if (!eventually([&] { return lower(screen()).find(typed) != std::string::npos; }))
                return false;
        }
        key("Enter");
        return true;
    }
    void key(const std::string &name) {
        tmux("send-keys " + name);
        std::this_thread::sleep_for(150ms);
    }
    static std::string lower(std::string text) {
        for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    bool finished() {
        return eventually(
            [&] { return fs::exists(dir_ / "finished") && !read_file(dir_ / "finished").empty(); });
    }
    int exit_status() { return std::atoi(read_file(dir_ / "finished").c_str()); }

private:
    int tmux(const std::string &arguments) {
        return std::system(("tmux -L " + socket_ + " " + arguments + " 2>/dev/null").c_str());
    }
    fs::path dir_;
    std::string socket_;
    static inline int count_ = 0;
};

struct TerminalCase {
    const char *name;
    const char *rom;
    const char *cpu;
    const char *image;
    const char *started_from;
    bool iie;
    const char *boot_command;  // the monitor's PR#n for the card the image is in
};
void PrintTo(const TerminalCase &c, std::ostream *out) { *out << c.name; }

class DemoOnTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(DemoOnTerminal, MenuPrinterCounterAndReset) {
    const auto &c = GetParam();
    RunDir run;
    run.configure("quillon", c.rom, c.cpu, c.image);
    {
        Terminal terminal(run.path);
        terminal.start();
        const bool started = eventually([&] {
            return terminal.screen().find("THIS DISK HAS BEEN STARTED 1 TIME.") !=
                       std::string::npos ||
                   fs::exists(run.path / "finished");
        });
        const std::string errors = read_file(run.path / "stderr.txt");
        ASSERT_TRUE(started && terminal.screen().find("THIS DISK HAS BEEN STARTED 1 TIME.") !=
                                   std::string::npos)
            << terminal.screen() << errors;
        EXPECT_NE(terminal.screen().find(c.started_from), std::string::npos);
        EXPECT_NE(terminal.screen().find("4  PRINT A PAGE ON THE PRINTER"), std::string::npos);

        terminal.type("4");
        ASSERT_TRUE(terminal.shows("DONE: THE PAGE IS IN THE PRINTER'S FILE."))
            << terminal.screen();
        terminal.type(" ");
        ASSERT_TRUE(terminal.shows("CHOOSE:")) << terminal.screen();

        terminal.type("1");
        ASSERT_TRUE(terminal.shows("NORMAL TEXT, INVERSE TEXT")) << terminal.screen();
        terminal.type(" ");
        ASSERT_TRUE(terminal.shows("CHOOSE:"));

        if (c.iie) {
            terminal.type("5");
            ASSERT_TRUE(terminal.shows(
                "80 COLUMNS: EVEN COLUMNS LIVE IN AUXILIARY MEMORY, ODD ONES IN MAIN MEMORY."))
                << terminal.screen();
            terminal.type(" ");
            ASSERT_TRUE(terminal.shows("CHOOSE:")) << terminal.screen();
        }

        // The ROM's own graphics routines; on the IIe the picture goes
        // through auxiliary memory and back.
        terminal.type("7");
        ASSERT_TRUE(terminal.shows("DRAWN BY THE ROM: HPLOT, HLIN AND DRAW")) << terminal.screen();
        if (c.iie) {
            ASSERT_TRUE(terminal.shows("A KEY COPIES IT TO AUXILIARY MEMORY."))
                << terminal.screen();
            terminal.type(" ");
            ASSERT_TRUE(terminal.shows("THE PICTURE IS IN AUXILIARY MEMORY NOW."))
                << terminal.screen();
            terminal.type(" ");
            ASSERT_TRUE(terminal.shows("BACK FROM AUXILIARY MEMORY.")) << terminal.screen();
        }
        ASSERT_TRUE(terminal.shows("PRESS A KEY FOR THE MENU.")) << terminal.screen();
        terminal.type(" ");
        ASSERT_TRUE(terminal.shows("CHOOSE:")) << terminal.screen();

        // Ctrl+F12: the monitor, with the menu still on the screen above it.
        terminal.key("C-F12");
        ASSERT_TRUE(eventually([&] {
            const std::string s = terminal.screen();
            return s.find("\n*") != std::string::npos &&
                   s.find("2  LOW-RESOLUTION COLOURS") != std::string::npos;
        })) << terminal.screen();
        ASSERT_TRUE(terminal.type_line("300:A9 C1 20 ED FD 60")) << terminal.screen();
        ASSERT_TRUE(terminal.type_line("300L")) << terminal.screen();
        ASSERT_TRUE(terminal.shows("0302-  20 ED FD  JSR $FDED")) << terminal.screen();

        terminal.key("M-F4");
        ASSERT_TRUE(terminal.finished());
        EXPECT_EQ(terminal.exit_status(), 0) << read_file(run.path / "stderr.txt");
    }
    const std::string page = read_file(run.path / "printer.txt");
    EXPECT_NE(page.find("TESSARY DEMONSTRATION PAGE\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("THE DISK HAS BEEN STARTED 1 TIME.\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find(" 12 SQUARED IS 144\r\n"), std::string::npos) << page;
    // Single-spaced, as the run configuration prints (the card adds no line
    // feed of its own there).
    EXPECT_EQ(page.find("\n\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("\r\r"), std::string::npos) << page;
    EXPECT_EQ(counter_on(run.path / c.image), 1);

    {
        Terminal terminal(run.path);
        fs::remove(run.path / "finished");
        terminal.start();
        ASSERT_TRUE(terminal.shows("THIS DISK HAS BEEN STARTED 2 TIMES.")) << terminal.screen();
        // Booting again by PR#n from the monitor starts the demo once: it takes
        // the output hook back from the card before it prints.
        terminal.key("C-F12");
        ASSERT_TRUE(terminal.shows("\n*")) << terminal.screen();
        ASSERT_TRUE(terminal.type_line(c.boot_command)) << terminal.screen();
        ASSERT_TRUE(terminal.shows("THIS DISK HAS BEEN STARTED 3 TIMES.")) << terminal.screen();
        terminal.key("M-F4");
        ASSERT_TRUE(terminal.finished());
    }
    EXPECT_EQ(counter_on(run.path / c.image), 3);
}

const TerminalCase kTerminalCases[] = {
    {"IIeDisk", "tessary-iie.rom", "cpu65c02", "tessary-demo.dsk",
     "STARTED FROM\nTHE DISK II IN SLOT 6", true, "6P"},
    {"IIPlusDisk", "tessary-iiplus.rom", "cpu6502", "tessary-demo.dsk",
     "STARTED FROM\nTHE DISK II IN SLOT 6", false, "6P"},
    {"IIPlusBlocks", "tessary-iiplus.rom", "cpu6502", "tessary-demo.hdv",
     "STARTED FROM\nTHE MASS STORAGE CARD IN SLOT 7", false, "7P"},
};
INSTANTIATE_TEST_SUITE_P(Images, DemoOnTerminal, ::testing::ValuesIn(kTerminalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The SDL consoles take no keys from a test, so the demo is left to count its
// start and the host is stopped with SIGTERM once the count is on the image.
struct WindowCase {
    const char *name;
    const char *console;
    const char *rom;
    const char *cpu;
    const char *image;
};
void PrintTo(const WindowCase &c, std::ostream *out) { *out << c.name; }

class DemoInWindow : public ::testing::TestWithParam<WindowCase> {};

pid_t start_host(const fs::path &dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::freopen("stdout.txt", "w", stdout);
        std::freopen("stderr.txt", "w", stderr);
        const std::string program = (kBuild / "tessary").string();
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

TEST_P(DemoInWindow, CountsEveryStart) {
    const auto &c = GetParam();
    RunDir run;
    run.configure(c.console, c.rom, c.cpu, c.image);
    for (int start = 1; start <= 2; ++start) {
        const pid_t host = start_host(run.path);
        ASSERT_GT(host, 0);
        const bool counted = eventually([&] { return counter_on(run.path / c.image) == start; });
        kill(host, SIGTERM);
        int status = 0;
        waitpid(host, &status, 0);
        ASSERT_TRUE(counted) << "start " << start << ": counter " << counter_on(run.path / c.image)
                             << "\n"
                             << read_file(run.path / "stderr.txt");
    }
}

const WindowCase kWindowCases[] = {
    {"LanternBlocks", "lantern", "tessary-iiplus.rom", "cpu6502", "tessary-demo.hdv"},
    {"GlimmerDisk", "glimmer", "tessary-iie.rom", "cpu65c02", "tessary-demo.dsk"},
};
INSTANTIATE_TEST_SUITE_P(Images, DemoInWindow, ::testing::ValuesIn(kWindowCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
