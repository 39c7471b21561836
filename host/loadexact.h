// Loads a file that must have exactly the expected size: the system ROM and
// the cards' preloaded images.
#pragma once

// Returns 0 with the whole file in `buffer`, or -1 after a message on
// standard error. `quiet` keeps back only the wrong-size message.
int loadexact(const char *file_name, unsigned long size, void *buffer, bool quiet);
