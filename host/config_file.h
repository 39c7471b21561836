// What a new user is told when tessary.ini cannot serve: which file was looked
// for in which folder, what is wrong with it, and how to get a working one.
#pragma once

// Prints one line on standard error when the configuration file at `path`
// is missing or cannot be read as a file; nothing when it can. Never opens
// anything that could block (a FIFO named tessary.ini is only looked at).
void config_file_report(const char *path);
