// The "Out of date firmware" dialog: its text, icon and link, and OK ending it.
#include <gtest/gtest.h>

#include <string>

#include "comms/comms.h"
#include "comms/firmware_dialog.h"
#include "platform/winapi.h"

namespace {

constexpr UINT k_inspect = WM_APP + 1;

struct Seen {
    std::string text;
    bool link = false;
    bool rendered = false;
};
Seen g_seen;

INT_PTR CALLBACK inspecting_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == k_inspect) {
        char text[512] = "";
        GetDlgItemTextA(dialog, 171, text, sizeof text);
        g_seen.text = text;
        g_seen.link = GetDlgItem(dialog, 172) != nullptr;
        const std::string png = testing::TempDir() + "firmware_dialog.png";
        g_seen.rendered = platform::render_window_png(dialog, png);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    const INT_PTR result = firmware_old_analyser_dlgproc(dialog, msg, wparam, lparam);
    if (msg == WM_INITDIALOG) PostMessageA(dialog, k_inspect, 0, 0);
    return result;
}

TEST(FirmwareDialog, ShowsTheVersionsAndTheDownloadLinkAndEndsOnOk) {
    FirmwareDialogArgs args{true, "2_164"};
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(169), nullptr,
                                           inspecting_proc, reinterpret_cast<LPARAM>(&args));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(g_seen.text, firmware_old_text(true, "2_164"));
    EXPECT_NE(g_seen.text.find("2_164"), std::string::npos);
    EXPECT_NE(g_seen.text.find("2_165"), std::string::npos);
    EXPECT_TRUE(g_seen.link);
    EXPECT_TRUE(g_seen.rendered);
}

} // namespace
