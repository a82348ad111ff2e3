// Opening links and documents with the desktop's handler.
#pragma once

#include "platform/win/types.h"
#include "platform/win/user.h"

// ---- Folder browser ----------------------------------------------------------------------------

// Messages the folder browser sends its callback, and those the callback sends back.
#define BFFM_INITIALIZED 1
#define BFFM_SETSELECTIONA (WM_USER + 102)
