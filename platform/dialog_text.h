// Text rules both dialog backends share: mnemonics in control texts and the
// checks of the open/save file dialogs.
#pragma once

#include <string>

#include "platform/dialog.h"

// A control text as shown: "&" removed, "&&" made a single "&". `mnemonic`
// is the index in `shown` of the marked character, or -1.
struct MnemonicText {
    std::string shown;
    int mnemonic = -1;
};
MnemonicText parse_mnemonic(const char *text);

// The mnemonic character in lower case, or 0 when the text marks none.
int mnemonic_key(const char *text);

// True when `name` (no directory part) matches one of `patterns`, a list
// separated by commas or semicolons such as "*.DSK,*.NIB". Letter case does
// not count; "*.*" matches every name, with or without a dot.
bool file_filter_matches(const char *patterns, const char *name);

enum class FileCheck { Ok, PathMissing, FileMissing, IsDirectory, TooLong };

// Applies a file dialog's rules to the chosen path.
FileCheck check_chosen_file(const char *path, int flags, std::size_t path_size);

// The message a file dialog shows for a refused choice (empty for Ok).
std::string file_check_message(FileCheck check, const char *path);
