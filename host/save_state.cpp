/*
 * Builds a state file in memory and writes it whole, or reads one whole and checks all of it
 * before the machine is touched. The file is magic, format, body length, body and a CRC-32. The
 * body holds the model byte, the ROM checksum, each place's presence, prefix and name, the host
 * part laid out by host_fields, then each present module's bytes. Restoring snapshots every
 * module, loads each in turn, rolls back earlier ones when one refuses, and applies the host part
 * last.
 */
#include "host/save_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/host_state.h"
#include "host/output.h"
#include "host/sound_sink.h"
#include "host/step.h"

namespace {

// "TESSARY" and a DOS end-of-file byte, then the format number.
constexpr char kMagic[8] = {'T', 'E', 'S', 'S', 'A', 'R', 'Y', 0x1A};
constexpr std::uint32_t kFormat = 1;
// 16 bytes; with the closing 4-byte checksum added, no file under 20 bytes is taken apart.
constexpr std::size_t kHeaderSize = sizeof kMagic + 4 + 4;  // magic, format, body length
// 64 << 20 is 67,108,864 bytes; read_whole_file refuses a larger file before allocating for it.
constexpr std::size_t kLargestFile = 64u << 20;
// The MachineState bytes before `reserved`; `memory` is the host's pointer.
constexpr std::size_t kMachineBytes = offsetof(MachineState, reserved);

// Relative to the current folder until save_state_locate places it beside the configuration file.
std::string state_path = "tessary.state";

// ---- Checksum: CRC-32 (the polynomial of zip and PNG) ----

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    // table[n] is byte n run through eight shift-and-xor rounds; table[0] stays 0, since zero
    // never has its low bit set.
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

std::uint32_t crc32(const std::uint8_t *bytes, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    // One lookup per byte; starting from all ones and inverting at the end makes an empty input
    // give 0.
    for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// ---- Writing and reading fields, little-endian ----
// The host's part is listed once, in host_fields, for both directions.

struct Writer {
    std::vector<std::uint8_t> out;
    void number(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void u8(const std::uint8_t &v) { number(v, 1); }
    void u16(const std::uint16_t &v) { number(v, 2); }
    void u32(const std::uint32_t &v) { number(v, 4); }
    void bytes(const std::uint8_t *data, std::size_t size) {
        out.insert(out.end(), data, data + size);
    }
    void text(const char *s) {
        // A null string is written as the empty one: a 16-bit length, then the bytes, with no
        // terminator.
        std::size_t length = std::strlen(s ? s : "");
        u16(static_cast<std::uint16_t>(length));
        bytes(reinterpret_cast<const std::uint8_t *>(s ? s : ""), length);
    }
};

// Reads until the data runs out; from then on every field reads 0 and
// `ok` stays false.
struct Reader {
    const std::uint8_t *at;
    const std::uint8_t *end;
    bool ok = true;
    bool take(std::size_t size) {
        // Once false, ok never becomes true again, so a short field fails every later one; at
        // moves only after take succeeds, so end - at stays non-negative.
        if (!ok || static_cast<std::size_t>(end - at) < size) ok = false;
        return ok;
    }
    std::uint64_t number(int bytes) {
        if (!take(static_cast<std::size_t>(bytes))) return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{at[i]} << (8 * i);
        at += bytes;
        return value;
    }
    void u8(std::uint8_t &v) { v = static_cast<std::uint8_t>(number(1)); }
    void u16(std::uint16_t &v) { v = static_cast<std::uint16_t>(number(2)); }
    void u32(std::uint32_t &v) { v = static_cast<std::uint32_t>(number(4)); }
    void bytes(std::uint8_t *data, std::size_t size) {
        if (!take(size)) return;
        std::memcpy(data, at, size);
        at += size;
    }
    // A stretch of `size` bytes read in place.
    const std::uint8_t *span(std::size_t size) {
        if (!take(size)) return nullptr;
        const std::uint8_t *start = at;
        // The pointer is into the caller's buffer, which must outlive every use of it.
        at += size;
        return start;
    }
    std::string text() {
        std::uint16_t length = 0;
        u16(length);
        const std::uint8_t *s = span(length);
        return s ? std::string(reinterpret_cast<const char *>(s), length) : std::string();
    }
};

// ---- The host's own part ----

struct HostImage {
    std::uint8_t machine[kMachineBytes];
    std::uint8_t memory[TESSARY_MEMORY_SIZE];
    std::uint8_t expansion_rom_owner;
    std::uint16_t scanline;
    std::uint8_t tracing, pacing_suspended;
    std::uint16_t pdlx, pdly;
    std::uint32_t pdltime;
    std::uint32_t irq_sources, nmi_sources;
};

// One field order for both directions: a Writer serializes and a Reader fills in. Changing the
// order or a width changes the file format and the length take_apart expects.
template <class Io>
void host_fields(Io &io, HostImage &h) {
    io.bytes(h.machine, sizeof h.machine);
    io.bytes(h.memory, sizeof h.memory);
    io.u8(h.expansion_rom_owner);
    io.u16(h.scanline);
    io.u8(h.tracing);
    io.u8(h.pacing_suspended);
    io.u16(h.pdlx);
    io.u16(h.pdly);
    io.u32(h.pdltime);
    io.u32(h.irq_sources);
    io.u32(h.nmi_sources);
}

// The inverse of apply_host, field for field; expansion_rom_owner is narrowed to a byte and
// bounded below kSlotCount on the way back.
void capture_host(HostImage &h) {
    std::memcpy(h.machine, &host.machine, sizeof h.machine);
    std::memcpy(h.memory, host.memory, sizeof h.memory);
    h.expansion_rom_owner = static_cast<std::uint8_t>(host.bus.expansion_rom_owner);
    h.scanline = host.step.scanline;
    h.tracing = host.step.tracing;
    h.pacing_suspended = host.step.pacing_suspended;
    h.pdlx = host.gameport.pdlx;
    h.pdly = host.gameport.pdly;
    h.pdltime = host.gameport.pdltime;
    h.irq_sources = host.interrupts.irq_sources;
    h.nmi_sources = host.interrupts.nmi_sources;
}

// What no running machine could have held.
bool host_image_possible(const HostImage &h) {
    // Every byte from store80 through lc_bank2, both ends included, must be exactly SWITCH_OFF or
    // SWITCH_ON.
    for (std::size_t i = offsetof(MachineState, store80); i <= offsetof(MachineState, lc_bank2);
         ++i)
        if (h.machine[i] != SWITCH_OFF && h.machine[i] != SWITCH_ON) return false;
    // The owner is a slot number and the scanline one of a frame's; the two flags were written as
    // 0 or 1.
    return h.expansion_rom_owner < kSlotCount && h.scanline < kScanlinesPerFrame &&
           h.tracing <= 1 && h.pacing_suspended <= 1;
}

// Copies a checked image into the live host; restore_machine_state calls it only after every
// module has accepted its part. The machine bytes are copied from the second byte on.
void apply_host(const HostImage &h) {
    // `iie` was checked to match; the pointer to memory stays the host's.
    std::memcpy(reinterpret_cast<std::uint8_t *>(&host.machine) + 1, h.machine + 1,
                sizeof h.machine - 1);
    std::memcpy(host.memory, h.memory, sizeof h.memory);
    host.bus.expansion_rom_owner = h.expansion_rom_owner;
    host.step.scanline = h.scanline;
    host.step.tracing = h.tracing != 0;
    host.step.pacing_suspended = h.pacing_suspended != 0;
    host.gameport.pdlx = h.pdlx;
    host.gameport.pdly = h.pdly;
    host.gameport.pdltime = h.pdltime;
    host.interrupts.irq_sources = h.irq_sources;
    host.interrupts.nmi_sources = h.nmi_sources;
}

// ---- The modules, place by place ----

struct Place {
    char label[24];  // "the CPU module", "the console", "slot 6"
    bool present;
    const ModuleData *data;
    const ModuleExtras *extras;
};

// Index 0 is the CPU module, 1 the console and 2 + n slot n; the file lists places in this order.
constexpr int kPlaces = 2 + kSlotCount;

std::array<Place, kPlaces> places() {
    std::array<Place, kPlaces> list{};
    list[0] = {"", host.cpu.handle != nullptr, &host.cpu.data, &host.cpu.extras};
    std::snprintf(list[0].label, sizeof list[0].label, "the CPU module");
    list[1] = {"", host.console.handle != nullptr, &host.console.data, &host.console.extras};
    std::snprintf(list[1].label, sizeof list[1].label, "the console");
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const SlotEntry &entry = host.slots[slot];
        list[2 + slot] = {"", entry.handle != nullptr, &entry.data, &entry.extras};
        std::snprintf(list[2 + slot].label, sizeof list[2 + slot].label, "slot %d", slot);
    }
    return list;
}

const char *module_name(const Place &place) {
    if (!place.present) return "";
    // `name` points to the module's string; a missing or empty one reads as "an unnamed module".
    return place.data->name && *place.data->name ? *place.data->name : "an unnamed module";
}
const char *module_prefix(const Place &place) {
    return place.present && place.data->pref && *place.data->pref ? *place.data->pref : "";
}

// The module's state now, through its statesize and statesave; false when
// it has no such exports or cannot save at this moment (with the reason).
bool module_bytes(const Place &place, std::vector<std::uint8_t> &bytes, const char **why) {
    const ModuleExtras &extras = *place.extras;
    // All three exports are required even to save, since restore_machine_state rolls modules back
    // through stateload with what statesave gave.
    if (!extras.statesize || !extras.statesave || !extras.stateload) {
        *why = "has no save-state support";
        return false;
    }
    // A negative size means not now; 0 is an empty but valid state.
    int size = extras.statesize();
    if (size < 0) {
        *why = "cannot save its state at this moment";
        return false;
    }
    bytes.assign(static_cast<std::size_t>(size), 0);
    if (extras.statesave(bytes.data(), size) != TESSARY_OK) {
        *why = "could not save its state";
        return false;
    }
    return true;
}

// The CRC-32 of the whole system ROM stands for it in the file; a file saved under another ROM
// image is refused.
std::uint32_t rom_identity() { return crc32(host.rom, sizeof host.rom); }

// ---- The file ----

bool write_whole_file(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    // The temporary file is made beside the target, so rename stays within one file system and
    // swaps the file in one step; mkstemp creates it readable and writable by the owner only.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        report_error("%s: cannot save the machine: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes would loop forever; it is taken as a full disk.
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            done += static_cast<std::size_t>(n);
    }
    // The old file is replaced only by one known to be whole on the disk.
    if (!error && fsync(fd) != 0) error = errno;
    // close may report a write error only now; it counts when nothing failed before.
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        report_error("%s: cannot save the machine: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

// The whole file, or false after a message.
bool read_whole_file(const std::string &path, std::vector<std::uint8_t> &bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    const char *problem = nullptr;
    if (fd < 0) {
        problem = std::strerror(errno);
    } else if (fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        // A FIFO or device could block or never end, so only regular files are read.
        problem = "not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > kLargestFile) {
        problem = "too large for a state file";
    } else {
        bytes.assign(static_cast<std::size_t>(info.st_size), 0);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) problem = std::strerror(errno);
            // 0 means end of file before the size fstat gave; the check after the loop reports it
            // as shrinking.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (!problem && done != bytes.size()) problem = "the file shrank while it was read";
    }
    if (fd >= 0) close(fd);
    if (problem) report_error("%s: cannot restore the machine: %s\n", path.c_str(), problem);
    return problem == nullptr;
}

// A file taken apart and checked against the running machine.
struct LoadedState {
    // On the heap, since HostImage holds a full copy of machine memory; make_unique
    // value-initializes it, so every field starts at 0.
    std::unique_ptr<HostImage> host_image = std::make_unique<HostImage>();
    // Pointers into the file's bytes, null for absent places; the file must outlive their use in
    // stateload.
    std::array<const std::uint8_t *, kPlaces> module_state{};
    std::array<std::size_t, kPlaces> module_size{};
};

// Checks everything the file says before anything is applied; false after
// one message.
bool take_apart(const std::string &path, const std::vector<std::uint8_t> &file,
                LoadedState &state) {
    const char *p = path.c_str();
    if (file.size() < kHeaderSize + 4 || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        report_error("%s: not a Tessary state file\n", p);
        return false;
    }
    Reader header{file.data() + sizeof kMagic, file.data() + kHeaderSize};
    std::uint32_t format = 0, body_length = 0;
    header.u32(format);
    header.u32(body_length);
    if (format != kFormat) {
        report_error("%s: a state file of format %u; this Tessary reads format %u\n", p, format,
                     kFormat);
        return false;
    }
    // The header must account for every byte: a 1000-byte file must promise a body of 1000 - 16 -
    // 4 = 980 bytes.
    if (body_length != file.size() - kHeaderSize - 4) {
        report_error("%s: damaged: %zu bytes where its header promises %u\n", p, file.size(),
                     static_cast<unsigned>(kHeaderSize + 4 + body_length));
        return false;
    }
    Reader trailer{file.data() + file.size() - 4, file.data() + file.size()};
    std::uint32_t checksum = 0;
    trailer.u32(checksum);
    // The CRC covers magic, header and body: everything but its own 4 bytes.
    if (checksum != crc32(file.data(), file.size() - 4)) {
        report_error("%s: damaged: its checksum does not match\n", p);
        return false;
    }

    Reader body{file.data() + kHeaderSize, file.data() + file.size() - 4};
    std::uint8_t iie = 0;
    std::uint32_t rom = 0;
    body.u8(iie);
    body.u32(rom);
    // A body too short for these reads leaves ok false; such a file is refused by the final check,
    // not here.
    if (body.ok && iie != host.machine.iie) {
        report_error("%s: saved on an Apple %s; this machine is an Apple %s\n", p,
                     iie ? "IIe" : "II Plus", host.machine.iie ? "IIe" : "II Plus");
        return false;
    }
    if (body.ok && rom != rom_identity()) {
        report_error("%s: saved with another system ROM\n", p);
        return false;
    }
    // Presence and prefix must match place by place; the saved name serves only the message, so a
    // module with the same prefix under another name is accepted.
    std::array<Place, kPlaces> here = places();
    for (const Place &place : here) {
        std::uint8_t present = 0;
        body.u8(present);
        std::string prefix = body.text();
        std::string name = body.text();
        if (!body.ok) break;
        if ((present != 0) != place.present || prefix != module_prefix(place)) {
            report_error("%s: saved with another set of modules: %s held %s, here %s\n", p,
                         place.label, present ? name.c_str() : "nothing",
                         place.present ? module_name(place) : "nothing");
            return false;
        }
    }
    std::uint32_t host_length = 0;
    body.u32(host_length);
    // Writing a HostImage out measures the host part, whose length does not depend on its
    // contents.
    Writer measure;
    host_fields(measure, *state.host_image);
    if (body.ok && host_length != measure.out.size()) {
        report_error("%s: damaged: the machine's part has the wrong length\n", p);
        return false;
    }
    // When the span fails, at is null, the part is not parsed, and the false body.ok ends in the
    // final message.
    Reader host_part{body.span(host_length), nullptr};
    if (host_part.at) {
        host_part.end = host_part.at + host_length;
        host_fields(host_part, *state.host_image);
        if (!host_image_possible(*state.host_image)) {
            report_error("%s: damaged: it holds switch settings no machine could have\n", p);
            return false;
        }
    }
    // Absent places have no entry; presence already matched the file, so the places read are those
    // written.
    for (int i = 0; i < kPlaces; ++i) {
        if (!here[i].present) continue;
        std::uint32_t length = 0;
        body.u32(length);
        state.module_state[i] = body.span(length);
        state.module_size[i] = length;
    }
    if (!body.ok || body.at != body.end) {
        report_error("%s: damaged: its parts do not add up to its length\n", p);
        return false;
    }
    return true;
}

}  // namespace

void save_state_locate(const char *config_path) {
    // Everything up to and including the last slash is kept: "conf/tessary.ini" gives
    // "conf/tessary.state" and "tessary.ini" gives "tessary.state"; a null path counts as empty.
    std::string folder = config_path ? config_path : "";
    std::size_t slash = folder.rfind('/');
    state_path = slash == std::string::npos ? "tessary.state"
                                            : folder.substr(0, slash + 1) + "tessary.state";
}

const std::string &save_state_path() { return state_path; }

bool save_machine_state() {
    // Every module's bytes are gathered before anything is built, so one that cannot save stops
    // the save with no file touched.
    std::array<Place, kPlaces> list = places();
    std::array<std::vector<std::uint8_t>, kPlaces> module_states;
    for (int i = 0; i < kPlaces; ++i) {
        if (!list[i].present) continue;
        const char *why = "";
        if (!module_bytes(list[i], module_states[i], &why)) {
            report_error("Cannot save the machine: %s (%s) %s; nothing was written\n",
                         list[i].label, module_name(list[i]), why);
            return false;
        }
    }
    Writer body;
    body.u8(host.machine.iie);
    body.u32(rom_identity());
    for (const Place &place : list) {
        body.u8(place.present ? 1 : 0);
        body.text(module_prefix(place));
        body.text(module_name(place));
    }
    auto image = std::make_unique<HostImage>();
    capture_host(*image);
    Writer host_part;
    host_fields(host_part, *image);
    body.u32(static_cast<std::uint32_t>(host_part.out.size()));
    body.bytes(host_part.out.data(), host_part.out.size());
    for (int i = 0; i < kPlaces; ++i) {
        if (!list[i].present) continue;
        body.u32(static_cast<std::uint32_t>(module_states[i].size()));
        body.bytes(module_states[i].data(), module_states[i].size());
    }
    Writer file;
    file.bytes(reinterpret_cast<const std::uint8_t *>(kMagic), sizeof kMagic);
    file.u32(kFormat);
    file.u32(static_cast<std::uint32_t>(body.out.size()));
    file.bytes(body.out.data(), body.out.size());
    file.u32(crc32(file.out.data(), file.out.size()));
    if (!write_whole_file(state_path, file.out)) return false;
    report_error("Machine state saved to %s\n", state_path.c_str());
    return true;
}

bool restore_machine_state() {
    std::vector<std::uint8_t> file;
    // Nothing in the machine changes until take_apart has checked the whole file.
    if (!read_whole_file(state_path, file)) return false;
    LoadedState loaded;
    // loaded.module_state points into `file`, which lives until this function returns.
    if (!take_apart(state_path, file, loaded)) return false;

    // Each module as it is now, to put back if a later one refuses its part.
    std::array<Place, kPlaces> list = places();
    // Snapshots for rollback; a module that cannot give one stops the restore before any module
    // changes.
    std::array<std::vector<std::uint8_t>, kPlaces> before;
    for (int i = 0; i < kPlaces; ++i) {
        if (!list[i].present) continue;
        const char *why = "";
        if (!module_bytes(list[i], before[i], &why)) {
            report_error("Cannot restore the machine: %s (%s) %s\n", list[i].label,
                         module_name(list[i]), why);
            return false;
        }
    }
    for (int i = 0; i < kPlaces; ++i) {
        if (!list[i].present) continue;
        const ModuleExtras &extras = *list[i].extras;
        if (extras.stateload(loaded.module_state[i], static_cast<int>(loaded.module_size[i])) ==
            TESSARY_OK)
            continue;
        // Earlier modules are set back from their snapshots in reverse order; their stateload
        // results are not checked.
        for (int j = i - 1; j >= 0; --j) {
            if (list[j].present)
                list[j].extras->stateload(before[j].data(), static_cast<int>(before[j].size()));
        }
        report_error("%s: %s (%s) refused its saved state; the machine runs on unchanged\n",
                     state_path.c_str(), list[i].label, module_name(list[i]));
        return false;
    }
    // The host part is applied only once every module has accepted its part.
    apply_host(*loaded.host_image);
    // Sound queued before the restore is dropped, so it does not play over the restored machine.
    sound_sink_clear();
    report_error("Machine state restored from %s\n", state_path.c_str());
    return true;
}
