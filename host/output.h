// Standard output and standard error as the user sees them: messages and
// banner lines arrive in the order they were printed, even through a pipe
// or into one file.
#pragma once

// Line-buffers standard output unless it is a regular file, where the trace
// keeps full buffering (it is flushed at exit).
void output_prepare();

// One message line on standard error, after whatever standard output holds.
void report_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Pushes out what standard output holds, so that what a module prints on
// standard error next lands after it.
void output_flush();

// At the end of the run: one line on standard error when anything printed
// on standard output (banner, module entries, trace) could not be written,
// as on a full disk, so that a cut-short trace file is not taken as whole.
void output_finish();
