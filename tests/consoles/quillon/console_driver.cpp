// Stands in for the host around the real quillon.so, on a real terminal.
//
//   quillon_console_driver <module> <command fifo> <reply fifo>
//
// Reads one command a line from the command fifo and answers each with one
// line on the reply fifo, so a test can drive the console step by step while
// the terminal (tmux) shows what it draws. "sync N" runs the console until it
// has shown what it drew and then sets the terminal title to "sync-N": once
// the terminal shows that title it has also shown everything before it.
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <ncurses.h>

#include "tessary/plugin.h"
#ifdef QUILLON_REAL_DIALOG
#include "platform/dialog_terminal.h"
#endif
#include <sys/ioctl.h>

namespace {

struct Console {
    tty_init_fn init;
    tty_deinit_fn deinit;
    tty_loop_fn loop;
    tty_in_fn in;
    tty_out_fn out;
    tty_write_fn write;
    tty_iie_fn iie;
    uint8_t *key;
    module_state_size_fn statesize;  // optional: null when the module has none
    module_state_save_fn statesave;
    module_state_load_fn stateload;
};

Console console;
MachineState machine;
std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);

void *symbol(void *library, const char *name) {
    void *found = dlsym(library, name);
    if (!found) {
        std::fprintf(stderr, "driver: no %s\n", name);
        std::exit(2);
    }
    return found;
}

void load(const char *path) {
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "driver: %s\n", dlerror());
        std::exit(2);
    }
    console.init = reinterpret_cast<tty_init_fn>(symbol(library, "ttywin_ttyinit"));
    console.deinit = reinterpret_cast<tty_deinit_fn>(symbol(library, "ttywin_ttydeinit"));
    console.loop = reinterpret_cast<tty_loop_fn>(symbol(library, "ttywin_ttyloop"));
    console.in = reinterpret_cast<tty_in_fn>(symbol(library, "ttywin_ttyin"));
    console.out = reinterpret_cast<tty_out_fn>(symbol(library, "ttywin_ttyout"));
    console.write = reinterpret_cast<tty_write_fn>(symbol(library, "ttywin_ttywrite"));
    console.iie = reinterpret_cast<tty_iie_fn>(symbol(library, "ttywin_ttyiie"));
    console.key = static_cast<uint8_t *>(symbol(library, "ttywin_ttykey"));
    console.statesize = reinterpret_cast<module_state_size_fn>(dlsym(library, "ttywin_statesize"));
    console.statesave = reinterpret_cast<module_state_save_fn>(dlsym(library, "ttywin_statesave"));
    console.stateload = reinterpret_cast<module_state_load_fn>(dlsym(library, "ttywin_stateload"));
}

// "save": the console's state as hex digits; "load <hex>": statesave's bytes
// back, answered with stateload's result.
std::string save_state() {
    if (!console.statesize || !console.statesave) return "none";
    std::vector<uint8_t> bytes(static_cast<size_t>(console.statesize()));
    if (console.statesave(bytes.data(), static_cast<int>(bytes.size())) != 0) return "failed";
    std::string text;
    for (uint8_t b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

std::string load_state(const std::string &hex) {
    if (!console.stateload) return "none";
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return std::to_string(console.stateload(bytes.data(), static_cast<int>(bytes.size())));
}

// The terminal modes that matter to the user's shell, as one line.
std::string terminal_modes() {
    struct termios t;
    if (tcgetattr(0, &t) != 0) return "none";
    char text[256];
    std::snprintf(text, sizeof text, "i%x o%x c%x l%x min%d time%d intr%d", t.c_iflag, t.c_oflag,
                  t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME], t.c_cc[VINTR]);
    return text;
}

uint8_t *field(const char *name) {
    static const struct {
        const char *name;
        uint8_t MachineState::*member;
    } fields[] = {
        {"store80", &MachineState::store80},       {"col80", &MachineState::col80},
        {"altcharset", &MachineState::altcharset}, {"dhires", &MachineState::dhires},
        {"open_apple", &MachineState::open_apple}, {"solid_apple", &MachineState::solid_apple},
    };
    for (const auto &f : fields)
        if (std::strcmp(f.name, name) == 0) return &(machine.*f.member);
    return nullptr;
}

// Runs ttyloop until a key reaches the latch or a command comes, as the host
// would between frames; gives up after ten seconds.
std::string wait_for_key() {
    const time_t give_up = time(nullptr) + 10;
    for (long calls = 0;; ++calls) {
        const int command = console.loop();
        if (command != 0 || (*console.key & 0x80)) {
            char text[128];
            std::snprintf(text, sizeof text, "command=%d latch=%02X open=%02X solid=%02X", command,
                          *console.key, machine.open_apple, machine.solid_apple);
            console.in(0x10);
            return text;
        }
        if (calls % 262 == 0) {
            if (time(nullptr) > give_up) return "timeout";
            usleep(1000);
        }
    }
}

// A card's configuration dialog on the same terminal: a screen of its own,
// drawn, put away again, then SIGWINCH so the console takes the terminal back.
void run_foreign_screen() {
#ifdef QUILLON_REAL_DIALOG
    if (!terminal_session_begin()) return;
    mvaddstr(3, 3, "A DIALOG WAS HERE");
    refresh();
    terminal_session_end();
#else
    SCREEN *ours = set_term(nullptr);
    set_term(ours);
    static SCREEN *dialog =
        newterm(nullptr, stdout, stdin);  // kept: delscreen frees every screen's windows
    set_term(dialog);
    mvaddstr(3, 3, "A DIALOG WAS HERE");
    refresh();
    if (!ours) endwin();  // nobody else on the terminal: give it back
    set_term(ours);
    std::raise(SIGWINCH);
#endif
}

std::string run(const std::string &line) {
    char verb[32] = "";
    char word[64] = "";
    unsigned a = 0, b = 0, c = 0;
    std::sscanf(line.c_str(), "%31s", verb);
    const std::string command = verb;
    if (command == "print") {
        std::printf("%s\r\n", line.c_str() + 6);
        std::fflush(stdout);
        return "ok";
    }
    if (command == "complain") {  // a card's message on standard error
        std::fprintf(stderr, "%s\n", line.c_str() + 9);
        return "ok";
    }
    if (command == "init") {
        std::sscanf(line.c_str(), "init %u", &a);
        machine = MachineState{};
        machine.iie = static_cast<uint8_t>(a);
        machine.memory = memory.data();
        console.init(&machine);
        return "ok";
    }
    if (command == "poke") {  // poke <address hex> <value hex>: through the display filter
        std::sscanf(line.c_str(), "poke %x %x", &a, &b);
        memory[a] = static_cast<uint8_t>(b);
        console.write(static_cast<int>(a), static_cast<int>(b));
        return "ok";
    }
    if (command == "fill") {  // fill <address hex> <count hex> <value hex>
        std::sscanf(line.c_str(), "fill %x %x %x", &a, &b, &c);
        for (unsigned i = 0; i < b; ++i) {
            memory[a + i] = static_cast<uint8_t>(c);
            console.write(static_cast<int>(a + i), static_cast<int>(c));
        }
        return "ok";
    }
    if (command == "in") {
        std::sscanf(line.c_str(), "in %x", &a);
        return std::to_string(console.in(static_cast<int>(a)));
    }
    if (command == "out") {
        std::sscanf(line.c_str(), "out %x", &a);
        console.out(static_cast<int>(a), 0);
        return "ok";
    }
    if (command == "set") {  // set <field> <value hex>, then ttyiie as the host does
        std::sscanf(line.c_str(), "set %63s %x", word, &a);
        uint8_t *f = field(word);
        if (!f) return "no such field";
        *f = static_cast<uint8_t>(a);
        console.iie();
        return "ok";
    }
    if (command == "state") {
        char text[128];
        std::snprintf(text, sizeof text, "text=%d mixed=%d page2=%d hires=%d open=%02X solid=%02X",
                      machine.text, machine.mixed, machine.page2, machine.hires, machine.open_apple,
                      machine.solid_apple);
        return text;
    }
    if (command == "loop") {
        std::sscanf(line.c_str(), "loop %u", &a);
        int first = 0;
        for (unsigned i = 0; i < a; ++i)
            if (const int r = console.loop(); r != 0 && first == 0) first = r;
        return std::to_string(first);
    }
    if (command == "key") return wait_for_key();
    if (command == "sync") {
        // The console shows what it drew within a frame of calls.
        for (int i = 0; i < 262; ++i) console.loop();
        // Straight to the terminal: the console holds back standard output.
        if (FILE *tty = std::fopen("/dev/tty", "w")) {
            std::fprintf(tty, "\033]2;sync-%s\007", line.c_str() + 5);
            std::fclose(tty);
        }
        return "ok";
    }
    if (command == "modes") return terminal_modes();
    if (command == "size") {
        struct winsize size {};
        ioctl(0, TIOCGWINSZ, &size);  // standard output is held while the console runs
        return std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row);
    }
    if (command == "winch") {
        std::raise(SIGWINCH);
        return "ok";
    }
    if (command == "dialog") {
        run_foreign_screen();
        return "ok";
    }
    if (command == "save") return save_state();
    if (command == "load") return load_state(line.size() > 5 ? line.substr(5) : "");
    if (command == "deinit") {
        console.deinit();
        return "ok";
    }
    return "unknown " + command;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <module> <command fifo> <reply fifo>\n", argv[0]);
        return 2;
    }
    load(argv[1]);
    FILE *commands = std::fopen(argv[2], "r");
    FILE *replies = std::fopen(argv[3], "w");
    if (!commands || !replies) return 2;
    char line[512];
    while (std::fgets(line, sizeof line, commands)) {
        line[std::strcspn(line, "\n")] = '\0';
        if (std::strcmp(line, "quit") == 0) break;
        std::fprintf(replies, "%s\n", run(line).c_str());
        std::fflush(replies);
    }
    return 0;
}
