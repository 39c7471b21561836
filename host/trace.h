// The instruction trace: a register line and a disassembly line on standard
// output before every instruction while tracing is on. It only looks at
// memory, so a traced program runs exactly as an untraced one.
#pragma once

void tracedump();
