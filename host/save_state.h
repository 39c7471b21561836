// Save states: the whole machine in one file, tessary.state beside
// tessary.ini. The host's own part (memory, switches, bus, step, game port,
// interrupt lines) and each module's part through its statesize/statesave/
// stateload; a header names the machine model, the system ROM (by checksum)
// and the module in each place, and a checksum closes the file.
#pragma once

#include <string>

// The state file lives in the folder of the configuration file `config_path`
// (the current folder when it is empty).
void save_state_locate(const char *config_path);
const std::string &save_state_path();

// Console code 20: writes the machine to the state file, replacing it only
// once the new one is complete. Refused, with one message and nothing
// written, when a module cannot save. True when saved.
bool save_machine_state();

// Console code 21: puts the machine back as the file holds it. A file that is
// missing, damaged or made by another machine or module set is refused with
// one message and the machine untouched; so is one a module refuses (the
// modules already restored are put back as they were). True when restored.
bool restore_machine_state();
