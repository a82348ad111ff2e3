// Drawn frames, status strips and input forwarding of the subclassed controls.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>

#include "app/subclass_procs.h"
#include "app/window_records.h"
#include "platform/platform.h"
#include "tests/platform/window_test_support.h"

namespace {

using namespace window_test;

// Five rounds over both queues, because a message handled in one can post work to the other.
// PeekMessageA does not wait, so a round with nothing pending ends at once.
void drain_posted() {
    MSG msg{};
    for (int i = 0; i < 5; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        QCoreApplication::processEvents();
    }
}

// Registration is checked through this: a control that was not taken over still answers with
// recording_proc.
WNDPROC proc_of(HWND hwnd) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
}

// The process id in the file name keeps test processes that run side by side from overwriting each
// other's picture. The file is read into memory before it is removed. A picture that could not be
// read comes back as a null image, so callers assert on isNull() before they look at pixels.
QImage render(HWND top) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("subclass_" + std::to_string(getpid()) + ".png")).string();
    EXPECT_TRUE(platform::render_window_png(top, path));
    QImage image(QString::fromStdString(path));
    std::filesystem::remove(path);
    return image;
}

// Pixel colour of a child's client point inside the rendered top-level window.
COLORREF pixel_at(const QImage& image, HWND top, HWND child, int x, int y) {
    // The image starts at the window's outer corner, so the point goes to screen coordinates first
    // and the corner is then subtracted. For a strip at (0, 100) in the borderless top window,
    // client point (20, 1) is image pixel (20, 101).
    POINT p{x, y};
    ClientToScreen(child, &p);
    RECT frame{};
    GetWindowRect(top, &frame);
    const QRgb c = image.pixel(p.x - frame.left, p.y - frame.top);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// Each test registers into empty tables: the program's registrations, and those of the tests
// before, are set aside while it runs.
class SubclassTest : public testing::Test {
protected:
    void SetUp() override {
        // The message log and the answer hook are emptied before the window is made, so nothing
        // from an earlier test is counted or answered.
        seen().clear();
        answer() = nullptr;
        register_class("SubclassHost");
        top = make_top_level("SubclassHost", WS_POPUP | WS_VISIBLE, 0, 0, 600, 200);
    }
    void TearDown() override { DestroyWindow(top); }
    // As a member it is constructed before SetUp makes the window and destroyed after TearDown has
    // destroyed it, so the swap covers the window's whole life.
    SubclassRegistrationsSetAside registrations_before_;
    HWND top = nullptr;
};

TEST_F(SubclassTest, StatusStripDrawsEngravedTopLineAndDividers) {
    HWND strip = make_child("SubclassHost", top, 17601, 0, 100, 500, 30);
    GroupFrame record{0, 0, nullptr, nullptr};
    ui_subclass_register(strip, status_strip_proc, record);
    InvalidateRect(strip, nullptr, TRUE);
    const QImage image = render(top);
    ASSERT_FALSE(image.isNull());

    // Three greys make up the relief. The top line is read downwards at x 20: row 1 mid, rows 2
    // and 3 light.
    const COLORREF light = RGB(169, 169, 169), mid = RGB(120, 120, 120), dark = RGB(85, 85, 85);
    EXPECT_EQ(pixel_at(image, top, strip, 20, 1), mid);
    EXPECT_EQ(pixel_at(image, top, strip, 20, 2), light);
    EXPECT_EQ(pixel_at(image, top, strip, 20, 3), light);
    // Each divider is four pixels wide, read from left to right in row 15, well below the top
    // line. The one at 196 has mid at 196, light at 197 and 198, and dark at 199.
    for (const int x : {196, 296, 346}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixel_at(image, top, strip, x, 15), mid);
        EXPECT_EQ(pixel_at(image, top, strip, x + 1, 15), light);
        EXPECT_EQ(pixel_at(image, top, strip, x + 2, 15), light);
        EXPECT_EQ(pixel_at(image, top, strip, x + 3, 15), dark);
    }
    // Between the dividers the strip is plain background.
    EXPECT_EQ(pixel_at(image, top, strip, 250, 15), GetSysColor(COLOR_BTNFACE));
}

TEST_F(SubclassTest, PanelDrawsBlackOutlineAndHidingRedrawsParent) {
    HWND panel = make_child("SubclassHost", top, 18102, 50, 20, 200, 100);
    // Both ends of a record range are inclusive, as the erase test below shows, so 0 to -1 names
    // no entry and goes with a null table.
    GroupFrame record{0, -1, nullptr, nullptr};
    ui_subclass_register(panel, panel_frame_proc, record);
    InvalidateRect(panel, nullptr, TRUE);
    const QImage image = render(top);
    ASSERT_FALSE(image.isNull());
    // One point on the top edge and one on the left edge must be black, while the centre must not
    // be, so a panel filled with black would fail.
    EXPECT_EQ(pixel_at(image, top, panel, 100, 0), RGB(0, 0, 0));
    EXPECT_EQ(pixel_at(image, top, panel, 0, 50), RGB(0, 0, 0));
    EXPECT_NE(pixel_at(image, top, panel, 100, 50), RGB(0, 0, 0));

    // Clears what is still waiting to be painted, so an update area found after the hide can only
    // come from the hide.
    ValidateRect(top, nullptr);
    ShowWindow(panel, SW_HIDE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
}

TEST_F(SubclassTest, GroupFrameEraseRedrawsExactlyItsRecords) {
    WindowRecord table[12]{};
    // The children are 8 pixels wide at steps of 10 and start at y 150, while the frame ends at y
    // 110. Nothing overlaps, so a child gets an update area only if the procedure asks for it by
    // its record.
    for (int i = 0; i < 12; ++i) table[i].hwnd = make_child("SubclassHost", top, 100 + i, 10 * i, 150, 8, 8);
    HWND frame = make_child("SubclassHost", top, 17704, 300, 10, 200, 100);
    GroupFrame record{5, 9, table, nullptr};
    ui_subclass_register(frame, group_frame_proc, record);
    // Registration hands the replaced procedure back through the caller's record.
    EXPECT_EQ(record.previous_proc, recording_proc);
    // New windows may already have an update area, which would look like a redraw in the check
    // below.
    for (const WindowRecord& r : table) ValidateRect(r.hwnd, nullptr);

    HDC dc = GetDC(frame);
    // The result 1 tells the system that the background has been erased. The message is answered
    // here and not passed on, which the zero count at the end confirms.
    EXPECT_EQ(SendMessageA(frame, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(frame, dc);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // With a null rectangle GetUpdateRect only reports whether there is anything to update.
        // Records 5 and 9 themselves must be redrawn, their neighbours 4 and 10 must not.
        EXPECT_EQ(GetUpdateRect(table[i].hwnd, nullptr, FALSE) != FALSE, i >= 5 && i <= 9);
    }
    // Messages it does not answer reach the replaced procedure.
    SendMessageA(frame, WM_USER + 7, 1, 2);
    EXPECT_EQ(count(frame, WM_USER + 7), 1);
    EXPECT_EQ(count(frame, WM_ERASEBKGND), 0);
}

// Only the owner's share varies between cases. The control's own procedure is expected to get the
// message every time, so there is no field for it.
struct ForwardCase {
    const char* name;
    WNDPROC proc;
    UINT message;
    WPARAM key;
    bool reaches_owner;
};

// Both procedures pass Enter to the owner and keep a letter's WM_KEYDOWN from it. They differ on
// WM_CHAR, which only key_char_forward_proc passes on.
const ForwardCase kForwardCases[] = {
    {"enter", key_forward_proc, WM_KEYDOWN, VK_RETURN, true},
    {"escape", key_forward_proc, WM_KEYDOWN, VK_ESCAPE, true},
    {"letter key", key_forward_proc, WM_KEYDOWN, 'A', false},
    {"char", key_forward_proc, WM_CHAR, 'a', false},
    {"enter from list", key_char_forward_proc, WM_KEYDOWN, VK_RETURN, true},
    {"letter key from list", key_char_forward_proc, WM_KEYDOWN, 'A', false},
    {"char from list", key_char_forward_proc, WM_CHAR, 'a', true},
};

TEST_F(SubclassTest, KeyForwardingReachesOwnerThenControl) {
    HWND owner = make_child("SubclassHost", top, 1, 0, 0, 10, 10);
    HWND edit = make_child("SubclassHost", top, 18304, 20, 0, 50, 20);
    HWND list = make_child("SubclassHost", top, 18302, 80, 0, 50, 20);
    ForwardRecord record{nullptr, owner, edit};
    ui_subclass_register(edit, key_forward_proc, record);
    ui_subclass_register(list, key_char_forward_proc, record);
    for (const ForwardCase& c : kForwardCases) {
        SCOPED_TRACE(c.name);
        // Several cases send the same message to the same windows, so without clearing the counts
        // would add up from case to case.
        seen().clear();
        // The case names only the procedure. The window follows from it, since each procedure was
        // registered on one control.
        HWND control = c.proc == key_forward_proc ? edit : list;
        SendMessageA(control, c.message, c.key, 0x1c0001);
        EXPECT_EQ(count(owner, c.message), c.reaches_owner ? 1 : 0);
        EXPECT_EQ(count(control, c.message), 1);
    }
}

TEST_F(SubclassTest, HoverNotifyPostsCodeAndIdToParent) {
    HWND control = make_child("SubclassHost", top, 17703, 10, 10, 50, 20);
    ForwardRecord record{nullptr, nullptr, nullptr};
    ui_subclass_register(control, hover_notify_proc, record);
    int notified_id = 0;
    int notified_code = 0;
    // Stands in for the parent. Id and code are copied out during the call, because the header
    // behind lparam need not outlive it.
    answer() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lparam, bool& handled) -> LRESULT {
        if (hwnd == top && msg == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            notified_id = static_cast<int>(header->idFrom);
            notified_code = static_cast<int>(header->code);
            handled = true;
        }
        return 0;
    };
    SendMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // The move reaches the control's own procedure within SendMessageA, but the notification is
    // posted, so the queue has to be drained before its values can be checked.
    EXPECT_EQ(count(control, WM_MOUSEMOVE), 1);
    drain_posted();
    EXPECT_EQ(notified_id, 17703);
    EXPECT_EQ(notified_code, NOTIFY_CONTROL_HOVER);
}

TEST_F(SubclassTest, FullTableGivesTheControlItsOwnProcedureBack) {
    // Whatever other registrations ran in this process, the tables hold thirty at most.
    int accepted = 0;
    HWND refused = nullptr;
    WNDPROC procs[] = {group_frame_proc, group_frame_id_proc, panel_frame_proc, status_strip_proc};
    // One attempt more than there are slots, so a refusal must come before the loop runs out.
    for (int i = 0; i < SUBCLASS_TABLE_SLOTS + 1 && !refused; ++i) {
        HWND control = make_child("SubclassHost", top, 500 + i, 0, 0, 5, 5);
        GroupFrame record{0, -1, nullptr, nullptr};
        // The four procedures take turns and are expected to share one table. With a table of that
        // size for each, about a quarter of the controls would go to each one and none would be
        // refused.
        ui_subclass_register(control, procs[i % 4], record);
        if (proc_of(control) == recording_proc) refused = control;
        else ++accepted;
    }
    ASSERT_NE(refused, nullptr);
    EXPECT_LE(accepted, SUBCLASS_TABLE_SLOTS);
    // A refused control must go on working: its message arrives once, neither lost nor doubled.
    SendMessageA(refused, WM_USER + 1, 0, 0);
    EXPECT_EQ(count(refused, WM_USER + 1), 1);

    // The hover procedure stores one slot further on, so it fills up one registration earlier.
    int hover_accepted = 0;
    // The loop condition stops on a set handle, so the one from the first half has to be cleared.
    refused = nullptr;
    for (int i = 0; i < SUBCLASS_TABLE_SLOTS + 1 && !refused; ++i) {
        HWND control = make_child("SubclassHost", top, 600 + i, 0, 0, 5, 5);
        ForwardRecord record{nullptr, nullptr, nullptr};
        ui_subclass_register(control, hover_notify_proc, record);
        if (proc_of(control) == recording_proc) refused = control;
        else ++hover_accepted;
    }
    ASSERT_NE(refused, nullptr);
    EXPECT_LE(hover_accepted, SUBCLASS_TABLE_SLOTS - 1);
}

TEST_F(SubclassTest, HarmonicsGroupBoxEraseRedrawsTheControlsOnIt) {
    // The table is global, so its entries are put back at the end. Keep the checks in between as
    // EXPECT: a failing ASSERT would return early and leave handles of destroyed windows in the
    // table.
    WindowRecord saved[HARM_VIEW_CONTROL_COUNT];
    std::copy(std::begin(g_harm_view_controls), std::end(g_harm_view_controls), saved);
    for (int i = 10; i < HARM_VIEW_CONTROL_COUNT; ++i)
        g_harm_view_controls[i].hwnd = make_child("SubclassHost", top, 15000 + i, 10 * i, 150, 8, 8);
    HWND group_box = make_child("SubclassHost", top, 15009, 300, 10, 200, 100);
    ui_subclass_groupbox_background(group_box);
    for (int i = 10; i < HARM_VIEW_CONTROL_COUNT; ++i) ValidateRect(g_harm_view_controls[i].hwnd, nullptr);

    HDC dc = GetDC(group_box);
    EXPECT_EQ(SendMessageA(group_box, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(group_box, dc);
    EXPECT_EQ(count(group_box, WM_ERASEBKGND), 0);
    for (int i = 10; i < HARM_VIEW_CONTROL_COUNT; ++i) {
        SCOPED_TRACE(i);
        // Only entries 11 to 14 belong to the group box. Entry 10 gets a window too, to show that
        // the redraw does not start too early.
        EXPECT_EQ(GetUpdateRect(g_harm_view_controls[i].hwnd, nullptr, FALSE) != FALSE, i >= 11 && i <= 14);
    }
    SendMessageA(group_box, WM_USER + 9, 0, 0);
    EXPECT_EQ(count(group_box, WM_USER + 9), 1);
    std::copy(std::begin(saved), std::end(saved), g_harm_view_controls);
}

TEST_F(SubclassTest, SkipCreateSwallowsOnlyCreate) {
    HWND control = make_child("SubclassHost", top, 1158, 0, 0, 50, 20);
    ui_subclass_skip_create(control);
    // This second WM_CREATE is sent by hand after the takeover. It must return 0 without reaching
    // the recording procedure, while the next message must get through.
    EXPECT_EQ(SendMessageA(control, WM_CREATE, 0, 0), 0);
    SendMessageA(control, WM_USER + 3, 0, 0);
    EXPECT_EQ(count(control, WM_CREATE), 1);  // the one from its creation only
    EXPECT_EQ(count(control, WM_USER + 3), 1);
}

} // namespace
