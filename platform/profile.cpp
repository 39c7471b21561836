// Profile strings over a plain INI file.
//
// Reading follows the classic private-profile reader: section and key names
// match without regard to case, surrounding blanks are dropped, one pair of
// matching quotes around a value is removed, and the value is cut at 255
// characters; a UTF-8 byte-order mark, as some editors save one, is skipped.
// Writing rewrites one line and keeps every other byte of the file (the mark
// too), then swaps the new file in with rename() so that a crash can never
// leave a half-written configuration behind. Only a regular file (or a link
// to one) is read or replaced: a FIFO or device named tessary.ini would block
// or be swallowed.
#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace {

constexpr std::size_t kValueMax = 255;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kTempInfix = ".tmp";

struct Line {
    std::string text;    // without its line ending
    std::string ending;  // "\n", "\r\n"; "" or "\r" for a last line without one
};

// A last line that new lines will follow gets an ending: the file's own, or
// for a file cut off after a CR, the LF that completes it.
void end_line(Line &line, const std::string &ending) {
    if (line.ending.empty())
        line.ending = ending;
    else if (line.ending == "\r")
        line.ending = "\r\n";
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// "[name]" with optional blanks: the name, or nothing for any other line.
bool section_name(std::string_view line, std::string_view &name) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = trim(line.substr(1, close - 1));
    return true;
}

// "key = value": the key and the raw value, or false for comments and others.
bool key_line(std::string_view line, std::string_view &key, std::string_view &value) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return !key.empty();
}

// The file's lines; `mark` receives its byte-order mark, if it has one.
bool read_lines(const char *path, std::vector<Line> &lines, std::string *mark = nullptr) {
    std::FILE *f = fopen_regular_file(path, "rb", nullptr);
    if (!f) return false;
    std::string content;
    char chunk[4096];
    std::size_t n;
    errno = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
    // Half a file must never be taken for the whole: written back, the rest
    // would be lost.
    bool complete = !std::ferror(f);
    int error = errno;
    (void)std::fclose(f);  // read only: nothing to lose
    if (!complete) {
        errno = error ? error : EIO;
        return false;
    }
    std::size_t start = 0;
    if (std::string_view(content).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        start = kByteOrderMark.size();
        if (mark) *mark = kByteOrderMark;
    }
    while (start < content.size()) {
        std::size_t nl = content.find('\n', start);
        Line line;
        if (nl == std::string::npos) {
            line.text = content.substr(start);
            start = content.size();
        } else {
            line.text = content.substr(start, nl - start);
            line.ending = "\n";
            start = nl + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending = "\r" + line.ending;
        }
        lines.push_back(std::move(line));
    }
    return true;
}

std::size_t copy_out(std::string_view value, char *out, std::size_t out_size) {
    if (!out || out_size == 0) return 0;
    std::size_t n = value.size();
    if (n > kValueMax) n = kValueMax;
    if (n > out_size - 1) n = out_size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

// A process killed while writing leaves "<file>.tmp<pid>" behind. Such files
// of processes that are gone are removed; a live writer's file is its own.
void remove_stale_temporaries(const char *target) {
    std::string_view whole = target;
    std::size_t slash = whole.rfind('/');
    std::string folder =
        slash == std::string_view::npos ? "." : std::string(whole.substr(0, slash + 1));
    std::string prefix =
        std::string(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
    prefix += kTempInfix;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent *entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        std::string_view digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 9)
            continue;
        pid_t writer = static_cast<pid_t>(std::atol(std::string(digits).c_str()));
        if (writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH) continue;
        std::string leftover = (slash == std::string_view::npos ? "" : folder) + std::string(name);
        struct stat st;
        if (lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(leftover.c_str());
    }
    closedir(dir);
}

// Writes `content` next to `path` and renames it over `path`.
bool replace_file(const char *path, const std::string &content) {
    // Write through a symbolic link to the file it names, not over the link.
    char resolved[PATH_MAX];
    const char *target = realpath(path, resolved) ? resolved : path;

    struct stat st;
    mode_t mode = 0644;
    if (stat(target, &st) == 0) {
        // A read-only configuration stays as it is, as the user asked, even
        // for a user whom the permission checks would let through.
        if ((st.st_mode & 0222) == 0) {
            errno = EACCES;
            return false;
        }
        if (access(target, W_OK) != 0) return false;
        mode = st.st_mode & 07777;
    }

    remove_stale_temporaries(target);
    std::string temp = std::string(target) + std::string(kTempInfix) + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char *p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            close(fd);
            unlink(temp.c_str());
            errno = saved;
            return false;
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    // Full disks and delayed write errors show up only here: the old file
    // stays until the new one is known to be whole.
    int error = fchmod(fd, mode) != 0 || fsync(fd) != 0 ? errno : 0;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    if (std::rename(temp.c_str(), target) != 0) {
        int saved = errno;
        unlink(temp.c_str());
        errno = saved;
        return false;
    }
    return true;
}

}  // namespace

std::size_t profile_get_string(const char *section, const char *key, const char *default_value,
                               char *out, std::size_t out_size, const char *path) {
    std::string_view fallback = default_value ? default_value : "";
    std::vector<Line> lines;
    if (!section || !key || !path || !read_lines(path, lines))
        return copy_out(fallback, out, out_size);

    bool in_section = false;
    for (const Line &line : lines) {
        std::string_view name, k, v;
        if (section_name(line.text, name)) {
            if (in_section) break;  // only the first section of that name counts
            in_section = same_name(name, section);
        } else if (in_section && key_line(line.text, k, v) && same_name(k, key)) {
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return copy_out(v, out, out_size);
        }
    }
    return copy_out(fallback, out, out_size);
}

bool profile_write_string(const char *section, const char *key, const char *value,
                          const char *path) {
    if (!section || !key || !path) {
        errno = EINVAL;
        return false;
    }
    std::vector<Line> lines;
    std::string mark;
    if (!read_lines(path, lines, &mark) && errno != ENOENT) return false;

    // New lines follow the file's own line ending.
    std::string ending = "\n";
    for (const Line &line : lines)
        if (!line.ending.empty() && line.ending.back() == '\n') {
            ending = line.ending;
            break;
        }
    std::string new_line = std::string(key) + "=" + (value ? value : "");

    std::size_t section_at = lines.size(), last_in_section = lines.size();  // line indexes
    bool in_section = false, done = false;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string_view name, k, v;
        if (section_name(lines[i].text, name)) {
            if (in_section) break;
            in_section = same_name(name, section);
            if (in_section) section_at = last_in_section = i;
        } else if (in_section) {
            if (key_line(lines[i].text, k, v) && same_name(k, key)) {
                if (value)
                    lines[i].text = new_line;
                else
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                done = true;
            } else if (key_line(lines[i].text, k, v)) {
                last_in_section = i;  // a new key follows the section's last key
            }
        }
    }
    if (!done && value) {
        if (section_at == lines.size()) {
            // A new section at the end, after a blank line when the file has content.
            if (!lines.empty()) end_line(lines.back(), ending);
            if (!lines.empty() && !trim(lines.back().text).empty()) lines.push_back({"", ending});
            lines.push_back({"[" + std::string(section) + "]", ending});
            lines.push_back({new_line, ending});
        } else {
            end_line(lines[last_in_section], ending);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last_in_section) + 1,
                         {new_line, ending});
        }
    }

    std::string content = mark;
    for (const Line &line : lines) content += line.text + line.ending;
    return replace_file(path, content);
}

bool profile_config_path(char *out, std::size_t out_size) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) {
        int n = std::snprintf(out, out_size, "%s/%s", cwd, kConfigFileName);
        if (n > 0 && static_cast<std::size_t>(n) < out_size) return true;
    }
    // A folder whose name is too long for the buffer (or cannot be found)
    // still holds the file; the run never changes its folder.
    int n = std::snprintf(out, out_size, "%s", kConfigFileName);
    return n > 0 && static_cast<std::size_t>(n) < out_size;
}
