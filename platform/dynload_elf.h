// Looks at a module file before the system's loader does. The loader takes
// a file's headers on trust: a module cut short (a copy that stopped half
// way) makes it map pages past the end of the file and the process dies
// with SIGBUS; a module built for another machine it reports as "No such
// file or directory".
#pragma once

#include <cstddef>

// True when `path` is a complete ELF shared object of this program's kind
// (class, byte order, machine); otherwise false with `reason` saying, in one
// line that starts with the path, what the file is instead.
bool elf_module_check(const char *path, char *reason, std::size_t reason_size);
