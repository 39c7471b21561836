// The profile reader and writer on arbitrary files. The input is
//   <mode> <section> \n <key> \n <value> \n <file contents>
// with mode '=' (write the value) or '-' (remove the key). After the write:
//   - the key reads back as written (or, removed, as missing);
//   - the byte-order mark, if any, is kept;
//   - outside the key's own line nothing changed: comparing the files line by
//     line, the writer replaced or removed at most one line, that one naming
//     the key, and added only the key's line, its section's header and blank
//     lines (a last line without an ending may gain one).
// Names and values are kept to the shapes the emulator writes; a value with
// blanks or quotes around it or over 255 bytes reads back changed by design.
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace {

std::string g_folder;
std::string g_path;

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

void remove_folder() { nftw(g_folder.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS); }

void make_folder() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessary-fuzz-profile-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_folder = name.data();
    g_path = g_folder + "/tessary.ini";
    std::atexit(remove_folder);
}

bool blank(char c) { return c == ' ' || c == '\t'; }

bool is_name(std::string_view s, std::string_view forbidden) {
    if (s.empty() || blank(s.front()) || blank(s.back())) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F || forbidden.find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

bool is_value(std::string_view s) {
    if (s.size() > 255) return false;
    if (!s.empty() && (blank(s.front()) || blank(s.back()))) return false;
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return false;
    for (char c : s)
        if (c == '\0' || c == '\r' || c == '\n') return false;
    return true;
}

bool take_line(std::string_view &rest, std::string_view &line) {
    std::size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) return false;
    line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    return true;
}

struct Line {
    std::string_view text;   // without "\n" or "\r\n"
    std::string_view whole;  // with it
};

std::vector<Line> lines_of(std::string_view s) {
    std::vector<Line> lines;
    while (!s.empty()) {
        std::size_t nl = s.find('\n');
        std::size_t end = nl == std::string_view::npos ? s.size() : nl + 1;
        Line line{s.substr(0, end), s.substr(0, end)};
        if (!line.text.empty() && line.text.back() == '\n') line.text.remove_suffix(1);
        if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
        lines.push_back(line);
        s.remove_prefix(end);
    }
    return lines;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// "  Key  = anything": a line that sets `key`.
bool names_key(std::string_view text, std::string_view key) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = text.substr(0, eq);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    return equal_ignoring_case(name, key);
}

std::string read_file(const std::string &path) {
    std::string content;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return content;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
    std::fclose(f);
    return content;
}

void write_file(const std::string &path, std::string_view content) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size() ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "profile round trip: %s\n", what);
    std::abort();
}

void check_unrelated_lines_kept(std::string_view before, std::string_view after,
                                std::string_view section, std::string_view key,
                                const std::string &new_line, bool removing) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    bool marked = before.substr(0, 3) == kMark;
    if (marked != (after.substr(0, 3) == kMark)) fail("the byte-order mark changed");
    if (marked) {
        before.remove_prefix(3);
        after.remove_prefix(3);
    }
    std::vector<Line> old_lines = lines_of(before), new_lines = lines_of(after);
    std::size_t head = 0;
    while (head < old_lines.size() && head < new_lines.size() &&
           old_lines[head].whole == new_lines[head].whole)
        ++head;
    std::size_t tail = 0;
    while (tail < old_lines.size() - head && tail < new_lines.size() - head &&
           old_lines[old_lines.size() - 1 - tail].whole ==
               new_lines[new_lines.size() - 1 - tail].whole)
        ++tail;
    std::size_t old_from = head, old_to = old_lines.size() - tail;
    std::size_t new_from = head, new_to = new_lines.size() - tail;

    // A last line without an ending (or cut off after its CR) that only
    // gained one is no change.
    if (old_to - old_from == 1 && old_to == old_lines.size() && new_to > new_from &&
        old_lines[old_from].whole.back() != '\n' &&
        new_lines[new_from].text == old_lines[old_from].text) {
        ++old_from;
        ++new_from;
    }
    if (old_to - old_from > 1) fail("more than one line was replaced or removed");
    if (old_to - old_from == 1 && !names_key(old_lines[old_from].text, key))
        fail("a line that does not set the key was replaced or removed");
    if (removing && new_to != new_from) fail("removing a key added lines");
    std::string header = "[" + std::string(section) + "]";
    for (std::size_t i = new_from; i < new_to; ++i) {
        std::string_view text = new_lines[i].text;
        if (text != new_line && text != header && !text.empty())
            fail("a line other than the key's was added");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    make_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    if (rest.empty() || (rest[0] != '=' && rest[0] != '-')) return 0;
    bool removing = rest[0] == '-';
    rest.remove_prefix(1);
    std::string_view section, key, value;
    if (!take_line(rest, section) || !take_line(rest, key) || !take_line(rest, value)) return 0;
    if (!is_name(section, "]") || !is_name(key, "=[];#") || !is_value(value)) return 0;

    write_file(g_path, rest);
    std::string s(section), k(key), v(value);
    // A tight buffer: the reader cuts the value to fit and ends it.
    std::vector<char> small(1 + size % 8);
    std::size_t got =
        profile_get_string(s.c_str(), k.c_str(), "", small.data(), small.size(), g_path.c_str());
    if (got >= small.size() || small[got] != '\0') fail("a value overran a small buffer");

    if (!profile_write_string(s.c_str(), k.c_str(), removing ? nullptr : v.c_str(), g_path.c_str()))
        fail("the write failed");

    char out[300];
    constexpr const char *kMissing = "\x01missing";
    std::size_t n =
        profile_get_string(s.c_str(), k.c_str(), kMissing, out, sizeof out, g_path.c_str());
    // A removed key may have a twin further down its section, which then reads.
    if (!removing && std::string(out, n) != v) fail("the value does not read back");
    check_unrelated_lines_kept(rest, read_file(g_path), section, key, k + "=" + v, removing);
    return 0;
}
