/*
 * Vets a file before the dynamic loader sees it: the file must open as a regular file, carry the
 * ELF magic, match the running program's word size, byte order and processor, be a shared object,
 * and be long enough for its header tables and for every loaded or dynamic segment.
 * elf_module_check opens the file and hands the descriptor to check_file, which reads through
 * read_at and reports each refusal through Check. A refusal leaves "<path> <why>" in the caller's
 * buffer; success leaves it empty.
 */
#include "platform/dynload_elf.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/regular_file.h"

// The linker's name for this program's own ELF header.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((weak, visibility("hidden")));

namespace {

const char *machine_name(unsigned machine) {
    switch (machine) {
    case EM_386: return "32-bit x86";
    case EM_X86_64: return "x86-64";
    case EM_ARM: return "32-bit ARM";
    case EM_AARCH64: return "64-bit ARM (aarch64)";
    case EM_RISCV: return "RISC-V";
    case EM_PPC64: return "64-bit POWER";
    case EM_S390: return "IBM Z (s390x)";
    case EM_MIPS: return "MIPS";
    default: return nullptr;
    }
}

// Types missing from machine_name print as their number, so a message can always name both
// processors.
void describe_machine(unsigned machine, char *out, std::size_t size) {
    const char *name = machine_name(machine);
    if (name)
        std::snprintf(out, size, "%s", name);
    else
        std::snprintf(out, size, "machine type %u", machine);
}

// Loops because pread may return fewer bytes than asked; a return of 0 at end of file counts as
// failure, so a short file is refused rather than leaving the buffer partly filled.
bool read_at(int fd, void *buffer, std::size_t size, std::uint64_t offset) {
    auto *bytes = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The end of a table of `count` entries of `entry` bytes at `offset`, or
// UINT64_MAX when the numbers overflow.
std::uint64_t table_end(std::uint64_t offset, std::uint64_t count, std::uint64_t entry) {
    // Dividing instead of multiplying keeps the test itself from overflowing; offset 64, count 9,
    // entry 56 gives 64 + 504 = 568.
    if (count != 0 && entry > (UINT64_MAX - offset) / count) return UINT64_MAX;
    return offset + count * entry;
}

struct Check {
    const char *path;
    char *reason;
    std::size_t reason_size;

    // Every format carries exactly one %s, and formats without detail end in "%s" so the empty
    // default fills it. The text is cut at 255 characters and always returns false, so callers can
    // return it directly.
    bool fail(const char *format, const char *detail = "") {
        if (reason_size > 0) {
            char text[256];
            std::snprintf(text, sizeof text, format, detail);
            std::snprintf(reason, reason_size, "%s %s", path, text);
        }
        return false;
    }
    bool cut_short(std::uint64_t size, std::uint64_t needed) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "%llu bytes, its headers need %llu",
                      static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(needed));
        return fail("is cut short (%s): copy or build the module again", detail);
    }
};

bool check_file(int fd, std::uint64_t size, Check &check) {
    unsigned char ident[EI_NIDENT];
    if (size < EI_NIDENT || !read_at(fd, ident, sizeof ident, 0) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return check.fail("is not a module: not an ELF shared object%s");
    // The symbol is weak, so it is null when the linker defined none; then the word size comes
    // from the pointer size, and the byte order and machine checks are skipped.
    const ElfW(Ehdr) *self = &__ehdr_start;
    unsigned char own_class =
        self ? self->e_ident[EI_CLASS] : (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32);
    if (ident[EI_CLASS] != own_class)
        return check.fail("is a %s module; this program is built for another word size",
                          ident[EI_CLASS] == ELFCLASS64 ? "64-bit" : "32-bit");
    if (self && ident[EI_DATA] != self->e_ident[EI_DATA])
        return check.fail("is built for the other byte order%s");
    ElfW(Ehdr) header;
    // The full header is read only after the class matched, so its layout in the file is that of
    // ElfW(Ehdr).
    if (size < sizeof header || !read_at(fd, &header, sizeof header, 0))
        return check.cut_short(size, sizeof header);
    if (self && header.e_machine != self->e_machine) {
        char theirs[64], ours[64], detail[160];
        describe_machine(header.e_machine, theirs, sizeof theirs);
        describe_machine(self->e_machine, ours, sizeof ours);
        std::snprintf(detail, sizeof detail, "%s, but this machine is %s", theirs, ours);
        return check.fail("is built for another processor: %s", detail);
    }
    if (header.e_type != ET_DYN)
        return check.fail("is not a module: an ELF file, but not a shared object%s");
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)))
        return check.fail("is not a module: an ELF file without a usable program header table%s");
    // `needed` grows to the farthest byte any table or segment claims; the section table counts
    // only when e_shoff is set.
    std::uint64_t needed = table_end(header.e_phoff, header.e_phnum, header.e_phentsize);
    if (header.e_shoff != 0) {
        std::uint64_t sections = table_end(header.e_shoff, header.e_shnum, header.e_shentsize);
        if (sections > needed) needed = sections;
    }
    if (needed > size) return check.cut_short(size, needed);
    // The segments the loader maps must lie inside the file.
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        // The table was already shown to fit inside the file, so a failed read here means the file
        // changed size or could not be read.
        if (!read_at(fd, &segment, sizeof segment, header.e_phoff + i * sizeof segment))
            return check.cut_short(size, needed);
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        // A count of 1 makes this p_offset + p_filesz, saturating at UINT64_MAX, so an overflowing
        // segment is treated as lying beyond the file.
        std::uint64_t end = table_end(segment.p_offset, 1, segment.p_filesz);
        if (end > needed) needed = end;
    }
    if (needed > size) return check.cut_short(size, needed);
    return true;
}

}  // namespace

bool elf_module_check(const char *path, char *reason, std::size_t reason_size) {
    if (reason_size > 0) reason[0] = '\0';
    Check check{path, reason, reason_size};
    const char *why = "";
    int fd = open_regular_file(path, O_RDONLY, &why);
    if (fd < 0) {
        // The opener's own words read after the name; the system's after a colon.
        bool own_words = errno == EINVAL || errno == EISDIR || errno == ENXIO;
        if (reason_size > 0)
            std::snprintf(reason, reason_size, "%s%s %s", path, own_words ? "" : ":", why);
        return false;
    }
    struct stat info;
    // The size comes from the opened descriptor, so it belongs to the same file that check_file
    // reads.
    bool ok =
        fstat(fd, &info) == 0 && check_file(fd, static_cast<std::uint64_t>(info.st_size), check);
    close(fd);
    return ok;
}
