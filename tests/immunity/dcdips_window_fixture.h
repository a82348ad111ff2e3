// The DC dips window opened as the wizard opens it, on the dips window fixture's folders and
// dialog helpers.
#pragma once

#include "immunity/dcdips_setup.h"
#include "immunity/dcdips_window.h"
#include "tests/immunity/dips_window_fixture.h"

namespace dcdips_test {

class DcDipsWindowFixture : public dips_test::DipsWindowFixture {
protected:
    void TearDown() override {
        if (IsWindowVisible(ui_dcdips_window())) {
            SendMessageA(ui_dcdips_window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        g_dcdips_page = DCDIPS_PAGE_SETUP;
        DipsWindowFixture::TearDown();
    }

    void open(int kind) {
        g_test_kind = kind;
        wizard_set_step(WIZARD_STEP_DC_DIPS);
        deliver_posted();
    }

    static LRESULT press(int id, int code = BN_CLICKED) {
        return SendMessageA(ui_dcdips_window(), WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // Chooses an item of a list as the engineer does.
    static void choose(int id, int item) {
        SendMessageA(ui_find_control(id), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        press(id, CBN_SELENDOK);
    }
    static int row_id(int row, int column) { return 18415 + 9 * row + column; }
    // Tab, as the window's accelerator gives it, and what the move of the focus posted.
    void tab() {
        press(DIPS_CMD_FOCUS_NEXT);
        deliver_posted();
    }
};

}  // namespace dcdips_test
