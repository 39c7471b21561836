// The real quillon.so in a tmux pane, driven by quillon_console_driver
// through two fifos: send() runs one driver command and returns its reply.
#pragma once

#include <memory>
#include <string>

#include "tmux_terminal.h"

namespace quillon_test {

class ConsoleSession {
public:
    // `environment`: more NAME=value words for the driver's environment.
    ConsoleSession(int columns = 100, int rows = 30, const std::string &term = "tmux-256color",
                   const std::string &environment = "");
    ~ConsoleSession();

    std::string send(const std::string &command);
    // Flushes the console and waits until the terminal has shown it.
    void sync();

    TmuxTerminal &terminal() { return *terminal_; }
    // The cell the console drew at (column, row).
    ShownCell cell(int column, int row);

private:
    std::string directory_;
    std::unique_ptr<TmuxTerminal> terminal_;
    int commands_ = -1;
    int replies_ = -1;
    std::string pending_;
    int syncs_ = 0;
};

}  // namespace quillon_test
