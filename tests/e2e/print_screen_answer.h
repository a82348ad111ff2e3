// Answering the "Print Screen Format" dialog from inside its own loop, as the engineer does: what
// the test does there (a page size chosen, the window stepped), then OK. The dialog runs on the
// user-interface thread while the test waits, so the answer is posted to a window of that thread
// until the dialog is up.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "app/startup.h"
#include "platform/winapi.h"

namespace print_screen_answer {

// The workbooks the spreadsheet application kept in the documents folder as it showed them
// ("Book1.xlsx", "Book1 (2).xlsx"): a Print Screen adds one.
inline std::set<std::string> shown_books() {
    char folder[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, folder);
    std::set<std::string> books;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(folder, ignored))
        if (e.path().filename().string().rfind("Book1", 0) == 0) books.insert(e.path().string());
    return books;
}

// One at a time: made before the button is pressed, kept until the Print Screen is done.
class Answerer {
public:
    explicit Answerer(std::function<void(HWND dialog)> in_dialog) {
        in_dialog_() = std::move(in_dialog);
        answered_() = false;
        window_ = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, g_hinstance, nullptr);
        previous_() = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
        PostMessageA(window_, kAnswer, 0, 0);
    }
    ~Answerer() {
        DestroyWindow(window_);
        in_dialog_() = nullptr;
    }
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;

    // The dialog was answered with OK.
    bool answered() const { return answered_(); }

private:
    static constexpr UINT kAnswer = WM_APP + 41;
    static std::function<void(HWND)>& in_dialog_() {
        static std::function<void(HWND)> act;
        return act;
    }
    static bool& answered_() {
        static bool answered = false;
        return answered;
    }
    static WNDPROC& previous_() {
        static WNDPROC previous = nullptr;
        return previous;
    }

    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != kAnswer) return CallWindowProcA(previous_(), window, message, wparam, lparam);
        char title[64] = {};
        HWND active = GetActiveWindow();
        if (active) GetWindowTextA(active, title, sizeof title);
        if (std::string(title) == "Print Screen Format") {
            if (in_dialog_()) in_dialog_()(active);
            PostMessageA(active, WM_COMMAND, IDOK, 0);
            answered_() = true;
        } else if (!answered_()) {
            Sleep(2);
            PostMessageA(window, kAnswer, 0, 0);
        }
        return 0;
    }

    HWND window_ = nullptr;
};

} // namespace print_screen_answer
