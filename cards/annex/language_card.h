// The language card's exports, as the host binds them: each declared from
// the interface's function type, so a definition that strays from it does
// not compile.
#pragma once

#include "tessary/plugin.h"

TESSARY_SLOT_EXPORTS(lcard);
TESSARY_SLOT_EXPORT(lcard, overrideranges);
