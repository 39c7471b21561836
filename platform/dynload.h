// Dynamic loading of the plug-in modules.
//
// A module name containing '/' is used as given. A bare name is looked for in
// the "modules" folder beside the running program first, then in the current
// directory; the loader's own search path (LD_LIBRARY_PATH and the like) is
// never consulted. In each place the name is tried as given, then with ".so".
// A file found is checked to be a whole shared object of this machine before
// the loader sees it.
#pragma once

#include <cstddef>

// Opens the module `name`. Returns its handle, or null. On failure `reason`
// receives why when a file was found but could not be loaded (the check's
// words or the loader's), and an empty string when no file of that name
// exists.
void *dynload_open(const char *name, char *reason, std::size_t reason_size);

// Address of the export `symbol` of an open module, or null when it has none.
void *dynload_symbol(void *handle, const char *symbol);

// Drops one reference to an open module; the library unloads with the last.
void dynload_close(void *handle);

// The folder searched first for bare names: "<folder of the program>/modules".
const char *dynload_module_dir();
