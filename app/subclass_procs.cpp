// Subclass procedures for drawn group frames, panels and status strips, and for controls that
// pass hover and key input on to their owner.
#include "app/subclass_procs.h"

#include <memory>

#include "app/window_records.h"

// Every registration of the frame and forwarding procedures.
struct SubclassRegistrations {
    // A table entry: a copy of the registered GroupFrame, and the control it belongs to, which is
    // the key find_entry looks for.
    struct Frame {
        GroupFrame frame;
        HWND control;
    };
    // The same for the forwarding tables. The owner receives the forwarded keys; hover_notify_proc
    // leaves it unused and posts to the control's parent instead.
    struct Forward {
        WNDPROC previous_proc;
        HWND owner;
        HWND control;
    };
    // One slot counter for the four frame procedures and one for the three forwarding procedures:
    // a registration takes the next slot of its own procedure's table.
    int frame_slot = -1;
    // Both counters hold the last slot taken, so -1 makes the first registration land in slot 0,
    // or in slot 1 for hover_notify_proc.
    int forward_slot = -1;
    // A slot taken in one table stays empty in the others: a group frame registered first and a
    // panel second sit in group_frames[0] and panel_frames[1]. The four frame tables together
    // therefore take 30 registrations, not 30 each.
    Frame group_frames[SUBCLASS_TABLE_SLOTS]{};
    Frame group_id_frames[SUBCLASS_TABLE_SLOTS]{};
    Frame panel_frames[SUBCLASS_TABLE_SLOTS]{};
    Frame status_strips[SUBCLASS_TABLE_SLOTS]{};
    Forward hover_notifiers[SUBCLASS_TABLE_SLOTS]{};
    Forward key_forwarders[SUBCLASS_TABLE_SLOTS]{};
    Forward key_char_forwarders[SUBCLASS_TABLE_SLOTS]{};
};

namespace {

using FrameEntry = SubclassRegistrations::Frame;
using ForwardEntry = SubclassRegistrations::Forward;

// A window procedure is handed only the window and the message, so what it must remember about its
// control is looked up here by handle.
SubclassRegistrations g_registrations;

// The group box and skip-create procedures use no table: each has one place for the procedure it
// replaced, and pass_on falls back to DefWindowProcA while it is null.
WNDPROC g_groupbox_previous_proc = nullptr;
WNDPROC g_skip_create_previous_proc = nullptr;

// Kept outside hover_notify_proc because PostMessageA returns before lParam is read, when a local
// would be gone. Every hover overwrites it, so it describes the latest one.
NMHDR g_hover_header{};

template <typename Entry>
int find_entry(const Entry (&table)[SUBCLASS_TABLE_SLOTS], HWND control) {
    // Scans the whole table instead of stopping at an empty slot, because the shared counters
    // leave gaps. Empty slots hold a null control, so a null handle must not be looked up.
    for (int i = 0; i < SUBCLASS_TABLE_SLOTS; ++i)
        if (table[i].control == control) return i;
    return -1;
}

// A registration with no room left puts the control's own procedure back, so the control keeps
// working undecorated instead of losing every message.
LRESULT refuse_registration(HWND control, WNDPROC previous, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!previous) return 0;
    // The procedure goes back before the message is handed on, so later messages bypass the
    // subclass procedure, which has no entry for this control.
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    return CallWindowProcA(previous, control, message, wparam, lparam);
}

// The record is copied, so the caller's GroupFrame need not outlive the call. The window table it
// points at must, since later erases walk it.
LRESULT register_frame(FrameEntry (&table)[SUBCLASS_TABLE_SLOTS], HWND control, UINT message, WPARAM wparam,
                       LPARAM lparam) {
    const auto* record = reinterpret_cast<const GroupFrame*>(lparam);
    if (!record) return 0;
    // With frame_slot at 28 the registration gets slot 29, the last one. At 29 the test is 30 >=
    // 30, and it is refused before the counter moves.
    if (g_registrations.frame_slot + 1 >= SUBCLASS_TABLE_SLOTS)
        return refuse_registration(control, record->previous_proc, message, wparam, lparam);
    ++g_registrations.frame_slot;
    table[g_registrations.frame_slot] = FrameEntry{*record, control};
    // The replaced procedure sees the registration message as well, and its answer becomes the
    // result of the SendMessageA in ui_subclass_register.
    return CallWindowProcA(record->previous_proc, control, message, wparam, lparam);
}

// hover_notify_proc keeps its entries one slot past the shared counter.
LRESULT register_forward(ForwardEntry (&table)[SUBCLASS_TABLE_SLOTS], int slot_offset, HWND control, UINT message,
                         WPARAM wparam, LPARAM lparam) {
    const auto* record = reinterpret_cast<const ForwardRecord*>(lparam);
    if (!record) return 0;
    // The offset counts towards the limit: a hover entry reaches slot 29 when forward_slot becomes
    // 28, while the two key procedures can still register with forward_slot at 29.
    if (g_registrations.forward_slot + 1 + slot_offset >= SUBCLASS_TABLE_SLOTS)
        return refuse_registration(control, record->previous_proc, message, wparam, lparam);
    ++g_registrations.forward_slot;
    table[g_registrations.forward_slot + slot_offset] = ForwardEntry{record->previous_proc, record->owner, control};
    return CallWindowProcA(record->previous_proc, control, message, wparam, lparam);
}

// A control we hold no record for has no procedure to go on to.
LRESULT pass_on(WNDPROC previous, HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!previous) return DefWindowProcA(control, message, wparam, lparam);
    return CallWindowProcA(previous, control, message, wparam, lparam);
}

// Asked of the system once; later calls return the same colour for the life of the process.
COLORREF face_colour() {
    static const COLORREF colour = GetSysColor(COLOR_BTNFACE);
    return colour;
}

// The main window class gives its background as a system colour index plus one.
int main_background_index() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    // A colour index of 15 is stored in the class as 16 and comes back as 15. If the class is not
    // registered yet or has no background, the button face colour stands in.
    if (GetClassInfoExA(GetModuleHandleA(nullptr), "OVIECWClass", &wc) && wc.hbrBackground)
        return static_cast<int>(reinterpret_cast<INT_PTR>(wc.hbrBackground)) - 1;
    return COLOR_BTNFACE;
}

// The brush belongs to the system, so callers select it but must not delete it.
HBRUSH background_brush() {
    return GetSysColorBrush(main_background_index());
}

// Paints area in the background, framed in the face colour, then has the control paint itself
// over it.
void erase_fill(HWND control, const RECT& area, HBRUSH brush) {
    HDC dc = GetDC(control);
    if (!dc) return;
    HPEN pen = CreatePen(PS_SOLID, 1, face_colour());
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    // Rectangle leaves out the right and bottom coordinates: a 100 by 50 area gets its frame on
    // column 99 and row 49, inside the client area.
    Rectangle(dc, area.left, area.top, area.right, area.bottom);
    // The old objects go back in first, because a pen still selected into a device context cannot
    // be deleted.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    ReleaseDC(control, dc);
    // FALSE asks for a repaint without another erase. With TRUE, each erase would ask for the next
    // one and the control would never settle.
    InvalidateRect(control, nullptr, FALSE);
}

// Fills the whole client area and looks the background up afresh each time, so a main window class
// registered after the first erase is still picked up.
void erase_client(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    erase_fill(control, client, background_brush());
}

// Both ends are included, and first greater than last redraws nothing. TRUE makes each window
// erase itself again, since the fill beneath may have covered it.
void redraw_records(WindowRecord* table, int first, int last) {
    if (!table) return;
    for (int i = first; i <= last; ++i) InvalidateRect(table[i].hwnd, nullptr, TRUE);
}

// Shared body of the four frame procedures: it takes the registration, finds the control's entry
// and offers the message to own. Until the entry exists, messages go to DefWindowProcA.
LRESULT frame_message(FrameEntry (&table)[SUBCLASS_TABLE_SLOTS], HWND control, UINT message, WPARAM wparam,
                      LPARAM lparam, LRESULT (*own)(const FrameEntry&, HWND, UINT, WPARAM, LPARAM, bool&)) {
    if (message == MSG_REGISTER_SUBCLASS) return register_frame(table, control, message, wparam, lparam);
    const int slot = find_entry(table, control);
    if (slot < 0) return DefWindowProcA(control, message, wparam, lparam);
    const FrameEntry& entry = table[slot];
    // A separate flag is needed because 0 is a valid answer to a handled message. While it stays
    // false, the result of own is ignored and the control's previous procedure decides.
    bool handled = false;
    const LRESULT result = own(entry, control, message, wparam, lparam, handled);
    if (handled) return result;
    return pass_on(entry.frame.previous_proc, control, message, wparam, lparam);
}

// Leaves pen selected, so the caller has to put the original pen back when it has finished
// drawing. LineTo stops just short of the end point.
void draw_line(HDC dc, HPEN pen, int x1, int y1, int x2, int y2) {
    SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void paint_status_strip(HWND control) {
    // These three pens are made on the first paint and kept for the life of the process; the white
    // one is made and deleted on every paint.
    static HPEN light = CreatePen(PS_SOLID, 1, RGB(169, 169, 169));
    static HPEN mid = CreatePen(PS_SOLID, 1, RGB(120, 120, 120));
    static HPEN dark = CreatePen(PS_SOLID, 1, RGB(85, 85, 85));
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(control, &ps);
    if (!dc) return;
    RECT c{};
    GetClientRect(control, &c);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old_brush = SelectObject(dc, background_brush());
    HGDIOBJ old_pen = SelectObject(dc, white);
    Rectangle(dc, c.left, c.top, c.right, c.bottom);
    // An engraved line along the top...
    draw_line(dc, mid, c.left, c.top + 1, c.right, c.top + 1);
    draw_line(dc, light, c.left, c.top + 2, c.right, c.top + 2);
    draw_line(dc, light, c.left, c.top + 3, c.right, c.top + 3);
    draw_line(dc, dark, c.left, c.top + 4, c.right, c.top + 4);
    // ...and three engraved dividers marking fields 150, 50 and 100 pixels wide from the right.
    for (const int offset : {154, 204, 304}) {
        // In a strip 400 wide the first divider covers columns 246 to 249, leaving 250 to 399, 150
        // pixels, for the last field. The other dividers start at 196 and 96.
        const int x = c.right - offset;
        draw_line(dc, mid, x, c.top + 4, x, c.bottom);
        draw_line(dc, light, x + 1, c.top + 4, x + 1, c.bottom);
        draw_line(dc, light, x + 2, c.top + 4, x + 2, c.bottom);
        draw_line(dc, dark, x + 3, c.top + 4, x + 3, c.bottom);
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(white);
    EndPaint(control, &ps);
}

// Draws only the border and leaves the inside alone; the fill comes from the panel's WM_ERASEBKGND
// handling.
void paint_panel_outline(HWND control) {
    static HPEN outline = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(control, &ps);
    if (!dc) return;
    RECT c{};
    GetClientRect(control, &c);
    // The pen is three pixels wide and centred on the client edge, so the part of the line that
    // falls outside the client area is clipped.
    HGDIOBJ old_pen = SelectObject(dc, outline);
    MoveToEx(dc, c.left, c.top, nullptr);
    LineTo(dc, c.right, c.top);
    LineTo(dc, c.right, c.bottom);
    LineTo(dc, c.left, c.bottom);
    LineTo(dc, c.left, c.top);
    SelectObject(dc, old_pen);
    EndPaint(control, &ps);
}

// Shared body of the two key procedures. A key is copied to the owner, not taken away: the
// control's previous procedure still receives every message.
LRESULT forward_message(ForwardEntry (&table)[SUBCLASS_TABLE_SLOTS], int slot_offset, HWND control, UINT message,
                        WPARAM wparam, LPARAM lparam, bool forward_chars) {
    if (message == MSG_REGISTER_SUBCLASS)
        return register_forward(table, slot_offset, control, message, wparam, lparam);
    const int slot = find_entry(table, control);
    if (slot < 0) return DefWindowProcA(control, message, wparam, lparam);
    const ForwardEntry& entry = table[slot];
    const bool enter_or_escape = message == WM_KEYDOWN && (wparam == VK_RETURN || wparam == VK_ESCAPE);
    // SendMessageA returns only after the owner has dealt with the key, so the owner acts before
    // the control does. Its answer is dropped.
    if (enter_or_escape || (forward_chars && message == WM_CHAR)) SendMessageA(entry.owner, message, wparam, lparam);
    return pass_on(entry.previous_proc, control, message, wparam, lparam);
}

} // namespace

// The fill covers everything lying on the frame, so the windows in the record's range are redrawn
// after it. Returning 1 tells Windows the background is done.
LRESULT CALLBACK group_frame_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    return frame_message(g_registrations.group_frames, control, message, wparam, lparam,
                         [](const FrameEntry& e, HWND c, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
                             if (m != WM_ERASEBKGND) return 0;
                             handled = true;
                             erase_client(c);
                             redraw_records(e.frame.table, e.frame.first, e.frame.last);
                             return 1;
                         });
}

// Unlike group_frame_proc, this fills only the rectangle waiting to be updated and redraws no
// other windows, so the table and range in its record go unused.
LRESULT CALLBACK group_frame_id_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    return frame_message(g_registrations.group_id_frames, control, message, wparam, lparam,
                         [](const FrameEntry&, HWND c, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
                             if (m != WM_ERASEBKGND) return 0;
                             handled = true;
                             // Looked up at the first erase and kept, so the main window class
                             // should be registered by then, or the fallback colour stays.
                             static const HBRUSH brush = background_brush();
                             RECT update{};
                             GetUpdateRect(c, &update, FALSE);
                             erase_fill(c, update, brush);
                             return 1;
                         });
}

LRESULT CALLBACK panel_frame_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    return frame_message(g_registrations.panel_frames, control, message, wparam, lparam,
                         [](const FrameEntry& e, HWND c, UINT m, WPARAM w, LPARAM, bool& handled) -> LRESULT {
                             switch (m) {
                             case WM_ERASEBKGND:
                                 handled = true;
                                 erase_client(c);
                                 redraw_records(e.frame.table, e.frame.first, e.frame.last);
                                 return 1;
                             case WM_PAINT:
                             case WM_NCPAINT:
                                 handled = true;
                                 // The control's own procedure sees neither message, so its text
                                 // and border are not drawn and the outline takes their place.
                                 paint_panel_outline(c);
                                 return 0;
                             case WM_SHOWWINDOW:
                                 // A hidden panel must not leave its outline on the parent.
                                 if (!w) InvalidateRect(GetParent(c), nullptr, TRUE);
                                 // The flag stays false, so the previous procedure still learns
                                 // that the panel is being shown or hidden.
                                 return 0;
                             default:
                                 return 0;
                             }
                         });
}

LRESULT CALLBACK status_strip_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    return frame_message(g_registrations.status_strips, control, message, wparam, lparam,
                         [](const FrameEntry&, HWND c, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
                             if (m == WM_ERASEBKGND) {
                                 // Claims the erase without drawing anything: paint_status_strip
                                 // fills the whole client area itself, and a separate erase would
                                 // only add flicker.
                                 handled = true;
                                 return 1;
                             }
                             if (m == WM_PAINT) {
                                 handled = true;
                                 paint_status_strip(c);
                             }
                             return 0;
                         });
}

LRESULT CALLBACK hover_notify_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == MSG_REGISTER_SUBCLASS)
        return register_forward(g_registrations.hover_notifiers, 1, control, message, wparam, lparam);
    const int slot = find_entry(g_registrations.hover_notifiers, control);
    if (slot < 0) return DefWindowProcA(control, message, wparam, lparam);
    // The control handles the message first, and its result is what the caller gets whether or not
    // a hover is posted.
    const LRESULT result = pass_on(g_registrations.hover_notifiers[slot].previous_proc, control, message, wparam, lparam);
    if (message == WM_MOUSEMOVE) {
        g_hover_header.hwndFrom = control;
        g_hover_header.idFrom = static_cast<UINT_PTR>(GetWindowLongPtrA(control, GWLP_ID));
        g_hover_header.code = static_cast<UINT>(NOTIFY_CONTROL_HOVER);
        PostMessageA(GetParent(control), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&g_hover_header));
    }
    return result;
}

// Only the key-down of Enter and Escape reaches the owner; typed characters stay with the control.
LRESULT CALLBACK key_forward_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    return forward_message(g_registrations.key_forwarders, 0, control, message, wparam, lparam, false);
}

// Every WM_CHAR goes to the owner too, so Enter can reach it twice: as WM_KEYDOWN and then as the
// character 13.
LRESULT CALLBACK key_char_forward_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    return forward_message(g_registrations.key_char_forwarders, 0, control, message, wparam, lparam, true);
}

LRESULT CALLBACK groupbox_background_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_ERASEBKGND) return pass_on(g_groupbox_previous_proc, control, message, wparam, lparam);
    erase_client(control);
    // START, COMMENT and the elapsed time lie on the group box.
    redraw_records(g_harm_view_controls, 11, 14);
    return 1;
}

// Answering 0 lets window creation go on while keeping WM_CREATE from the previous procedure; -1
// would cancel the creation.
LRESULT CALLBACK skip_create_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) return 0;
    return pass_on(g_skip_create_previous_proc, window, message, wparam, lparam);
}

void ui_subclass_skip_create(HWND window) {
    if (!window) return;
    g_skip_create_previous_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(skip_create_proc)));
}

// Install it once per group box: a second time would store groupbox_background_proc as its own
// previous procedure.
void ui_subclass_groupbox_background(HWND group_box) {
    if (!group_box) return;
    g_groupbox_previous_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(group_box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(groupbox_background_proc)));
}

// The proc must be one of the four frame procedures, since lParam is read back as a GroupFrame
// without any check. The forwarding procedures need the other overload.
void ui_subclass_register(HWND control, WNDPROC proc, GroupFrame& record) {
    if (!control) return;
    // The order matters: the swap makes the message reach proc, and previous_proc has to be filled
    // in before register_frame copies the record and calls through it.
    record.previous_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    SendMessageA(control, MSG_REGISTER_SUBCLASS, 0, reinterpret_cast<LPARAM>(&record));
}

void ui_subclass_register(HWND control, WNDPROC proc, ForwardRecord& record) {
    if (!control) return;
    // As for frames, previous_proc must be set before the message goes out, because
    // register_forward stores it and calls it at once.
    record.previous_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    SendMessageA(control, MSG_REGISTER_SUBCLASS, 0, reinterpret_cast<LPARAM>(&record));
}

SubclassRegistrationsSetAside::SubclassRegistrationsSetAside()
    : kept_(std::make_unique<SubclassRegistrations>(g_registrations)) {
    // The fresh value also puts both counters back to -1, so the next registration starts at the
    // beginning of the tables.
    g_registrations = SubclassRegistrations{};
}

// Overwrites whatever was registered in the meantime. Controls registered during that time should
// be gone by now, as their messages would find no entry and go to DefWindowProcA.
SubclassRegistrationsSetAside::~SubclassRegistrationsSetAside() {
    g_registrations = *kept_;
}
