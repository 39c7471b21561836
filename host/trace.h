// The instruction trace: a register line and a disassembly line on standard
// output before every instruction while tracing is on.
#pragma once

void tracedump();
