/*
 * Starts the quillon console driver inside a tmux terminal of the given size and talks to it
 * through two named fifos in a fresh temporary directory. Commands go out one line at a time, and
 * each command is answered by one reply line. send writes a command and waits for its line,
 * keeping any extra bytes for the next call. sync adds a terminal-title handshake so that later
 * screen reads reflect everything drawn. The destructor asks the driver to quit, closes the fifos,
 * stops the terminal and deletes the directory.
 */
#include "console_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace quillon_test {

ConsoleSession::ConsoleSession(int columns, int rows, const std::string &term,
                               const std::string &environment)
    : directory_(make_temp_dir()) {
    const std::string command_path = directory_ + "/commands";
    const std::string reply_path = directory_ + "/replies";
    mkfifo(command_path.c_str(), 0600);
    mkfifo(reply_path.c_str(), 0600);
    terminal_ =
        std::make_unique<TmuxTerminal>(environment + " " + QUILLON_DRIVER + " " + QUILLON_MODULE +
                                           " " + command_path + " " + reply_path,
                                       columns, rows, term);
    // The driver opens the command fifo first; without it nobody is there to
    // write to, so wait for it rather than block.
    const time_t give_up = time(nullptr) + 10;
    // Opening a fifo for writing with O_NONBLOCK fails with ENXIO until a reader has opened it, so
    // this retries every 5 ms for up to 10 s.
    while ((commands_ = open(command_path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (errno != ENXIO || time(nullptr) > give_up)
            throw std::runtime_error("the console driver did not start");
        usleep(5000);
    }
    // Clears O_NONBLOCK so that later command writes block rather than fail.
    fcntl(commands_, F_SETFL, 0);
    // Opening the read end with O_NONBLOCK succeeds even before the driver has opened its writing
    // end. Waiting is left to poll in send.
    replies_ = open(reply_path.c_str(), O_RDONLY | O_NONBLOCK);
}

ConsoleSession::~ConsoleSession() {
    if (commands_ >= 0) {
        (void)!write(commands_, "quit\n", 5);
        close(commands_);
    }
    if (replies_ >= 0) close(replies_);
    terminal_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string ConsoleSession::send(const std::string &command) {
    const std::string line = command + "\n";
    if (write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return "<driver gone>";
    const time_t give_up = time(nullptr) + 15;
    for (;;) {
        // A reply read earlier may already be buffered in pending_.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string reply = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return reply;
        }
        struct pollfd wait = {replies_, POLLIN, 0};
        if (time(nullptr) > give_up) return "<no reply>";
        if (poll(&wait, 1, 100) <= 0) {
            // Each 100 ms poll timeout checks that the pane is still alive, so a crashed driver is
            // reported at once instead of after 15 s.
            if (terminal_->query("#{pane_dead}") != "0")  // dead, or the pane and server gone
                return "<driver gone>";
            continue;
        }
        char buffer[512];
        const ssize_t got = read(replies_, buffer, sizeof buffer);
        if (got > 0)
            pending_.append(buffer, static_cast<size_t>(got));
        else if (got == 0 && (wait.revents & POLLHUP))
            usleep(10000);  // the driver has not opened its end yet, or has gone
    }
}

void ConsoleSession::sync() {
    const std::string n = std::to_string(++syncs_);
    send("sync " + n);
    // Once tmux shows this title, it has also shown everything the driver drew before it.
    if (!terminal_->wait_for_title("sync-" + n))
        throw std::runtime_error("the terminal never showed sync " + n);
}

ShownCell ConsoleSession::cell(int column, int row) {
    const auto rows = terminal_->screen();
    // A position outside the screen returns a blank cell with -2 in place of its numbers, not an
    // error.
    if (row >= static_cast<int>(rows.size()) || column >= static_cast<int>(rows[row].size()))
        return {"", -2, -2, false, false};
    return rows[row][column];
}

}  // namespace quillon_test
