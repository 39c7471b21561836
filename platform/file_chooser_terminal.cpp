// The terminal's open/save file dialog: a listing of one directory through the
// chosen filter, and a line to type a name or path into.
//
//   Up/Down, PgUp/PgDn  move in the listing (a file's name goes to the line)
//   Enter               in the listing: enter the directory or take the file;
//                       on the line: take the typed name (a directory is entered)
//   Left/Right          on the type line: the next or previous filter
//   Tab                 between the name line, the listing and the type line
//   Escape              cancel
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog_signal.h"
#include "platform/dialog_terminal.h"
#include "platform/dialog_text.h"

// Directories are listed whatever the filter, and files only when they match `patterns`. The
// sorted directories come first, then the sorted files.
std::vector<ChooserEntry> chooser_list(const std::string &directory, const char *patterns) {
    std::vector<ChooserEntry> directories, files;
    if (DIR *dir = opendir(directory.c_str())) {
        while (dirent *e = readdir(dir)) {
            std::string name = e->d_name;
            // Drops "." and every hidden entry but keeps "..", so the user can always climb out.
            if (name == "." || (name[0] == '.' && name != "..")) continue;
            // At the root ".." leads nowhere new, so it is left out.
            if (name == ".." && directory == "/") continue;
            struct stat st;
            // stat follows links, so a link to a directory is listed as a directory. An entry stat
            // cannot read counts as a file and must pass the filter.
            bool is_dir = stat((directory + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if (is_dir)
                directories.push_back({name, true});
            else if (file_filter_matches(patterns, name.c_str()))
                files.push_back({name, false});
        }
        closedir(dir);
    }
    // ".." sorts before everything else. The rest compare byte by byte, so "Zeta" comes before
    // "alpha".
    auto by_name = [](const ChooserEntry &a, const ChooserEntry &b) {
        if (a.name == "..") return b.name != "..";
        if (b.name == "..") return false;
        return a.name < b.name;
    };
    std::sort(directories.begin(), directories.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    directories.insert(directories.end(), files.begin(), files.end());
    return directories;
}

// Empty input stays in the current directory, and an absolute path is kept as typed. With
// directory "/home/a", "doc.txt" gives "/home/a/doc.txt"; with directory "/", "etc" gives "/etc"
// rather than "//etc".
std::string chooser_resolve(const std::string &directory, const std::string &typed) {
    if (typed.empty()) return directory;
    if (typed[0] == '/') return typed;
    // "~" and "~/x" expand only when HOME is set and non-empty; otherwise they are joined like any
    // relative name.
    if (typed == "~" || typed.rfind("~/", 0) == 0) {
        const char *home = std::getenv("HOME");
        if (home && *home) return std::string(home) + typed.substr(1);
    }
    return directory == "/" ? "/" + typed : directory + "/" + typed;
}

namespace {

// A directory path without "." and ".." parts, so the heading stays readable.
std::string tidy_directory(const std::string &path) {
    char resolved[PATH_MAX];
    // On failure, for example a path that no longer exists, the path is shown as given.
    if (realpath(path.c_str(), resolved)) return resolved;
    return path;
}

bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The order here is the Tab order; kFieldCount closes the cycle.
enum Field { kNameField, kListField, kTypeField, kFieldCount };

struct Chooser {
    bool save = false;
    const FileFilter *filters = nullptr;
    int filter_count = 0;
    int filter = 0;
    std::string directory;
    std::vector<ChooserEntry> entries;
    int selected = 0;
    int top = 0;
    std::string name;
    int field = kNameField;
    WINDOW *window = nullptr;
};

const char *patterns_of(const Chooser &c) {
    return c.filter_count > 0 ? c.filters[c.filter].patterns : "*";
}

void reload(Chooser &c) {
    c.entries = chooser_list(c.directory, patterns_of(c));
    c.selected = 0;
    c.top = 0;
}

// The other eight rows hold the frame, the heading, the name line, the type line and the help
// line.
int list_rows(const Chooser &c) { return std::max(1, getmaxy(c.window) - 8); }

void draw(Chooser &c) {
    WINDOW *w = c.window;
    int width = getmaxx(w), height = getmaxy(w);
    werase(w);
    box(w, 0, 0);
    mvwaddstr(w, 0, 2, c.save ? " Save As " : " Open ");
    std::string heading = "Look in: " + c.directory;
    if (static_cast<int>(heading.size()) > width - 4)
        heading = "Look in: ..." + c.directory.substr(c.directory.size() - (width - 16));
    mvwaddnstr(w, 1, 2, heading.c_str(), width - 4);
    int rows = list_rows(c);
    // Scrolls just far enough to keep the selection visible. With 10 rows, top 0 and selected 12,
    // top becomes 3.
    if (c.selected < c.top) c.top = c.selected;
    if (c.selected >= c.top + rows) c.top = c.selected - rows + 1;
    for (int i = 0; i < rows && c.top + i < static_cast<int>(c.entries.size()); ++i) {
        const ChooserEntry &e = c.entries[c.top + i];
        std::string line = e.directory ? e.name + "/" : e.name;
        // The selected entry is reversed while the listing has focus and only bold otherwise, so
        // it stays visible.
        attr_t a =
            (c.top + i == c.selected) ? (c.field == kListField ? A_REVERSE : A_BOLD) : A_NORMAL;
        wattrset(w, a);
        mvwaddnstr(w, 2 + i, 3, line.c_str(), width - 6);
        wattrset(w, A_NORMAL);
    }
    if (c.entries.empty()) mvwaddstr(w, 2, 3, "(no matching files)");
    int name_width = width - 17;
    mvwaddstr(w, height - 5, 2, "File name:");
    // A long name shows its tail, leaving one cell for the cursor. At width 78 the field is 61
    // cells wide, so a 70-character name shows characters 10..69.
    std::size_t first = c.name.size() > static_cast<std::size_t>(name_width - 1)
                            ? c.name.size() - static_cast<std::size_t>(name_width - 1)
                            : 0;
    for (int i = 0; i < name_width; ++i) {
        std::size_t at = first + static_cast<std::size_t>(i);
        chtype ch = at < c.name.size() ? static_cast<unsigned char>(c.name[at]) : ' ';
        mvwaddch(w, height - 5, 14 + i, ch | A_UNDERLINE | (c.field == kNameField ? A_BOLD : 0));
    }
    mvwaddstr(w, height - 4, 2, "Type:");
    std::string type = c.filter_count > 0
                           ? std::string("< ") + c.filters[c.filter].description + " >"
                           : std::string("< All files >");
    wattrset(w, c.field == kTypeField ? A_REVERSE : A_NORMAL);
    mvwaddnstr(w, height - 4, 14, type.c_str(), width - 16);
    wattrset(w, A_NORMAL);
    mvwaddnstr(w, height - 2, 2, "Enter: open   Tab: next field   Esc: cancel", width - 4);
    if (c.field == kNameField) {
        curs_set(1);
        // Puts the cursor just after the last visible character of the name.
        wmove(w, height - 5, 14 + static_cast<int>(c.name.size() - first));
    } else {
        curs_set(0);
    }
    wrefresh(w);
}

// Takes `path` when the dialog's rules allow it; enters it when a directory.
// True when the chooser is done.
bool take(Chooser &c, const std::string &path, int flags, char *out, std::size_t out_size) {
    // A directory is entered rather than returned, and the name line is cleared, for files and
    // typed paths alike.
    if (is_directory(path)) {
        c.directory = tidy_directory(path);
        c.name.clear();
        reload(c);
        return false;
    }
    // check_chosen_file is given the buffer size along with the dialog's flags. Any result but Ok
    // is shown as a warning and keeps the dialog open.
    FileCheck check = check_chosen_file(path.c_str(), flags, out_size);
    if (check != FileCheck::Ok) {
        terminal_show_message(c.save ? "Save As" : "Open",
                              file_check_message(check, path.c_str()).c_str(),
                              MessageIcon::Warning);
        return false;
    }
    // Copies the path with its terminating NUL.
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool terminal_choose_file(bool save, const FileFilter *filters, int filter_count, int flags,
                          char *path, std::size_t path_size) {
    if (!path || path_size == 0) return false;
    Chooser c;
    c.save = save;
    c.filters = filters;
    c.filter_count = filter_count;
    char cwd[PATH_MAX];
    // Starts in the working directory, or at "/" when that cannot be had.
    c.directory = getcwd(cwd, sizeof cwd) ? cwd : "/";
    reload(c);
    // At least 10 rows and at most 78 columns, centred. The min with LINES keeps a small screen
    // from getting a window taller than itself.
    int height = std::max(10, LINES - 2), width = std::min(COLS, 78);
    c.window = newwin(std::min(height, LINES), width, std::max(0, (LINES - height) / 2),
                      std::max(0, (COLS - width) / 2));
    if (!c.window) return false;
    keypad(c.window, TRUE);
    bool chosen = false;
    for (;;) {
        draw(c);
        // A quit request is handled like a read failure: the dialog ends as cancelled.
        int key = dialog_quit_requested() ? ERR : wgetch(c.window);
        int count = static_cast<int>(c.entries.size());
        // Escape is read as a lone key only when nothing follows at once. A key that does follow
        // is dropped and the dialog stays open.
        if (key == 27) {
            wtimeout(c.window, 0);
            int next = wgetch(c.window);
            wtimeout(c.window, -1);
            if (next == ERR) break;
        } else if (key == ERR) {
            break;
        } else if (key == '\t') {
            c.field = (c.field + 1) % kFieldCount;
        } else if (key == KEY_BTAB) {
            // Adding kFieldCount - 1 steps backwards without going negative: from the name field
            // (0) it reaches the type field (2).
            c.field = (c.field + kFieldCount - 1) % kFieldCount;
        } else if (key == KEY_UP || key == KEY_DOWN || key == KEY_PPAGE || key == KEY_NPAGE) {
            // Page keys move by one screenful of listing rows.
            int step = key == KEY_UP      ? -1
                       : key == KEY_DOWN  ? 1
                       : key == KEY_PPAGE ? -list_rows(c)
                                          : list_rows(c);
            if (count > 0) {
                c.selected = std::clamp(c.selected + step, 0, count - 1);
                // Moving onto a file puts its name on the line; moving onto a directory leaves the
                // line alone.
                if (!c.entries[c.selected].directory) c.name = c.entries[c.selected].name;
            }
        } else if ((key == KEY_LEFT || key == KEY_RIGHT) && c.field == kTypeField) {
            if (filter_count > 0) {
                // Right goes to the next filter and Left to the previous, both wrapping. The
                // reload resets the selection to the top.
                c.filter = (c.filter + (key == KEY_RIGHT ? 1 : filter_count - 1)) % filter_count;
                reload(c);
            }
        } else if (terminal_key_is_enter(key)) {
            // Enter in a non-empty listing takes the selected entry. Otherwise, from any field, it
            // takes the typed name when there is one.
            if (c.field == kListField && count > 0) {
                const ChooserEntry &e = c.entries[c.selected];
                if (take(c, c.directory + (c.directory == "/" ? "" : "/") + e.name, flags, path,
                         path_size)) {
                    chosen = true;
                    break;
                }
            } else if (!c.name.empty()) {
                if (take(c, chooser_resolve(c.directory, c.name), flags, path, path_size)) {
                    chosen = true;
                    break;
                }
            }
        } else if (c.field == kNameField) {
            if (terminal_key_is_backspace(key)) {
                if (!c.name.empty()) c.name.pop_back();
            } else if (key == 21) {
                c.name.clear();
            } else if (key >= 32 && key < 256 && key != 127) {
                c.name += static_cast<char>(key);
            }
        }
    }
    delwin(c.window);
    // Marks the whole screen changed so the next refresh repaints what the dialog covered.
    touchwin(stdscr);
    return chosen;
}
