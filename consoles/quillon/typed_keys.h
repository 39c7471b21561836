// Keys typed ahead of the program: the queue the consoles share
// (consoles/common/typed_keys.h). A key value of kNoKey only changes the
// apple keys.
#pragma once

#include "consoles/common/typed_keys.h"

namespace quillon {

using tessary::console::TypedKey;
using tessary::console::TypedKeys;
using tessary::console::typed_keys_front;
using tessary::console::typed_keys_full;
using tessary::console::typed_keys_pop;
using tessary::console::typed_keys_push;

} // namespace quillon
