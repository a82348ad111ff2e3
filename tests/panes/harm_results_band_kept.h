// The harmonics results window's range band, kept for a test that runs or types into it and put
// back as it was found: the window is the program's, made once per process, and a test after it
// reads the band as start-up left it.
#pragma once

#include <string>

#include "app/window_records.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "platform/winapi.h"

namespace harm_results_band {

class BandKept {
public:
    BandKept() : ranges_(g_harm_ranges) {
        for (int i = 0; i < kTexts; ++i) texts_[i] = text_of(kTextIds[i]);
        for (int i = 0; i < kChecks; ++i) checks_[i] = SendMessageA(ui_find_control(kCheckIds[i]), BM_GETCHECK, 0, 0);
    }
    ~BandKept() {
        for (int i = 0; i < kTexts; ++i) SetWindowTextA(ui_find_control(kTextIds[i]), texts_[i].c_str());
        for (int i = 0; i < kChecks; ++i)
            SendMessageA(ui_find_control(kCheckIds[i]), BM_SETCHECK, static_cast<WPARAM>(checks_[i]), 0);
        g_harm_ranges = ranges_;
    }
    BandKept(const BandKept&) = delete;
    BandKept& operator=(const BandKept&) = delete;

private:
    static constexpr int kTexts = 3;
    static constexpr int kChecks = 2;
    static constexpr int kTextIds[kTexts] = {HR_AMP_MAX, HR_HARM_MIN, HR_HARM_MAX};
    static constexpr int kCheckIds[kChecks] = {HR_AMP_AUTO, HR_HARM_AUTO};

    static std::string text_of(int id) {
        char text[64] = {};
        GetWindowTextA(ui_find_control(id), text, sizeof text);
        return text;
    }

    HarmGraphRanges ranges_;
    std::string texts_[kTexts];
    LRESULT checks_[kChecks] = {};
};

} // namespace harm_results_band
