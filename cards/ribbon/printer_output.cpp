// The printer's output file: appended to, never truncated. Printed bytes
// collect in the card's own buffer and go out with one write(2) when it
// fills, at reset, when the dialog closes and at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "printer_card.h"

namespace ribbon {

namespace {

void report(const char *text) {
    std::fprintf(stderr, "ribbon: %s\n", text);
    if (card.show_failure) card.show_failure(text);
}

// Nobody at the other end of a FIFO (or a reader that stopped reading): the
// machine must not wait for one.
bool nobody_reads(int error) { return error == ENXIO || error == EAGAIN || error == EPIPE; }

void report_write_failure(int error) {
    char text[kNameMax + 160];
    if (nobody_reads(error)) {
        std::snprintf(text, sizeof text, "nobody reads from '%s'; printed text is dropped",
                      card.lpt_file);
    } else {
        std::snprintf(text, sizeof text, "could not write to '%s': %s; printed text is lost",
                      card.lpt_file, std::strerror(error));
    }
    report(text);
}

}  // namespace

void open_output() {
    card.output = -1;
    card.pending_count = 0;
    card.failure_reported = false;
    card.bytes_lost = 0;
    char text[kNameMax + 160];
    if (card.lpt_file[0] == '\0') {
        report("no printer file named; printed text is dropped");
        return;
    }
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of
    // holding the machine, and a full one later refuses bytes (EAGAIN).
    int file = open(card.lpt_file,
                    O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0) {
        int error = errno;
        if (nobody_reads(error)) {
            std::snprintf(text, sizeof text, "nobody reads from '%s'; printed text is dropped",
                          card.lpt_file);
        } else {
            std::snprintf(text, sizeof text,
                          "cannot open printer file '%s': %s; printed text is dropped",
                          card.lpt_file, error == EISDIR ? "is a directory" : std::strerror(error));
        }
        report(text);
        card.failure_reported = true;
        return;
    }
    card.output = file;
}

void print_byte(uint8_t c) {
    if (card.output < 0) return;
    card.pending[card.pending_count++] = c;
    if (card.pending_count == kPendingMax) flush_output();
}

bool flush_output() {
    if (card.output < 0) return true;
    int done = 0;
    while (done < card.pending_count) {
        ssize_t put = write(card.output, card.pending + done, card.pending_count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            int error = put < 0 ? errno : EIO;
            card.bytes_lost += card.pending_count - done;
            card.pending_count = 0;
            if (!card.failure_reported) report_write_failure(error);
            card.failure_reported = true;
            return false;
        }
        done += static_cast<int>(put);
    }
    card.pending_count = 0;
    return true;
}

void close_output() {
    if (card.output < 0) return;
    flush_output();
    if (close(card.output) != 0 && !card.failure_reported) {
        report_write_failure(errno);
        card.failure_reported = true;
    }
    card.output = -1;
    if (card.bytes_lost > 0) {
        char text[kNameMax + 160];
        std::snprintf(text, sizeof text, "%ld printed byte%s lost in all on '%s'", card.bytes_lost,
                      card.bytes_lost == 1 ? "" : "s", card.lpt_file);
        report(text);
    }
    card.bytes_lost = 0;
}

}  // namespace ribbon
