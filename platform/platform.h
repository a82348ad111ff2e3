// Layer services with no Win32 counterpart: start-up of the user-interface thread and test seams.
#pragma once

#include "platform/win/types.h"

namespace platform {

// Makes the calling thread the user-interface thread and starts the toolkit. Call once, first.
void init(int& argc, char** argv);

// True once init has run.
bool initialised();

} // namespace platform
