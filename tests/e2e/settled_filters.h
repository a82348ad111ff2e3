// The analyser's processing filters as the bench's are: settled at once, so a run goes straight on
// to its test instead of waiting out the settling countdown.
#pragma once

#include "app/countdown.h"
#include "platform/winapi.h"

namespace settled_filters {

inline int passed(HWND) { return 0; }
inline int settled(CountdownTimer*) { return 0; }

} // namespace settled_filters
