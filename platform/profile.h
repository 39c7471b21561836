// Profile strings: the INI-style configuration file shared by the host and
// the cards. Section and key names match without regard to case; values are
// cut at 255 characters.
#pragma once

#include <cstddef>

// Name of the configuration file, in the current directory.
inline constexpr const char kConfigFileName[] = "tessary.ini";

// Copies the value of `key` in `section` of the file at `path` into `out`
// (at most out_size - 1 characters, never more than 255) and returns the
// number of characters copied. A missing file, section or key copies
// `default_value` instead; a key present with an empty value copies "" and
// returns 0, so callers that treat "no characters" as "not given" can.
std::size_t profile_get_string(const char *section, const char *key, const char *default_value,
                               char *out, std::size_t out_size, const char *path);

// Sets `key` in `section` to `value`. Every other line of the file stays as
// it was; a missing key is added at the end of its section, a missing section
// at the end of the file. The file is replaced atomically (a temporary file,
// then rename), so it is never seen half written; temporary files left by a
// writer that was killed are removed. Returns false, with errno set, when the
// file could not be written (or is not a regular file).
bool profile_write_string(const char *section, const char *key, const char *value,
                          const char *path);

// Builds "<current directory>/tessary.ini" into `out`; when the folder's name
// cannot be had or does not fit, the plain relative "tessary.ini" (the run
// never changes its folder). Returns false only when not even that fits.
bool profile_config_path(char *out, std::size_t out_size);
