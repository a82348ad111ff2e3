// The small dialogs around a finished test: Additional Details (the equipment's details for the
// reports), Test Complete and Print Screen Format.
#pragma once

#include "platform/winapi.h"

inline constexpr int DUT_DETAILS_DIALOG = 136;
inline constexpr int TEST_COMPLETE_DIALOG = 184;
inline constexpr int PRINT_SCREEN_FORMAT_DIALOG = 185;

// 1 after OK, 0 after Cancel or close; edits g_eut_details.
INT_PTR CALLBACK dlg_dut_details(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void dut_details_init(HWND dialog);
// Always 0; ticking "Don't show this message again" stops the dialog for good.
INT_PTR CALLBACK dlg_test_complete(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// 1 after OK (g_page_format chosen and stored), 2 after Cancel.
INT_PTR CALLBACK dlg_print_screen_format(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
