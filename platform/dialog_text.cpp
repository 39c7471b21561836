/*
 * Turns "&" mnemonic markup into the text to show plus the index of the letter to underline. It
 * matches file names against a filter list using * and ? globs that ignore letter case. It also
 * checks a chosen path against the chooser's flags, and file_check_message turns each failure
 * found by check_chosen_file into a message. file_filter_matches splits the list and hands each
 * pattern to glob_matches.
 */
#include "platform/dialog_text.h"

#include <sys/stat.h>
#include <cctype>
#include <cstring>

MnemonicText parse_mnemonic(const char *text) {
    MnemonicText result;
    if (!text) return result;
    // "&&" gives a literal "&", a lone trailing "&" is dropped, and only the first other "&" marks
    // the next character: "&Save && E&xit" shows "Save & Exit" with mnemonic 0.
    for (const char *p = text; *p; ++p) {
        if (*p == '&') {
            if (p[1] == '&') {
                result.shown += '&';
                ++p;
                continue;
            }
            if (p[1] == '\0') break;
            if (result.mnemonic < 0) result.mnemonic = static_cast<int>(result.shown.size());
            continue;
        }
        result.shown += *p;
    }
    return result;
}

int mnemonic_key(const char *text) {
    MnemonicText parsed = parse_mnemonic(text);
    if (parsed.mnemonic < 0) return 0;
    return std::tolower(static_cast<unsigned char>(parsed.shown[parsed.mnemonic]));
}

// Glob match of * and ?, without regard to letter case.
static bool glob_matches(const char *pattern, std::size_t pattern_length, const char *name) {
    std::size_t p = 0;
    const char *star_name = nullptr;
    std::size_t star_pattern = 0;
    while (*name) {
        // After a mismatch following a "*", the star swallows one more name character and matching
        // resumes just after the star; stars left at the pattern's end match nothing.
        if (p < pattern_length && pattern[p] == '*') {
            star_pattern = ++p;
            star_name = name;
        } else if (p < pattern_length &&
                   (pattern[p] == '?' || std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                             std::tolower(static_cast<unsigned char>(*name)))) {
            ++p;
            ++name;
        } else if (star_name) {
            p = star_pattern;
            name = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern_length && pattern[p] == '*') ++p;
    return p == pattern_length;
}

bool file_filter_matches(const char *patterns, const char *name) {
    if (!patterns || !name) return false;
    const char *p = patterns;
    while (*p) {
        while (*p == ' ' || *p == ',' || *p == ';') ++p;
        const char *start = p;
        while (*p && *p != ',' && *p != ';') ++p;
        const char *end = p;
        while (end > start && end[-1] == ' ') --end;
        std::size_t length = static_cast<std::size_t>(end - start);
        if (length == 0) continue;
        // "*" and "*.*" match every name, names without a dot included.
        if ((length == 3 && std::strncmp(start, "*.*", 3) == 0) || (length == 1 && *start == '*'))
            return true;
        if (glob_matches(start, length, name)) return true;
    }
    return false;
}

FileCheck check_chosen_file(const char *path, int flags, std::size_t path_size) {
    // The +1 leaves room for the terminator in the caller's buffer.
    if (std::strlen(path) + 1 > path_size) return FileCheck::TooLong;
    struct stat st;
    if (stat(path, &st) == 0) return S_ISDIR(st.st_mode) ? FileCheck::IsDirectory : FileCheck::Ok;
    if (flags & kFileMustExist) return FileCheck::FileMissing;
    if (flags & kPathMustExist) {
        std::string directory(path);
        std::size_t slash = directory.find_last_of('/');
        // The parent directory: "." with no slash and "/" for a slash at 0, so "/tmp/a.txt" checks
        // "/tmp".
        directory = slash == std::string::npos ? "."
                    : slash == 0               ? "/"
                                               : directory.substr(0, slash);
        if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return FileCheck::PathMissing;
    }
    return FileCheck::Ok;
}

std::string file_check_message(FileCheck check, const char *path) {
    std::string p(path);
    switch (check) {
    case FileCheck::Ok: return {};
    case FileCheck::PathMissing: return p + "\nPath does not exist.\nCheck the path and try again.";
    case FileCheck::FileMissing: return p + "\nFile not found.\nCheck the file name and try again.";
    case FileCheck::IsDirectory: return p + "\nThis is a folder; choose a file.";
    case FileCheck::TooLong: return p + "\nThe path is too long.";
    }
    return {};
}
