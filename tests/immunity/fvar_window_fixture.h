// The frequency variation window opened as the wizard opens it, with helpers to press its
// buttons and read its controls.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "comms/source_output.h"
#include "immunity/fvar_window.h"
#include "tests/immunity/dips_window_fixture.h"

namespace fvar_test {

class FvarWindowFixture : public dips_test::DipsWindowFixture {
protected:
    void TearDown() override {
        if (IsWindowVisible(ui_fvar_window())) {
            SendMessageA(ui_fvar_window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        DipsWindowFixture::TearDown();
    }

    void open(int kind) {
        g_test_kind = kind;
        wizard_set_step(WIZARD_STEP_FREQUENCY_VARIATION);
        deliver_posted();
    }

    static LRESULT press(int id, int code = BN_CLICKED) {
        return SendMessageA(ui_fvar_window(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // A list choice as the engineer makes it, notified as the platform notifies it: the
    // selection moves, then it is accepted.
    static void choose(int id, int index) {
        SendMessageA(ui_find_control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        press(id, CBN_SELCHANGE);
        press(id, CBN_SELENDOK);
    }
    static int selection(int id) { return static_cast<int>(SendMessageA(ui_find_control(id), CB_GETCURSEL, 0, 0)); }
};

}  // namespace fvar_test
