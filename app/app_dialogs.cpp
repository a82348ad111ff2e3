// About, Import User Logo and Setting Up.
#include "app/app_dialogs.h"

#include <cstdio>
#include <cstring>

#include "app/bitmap_files.h"
#include "app/main_window.h"
#include "app/setting_up.h"
#include "app/timer_services.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"

HBITMAP g_logo_choice = nullptr;
char g_logo_choice_path[MAX_PATH] = "";

namespace {

void set_font(HWND dialog, std::initializer_list<int> ids) {
    for (int id : ids) SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), TRUE);
}

// ---- About

constexpr int ABOUT_NAME = 1029;
constexpr int ABOUT_VERSION = 1030;
constexpr int ABOUT_THIRD = 1031;

// ---- Import User Logo

constexpr int LOGO_CURRENT = 1141;
constexpr int LOGO_PREVIEW = 1142;
constexpr int LOGO_PATH_EDIT = 1143;
constexpr int LOGO_RESET = 1144;

HBITMAP load_bmp(const char* path, int width, int height) {
    return static_cast<HBITMAP>(
        LoadImageA(nullptr, path, IMAGE_BITMAP, width, height, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

bool file_exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The picture static takes the bitmap; the one it held before is the caller's to keep or free.
void show_picture(HWND dialog, int id, HBITMAP bitmap) {
    SendDlgItemMessageA(dialog, id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

void replace_choice(HBITMAP bitmap) {
    if (g_logo_choice) DeleteObject(g_logo_choice);
    g_logo_choice = bitmap;
}

void choose_logo_file(HWND dialog) {
    char file[MAX_PATH] = "*.bmp";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = "Choose file location";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return;
    SetDlgItemTextA(dialog, LOGO_PATH_EDIT, file);
    std::snprintf(g_logo_choice_path, sizeof g_logo_choice_path, "%s", file);
    replace_choice(load_bmp(file, 64, 64));
    show_picture(dialog, LOGO_PREVIEW, g_logo_choice);
    InvalidateRect(dialog, nullptr, TRUE);
}

void reset_logo(HWND dialog) {
    std::snprintf(g_logo_choice_path, sizeof g_logo_choice_path, "%s", g_logo_path);
    replace_choice(load_bmp(g_logo_path, 0, 0));
    show_picture(dialog, LOGO_PREVIEW, g_logo_choice);
    SetDlgItemTextA(dialog, LOGO_PATH_EDIT, "");
}

// The bitmap shown while the dialog is open (not the held choice), freed when it ends.
HBITMAP g_logo_shown = nullptr;

void end_logo_dialog(HWND dialog, INT_PTR result) {
    show_picture(dialog, LOGO_CURRENT, nullptr);
    if (g_logo_shown) DeleteObject(g_logo_shown);
    g_logo_shown = nullptr;
    EndDialog(dialog, result);
}

// ---- Setting Up

constexpr int SETUP_PROGRESS = 1138;
constexpr int SETUP_COUNT_LINE = 1139;
constexpr int SETUP_STATUS_LINE = 1140;

SettingUpProgress g_setting_up_progress;

} // namespace

INT_PTR CALLBACK about_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, ABOUT_NAME, g_ui_text[0]);
        SetDlgItemTextA(dialog, ABOUT_VERSION, g_ui_text[2]);
        SetDlgItemTextA(dialog, ABOUT_THIRD, "IEC 61000 compliance tests");
        set_font(dialog, {ABOUT_NAME, ABOUT_VERSION, ABOUT_THIRD, IDOK});
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK import_logo_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        const char* current = file_exists(g_user_logo_path) ? g_user_logo_path : g_logo_path;
        g_logo_shown = load_bmp(current, 0, 0);
        show_picture(dialog, LOGO_CURRENT, g_logo_shown);
        show_picture(dialog, LOGO_PREVIEW, g_logo_shown);
        set_font(dialog, {IDOK, IDCANCEL, 1316, 1317, 1318, 1319, 1320, LOGO_CURRENT, LOGO_PREVIEW,
                          LOGO_PATH_EDIT, LOGO_RESET});
        // The path edit opens the file dialog when it takes the focus, so it must not start with it.
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case LOGO_PATH_EDIT:
            if (HIWORD(wparam) == EN_SETFOCUS) {
                SetFocus(GetDlgItem(dialog, IDOK));
                choose_logo_file(dialog);
            }
            return TRUE;
        case LOGO_RESET:
            reset_logo(dialog);
            return TRUE;
        case IDOK:
            DeleteFileA(g_user_logo_path);
            if (g_logo_choice) save_bitmap_24(g_logo_choice, g_user_logo_path);
            end_logo_dialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
        case 8:
            end_logo_dialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        end_logo_dialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK setting_up_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        setting_up_begin(*reinterpret_cast<const SettingUpTask*>(lparam), dialog);
        g_setting_up_progress = SettingUpProgress{};
        const HWND bar = GetDlgItem(dialog, SETUP_PROGRESS);
        SetWindowLongPtrA(bar, GWL_STYLE, GetWindowLongPtrA(bar, GWL_STYLE) | PBS_MARQUEE);
        SendMessageA(bar, PBM_SETMARQUEE, TRUE, 30);
        timer_oneshot_add(timer_oneshot_service(), 1000, dialog, CMD_SETUP_START_WORK, true);
        set_font(dialog, {SETUP_PROGRESS, SETUP_STATUS_LINE, SETUP_COUNT_LINE, IDCANCEL});
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case CMD_SETUP_START_WORK:
            setting_up_start_work();
            return TRUE;
        case CMD_SETUP_TASK_COUNT:
            setting_up_tasks_announced(g_setting_up_progress, static_cast<int>(lparam));
            SetDlgItemTextA(dialog, SETUP_COUNT_LINE, g_setting_up_progress.count_line.c_str());
            return TRUE;
        case CMD_SETUP_TASK_DONE:
            setting_up_task_finished(g_setting_up_progress);
            SetDlgItemTextA(dialog, SETUP_COUNT_LINE, g_setting_up_progress.count_line.c_str());
            return TRUE;
        case CMD_SETUP_STATUS:
            setting_up_status(g_setting_up_progress, reinterpret_cast<const char*>(lparam));
            SetDlgItemTextA(dialog, SETUP_STATUS_LINE, g_setting_up_progress.status_line.c_str());
            return TRUE;
        case CMD_SETUP_IGNORED:
            return TRUE;
        case CMD_SETUP_COMPLETE:
        case CMD_SETUP_ENDED:
            setting_up_join();
            EndDialog(dialog, 0);
            return TRUE;
        case IDCANCEL:
            setting_up_start_cancel();
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        setting_up_start_cancel();
        return TRUE;
    default:
        return FALSE;
    }
}
