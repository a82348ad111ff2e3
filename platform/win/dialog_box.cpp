// Dialog boxes: built from templates, run modally or modelessly, with the dialog class's defaults.
#include <QEventLoop>
#include <QFontMetrics>
#include <QString>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win/dc_internal.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/resources.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"
#include "resources/dialog_templates.h"

namespace platform::dialog {
namespace {

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::map<HWND, DialogState>& g_dialogs = *new std::map<HWND, DialogState>;

// The procedure and parameter of the dialog being created: its procedure sees the creation
// messages (WM_CREATE included) as on Windows.
DLGPROC g_creating_proc = nullptr;

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;
// The kind of a Static control sits in the low bits of its style and is a number, not a set of
// flags, so it is masked out and compared whole.
constexpr UINT ss_kind_mask = 0x1F;
constexpr UINT ss_icon = 0x3;
constexpr UINT ss_bitmap = 0xE;
constexpr UINT stm_setimage = 0x0172;

// Each dialog window shares this procedure; DefDlgProcA finds the dialog's own one in the window
// and falls back on the class defaults.
LRESULT CALLBACK dialog_class_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return DefDlgProcA(hwnd, msg, wparam, lparam);
}

void ensure_dialog_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = dialog_class_proc;
        // Reserves the window's extra bytes for the DWLP_ slots, where DefDlgProcA keeps the
        // dialog procedure and its message result.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<LONG_PTR>(COLOR_3DFACE + 1));
        wc.lpszClassName = WC_DIALOG;
        RegisterClassExA(&wc);
    });
}

// The average character width and the height of a font, as dialog units are measured.
SIZE base_units_of(HFONT font) {
    const QFontMetrics metrics(detail::font_to_qfont(font));
    // Half the average width of a pair of letters, rounded to nearest. A 338 pixel alphabet gives
    // 338 / 26 = 13 and (13 + 1) / 2 = 7, where the exact average over 52 letters is 6.5.
    const int alphabet = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return SIZE{(alphabet / 26 + 1) / 2, metrics.height()};
}

// Null tells create_dialog to use the default GUI font; a font made here has to be deleted with
// the dialog.
HFONT template_font(const resources::DialogTemplate& t) {
    if (!(t.style & DS_SETFONT) || !t.font_face) return nullptr;
    // Points to pixels, rounded: 8 points give (768 + 36) / 72 = 11. The minus sign makes
    // CreateFontA take the height as that of the characters, without the internal leading.
    const int height = -((t.point_size * kScreenDpi + kPointsPerInch / 2) / kPointsPerInch);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, t.font_face);
}

// Each coordinate and each size converts on its own, rounded to the nearest pixel.
int scaled(int value, int units, int per) {
    // The product is taken in 64 bits so that it cannot overflow. Negative values are rounded as
    // their positive mirror: 7 units at 6 over 4 is 10.5 and gives 11, and -7 gives -11.
    const long long v = static_cast<long long>(value) * units;
    return static_cast<int>(v >= 0 ? (v + per / 2) / per : -((-v + per / 2) / per));
}

// The width is scaled by itself and not as the difference of two scaled edges, so equal sizes stay
// equal wherever they stand. At 6 pixels per 4 units, x 1 and width 1 give left 2 and right 4;
// scaling the edge at 2 would give 3, one pixel narrower.
RECT to_pixels(SIZE units, int x, int y, int cx, int cy) {
    const int left = scaled(x, units.cx, 4);
    const int top = scaled(y, units.cy, 8);
    return RECT{left, top, left + scaled(cx, units.cx, 4), top + scaled(cy, units.cy, 8)};
}

RECT work_area_near(HWND owner) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

// The outer rectangle: the template's client size plus the frame, placed relative to the
// owner's client area, or centred on the owner's monitor with DS_CENTER.
RECT dialog_rect(const resources::DialogTemplate& t, SIZE units, DWORD style, DWORD ex_style, HWND owner) {
    const RECT client = to_pixels(units, t.x, t.y, t.cx, t.cy);
    RECT r{0, 0, client.right - client.left, client.bottom - client.top};
    // The template gives the client size, so the frame and caption are added around it; r may then
    // start at negative coordinates, and only its width and height are used.
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    POINT at{client.left, client.top};
    // Centring ignores the template's position: a 400 wide dialog in a work area from 0 to 1920
    // starts at 760. Otherwise the position is relative to the owner's client area, or already in
    // screen coordinates without an owner or with DS_ABSALIGN.
    if (style & DS_CENTER) {
        const RECT work = work_area_near(owner);
        at = POINT{work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2};
    } else if (owner && !(style & DS_ABSALIGN)) {
        ClientToScreen(owner, &at);
    }
    return RECT{at.x, at.y, at.x + width, at.y + height};
}

void show_item_image(HWND control, const resources::DialogItemTemplate& item, HINSTANCE instance) {
    if (!item.image || !names_class(item.class_name, "Static")) return;
    const UINT kind = item.style & ss_kind_mask;
    if (kind != ss_icon && kind != ss_bitmap) return;
    const UINT type = kind == ss_icon ? IMAGE_ICON : IMAGE_BITMAP;
    // LR_SHARED leaves the image with the system, so nothing here has to free it when the dialog
    // closes.
    HANDLE image = LoadImageA(instance, MAKEINTRESOURCEA(item.image), type, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
    if (image) SendMessageA(control, stm_setimage, type, reinterpret_cast<LPARAM>(image));
}

// Stops at the first control that cannot be created; create_dialog then destroys the dialog along
// with the controls already made.
bool create_items(HWND dialog, const resources::DialogTemplate& t, SIZE units, HFONT font, HINSTANCE instance) {
    for (const resources::DialogItemTemplate& item : t.items) {
        const RECT r = to_pixels(units, item.x, item.y, item.cx, item.cy);
        const HWND control = CreateWindowExA(item.ex_style | WS_EX_NOPARENTNOTIFY, item.class_name, item.text,
                                             item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                             dialog, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(item.id)), instance,
                                             nullptr);
        if (!control) return false;
        if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        show_item_image(control, item, instance);
    }
    return true;
}

// Showing activates the dialog; the focus goes back to the control that had it, as on activation.
void show_dialog(HWND dialog) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    // Looked up after ShowWindow, whose messages can run the dialog procedure and change the
    // dialog's state.
    DialogState* state = find_dialog(dialog);
    const HWND focus = GetFocus();
    if (!state || focus == state->last_focus) return;
    if (state->last_focus && IsWindow(state->last_focus)) SetFocus(state->last_focus);
}

HWND create_dialog(HINSTANCE instance, const resources::DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param,
                   bool modal) {
    // The order matters: the font fixes the base units, the units fix the window's size, and all
    // the controls exist before WM_INITDIALOG, so the procedure can fill them in.
    if (!t) return nullptr;
    ensure_dialog_class();
    if (!instance) instance = GetModuleHandleA(nullptr);
    // An owner has to be a top-level window, so a control given as parent stands for the window
    // that contains it.
    const HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HFONT font = template_font(*t);
    const bool owns_font = font != nullptr;
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const SIZE units = base_units_of(font);

    // The dialog is built hidden, whatever the template says, and shown once WM_INITDIALOG has
    // been answered.
    const DWORD style = t->style & ~static_cast<DWORD>(WS_VISIBLE);
    const DWORD ex_style = t->ex_style | ((t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    const RECT r = dialog_rect(*t, units, style, ex_style, owner);

    // The first message to reach DefDlgProcA takes this and stores it in the window. It is cleared
    // again after creation, so it cannot leak into another dialog if no message took it.
    g_creating_proc = proc;
    const HWND dialog = CreateWindowExA(ex_style, WC_DIALOG, t->caption, style, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, owner, nullptr, instance, nullptr);
    g_creating_proc = nullptr;
    if (!dialog) {
        // There is no DialogState yet, so the font has to be deleted by hand. From here on
        // forget_dialog does it when the window is destroyed.
        if (owns_font) DeleteObject(font);
        return nullptr;
    }
    // Registered only after creation, so messages sent while the window is being created find no
    // state. Adding other dialogs does not move a map entry, so the reference stays good until
    // this one is erased.
    DialogState& state = g_dialogs[dialog];
    state.font = font;
    state.owns_font = owns_font;
    state.base_units = units;
    state.modal = modal;
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!create_items(dialog, *t, units, font, instance)) {
        DestroyWindow(dialog);
        return nullptr;
    }

    const HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // The procedure is told which control would get the focus. Nonzero lets the dialog set it;
    // zero means the procedure has placed the focus itself.
    const LRESULT wants_focus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have destroyed its dialog while initialising.
    if (!IsWindow(dialog)) return nullptr;
    // Asked again: the procedure may have hidden or disabled the first one.
    if (wants_focus)
        if (const HWND start = GetNextDlgTabItem(dialog, nullptr, FALSE)) focus_control(dialog, start);
    // A modal dialog is shown by run_modal, after its owner has been disabled.
    if ((t->style & WS_VISIBLE) && !modal) show_dialog(dialog);
    return dialog;
}

// Runs on the user-interface thread: the owner stays disabled until the dialog ends.
INT_PTR run_modal(HINSTANCE instance, const resources::DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param) {
    // Creates the dialog, blocks in a nested event loop until EndDialog or destruction stops it,
    // then restores the owner. The result is -1 if the dialog could not be created or was
    // destroyed without EndDialog.
    install_modal_key_filter();
    const HWND dialog = create_dialog(instance, t, parent, proc, param, true);
    if (!dialog) return -1;
    const HWND owner = GetWindow(dialog, GW_OWNER);
    // Remembers whether the owner was enabled, so that one already disabled, say by another modal
    // dialog, is not enabled at the end.
    const bool disabled_owner = owner && IsWindowEnabled(owner);
    if (disabled_owner) EnableWindow(owner, FALSE);

    DialogState* state = find_dialog(dialog);
    // A procedure may call EndDialog during WM_INITDIALOG, before there is a loop to stop. The
    // dialog is then never shown, and its result is returned at once.
    if (state && !state->ended) {
        show_dialog(dialog);
        QEventLoop loop;
        // Lets EndDialog and forget_dialog stop the loop. The loop lives on this stack frame, so
        // the pointer is cleared as soon as exec returns.
        state->loop = &loop;
        // Messages posted before the loop started are delivered by it too.
        PostMessageA(dialog, WM_NULL, 0, 0);
        if (!state->ended) loop.exec();
        // Looked up again because the dialog may have been destroyed while the loop ran, which
        // erases its state.
        state = find_dialog(dialog);
        if (state) state->loop = nullptr;
    }
    const INT_PTR result = state ? state->result : -1;
    // The owner is enabled before the dialog goes, so that it can take the activation back; a
    // disabled window could not.
    if (disabled_owner) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return result;
}

// Accepts a numeric resource or its text form, so "#120" means template 120. Other names give
// null, which makes the creating calls fail.
const resources::DialogTemplate* template_named(LPCSTR name) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) return resources::find_dialog_template(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    if (name[0] == '#') return resources::find_dialog_template(std::atoi(name + 1));
    return nullptr;
}

// Messages whose answer is the dialog procedure's return itself, not DWLP_MSGRESULT.
bool answers_directly(UINT msg) {
    switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
    case 0x0037:  // WM_QUERYDRAGICON
    case 0x0039:  // WM_COMPAREITEM
        return true;
    default: return false;
    }
}

void set_default_id(HWND dialog, DialogState& state, int id) {
    // Read before default_id is replaced; afterwards it would return the new button and the old
    // one would keep its default look.
    const int old_id = default_button_id(dialog);
    state.default_id = id;
    const auto restyle = [&](int button_id, DWORD kind) {
        const HWND button = GetDlgItem(dialog, button_id);
        if (!button) return;
        const DWORD style = static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE));
        const DWORD current = style & button_kind_mask;
        // Only push buttons change their look; a check box or radio button would turn into another
        // kind of control.
        if (current != bs_pushbutton && current != bs_defpushbutton) return;
        SendMessageA(button, bm_setstyle, (style & 0xFFFF & ~button_kind_mask) | kind, TRUE);
    };
    if (old_id && old_id != id) restyle(old_id, bs_pushbutton);
    restyle(id, bs_defpushbutton);
}

// Closing only posts the Cancel command, so the dialog procedure decides what happens. With the
// Cancel button disabled the dialog beeps and stays open; without such a button the command is
// still sent.
void close_as_cancel(HWND dialog) {
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(cancel));
}

LRESULT erase_background(HWND dialog, HDC dc) {
    // Sent through the dialog itself, so its procedure can choose the background brush; with no
    // brush returned, the standard face colour is used.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(dialog)));
    if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, brush);
    return 1;
}

void forget_dialog(HWND dialog) {
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end()) return;
    if (it->second.owns_font) DeleteObject(it->second.font);
    // A modal dialog destroyed without EndDialog would otherwise leave run_modal waiting in its
    // loop.
    if (it->second.loop) it->second.loop->quit();
    g_dialogs.erase(it);
}

// What the dialog class does with a message its procedure left alone.
LRESULT dialog_default(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    DialogState* state = find_dialog(dialog);
    switch (msg) {
    case WM_ERASEBKGND: return erase_background(dialog, reinterpret_cast<HDC>(wparam));
    case WM_CLOSE: close_as_cancel(dialog); return 0;
    case WM_SETFOCUS: {
        // The dialog does not keep the focus but passes it to the control that last had it, or to
        // the first tab stop if that control is gone.
        HWND target = state && state->last_focus && IsChild(dialog, state->last_focus) ? state->last_focus
                                                                                     : GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (target) SetFocus(target);
        return 0;
    }
    case DM_GETDEFID: {
        const int id = default_button_id(dialog);
        return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
        if (state) set_default_id(dialog, *state, static_cast<int>(LOWORD(wparam)));
        return TRUE;
    case 0x0028: {  // WM_NEXTDLGCTL: to a given control, or the next or previous tab stop
        const HWND focus = GetFocus();
        // With a nonzero low word in lparam, wparam is the control itself; otherwise wparam
        // chooses the direction, nonzero meaning backwards. If the focus is outside the dialog,
        // the search has no starting control.
        const HWND target = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam)
                                           : GetNextDlgTabItem(dialog, IsChild(dialog, focus) ? focus : nullptr, wparam != 0);
        if (target) focus_control(dialog, target);
        return 0;
    }
    case WM_NCDESTROY: {
        // The default handling runs first, while the dialog's state and font still exist.
        const LRESULT r = DefWindowProcA(dialog, msg, wparam, lparam);
        forget_dialog(dialog);
        return r;
    }
    default: return DefWindowProcA(dialog, msg, wparam, lparam);
    }
}

} // namespace

// Null for a window that is not a registered dialog. The pointer is good until WM_NCDESTROY erases
// the entry, so look it up again after running code that may destroy the dialog.
DialogState* find_dialog(HWND hwnd) {
    auto it = g_dialogs.find(hwnd);
    return it == g_dialogs.end() ? nullptr : &it->second;
}

int default_button_id(HWND dialog) {
    // An id set by DM_SETDEFID wins. Until then the first child button with the default style
    // counts, and 0 means there is none.
    if (DialogState* state = find_dialog(dialog); state && state->default_id) return state->default_id;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!class_is(c, "Button")) continue;
        if ((static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE)) & button_kind_mask) == bs_defpushbutton)
            return GetDlgCtrlID(c);
    }
    return 0;
}

} // namespace platform::dialog

using namespace platform;

LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return ui_thread::call([&]() -> LRESULT {
        // A new dialog's first message brings its procedure in. Clearing the variable at once
        // keeps a dialog created from inside that procedure from picking up the wrong one.
        if (dialog::g_creating_proc && !GetWindowLongPtrA(hwnd, DWLP_DLGPROC)) {
            SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(dialog::g_creating_proc));
            dialog::g_creating_proc = nullptr;
        }
        auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
        INT_PTR handled = 0;
        if (proc) {
            // Cleared before each call, so a procedure that handles a message without setting a
            // result returns 0 and not the answer to an earlier message.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
            handled = proc(hwnd, msg, wparam, lparam);
            // The window may be gone now, so its slots can no longer be read nor the defaults
            // applied.
            if (!IsWindow(hwnd)) return static_cast<LRESULT>(handled);
        }
        // Colour messages and their like return the procedure's value itself, such as a brush; the
        // others return what it stored in DWLP_MSGRESULT. Zero leads on to the defaults, except
        // for WM_INITDIALOG, where zero is an answer.
        if (dialog::answers_directly(msg)) {
            if (handled || msg == WM_INITDIALOG) return static_cast<LRESULT>(handled);
        } else if (handled) {
            return GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
        }
        return dialog::dialog_default(hwnd, msg, wparam, lparam);
    });
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog, HWND parent, DLGPROC proc,
                                LPARAM init_param) {
    // The whole modal run takes place inside this call, so the calling thread gets its result only
    // once the dialog has ended.
    return ui_thread::call([&] { return dialog::run_modal(instance, dialog, parent, proc, init_param); });
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM init_param) {
    return DialogBoxIndirectParamA(instance, dialog::template_named(template_name), parent, proc, init_param);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog, HWND parent, DLGPROC proc,
                                LPARAM init_param) {
    return ui_thread::call([&] { return dialog::create_dialog(instance, dialog, parent, proc, init_param, false); });
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM init_param) {
    return CreateDialogIndirectParamA(instance, dialog::template_named(template_name), parent, proc, init_param);
}

// Does not destroy the dialog: it records the result, hides the window and stops the loop, and
// run_modal does the rest. A modeless dialog is only hidden and still needs DestroyWindow.
BOOL EndDialog(HWND hwnd, INT_PTR result) {
    return ui_thread::call([&]() -> BOOL {
        dialog::DialogState* state = dialog::find_dialog(hwnd);
        if (!state) return FALSE;
        state->ended = true;
        state->result = result;
        ShowWindow(hwnd, SW_HIDE);
        if (state->loop) state->loop->quit();
        return TRUE;
    });
}

BOOL MapDialogRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        dialog::DialogState* state = dialog::find_dialog(hwnd);
        if (!state) return FALSE;
        // Uses the units measured from this dialog's own font, so the result matches its controls.
        // At 6 by 13, the rectangle (4, 8, 8, 16) becomes (6, 13, 12, 26).
        const SIZE u = state->base_units;
        *rect = RECT{dialog::scaled(rect->left, u.cx, 4), dialog::scaled(rect->top, u.cy, 8),
                     dialog::scaled(rect->right, u.cx, 4), dialog::scaled(rect->bottom, u.cy, 8)};
        return TRUE;
    });
}

LONG GetDialogBaseUnits() {
    return ui_thread::call([] {
        // Measured from the default GUI font, so it fits only dialogs that use that font;
        // MapDialogRect serves the others.
        const SIZE units = dialog::base_units_of(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        return MAKELONG(units.cx, units.cy);
    });
}
