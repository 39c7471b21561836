// The program from start to end: configuration, binding, the run, shutdown.
#pragma once

// Runs the machine; returns the process's exit status: 0 after a normal
// run, 128 + the signal's number after a run ended by a signal, -1 when
// there is no usable console or CPU module.
int run_tessary();

// Start-up's texts, as the banner prints them.
inline constexpr const char kBanner[] =
    "Tessary  Version 0.25\n"
    "Copyright (c) 2026 The Tessary developers\n"
    "The plug-in modules are covered by copyrights of their own.\n"
    "\n";

// The keyboard latch before the console starts: a byte with bit 7 clear, so
// no key is pending. (The Windows host seeded it with its show-window value,
// whose default is 10.)
inline constexpr unsigned char kInitialKeyLatch = 10;
