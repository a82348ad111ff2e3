// The DC ripple window opened as the wizard opens it, on the dips window fixture's folders and
// dialog helpers; its buttons are pressed on the ripple window itself.
#pragma once

#include "immunity/dcripple_window.h"
#include "tests/immunity/dips_window_fixture.h"
#include "wizard/test_kinds.h"

namespace dcripple_test {

class DcRippleWindowFixture : public dips_test::DipsWindowFixture {
protected:
    void TearDown() override {
        if (IsWindowVisible(ui_dcripple_window())) {
            SendMessageA(ui_dcripple_window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        DipsWindowFixture::TearDown();
    }

    void open() {
        g_test_kind = KIND_DC_RIPPLE;
        wizard_set_step(WIZARD_STEP_DC_RIPPLE);
        deliver_posted();
    }

    static LRESULT press(int id, int code = BN_CLICKED) {
        return SendMessageA(ui_dcripple_window(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // Chooses an item of a list as the engineer does.
    static void choose(int id, int item) {
        SendMessageA(ui_find_control(id), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        press(id, CBN_SELENDOK);
    }
};

}  // namespace dcripple_test
