// The harmonics and interharmonics immunity window opened as the wizard opens it, with helpers
// to press its buttons, choose from its lists and walk its set-up pages.
#pragma once

#include <string>

#include "immunity/ih_window.h"
#include "tests/immunity/dips_window_fixture.h"
#include "wizard/test_kinds.h"

namespace ih_test {

class IhWindowFixture : public dips_test::DipsWindowFixture {
protected:
    void TearDown() override {
        if (IsWindowVisible(ui_ih_window())) {
            SendMessageA(ui_ih_window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        DipsWindowFixture::TearDown();
    }

    void open_ih(int kind) {
        g_test_kind = kind;
        wizard_set_step(WIZARD_STEP_HARMONICS_IMMUNITY);
        deliver_posted();
    }

    static LRESULT press_ih(int id, int code = BN_CLICKED) {
        return SendMessageA(ui_ih_window(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // Selects an entry of a list as the engineer would, with its notification.
    static void choose(int id, int index) {
        SendMessageA(ui_find_control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        press_ih(id, CBN_SELENDOK);
    }
    static void tick(int id, bool on) {
        SendMessageA(ui_find_control(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        press_ih(id);
    }
    // From the EUT Setup page to the Schedule with a class, a frequency and a voltage.
    static void set_up(int test_class, bool sixty_hz = false, const char* voltage = "230") {
        choose(18724, test_class);
        choose(18730, sixty_hz ? 1 : 0);
        type_text(18732, voltage);
        for (int page = 0; page < 3; ++page) press_ih(18703);
    }
};

}  // namespace ih_test
