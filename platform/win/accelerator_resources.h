// The accelerator tables the program loads by resource number.
#pragma once

#include <vector>

#include "platform/win/user.h"

namespace platform::detail {

// The entries of accelerator resource id, or null when there is none.
const std::vector<ACCEL>* accelerator_resource(WORD id);

} // namespace platform::detail
