// The comms room's services over the real window layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/comms_ui.h"
#include "platform/winapi.h"

namespace {

TEST(CommsWindowUi, MessageBoxesReachTheWindowLayer) {
    const CommsUi ui = comms_window_ui();
    std::vector<platform::MessageBoxRequest> asked;
    int answer = IDOK;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
    });
    EXPECT_EQ(ui.message_box(nullptr, "Unable to connect", "Test Connect", MB_ICONWARNING), IDOK);
    EXPECT_TRUE(ui.ok_cancel_box(nullptr, "Continue?", "Settling"));
    answer = IDCANCEL;
    EXPECT_FALSE(ui.ok_cancel_box(nullptr, "Continue?", "Settling"));
    platform::set_message_box_handler(nullptr);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, "Test Connect");
    EXPECT_EQ(asked[0].text, "Unable to connect");
    EXPECT_EQ(asked[0].type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_EQ(asked[0].type & 0xF0, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(asked[1].type & 0xF, static_cast<UINT>(MB_OKCANCEL));
}

TEST(CommsWindowUi, ComboFillReplacesTheItemsAndReadsThemBack) {
    const CommsUi ui = comms_window_ui();
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 120, 200, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);
    ui.combo_fill(combo, {"COM9", "COM10"});
    ui.combo_fill(combo, {"COM1", "COM3", "COM12"});
    EXPECT_EQ(ui.combo_items(combo), (std::vector<std::string>{"COM1", "COM3", "COM12"}));
    DestroyWindow(combo);
}

} // namespace
