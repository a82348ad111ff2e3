// Opening links and documents with the desktop's handler.
#pragma once

#include "platform/win/types.h"
#include "platform/win/user.h"

// ---- Folder browser ----------------------------------------------------------------------------

// Messages the folder browser sends its callback, and those the callback sends back.
#define BFFM_INITIALIZED 1
#define BFFM_SETSELECTIONA (WM_USER + 102)

// ---- Opening links and documents ---------------------------------------------------------------

#define SE_ERR_FNF 2
#define SE_ERR_OOM 8
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

// Hands file (a URL or a path) to the desktop's handler; operation "open" or null. Returns a
// value above 32 once the handler is started, an SE_ERR_ value otherwise.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show_command);
