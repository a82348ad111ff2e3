// The window records of the layer and what the window core's files share about them.
// User-interface thread only, unless a function says otherwise.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/surface.h"
#include "platform/win/system_class.h"
#include "platform/win/user.h"

class QEvent;

namespace platform::detail {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON icon_small = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menu_name = nullptr;
    int window_extra = 0;  // cbWndExtra: bytes each window of the class keeps for its procedure
    bool system = false;
    WidgetFactory make_widget;  // system classes only
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> window_class;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    LONG_PTR id = 0;
    LONG_PTR user_data = 0;
    std::vector<unsigned char> extra;  // the class's cbWndExtra bytes, zeroed at creation
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;  // child windows
    HWND owner = nullptr;   // top-level windows
    std::vector<HWND> children;  // in creation order
    std::string text;
    HFONT font = nullptr;
    QPointer<QWidget> widget;
    RECT rect{};  // outer rectangle: parent client coordinates for a child, screen for a top-level
    bool minimized = false;
    bool maximized = false;
    RECT restore_rect{};
    QSize min_track{0, 0};  // the minimum tracking size, for the user's sizing
    bool destroying = false;
    bool created = false;  // WM_CREATE answered

    // Painting: the update region in client coordinates and whether it asks for an erase.
    QRegion update;
    bool erase_pending = false;
    bool frame_dirty = true;
    QImage backing;       // registered classes: everything painted
    SolidSurface backing_solid;  // registered classes: what backing stands for while it has no pixels
    QImage under;         // system controls: what WM_ERASEBKGND drew, shown under the native look
    QImage over;          // system controls: what the program drew, shown over the native look
    bool over_drawn_outside_paint = false;
    enum class PaintPhase { none, erase, paint } phase = PaintPhase::none;

    bool is_child() const { return (style & WS_CHILD) != 0; }
    bool is_system() const { return window_class && window_class->system; }
};

// ---- Handle table (window.cpp) ----

// The live record of a handle, or null (null, destroyed or never made).
Window* find_window(HWND hwnd);
// Keeps a record alive across calls that may destroy its window.
std::shared_ptr<Window> hold_window(HWND hwnd);
// Safe from any thread.
bool window_is_live(HWND hwnd);
HWND top_level_of(HWND hwnd);
// Whether child lies inside parent, at any depth.
bool contains(HWND parent, HWND child);

// ---- Classes (window_class.cpp) ----

std::shared_ptr<WindowClass> find_class(LPCSTR name);

// ---- Geometry (window_geometry.cpp) ----

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};
Insets nonclient_insets(DWORD style, DWORD ex_style);
// Client size of a window from its outer rectangle (never negative).
QSize client_size(const Window& w);
// Where the client area starts inside the window's widget. Every widget covers its window's
// outer rectangle: the layer draws frames and captions itself.
QPoint client_offset_in_widget(const Window& w);
// The caption's close box in widget coordinates; empty when the window has none.
QRect close_box(const Window& w);
// The minimise and maximise boxes left of it: a window that asks for either shows both, the
// one it did not ask for disabled. Empty when the window has none.
QRect minimise_box(const Window& w);
QRect maximise_box(const Window& w);
// Screen position of the window's client origin.
POINT client_origin_on_screen(const Window& w);
// Puts the widget where the record says.
void apply_geometry(Window& w);
// WM_GETMINMAXINFO with the defaults filled in; applies the minimum tracking size to the widget.
MINMAXINFO query_min_max(Window& w);
// The size type of WM_SIZE for the window's state.
WPARAM size_type(const Window& w);
// Sends WM_SIZE and WM_MOVE with the current client size and position.
void send_size_and_move(HWND hwnd);
// Brings the record in line with a size or position the desktop gave the top-level widget.
void adopt_widget_geometry(Window& w);

// ---- Events (window_events.cpp) ----

// Creates the widget of a registered class's window, or installs the event conversion on a
// system control's widget.
QWidget* make_class_widget(Window& w, QWidget* parent);
void attach_control_widget(Window& w, QWidget* widget);
// Records the window a widget stands for, for widget_window (UI thread).
void mark_widget_window(const QWidget* widget, HWND hwnd);
// Runs msg through the window's procedure as the message of Qt event e; default_action is what
// DefWindowProcA hands the event to. Returns the procedure's result and whether Qt got the event.
struct EventResult {
    LRESULT result = 0;
    bool handed = false;
};
EventResult send_for_event(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, QEvent* e,
                           std::function<void()> default_action);
// Forgets mouse tracking and focus of a window being destroyed.
void forget_window_events(HWND hwnd);
HWND tracked_active();
void set_tracked_active(HWND hwnd);

// ---- Focus (focus.cpp) ----

// Follows the focus changes Qt makes itself (a click, an activation); called once by
// platform::init.
void install_focus_tracking();
// The window the keys go to: the layer's record, or null.
HWND tracked_focus();
void forget_focus_of(HWND hwnd);
// hwnd can no longer take the keys (it is being disabled, hidden or destroyed): if it or a window
// inside it holds them, they go to heir, or to no window when heir is null or cannot take them.
// Called before Qt sees the change, which would hand them to the next tab stop.
void take_keys_from(HWND hwnd, HWND heir);
// Puts Qt's focus back on the window the layer's record names where Qt dropped it, as it does for
// an owned window when its owner is disabled.
void sync_qt_focus();
// Qt gives no keys to a hidden widget but to its window instead; on the desktop they go to the
// hidden control that holds them. That control when window is such a window, or null.
HWND hidden_holder_of_keys(HWND window);
// A top-level window being activated with no control holding its keys holds them itself, as on
// the desktop; Qt would give them to its first tab stop.
void keys_to_activated_window(QWidget* window);
// A key was pressed in widget's top-level window: from now on it marks its focused control.
void keyboard_used_in(QWidget* widget);

// ---- Painting (window_paint.cpp) ----

void invalidate_all(Window& w, bool erase);
// Sends WM_PAINT (and WM_NCPAINT when the frame needs it) to a registered class's window whose
// update region is not empty.
void deliver_paint(HWND hwnd);
// Qt paint event of a registered class's widget: paints what is due and shows the backing image.
void paint_class_widget(HWND hwnd, QWidget* widget);
// Qt paint event of a system control: the program's layers around the native look.
bool paint_control_widget(HWND hwnd, QWidget* widget, QEvent* e);
void resize_surfaces(Window& w);
// DefWindowProcA's WM_ERASEBKGND: fills the client area of dc with the class background; 1 when it did.
LRESULT erase_with_class_brush(HWND hwnd, HDC dc);

// ---- Procedures (window_proc.cpp) ----

LRESULT call_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- Cursors (cursors.cpp) ----

Qt::CursorShape cursor_shape(HCURSOR cursor);

// ---- Keyboard (keyboard.cpp) ----

// Takes Qt key events into the message queue while the program's loop runs; called by init.
void install_keyboard_filter();
// Default handling of a key message with no Qt key event behind it: a system control gets a
// key event made from the message.
bool key_default(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Keeps the key state GetKeyState reports in line with the key messages taken from the queue.
void key_message_retrieved(const MSG& msg);

// ---- X displays (x11_colormaps.cpp) ----

// Gives every native window of the screen's own visual the screen's colormap; called by init.
void install_screen_colormaps();

// ---- Message queue (message_queue.cpp) ----

// True while a Qt event loop other than GetMessageA's own runs innermost (a modal loop).
bool foreign_loop_running();
// Starts the queue's Qt wake-up; called by init.
void install_message_queue();
// Queues a key message with the Qt key event it came from.
void post_key_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, std::shared_ptr<QEvent> key,
                      QPointer<QWidget> receiver);
// The Qt key event and its receiver of a key message retrieved from the queue, if any.
struct KeyOrigin {
    std::shared_ptr<QEvent> event;
    QPointer<QWidget> receiver;
};
KeyOrigin key_origin_of(const MSG& msg);
// What DefWindowProcA does with the Qt key event of a dispatched key message.
std::function<void()> key_replay(const KeyOrigin& origin, UINT msg);
void post_front(const MSG& msg, const KeyOrigin& origin);

} // namespace platform::detail
