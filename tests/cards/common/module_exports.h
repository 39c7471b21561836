// The names a module file exports: the defined global symbols of its dynamic
// symbol table, read from the file itself, so that a test sees everything the
// host's loader could find, including what a module leaks by mistake.
#pragma once

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace card_test {

// Empty when the file is not an ELF file of this program's kind.
inline std::set<std::string> module_exports(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    std::set<std::string> names;
    ElfW(Ehdr) header;
    if (file.size() < sizeof header) return names;
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_shentsize != sizeof(ElfW(Shdr)) ||
        header.e_shoff + header.e_shnum * sizeof(ElfW(Shdr)) > file.size())
        return names;
    auto section = [&](std::size_t index) {
        ElfW(Shdr) s;
        std::memcpy(&s, file.data() + header.e_shoff + index * sizeof s, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const ElfW(Shdr) symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= header.e_shnum) continue;
        const ElfW(Shdr) strings = section(symbols.sh_link);
        if (symbols.sh_offset + symbols.sh_size > file.size() ||
            strings.sh_offset + strings.sh_size > file.size())
            return names;
        for (std::size_t at = sizeof(ElfW(Sym)); at + sizeof(ElfW(Sym)) <= symbols.sh_size;
             at += sizeof(ElfW(Sym))) {
            ElfW(Sym) symbol;
            std::memcpy(&symbol, file.data() + symbols.sh_offset + at, sizeof symbol);
            int binding = ELF64_ST_BIND(symbol.st_info);  // the same shift in both ELF classes
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                symbol.st_name >= strings.sh_size)
                continue;
            const char *name = file.data() + strings.sh_offset + symbol.st_name;
            std::string exported(name, strnlen(name, strings.sh_size - symbol.st_name));
            // AddressSanitizer marks each exported variable with one of its own.
            if (exported.rfind("__odr_asan", 0) == 0) continue;
            names.insert(exported);
        }
    }
    return names;
}

}  // namespace card_test
