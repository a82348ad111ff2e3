// Runs a dialog procedure in its modal loop and acts on the open dialog; answers message boxes
// and file dialogs; renders dialogs to PNG files beside the test binary.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdio>

#include "app/settings.h"
#include "platform/platform.h"
#include "platform/winapi.h"

namespace dialog_driver {

inline constexpr UINT kOpened = WM_APP + 21;

inline DLGPROC& inner() {
    static DLGPROC proc = nullptr;
    return proc;
}

inline std::function<void(HWND)>& on_open() {
    static std::function<void(HWND)> f;
    return f;
}

inline INT_PTR CALLBACK driving_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kOpened) {
        on_open()(dialog);
        return TRUE;
    }
    const INT_PTR result = inner()(dialog, message, wparam, lparam);
    if (message == WM_INITDIALOG) PostMessageA(dialog, kOpened, 0, 0);
    return result;
}

inline INT_PTR run(int template_id, DLGPROC proc, std::function<void(HWND)> act, LPARAM param = 0) {
    inner() = proc;
    on_open() = std::move(act);
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(template_id), nullptr, driving_proc, param);
}

inline std::string text_of(HWND dialog, int id) {
    char text[600] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline void click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
inline bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
inline bool visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
inline bool ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

inline std::string png_path(const char* name) {
    return (std::filesystem::current_path() / (std::string(name) + ".png")).string();
}

// Message boxes and file dialogs answered by the test, each request kept. An accepted save
// dialog moves the current folder to the file's, as the real one does; it is put back after.
class Answers {
public:
    Answers() : folder_(std::filesystem::current_path()) {
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
        platform::set_file_dialog_handler([this](const platform::FileDialogRequest& r) {
            files.push_back(r);
            platform::FileDialogAnswer a;
            a.accepted = !next_path.empty();
            a.path = next_path;
            return a;
        });
    }
    ~Answers() {
        platform::set_message_box_handler(nullptr);
        platform::set_file_dialog_handler(nullptr);
        std::filesystem::current_path(folder_);
    }
    std::vector<platform::MessageBoxRequest> boxes;
    std::vector<platform::FileDialogRequest> files;
    std::string next_path;  // empty: the file dialog is cancelled

private:
    std::filesystem::path folder_;
};

// Points the settings INI at a fresh file of the test's own and back again.
class TempSettingsIni {
public:
    explicit TempSettingsIni(const char* name)
        : path_(std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()) + ".ini")) {
        std::snprintf(saved_, sizeof saved_, "%s", g_settings_ini_path);
        std::filesystem::remove(path_);
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s", path_.c_str());
    }
    ~TempSettingsIni() {
        std::snprintf(g_settings_ini_path, sizeof g_settings_ini_path, "%s", saved_);
        std::filesystem::remove(path_);
    }
    // "<none>" for a key the file does not hold.
    std::string value(const char* section, const char* key) const {
        char text[64] = "";
        GetPrivateProfileStringA(section, key, "<none>", text, sizeof text, path_.c_str());
        return text;
    }

private:
    std::filesystem::path path_;
    char saved_[SETTINGS_PATH_SIZE] = {};
};

}  // namespace dialog_driver
