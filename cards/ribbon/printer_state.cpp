// The card's save state: the printer file's name and the line feed option.
// Between two accesses the card holds nothing else a program could see: the
// driver keeps its column and options in the slot's screen holes, which are
// the machine's memory. What was printed stays printed: saving writes out
// the text gathered so far, and a restore carries on appending to the file
// it names, opened again by name.
#include <cstring>

#include "cards/common/state_fields.h"
#include "printer_card.h"

namespace ribbon {

namespace {

constexpr char kTag[4] = {'L', 'P', 'T', ' '};
constexpr uint16_t kVersion = 1;
constexpr int kHeaderSize = card_state::kStateHeaderSize;

}  // namespace

int state_size() { return kHeaderSize + 2 + static_cast<int>(std::strlen(card.lpt_file)) + 1; }

int save_state(uint8_t *buffer, int size) {
    if (!buffer || size != state_size()) return TESSARY_FAIL;
    flush_output();
    std::size_t length = std::strlen(card.lpt_file);
    card_state::write_state_header(buffer, kTag, kVersion);
    buffer[6] = static_cast<uint8_t>(length);
    buffer[7] = static_cast<uint8_t>(length >> 8);
    std::memcpy(buffer + 8, card.lpt_file, length);
    buffer[8 + length] = card.add_linefeeds ? 1 : 0;
    return TESSARY_OK;
}

int load_state(const uint8_t *buffer, int size) {
    if (!card_state::state_header_matches(buffer, size, kTag, kVersion) || size < kHeaderSize + 3)
        return TESSARY_FAIL;
    std::size_t length = buffer[6] | buffer[7] << 8;
    if (length > static_cast<std::size_t>(kNameMax) ||
        size != static_cast<int>(kHeaderSize + 2 + length + 1))
        return TESSARY_FAIL;
    const uint8_t linefeeds = buffer[8 + length];
    if (linefeeds > 1 || std::memchr(buffer + 8, '\0', length)) return TESSARY_FAIL;
    char name[kNameMax + 1];
    std::memcpy(name, buffer + 8, length);
    name[length] = '\0';
    card.add_linefeeds = linefeeds != 0;
    if (std::strcmp(name, card.lpt_file) == 0) {
        flush_output();
        return TESSARY_OK;
    }
    // Another file: what this run printed goes to the old one first.
    close_output();
    std::memcpy(card.lpt_file, name, length + 1);
    open_output();
    return TESSARY_OK;
}

}  // namespace ribbon
