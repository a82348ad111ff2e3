// The voltage fluctuation window opened as the wizard opens it, with helpers to press its
// buttons and read its controls.
#pragma once

#include <gtest/gtest.h>

#include "comms/source_output.h"
#include "immunity/vfluct_window.h"
#include "tests/immunity/dips_window_fixture.h"

namespace vfluct_test {

class VfluctWindowFixture : public dips_test::DipsWindowFixture {
protected:
    void TearDown() override {
        if (IsWindowVisible(ui_vfluct_window())) {
            SendMessageA(ui_vfluct_window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        DipsWindowFixture::TearDown();
    }

    void open(int kind) {
        g_test_kind = kind;
        wizard_set_step(WIZARD_STEP_VOLTAGE_FLUCTUATION);
        deliver_posted();
    }

    static LRESULT press(int id, int code = BN_CLICKED) {
        return SendMessageA(ui_vfluct_window(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // A list choice as the engineer makes it, notified as the platform notifies it: the
    // selection moves, then it is accepted.
    static void choose(int id, int index) {
        SendMessageA(ui_find_control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        press(id, CBN_SELCHANGE);
        press(id, CBN_SELENDOK);
    }
    static void tick(int id, bool on) {
        SendMessageA(ui_find_control(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        press(id);
    }
};

}  // namespace vfluct_test
