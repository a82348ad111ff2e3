// Every basic control in one window, rendered to a picture for a look by eye.
#include "tests/platform/controls_test_support.h"

using namespace controls_test;

namespace {

class GalleryTest : public ControlsTest {};

TEST_F(GalleryTest, AllControlsRenderTogether) {
    make("Button", BS_GROUPBOX, 1, 5, 5, 200, 120, "Group");
    make("Button", BS_AUTORADIOBUTTON | WS_GROUP, 2, 15, 25, 150, 20, "Radio &one");
    make("Button", BS_AUTORADIOBUTTON, 3, 15, 45, 150, 20, "Radio two");
    const HWND check = make("Button", BS_AUTOCHECKBOX, 4, 15, 65, 150, 20, "Check");
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    make("Button", BS_DEFPUSHBUTTON | BS_MULTILINE, 5, 15, 85, 80, 34, "Two\r\nlines");
    make("Button", BS_PUSHBUTTON | BS_FLAT, 6, 105, 90, 80, 24, "Flat");
    make("Static", SS_RIGHT, 7, 215, 5, 190, 20, "Right label:");
    make("Static", SS_ETCHEDHORZ, 8, 215, 30, 190, 2);
    make("Edit", ES_AUTOHSCROLL, 9, 215, 40, 190, 22, "Single line", WS_EX_CLIENTEDGE);
    make("Edit", ES_MULTILINE | WS_VSCROLL | WS_BORDER, 10, 215, 68, 190, 50, "Notes\r\nline 2");
    const HWND combo = make("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 11, 5, 130, 200, 200);
    for (const char* s : {"First", "Second"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    const HWND list = make("ListBox", LBS_NOTIFY | WS_BORDER, 12, 215, 125, 190, 60);
    for (const char* s : {"Apple", "Banana", "Cherry"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    const HWND bar = make("ScrollBar", SBS_HORZ, 13, 5, 165, 200, 18);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 99, 20, 30, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    const HWND progress = make("msctls_progress32", PBS_SMOOTH, 14, 5, 195, 200, 18);
    SendMessageA(progress, PBM_SETPOS, 60, 0);
    const HWND buddy = make("Edit", ES_NUMBER | WS_BORDER, 15, 215, 195, 80, 24, "");
    const HWND spin = make("msctls_updown32", UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 16, 0, 0, 16, 24);
    SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    SendMessageA(spin, UDM_SETRANGE32, 0, 100);
    SendMessageA(spin, UDM_SETPOS32, 0, 42);
    const QImage image = render();
    ASSERT_FALSE(image.isNull());
    if (const char* out = std::getenv("CALDRIX_GALLERY_PNG")) image.save(QString::fromLocal8Bit(out));
    EXPECT_EQ(window_text(combo), "Second");
    EXPECT_EQ(window_text(buddy), "42");
}

} // namespace
