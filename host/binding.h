// Loading and binding of the modules: the slot cards, the console, the CPU.
#pragma once

#include "host/host_state.h"

// Loads, checks, binds, preloads and starts the card for `slot` and prints
// its banner entry. On failure the slot stays empty, after a message. A
// module missing a common data export ends the process with status 1.
bool link_slot(const char *file_name, int slot);

enum class BindResult {
    Bound,
    CouldNotOpen,  // "Could not open module": start-up fails with -1
    WrongType,     // "is not a console/CPU module": both unloaded, -1
};

// Binds the console or the CPU module into host.console / host.cpu. A
// missing common export or required function ends the process with
// status 1, after unloading both.
BindResult bind_console(const char *file_name);
BindResult bind_cpu(const char *file_name);

// Unloads the console and the CPU module, whichever is loaded.
void unload_console();
void unload_cpu();

// "<label> is <name> Version <version>\n<copyright>\n" on standard output.
void print_banner_entry(const char *label, const ModuleData &data);
