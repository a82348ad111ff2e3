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

// ---- Tooltips ----------------------------------------------------------------------------------

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_BALLOON 0x40

#define TTF_IDISHWND 0x0001
#define TTF_SUBCLASS 0x0010

#define TTDT_AUTOPOP 2

#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)

struct TOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};

// ---- List views --------------------------------------------------------------------------------

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)

#define LVNI_SELECTED 0x0002

#define LVIF_TEXT 0x0001
#define LVIF_PARAM 0x0004

// The item's text is asked of the list's owner when it is shown.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<INT_PTR>(-1)))

struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
