// Animated bitmaps stepping through their frames, and picture buttons following the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/animated_button.h"
#include "app/timer_services.h"
#include "tests/platform/window_test_support.h"

namespace {

using namespace window_test;

constexpr UINT BM_SETIMAGE_MESSAGE = 0x00F7;

HBITMAP fake_bitmap(int n) {
    return reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x5000 + n));
}

AnimatedBitmap four_frames(bool loop) {
    AnimatedBitmap bitmap;
    for (int i = 0; i < 4; ++i) bitmap.add_frame(fake_bitmap(i));
    bitmap.set_loop(loop);
    return bitmap;
}

struct FrameCase {
    bool loop;
    float index;
    int frame;
};

TEST(AnimatedBitmapTest, CurrentFrameWrapsOrHoldsAtTheEnd) {
    const FrameCase cases[] = {
        {true, 0.0f, 0}, {true, 3.5f, 3}, {true, 4.0f, 0}, {false, 4.0f, 3}, {false, 9.5f, 3}, {false, 2.9f, 2},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.index);
        AnimatedBitmap bitmap = four_frames(c.loop);
        bitmap.index = c.index;
        ASSERT_NE(bitmap.current_frame(), nullptr);
        bitmap.index = c.index;
        EXPECT_EQ(*bitmap.current_frame(), fake_bitmap(c.frame));
    }
    AnimatedBitmap empty;
    empty.play();
    EXPECT_EQ(empty.current_frame(), nullptr);
}

// Frames from resources are decoded when the animation first shows, a repeated one once.
TEST(AnimatedBitmapTest, ResourceFramesDecodeWhenFirstShown) {
    const int ids[] = {146, 144, 145, 144};
    AnimatedBitmap bitmap;
    for (int id : ids) bitmap.add_frame_resource(GetModuleHandleA(nullptr), id);
    bitmap.set_loop(true);
    EXPECT_TRUE(bitmap.frames.empty());
    EXPECT_EQ(bitmap.count, 4);

    std::vector<HBITMAP> shown;
    bitmap.play();
    for (int i = 0; i < 4; ++i) {
        HBITMAP* frame = bitmap.current_frame();
        ASSERT_NE(frame, nullptr);
        shown.push_back(*frame);
    }
    ASSERT_EQ(bitmap.frames.size(), 4u);
    EXPECT_EQ(shown, bitmap.frames);
    EXPECT_EQ(shown[1], shown[3]);
    for (int i = 0; i < 3; ++i) {
        BITMAP info{};
        ASSERT_EQ(GetObjectA(shown[i], sizeof info, &info), static_cast<int>(sizeof info)) << ids[i];
        EXPECT_GT(info.bmWidth, 0);
        for (int j = 0; j < i; ++j) EXPECT_NE(shown[i], shown[j]);
    }
}

TEST(AnimatedBitmapTest, StepsOnEachShownFrameOnlyWhilePlayingAndNotTimerDriven) {
    AnimatedBitmap bitmap = four_frames(true);
    bitmap.step = 0.5f;
    EXPECT_EQ(*bitmap.current_frame(), fake_bitmap(0));
    EXPECT_EQ(bitmap.index, 0.0f);  // stopped: no step
    bitmap.advance();
    EXPECT_EQ(bitmap.index, 0.0f);

    bitmap.play();
    std::vector<HBITMAP> got;
    bitmap.index = 0.0f;
    for (int i = 0; i < 5; ++i) got.push_back(*bitmap.current_frame());
    EXPECT_EQ(got, (std::vector<HBITMAP>{fake_bitmap(0), fake_bitmap(0), fake_bitmap(1), fake_bitmap(1), fake_bitmap(2)}));

    // Timer-driven, the index moves only by advance.
    bitmap.timer_driven = true;
    bitmap.index = 1.0f;
    bitmap.current_frame();
    EXPECT_EQ(bitmap.index, 1.0f);
    bitmap.advance();
    EXPECT_EQ(bitmap.index, 2.0f);
}

double entry_period(int entry_id) {
    for (const TimerEntry& e : timer_service_entries(timer_periodic_service()))
        if (e.entry_id == entry_id) return e.period;
    return -1;
}

TEST(AnimatedBitmapTest, StartClampsTheFrameRateAndPostsItsMessageAtThatRate) {
    seen().clear();
    register_class("AnimationOwner");
    HWND owner = make_top_level("AnimationOwner");
    AnimatedBitmap bitmap = four_frames(true);

    bitmap.start(0.0f, owner, MSG_ANIMATED_BUTTON_SHOW);
    EXPECT_TRUE(bitmap.timer_driven);
    EXPECT_EQ(entry_period(bitmap.timer_entry), 1000.0);
    const int first_entry = bitmap.timer_entry;

    bitmap.start(250.0f, owner, MSG_ANIMATED_BUTTON_SHOW);
    EXPECT_NE(bitmap.timer_entry, first_entry);
    EXPECT_EQ(entry_period(bitmap.timer_entry), 10.0);

    // The entry posts the plain message with the elapsed time, not a command.
    ASSERT_TRUE(pump_until([&] {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        return count(owner, MSG_ANIMATED_BUTTON_SHOW) >= 2;
    }));
    EXPECT_EQ(count(owner, WM_COMMAND), 0);
    timer_periodic_remove(timer_periodic_service(), bitmap.timer_entry);
    DestroyWindow(owner);
}

// Picture buttons: a program window stands in for the button and records the pictures it is given.
class AnimatedButtonTest : public testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        answer() = nullptr;
        register_class("PictureButtonHost");
        top = make_top_level("PictureButtonHost");
    }
    // The mouse leaves the buttons before their window goes, as it would: the hover flag is one
    // for all buttons, and a button left hovered kept the next test's first hover from showing.
    void TearDown() override {
        for (const HWND button : buttons_) SendMessageA(button, WM_MOUSELEAVE, 0, 0);
        DestroyWindow(top);
    }

    HWND make_button(int id, AnimatedButton description) {
        HWND button = make_child("PictureButtonHost", top, id, 0, 0, 60, 20);
        buttons_.push_back(button);
        description.previous_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(animated_button_proc)));
        EXPECT_EQ(SendMessageA(button, MSG_ANIMATED_BUTTON_REGISTER, 0, reinterpret_cast<LPARAM>(&description)), -1);
        return button;
    }

    HBITMAP last_picture(HWND button) {
        HBITMAP picture = nullptr;
        for (const Seen& s : seen())
            if (s.hwnd == button && s.msg == BM_SETIMAGE_MESSAGE) picture = reinterpret_cast<HBITMAP>(s.lparam);
        return picture;
    }

    HWND top = nullptr;
    std::vector<HWND> buttons_;
};

TEST_F(AnimatedButtonTest, StillPicturesFollowHoverPressAndLeave) {
    AnimatedButton description;
    description.still[0] = fake_bitmap(10);
    description.still[1] = fake_bitmap(11);
    description.shows_picture[0] = description.shows_picture[1] = true;  // pressed has no picture
    HWND button = make_button(17000, description);
    EXPECT_EQ(last_picture(button), fake_bitmap(10));

    SendMessageA(button, WM_MOUSEHOVER, 0, 0);
    EXPECT_EQ(last_picture(button), fake_bitmap(11));
    const int pictures_before_press = count(button, BM_SETIMAGE_MESSAGE);
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(count(button, BM_SETIMAGE_MESSAGE), pictures_before_press);  // hover picture stays
    EXPECT_EQ(count(button, WM_LBUTTONDOWN), 1);                           // and the button still sees the click
    SendMessageA(button, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(last_picture(button), fake_bitmap(11));
    SendMessageA(button, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(last_picture(button), fake_bitmap(10));
}

TEST_F(AnimatedButtonTest, MovingStraightToAnotherButtonSwapsAnimations) {
    AnimatedButton description;
    description.still[0] = fake_bitmap(20);
    description.shows_picture[0] = description.shows_picture[1] = true;
    description.animated[1] = true;
    description.animation[1].add_frame(fake_bitmap(21));
    description.animation[1].add_frame(fake_bitmap(22));
    description.animation[1].set_loop(true);
    HWND first = make_button(17001, description);
    description.still[0] = fake_bitmap(30);
    HWND second = make_button(17002, description);

    SendMessageA(first, WM_MOUSEHOVER, 0, 0);
    const HBITMAP first_frame = last_picture(first);
    EXPECT_TRUE(first_frame == fake_bitmap(21) || first_frame == fake_bitmap(22));
    SendMessageA(first, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(last_picture(first), fake_bitmap(20));
    SendMessageA(second, WM_MOUSEHOVER, 0, 0);
    const HBITMAP second_frame = last_picture(second);
    EXPECT_TRUE(second_frame == fake_bitmap(21) || second_frame == fake_bitmap(22));

    // Ticks keep the animation moving while the mouse stays.
    SendMessageA(second, MSG_ANIMATED_BUTTON_SHOW, 0, 123);
    EXPECT_NE(last_picture(second), second_frame);
}

TEST_F(AnimatedButtonTest, UnregisteredButtonSwallowsMessages) {
    HWND button = make_child("PictureButtonHost", top, 17009, 0, 0, 60, 20);
    SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(animated_button_proc));
    EXPECT_EQ(SendMessageA(button, WM_USER + 5, 0, 0), -1);
    EXPECT_EQ(count(button, WM_USER + 5), 0);
}

} // namespace
