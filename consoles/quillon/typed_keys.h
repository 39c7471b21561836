// Keys typed ahead of the program: the queue the consoles share
// (consoles/common/typed_keys.h). A key value of kNoKey only changes the
// apple keys.
#pragma once

#include "consoles/common/typed_keys.h"

namespace quillon {

using console::typed_keys_front;
using console::typed_keys_full;
using console::typed_keys_pop;
using console::typed_keys_push;
using console::TypedKey;
using console::TypedKeys;

}  // namespace quillon
