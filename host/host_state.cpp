/*
 * Defines the one Host record; host_clear zeroes every byte.
 */
#include "host/host_state.h"

#include <cstring>

Host host;

void host_clear() { std::memset(&host, 0, sizeof host); }
