// The card's optional exports, and a machine clock the tests turn by hand
// for the host's cycle count.
#pragma once

#include <cstdint>
#include <vector>

#include "tessary/plugin.h"

extern "C" {
slot_hostservices_t brindledisk_hostservices;
slot_overrideranges_t brindledisk_overrideranges;
slot_drivestatus_t brindledisk_drivestatus;
slot_mount_t brindledisk_mount;
slot_statesize_t brindledisk_statesize;
slot_statesave_t brindledisk_statesave;
slot_stateload_t brindledisk_stateload;
}

namespace spindle_test {

inline uint32_t machine_cycles;
inline uint32_t read_machine_cycles() { return machine_cycles; }

// The host's services as far as the card uses them: the cycle count.
inline const TessaryHostServices *clock_services() {
    static TessaryHostServices services = [] {
        TessaryHostServices s{};
        s.version = TESSARY_INTERFACE_VERSION;
        s.size = sizeof s;
        s.iie = 1;
        s.cycles = read_machine_cycles;
        return s;
    }();
    return &services;
}

inline std::vector<uint8_t> saved_state() {
    int size = brindledisk_statesize();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    if (size > 0 && brindledisk_statesave(bytes.data(), size) != 0) bytes.clear();
    return bytes;
}

inline TessaryDriveStatus drive_status(int drive) {
    TessaryDriveStatus status{};
    status.position = -2;
    brindledisk_drivestatus(drive, &status);
    return status;
}

}  // namespace spindle_test
