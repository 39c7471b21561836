// The terminal console's exports, declared from the interface's function
// types: a definition with another signature does not compile. Only the
// module's own sources include this; the core library shared with the tests
// does not define the exports.
#pragma once

#include "tessary/plugin.h"

TESSARY_CONSOLE_EXPORTS(ttywin);
TESSARY_CONSOLE_EXPORT(ttywin, hostservices);
TESSARY_CONSOLE_EXPORT(ttywin, statesize);
TESSARY_CONSOLE_EXPORT(ttywin, statesave);
TESSARY_CONSOLE_EXPORT(ttywin, stateload);
