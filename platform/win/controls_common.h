// Styles, messages and notifications of the common controls: list views, IP address controls,
// tooltips and links, with the shared WM_NOTIFY records.
#pragma once

#include "platform/win/types.h"
#include "platform/win/user.h"

// ---- Common control set-up ---------------------------------------------------------------------

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
// Covers the low eight bits, and so every class bit above it in this list; the three below it have
// to be added separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_STANDARD_CLASSES 0x00004000
#define ICC_LINK_CLASS 0x00008000

// dwSize is to be set to the size of the record before the call, as with the other records that
// carry their size.
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;

// The classes are always there; this only checks the record.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

#define WC_LISTVIEWA "SysListView32"
#define WC_IPADDRESSA "SysIPAddress32"
#define TOOLTIPS_CLASSA "tooltips_class32"
#define WC_LINKA "SysLink"

// ---- Shared notifications ----------------------------------------------------------------------

#define NM_FIRST 0U
// These codes count down from zero in unsigned arithmetic, so NM_CLICK is 0xFFFFFFFE. Keep them in
// a UINT; in a wider signed type they would not equal -2.
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// A real COLORREF has zero in its top byte, so neither this value nor CLR_DEFAULT can be mistaken
// for a colour.
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

// Custom-draw stages and answers.
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
// Added to a basic stage to say that it concerns one item: the item's prepaint stage is
// 0x00010001. Compare whole stages, since CDDS_PREERASE is 3 and contains the bits of both
// CDDS_PREPAINT and CDDS_POSTPAINT.
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000

#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
// Shares its value with CDRF_NOTIFYITEMDRAW. The stage being answered decides: at CDDS_PREPAINT it
// asks for a message for each item, at CDDS_ITEMPREPAINT for each subitem.
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040

#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
#define CDIS_HOT 0x0040

// Start of every custom-draw record. dwDrawStage should be looked at first, because the item
// fields have a meaning only in the item stages.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;  // list views: the row
    UINT uItemState;
    LPARAM lItemlParam;
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;

// ---- List views --------------------------------------------------------------------------------

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a number in the low two bits. LVS_LIST is 3 and contains LVS_REPORT's bit, so mask
// and compare.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
// The list stores no row contents: the owner sets the count with LVM_SETITEMCOUNT and supplies
// text on LVN_GETDISPINFOA.
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// Extended styles are a separate set, changed with LVM_SETEXTENDEDLISTVIEWSTYLE. Their bits
// overlap the window styles: this one has the same value as LVS_REPORT, so it must not be put in
// the window style.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_DOUBLEBUFFER 0x00010000

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// The search begins after the row in wParam, so -1 starts at row 0. Passing each result back in
// walks through the selected rows until the answer is -1.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)  // wParam: mask (0 = all), lParam: styles
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)

// LVM_SETITEMCOUNT flags of an owner-data list.
#define LVSICF_NOINVALIDATEALL 0x00000001
#define LVSICF_NOSCROLL 0x00000002

#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

// Goes in the mask of LVITEMA to say which fields are valid; NMLISTVIEW uses the same bits in
// uChanged.
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
// Holds a one-based image index in bits 12 to 15. With LVS_EX_CHECKBOXES an unchecked row has
// 0x1000 and a checked one 0x2000, while 0 means no state image.
#define LVIS_STATEIMAGEMASK 0xF000

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

// Negative, so it cannot clash with a real width in pixels. It fits the column to its items;
// LVSCW_AUTOSIZE_USEHEADER also takes the heading into account.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

// The item's text is asked of the list's owner (LVN_GETDISPINFOA) when it is shown.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<INT_PTR>(-1)))

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
// Wraps round to 0xFFFFFF9B. It reports a finished change, while LVN_ITEMCHANGING comes before it
// and can be refused.
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_ODCACHEHINT (LVN_FIRST - 13)
#define LVN_GETDISPINFOA (LVN_FIRST - 50)

// mask selects the fields, and stateMask selects the bits of state. When text is fetched, pszText
// is the caller's buffer and cchTextMax its size. pszText may also be LPSTR_TEXTCALLBACKA, so
// compare it with that before reading through it.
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
typedef LVITEMA* LPLVITEMA;

struct LVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
};
typedef LVCOLUMNA* LPLVCOLUMNA;

// To see a row become selected, check that LVIS_SELECTED is in uNewState but not in uOldState;
// focus changes arrive through the same notification.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;  // LVIF_ bits
    POINT ptAction;
    LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;

// Repeats the fields of NMLISTVIEW in the same order and adds uKeyFlags at the end, so the common
// part lies at the same offsets.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;

// item.mask says what the list wants; the handler fills in only those fields for the row in
// item.iItem.
struct NMLVDISPINFOA {
    NMHDR hdr;
    LVITEMA item;
};

// Rows iFrom..iTo of an owner-data list are about to be shown.
struct NMLVCACHEHINT {
    NMHDR hdr;
    // Both ends are included, so 10 to 19 means ten rows.
    int iFrom;
    int iTo;
};
typedef NMLVCACHEHINT* LPNMLVCACHEHINT;

// nmcd comes first, so one pointer serves as NMHDR, NMCUSTOMDRAW and this record. A handler sets
// the colours here during the item or subitem prepaint stage.
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
};
typedef NMLVCUSTOMDRAW* LPNMLVCUSTOMDRAW;

// ---- IP address controls -----------------------------------------------------------------------

#define IPM_CLEARADDRESS (WM_USER + 100)
#define IPM_SETADDRESS (WM_USER + 101)
#define IPM_GETADDRESS (WM_USER + 102)
#define IPM_SETRANGE (WM_USER + 103)
#define IPM_SETFOCUS (WM_USER + 104)
#define IPM_ISBLANK (WM_USER + 105)

#define IPN_FIRST (0U - 860U)
#define IPN_FIELDCHANGED (IPN_FIRST - 0)

// The upper limit goes in the high byte: MAKEIPRANGE(10, 200) is 0xC80A. Both limits are cut to
// what fits in a field.
#define MAKEIPRANGE(low, high) (static_cast<LPARAM>((static_cast<WORD>(high) << 8) + static_cast<BYTE>(low)))
// The first field ends up in the top byte: 1, 2, 3, 4 give 0x01020304. The casts come before the
// shifts so that a first field of 128 or more does not overflow a signed int. Arguments are not
// masked, so each must be within 0..255.
#define MAKEIPADDRESS(b1, b2, b3, b4)                                                                 \
    (static_cast<DWORD>(((DWORD)(b1) << 24) + ((DWORD)(b2) << 16) + ((DWORD)(b3) << 8) + ((DWORD)(b4))))
// This and the next three undo MAKEIPADDRESS; the mask drops the higher fields left after the
// shift.
#define FIRST_IPADDRESS(x) (((x) >> 24) & 0xff)
#define SECOND_IPADDRESS(x) (((x) >> 16) & 0xff)
#define THIRD_IPADDRESS(x) (((x) >> 8) & 0xff)
#define FOURTH_IPADDRESS(x) ((x) & 0xff)

struct NMIPADDRESS {
    NMHDR hdr;
    int iField;
    int iValue;
};

// ---- Tooltips ----------------------------------------------------------------------------------

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_BALLOON 0x40

// Says that uId in TOOLINFOA is a window handle, not a number, so the whole window is the tool and
// rect is not used.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_TRANSPARENT 0x0100

// A selector for the delay messages, not a flag; the four values cannot be combined.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_SETTOOLINFOA (WM_USER + 9)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_SETTITLEA (WM_USER + 32)

#define TTI_NONE 0
#define TTI_INFO 1
#define TTI_WARNING 2
#define TTI_ERROR 3

#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
// Wraps round to 0xFFFFFDF7; the tooltip codes count down from TTN_FIRST.
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)

// Asked of the tool's window for a tool whose text is LPSTR_TEXTCALLBACKA; idFrom is the tool's uId.
struct NMTTDISPINFOA {
    NMHDR hdr;
    // The handler may point this at its own string, which must outlive the call, or copy the text
    // into szText, which has room for 79 characters and the terminator.
    LPSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};

// hwnd and uId together identify a tool, so later messages must pass the same pair that was used
// to add it. cbSize is set by the caller.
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
typedef TOOLINFOA* LPTOOLINFOA;
typedef TOOLINFOA TTTOOLINFOA;

// ---- Links -------------------------------------------------------------------------------------

#define LM_HITTEST (WM_USER + 0x300)
#define LM_GETIDEALHEIGHT (WM_USER + 0x301)
#define LM_SETITEM (WM_USER + 0x302)
#define LM_GETITEM (WM_USER + 0x303)

#define LIF_ITEMINDEX 0x00000001
#define LIF_STATE 0x00000002
#define LIF_ITEMID 0x00000004
#define LIF_URL 0x00000008

#define LIS_FOCUSED 0x00000001
#define LIS_ENABLED 0x00000002
#define LIS_VISITED 0x00000004

#define MAX_LINKID_TEXT 48
// Comes to 2084 characters, counting the terminator.
#define L_MAX_URL_LENGTH (2048 + 32 + 4)

// Its texts are wide, unlike the char strings of the other records here. The arrays are stored
// inline, 2132 characters in all, so pass the record by pointer. iLink picks the link and mask the
// fields that apply.
struct LITEM {
    UINT mask;
    int iLink;
    UINT state;
    UINT stateMask;
    WCHAR szID[MAX_LINKID_TEXT];
    WCHAR szUrl[L_MAX_URL_LENGTH];
};
typedef LITEM* PLITEM;

// Carries a whole LITEM, so a handler can read the link's index, ID and URL without sending
// LM_GETITEM.
struct NMLINK {
    NMHDR hdr;
    LITEM item;
};
typedef NMLINK* PNMLINK;
