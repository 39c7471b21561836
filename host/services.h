// The host services of interface 2: the one record the host hands to every
// module that exports `hostservices`, and the calls that hand it over.
#pragma once

#include <cstdint>

#include "host/host_state.h"

// Fills the record: the machine model from MachineState (so after the system
// ROM is loaded), the clock rate from `steps_per_second` (0: unpaced).
void services_prepare(std::uint32_t steps_per_second);

const TessaryHostServices *host_services();

// Hands the record to a module's hostservices, when it has one.
void services_offer(const ModuleExtras &extras);

// The cards' hostservices, slot 0 to 7.
void services_offer_cards();
