// Animated bitmaps and the subclass procedure of the picture buttons that show them.
#include "app/animated_button.h"

#include "app/timer_services.h"

#ifndef BM_SETIMAGE
#define BM_SETIMAGE 0x00F7
#endif

namespace {

constexpr float MAX_FRAMES_PER_SECOND = 100.0f;
constexpr DWORD HOVER_TIME_MS = 1;

struct ButtonTable {
    AnimatedButton buttons[ANIMATED_BUTTON_SLOTS];
    int last_registered = -1;
};

// Made on the first message to any animated button, kept to the end of the program.
ButtonTable& button_table() {
    static auto* table = new ButtonTable;
    return *table;
}

// One flag for all buttons: a hover picture was requested since the last leave.
bool g_hover_shown = false;

AnimatedButton* find_button(HWND button) {
    ButtonTable& table = button_table();
    for (AnimatedButton& b : table.buttons)
        if (b.button == button) return &b;
    return nullptr;
}

void track_mouse(HWND button, DWORD flags) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), flags, button, HOVER_TIME_MS};
    TrackMouseEvent(&tme);
}

void retrack(HWND button, DWORD flags) {
    track_mouse(button, TME_CANCEL | TME_HOVER | TME_LEAVE);
    track_mouse(button, flags);
}

void show_state_picture(AnimatedButton& b) {
    const int current = b.state;
    if (!b.shows_picture[current]) return;
    for (int s = 0; s < 3; ++s)
        if (s != current && b.animated[s]) b.animation[s].stop();
    HBITMAP picture = b.still[current];
    if (b.animated[current]) {
        AnimatedBitmap& animation = b.animation[current];
        if (!animation.is_playing()) animation.play();
        animation.advance();
        HBITMAP* frame = animation.current_frame();
        if (!frame) return;
        picture = *frame;
    }
    SendMessageA(b.button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

// A button with no room in the table keeps its own procedure, and with it a working button.
LRESULT register_button(HWND button, const AnimatedButton* description) {
    ButtonTable& table = button_table();
    if (!description) return -1;
    if (table.last_registered + 1 >= ANIMATED_BUTTON_SLOTS) {
        if (description->previous_proc)
            SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(description->previous_proc));
        return -1;
    }
    AnimatedButton& slot = table.buttons[++table.last_registered];
    slot = *description;
    slot.state = AnimatedButton::NORMAL;
    slot.button = button;
    SendMessageA(button, MSG_ANIMATED_BUTTON_SHOW, 0, 0);
    return -1;
}

void set_state(HWND button, AnimatedButton* b, int state) {
    if (!b) return;
    b->state = state;
    SendMessageA(button, MSG_ANIMATED_BUTTON_SHOW, 0, 0);
}

} // namespace

void AnimatedBitmap::add_frame(HBITMAP frame) {
    frames.push_back(frame);
    ++count;
}

void AnimatedBitmap::add_frame_resource(HINSTANCE instance, int id) {
    frame_source = instance;
    frame_ids.push_back(id);
    ++count;
}

// A frame shown more than once is decoded once.
void AnimatedBitmap::decode_frames() {
    const std::size_t base = frames.size();
    for (std::size_t i = 0; i < frame_ids.size(); ++i) {
        std::size_t same = 0;
        while (frame_ids[same] != frame_ids[i]) ++same;
        frames.push_back(same < i ? frames[base + same] : LoadBitmapA(frame_source, MAKEINTRESOURCEA(frame_ids[i])));
    }
    frame_ids.clear();
}

void AnimatedBitmap::start(float frames_per_second, HWND owner, UINT message) {
    timer_driven = true;
    if (frames_per_second > MAX_FRAMES_PER_SECOND) frames_per_second = MAX_FRAMES_PER_SECOND;
    if (!(frames_per_second > 0.0f)) frames_per_second = 1.0f;
    if (timer_entry != 0) timer_periodic_remove(timer_periodic_service(), timer_entry);
    const float period = 1000.0f / frames_per_second;
    timer_entry = timer_periodic_add(timer_periodic_service(), period, owner, static_cast<std::int32_t>(message), false);
}

void AnimatedBitmap::advance() {
    if (playing) index += 1.0f;
}

HBITMAP* AnimatedBitmap::current_frame() {
    if (!frame_ids.empty()) decode_frames();
    if (count <= 0 || frames.empty()) return nullptr;
    if (!(index < static_cast<float>(count))) index = loop ? 0.0f : static_cast<float>(count - 1);
    const float shown = index;
    if (playing && !timer_driven) index += step;
    const auto at = static_cast<std::size_t>(shown);
    return at < frames.size() ? &frames[at] : nullptr;
}

LRESULT CALLBACK animated_button_proc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
    AnimatedButton* b = find_button(button);
    switch (message) {
    case MSG_ANIMATED_BUTTON_REGISTER:
        // The copy made here may be the first record of this button; the message itself goes nowhere.
        if (!b) return register_button(button, reinterpret_cast<const AnimatedButton*>(lparam));
        register_button(button, reinterpret_cast<const AnimatedButton*>(lparam));
        break;
    case MSG_ANIMATED_BUTTON_SHOW:
        if (b) show_state_picture(*b);
        break;
    case WM_MOUSEMOVE:
        track_mouse(button, TME_HOVER | TME_LEAVE);
        break;
    case WM_MOUSEHOVER:
        retrack(button, TME_LEAVE);
        if (b) {
            b->state = AnimatedButton::HOVER;
            if (!g_hover_shown) {
                g_hover_shown = true;
                SendMessageA(button, MSG_ANIMATED_BUTTON_SHOW, 0, 0);
            }
        }
        break;
    case WM_MOUSELEAVE:
        retrack(button, TME_HOVER);
        g_hover_shown = false;
        set_state(button, b, AnimatedButton::NORMAL);
        break;
    case WM_LBUTTONDOWN:
        set_state(button, b, AnimatedButton::PRESSED);
        break;
    case WM_LBUTTONUP:
        set_state(button, b, AnimatedButton::HOVER);
        break;
    default:
        break;
    }
    b = find_button(button);
    if (!b || !b->previous_proc) return -1;
    return CallWindowProcA(b->previous_proc, button, message, wparam, lparam);
}
