// Picture buttons whose picture follows the mouse: a still picture or a looping animation per
// state (normal, hover, pressed).
#pragma once

#include <vector>

#include "platform/winapi.h"

// Register an AnimatedButton description (lParam its address) with a button.
constexpr UINT MSG_ANIMATED_BUTTON_REGISTER = 40030;
// Show the picture of the button's current state; the animations' timer entries post it too.
constexpr UINT MSG_ANIMATED_BUTTON_SHOW = 40031;

constexpr int ANIMATED_BUTTON_SLOTS = 10;

// A sequence of frames with a fractional position. The frames belong to whoever loaded them.
class AnimatedBitmap {
public:
    AnimatedBitmap() = default;
    AnimatedBitmap(const AnimatedBitmap&) = default;  // shares the source's timer entry
    AnimatedBitmap& operator=(const AnimatedBitmap&) = default;
    virtual ~AnimatedBitmap() = default;

    void add_frame(HBITMAP frame);
    // A frame decoded from the program's bitmap resource when the animation first shows.
    void add_frame_resource(HINSTANCE instance, int id);
    void play() { playing = true; }
    void stop() { playing = false; }
    bool is_playing() const { return playing; }
    void set_loop(bool on) { loop = on; }
    // Posts message (wParam 0, lParam the elapsed ms) to owner at the frame rate.
    void start(float frames_per_second, HWND owner, UINT message);
    void advance();
    // Null when there are no frames.
    HBITMAP* current_frame();
    void decode_frames();

    std::vector<HBITMAP> frames;
    std::vector<int> frame_ids;  // resources still to decode, in showing order
    HINSTANCE frame_source = nullptr;
    int count = 0;
    int timer_entry = 0;
    float index = 0.0f;
    float step = 1.0f;
    bool timer_driven = false;
    bool loop = false;
    bool playing = false;
};

struct AnimatedButton {
    enum State { NORMAL = 0, HOVER = 1, PRESSED = 2 };
    int state = NORMAL;
    HBITMAP still[3] = {};
    AnimatedBitmap animation[3];
    bool shows_picture[3] = {};
    bool animated[3] = {};
    WNDPROC previous_proc = nullptr;
    HWND button = nullptr;
};

LRESULT CALLBACK animated_button_proc(HWND, UINT, WPARAM, LPARAM);
