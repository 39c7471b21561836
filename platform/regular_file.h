// Opening files the user names (configuration, ROMs, disk images, printer
// output) without ever blocking: a FIFO, a device or a directory given in
// place of a file is refused before anything reads or writes it.
#pragma once

#include <cstdio>

// Opens `path` with open(2) `flags` (O_CREAT allowed, with `mode`) only when
// it names a regular file or a symbolic link to one. Never blocks on a FIFO
// or device. Returns the descriptor, or -1 with `*why` (when not null) set
// to a short reason: the system's text, "is a directory", "is not a
// regular file".
int open_regular_file(const char *path, int flags, const char **why, unsigned mode = 0666);

// The same, as a stdio stream opened with `fopen` mode `mode` ("rb", "r+b",
// "ab", "wb"...). Returns null with `*why` set on failure.
std::FILE *fopen_regular_file(const char *path, const char *mode, const char **why);

// True when `path` exists and is anything but a regular file (a FIFO, a
// device, a socket, a directory): such a name must not be opened at all.
bool names_special_file(const char *path);
