// Styles, messages and notifications of the basic controls: buttons, statics, edits, combo and
// list boxes, scroll bars, progress bars and up-down controls.
#pragma once

#include "platform/win/types.h"
#include "platform/win/user.h"
