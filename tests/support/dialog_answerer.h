// Answering the modal dialogs a window command opens, in order, from the dialogs' own loops.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/winapi.h"

namespace dialog_answerer {

// Answers, in order, the modal dialogs a command opens, each found by a control it holds: the
// first shown window made after the answerer that holds it (window handles only grow, and a
// dialog a test opens is not always the active window). Its timer runs before the command, so
// the dialogs' own loops deliver it.
class DialogAnswerer {
public:
    struct Step {
        int marker;
        std::function<void(HWND)> fill;
        int button;
    };

    explicit DialogAnswerer(std::vector<Step> steps) : steps_(std::move(steps)) {
        static const char* const kClass = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = proc;
            wc.lpszClassName = "TestWindowDialogAnswerer";
            RegisterClassExA(&wc);
            return "TestWindowDialogAnswerer";
        }();
        window_ = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        CreateTimerQueueTimer(&timer_, nullptr, tick, window_, kRetryMs, kRetryMs, WT_EXECUTEDEFAULT);
    }
    ~DialogAnswerer() {
        DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
        DestroyWindow(window_);
    }
    std::vector<int> answered;  // the markers of the dialogs answered, in order

private:
    static constexpr UINT kDrive = WM_APP + 43;
    static constexpr UINT kRetryMs = 10;
    static constexpr int kTries = 1000;

    HWND find(int marker) const {
        const HWND probe = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        HWND found = nullptr;
        for (auto h = reinterpret_cast<ULONG_PTR>(window_) + 1; !found && h < reinterpret_cast<ULONG_PTR>(probe); ++h) {
            const HWND w = reinterpret_cast<HWND>(h);
            if (IsWindow(w) && IsWindowVisible(w) && GetDlgItem(w, marker)) found = w;
        }
        DestroyWindow(probe);
        return found;
    }

    // Looks again on a timer, not by posting from the handler: a queue that never empties would
    // keep an ended dialog's loop from returning.
    static void CALLBACK tick(PVOID window, BOOLEAN) { PostMessageA(static_cast<HWND>(window), kDrive, 0, 0); }

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != kDrive) return DefWindowProcA(hwnd, message, wparam, lparam);
        auto* self = reinterpret_cast<DialogAnswerer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        const std::size_t next = self->answered.size();
        if (next == self->steps_.size() || ++self->tries_ > kTries) return 0;
        const Step& step = self->steps_[next];
        if (HWND dialog = self->find(step.marker)) {
            if (step.fill) step.fill(dialog);
            SendMessageA(GetDlgItem(dialog, step.button), BM_CLICK, 0, 0);
            self->answered.push_back(step.marker);
        }
        return 0;
    }

    std::vector<Step> steps_;
    HWND window_ = nullptr;
    int tries_ = 0;
    HANDLE timer_ = nullptr;
};

}  // namespace dialog_answerer
