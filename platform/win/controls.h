// The system control classes: their styles, messages and notifications.
#pragma once

#include "platform/win/types.h"
#include "platform/win/user.h"
#include "platform/win/controls_basic.h"
#include "platform/win/controls_common.h"

// ---- Button and static styles ------------------------------------------------------------------

#define BS_GROUPBOX 0x00000007L
#define BS_BITMAP 0x00000080L
#define SS_CENTER 0x00000001L

// ---- Edit controls -----------------------------------------------------------------------------

// The buffer's first WORD carries its size in characters; the line is not NUL-terminated.
#define EM_GETLINE 0x00C4
