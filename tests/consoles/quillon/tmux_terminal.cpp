/*
 * Gives the console tests a real terminal by driving a tmux server of their own through its
 * command line. Each operation builds a tmux command line in tmux(), which runs it through sh with
 * run_command and returns whatever it printed. Arguments pass through quote so sh sees them as
 * single words. screen() reads the pane back with its escapes and keeps a running style that each
 * printed character copies, and row_text joins one of those rows. The waits poll every 5 ms until
 * a condition holds or about 30 seconds pass.
 */
#include "tmux_terminal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace quillon_test {

namespace {

// Wraps the text in single quotes for sh and turns each embedded quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string quote(const std::string &text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

template <typename Condition>
bool wait_until(Condition condition) {
    // time() counts whole seconds, so the give-up point lands between 30 and 31 seconds after the
    // first check.
    const time_t give_up = time(nullptr) + 30;  // generous: sanitizer builds start and stop slowly
    while (!condition()) {
        if (time(nullptr) > give_up) return false;
        usleep(5000);
    }
    return true;
}

// Applies one SGR sequence ("38;5;250" etc.) to the current cell style.
void apply_sgr(const std::string &parameters, ShownCell &style) {
    // Splits on ';' or ':' and appends one ';' so the last number is flushed; an empty field
    // counts as 0, so "" gives [0], a full reset, and "38;5;250" gives [38, 5, 250].
    std::vector<int> numbers;
    std::string current;
    for (char c : parameters + ";") {
        if (c == ';' || c == ':') {
            numbers.push_back(current.empty() ? 0 : std::stoi(current));
            current.clear();
        } else {
            current += c;
        }
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) {
            style.foreground = style.background = -1;
            style.bold = style.reverse = false;
        } else if (n == 1) {
            style.bold = true;
        } else if (n == 22) {
            style.bold = false;
        } else if (n == 7) {
            style.reverse = true;
        } else if (n == 27) {
            style.reverse = false;
        } else if (n >= 30 && n <= 37) {
            style.foreground = n - 30;
        } else if (n >= 90 && n <= 97) {
            // The bright forms map onto indexes 8 to 15: 91 gives foreground 9 and 103 gives
            // background 11.
            style.foreground = n - 90 + 8;
        } else if (n >= 40 && n <= 47) {
            style.background = n - 40;
        } else if (n >= 100 && n <= 107) {
            style.background = n - 100 + 8;
        } else if (n == 39) {
            style.foreground = -1;
        } else if (n == 49) {
            style.background = -1;
        } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
            (n == 38 ? style.foreground : style.background) = numbers[i + 2];
            i += 2;
        } else if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
            (n == 38 ? style.foreground : style.background) =
                kDirectColour | numbers[i + 2] << 16 | numbers[i + 3] << 8 | numbers[i + 4];
            i += 4;
        }
    }
}

}  // namespace

std::string run_command(const std::string &command) {
    // Returns an empty string when popen fails; pclose waits for the command, and its exit status
    // is dropped.
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
    return output;
}

std::string make_temp_dir() {
    char pattern[] = "/tmp/quillon-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) throw std::runtime_error("mkdtemp failed");
    return made;
}

TmuxTerminal::TmuxTerminal(const std::string &command, int columns, int rows,
                           const std::string &term)
    : directory_(make_temp_dir()), socket_(directory_ + "/tmux.sock") {
    // No user configuration. When the program ends the server ends with it,
    // so a test that dies leaves no server behind.
    tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " " + quote("env TERM=" + term + " LANG=C.UTF-8 " + command));
    tmux("set-option -g status off");
    // With escape-time 0, tmux passes a lone Escape to the pane at once instead of waiting to see
    // whether a sequence follows.
    tmux("set-option -g escape-time 0");
}

TmuxTerminal::~TmuxTerminal() {
    // remove_all is given an error_code, so a failure to delete the directory cannot throw from
    // the destructor.
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string TmuxTerminal::tmux(const std::string &arguments) {
    // A test run from inside tmux must not talk to the user's own server.
    return run_command("env -u TMUX -u TMUX_PANE tmux -S " + quote(socket_) + " " + arguments +
                       " 2>/dev/null");
}

void TmuxTerminal::send_keys(const std::string &keys) { tmux("send-keys -t 0 " + keys); }
void TmuxTerminal::send_text(const std::string &text) { tmux("send-keys -t 0 -l " + quote(text)); }
void TmuxTerminal::resize(int columns, int rows) {
    tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxTerminal::query(const std::string &format) {
    std::string answer = tmux("display-message -p -t 0 " + quote(format));
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

bool TmuxTerminal::wait_for_title(const std::string &title) {
    return wait_until([&] { return query("#{pane_title}") == title; });
}

bool TmuxTerminal::wait_for_text(const std::string &text) {
    return wait_until([&] { return tmux("capture-pane -p -t 0").find(text) != std::string::npos; });
}

std::vector<std::vector<ShownCell>> TmuxTerminal::screen() {
    // -e keeps the colour escapes and -N keeps trailing spaces, so cell positions match the pane's
    // columns.
    const std::string captured = tmux("capture-pane -p -e -N -t 0");
    std::vector<std::vector<ShownCell>> rows(1);
    ShownCell style{"", -1, -1, false, false};
    for (size_t i = 0; i < captured.size();) {
        const unsigned char c = static_cast<unsigned char>(captured[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
            size_t end = i + 2;
            while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E))
                ++end;
            if (end < captured.size() && captured[end] == 'm')
                apply_sgr(captured.substr(i + 2, end - i - 2), style);
            i = end + 1;
        } else if (c == 0x1B) {
            i += 2;  // other escapes: nothing that changes a cell
        } else {
            // The UTF-8 length comes from the lead byte, so 0xE2 starts a three-byte character;
            // each character becomes one cell.
            size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ShownCell cell = style;
            cell.text = captured.substr(i, length);
            rows.back().push_back(cell);
            i += length;
        }
    }
    // Output ending in a newline leaves an empty last row, which is dropped.
    if (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

std::string TmuxTerminal::row_text(int row) {
    const auto rows = screen();
    std::string text;
    // A row past the captured ones gives an empty string.
    if (row < static_cast<int>(rows.size()))
        for (const ShownCell &cell : rows[row]) text += cell.text;
    return text;
}

}  // namespace quillon_test
