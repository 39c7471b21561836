// The drives' image names in section "twindrive" of the configuration file:
// read when the card starts, written back, changed or not, when it stops.
#include <strings.h>

#include <cerrno>
#include <cstring>

#include "disk_state.h"
#include "platform/profile.h"
#include "platform/regular_file.h"

namespace spindle {

namespace {

constexpr const char *kSection = "twindrive";
constexpr const char *kKeys[kDriveCount] = {"Drive1", "Drive2"};
constexpr const char *kDefaultNames[kDriveCount] = {"disk6a.dsk", "disk6b.dsk"};
constexpr int kProfileValueSize = 256;
constexpr std::size_t kLineSize = 4096;

char *trim(char *text) {
    while (*text == ' ' || *text == '\t') ++text;
    char *end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    *end = '\0';
    return text;
}

// Profile values stop at 255 characters, names at 259: for a value that
// reached the first limit, the whole value as the file has it (quotes
// removed as the profile reader removes them) when it fits `out`. Returns
// its length, or -1 when the key is not found.
long whole_value(const char *key, char *out, std::size_t out_size) {
    std::FILE *file = fopen_regular_file(g_spindle.config_path, "rb", nullptr);
    if (!file) return -1;
    static char line[kLineSize];
    bool in_section = false;
    long length = -1;
    while (length < 0 && std::fgets(line, sizeof line, file)) {
        bool whole_line = std::strchr(line, '\n') || std::feof(file);
        char *text = trim(line);
        if (*text == '[') {
            char *close = std::strchr(text, ']');
            if (close) *close = '\0';
            in_section = strcasecmp(trim(text + 1), kSection) == 0;
            continue;
        }
        char *equals = std::strchr(text, '=');
        if (!in_section || !equals || *text == ';' || *text == '#') continue;
        *equals = '\0';
        if (strcasecmp(trim(text), key) != 0) continue;
        if (!whole_line) {
            length = kLineSize;  // longer than any name
            break;
        }
        char *value = trim(equals + 1);
        std::size_t n = std::strlen(value);
        if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) {
            ++value;
            n -= 2;
        }
        length = static_cast<long>(n);
        if (n < out_size) {
            std::memcpy(out, value, n);
            out[n] = '\0';
        }
    }
    (void)std::fclose(file);  // read only: nothing to lose
    return length;
}

}  // namespace

void read_drive_names() {
    if (!profile_config_path(g_spindle.config_path, sizeof g_spindle.config_path))
        g_spindle.config_path[0] = '\0';
    for (int d = 0; d < kDriveCount; ++d) {
        g_spindle.name_refused[d] = false;
        char value[kProfileValueSize];
        // A key present but empty leaves the name empty: the drive starts empty.
        std::size_t length = profile_get_string(kSection, kKeys[d], kDefaultNames[d], value,
                                                sizeof value, g_spindle.config_path);
        if (length == 0) continue;
        if (length < kProfileValueSize - 1) {
            std::memcpy(g_spindle.drive_names[d], value, length + 1);
            continue;
        }
        // At the profile's limit: take the whole name, or refuse it whole.
        if (whole_value(kKeys[d], g_spindle.drive_names[d], kNameSize) >= kNameSize) {
            g_spindle.drive_names[d][0] = '\0';
            g_spindle.name_refused[d] = true;
            std::fprintf(stderr,
                         "Disk ][: drive %d: the name in %s is longer than %d characters; the "
                         "drive is empty\n",
                         d + 1, kKeys[d], kNameSize - 1);
        }
    }
}

void save_drive_names() {
    if (g_spindle.config_path[0] == '\0') {
        std::fprintf(stderr, "Disk ][: the current directory is unknown; drive names not saved\n");
        return;
    }
    for (int d = 0; d < kDriveCount; ++d) {
        // A refused name stays in the file as the user wrote it.
        if (g_spindle.name_refused[d]) continue;
        if (!profile_write_string(kSection, kKeys[d], g_spindle.drive_names[d],
                                  g_spindle.config_path)) {
            std::fprintf(stderr, "Disk ][: could not save %s to %s: %s\n", kKeys[d],
                         g_spindle.config_path, std::strerror(errno));
        }
    }
}

}  // namespace spindle
