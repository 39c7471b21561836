// The printer's output file: appended to, never truncated.
#include <cerrno>
#include <cstring>

#include "printer_card.h"

namespace ribbon {

void open_output() {
    card.output = nullptr;
    if (card.lpt_file[0] == '\0') {
        std::fprintf(stderr, "ribbon: no printer file named; printed text is dropped\n");
        return;
    }
    card.output = std::fopen(card.lpt_file, "ab");
    if (card.output == nullptr) {
        std::fprintf(stderr, "ribbon: cannot open printer file '%s': %s; printed text is dropped\n",
                     card.lpt_file, std::strerror(errno));
    }
}

void close_output() {
    if (card.output == nullptr) return;
    std::fclose(card.output);
    card.output = nullptr;
}

}  // namespace ribbon
