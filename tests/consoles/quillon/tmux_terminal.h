// A real terminal for the console tests: a tmux server of the test's own
// (socket in the test's temp dir), one pane running the console driver, and
// the pane's screen read back cell by cell with colours.
#pragma once

#include <string>
#include <vector>

namespace quillon_test {

// A colour given as red, green and blue: this flag | 0xRRGGBB.
inline constexpr int kDirectColour = 0x1000000;

struct ShownCell {
    std::string text;  // one character, UTF-8
    int foreground;    // 256-colour index, or kDirectColour | RGB; -1 the terminal's default
    int background;
    bool bold;
    bool reverse;
};

class TmuxTerminal {
public:
    // Starts `command` (run by sh) in a pane of columns x rows.
    TmuxTerminal(const std::string &command, int columns, int rows,
                 const std::string &term = "tmux-256color");
    ~TmuxTerminal();
    TmuxTerminal(const TmuxTerminal &) = delete;
    TmuxTerminal &operator=(const TmuxTerminal &) = delete;

    const std::string &directory() const { return directory_; }

    // tmux send-keys: key names ("F1", "C-F12", "M-F4") or, literal, text.
    void send_keys(const std::string &keys);
    void send_text(const std::string &text);
    void resize(int columns, int rows);

    // Waits (up to ten seconds) until the pane's title is `title`.
    bool wait_for_title(const std::string &title);
    // Waits until `text` shows anywhere on the pane.
    bool wait_for_text(const std::string &text);

    std::vector<std::vector<ShownCell>> screen();
    std::string row_text(int row);
    std::string query(const std::string &format);  // tmux display -p

    std::string tmux(const std::string &arguments);

private:
    std::string directory_;
    std::string socket_;
};

// Runs a shell command and returns its standard output.
std::string run_command(const std::string &command);

std::string make_temp_dir();

}  // namespace quillon_test
