// Commands of the harmonics and interharmonics immunity window: page buttons, template box,
// level tick boxes, the Schedule's rows, the source buttons, the Begin buttons, the verdict with
// the order of tests, and Export.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/app_dialogs.h"
#include "app/focus_nav.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "export/export_job.h"
#include "export/text_exports.h"
#include "files/immunity_file.h"
#include "immunity/dips_window.h"
#include "immunity/dips_window_internal.h"
#include "immunity/ih_window.h"
#include "testrun/export_dialogs.h"

using namespace dips_ui;

namespace {

void source_start() {
    ih_join_threads();
    if (source_needs_setup()) {
        // After a loss the source is set up whole again: the phases it plays on and the supply
        // after the wizard's own set-up.
        source_recover([] { return ih_select_phases() && ih_source_setup(); }, false);
    } else {
        comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
        // The source gets the test's wiring and supply before its output comes on: a three-phase
        // source still wired for three phases is never switched on for a one-phase test. A
        // source that refuses them stays off (the set-up says so).
        if (ih_source_setup()) source_output_on(true);
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    if (source_ready_for_run() && g_ih_stage_state < 1) g_ih_stage_state = 1;
    ih_status_refresh(true);
    ih_layout();
}

void source_stop() {
    // The stage lets go of the link before the output is switched off on it.
    ih_clear_timers();
    ih_forget_start();
    const int page = g_ih_page;
    if (ih_is_stage_page(page) && g_ih_stage_state < ih_finished_threshold(page)) g_ih_stage_state = 0;
    // The stopped run dates nothing; the next start dates its own.
    ih_test_date_sync();
    ih_join_threads();
    if (source_connected()) source_output_off(false);
    ih_status_refresh(true);
    ih_layout();
}

void first_begin(HWND window) {
    const int page = g_ih_page;
    if (!ih_is_stage_page(page) || ih_start_pending()) return;
    const int s = g_ih_stage_state;
    if (s == 1) {
        ih_start_first_part(window);
        return;
    }
    if (s >= ih_finished_threshold(page)) {
        g_ih_stage_state = source_ready_for_run() ? 1 : 0;
        ImmunityStage& stage = ih_page_stage(page);
        stage.verdict = 0;
        stage.notes[0] = '\0';
        ih_show_page(page);
        ih_status_refresh(false);
        ih_layout();
        return;
    }
    // A running stage is cancelled; every stage leaves the source in its generator mode.
    ih_clear_timers();
    ih_forget_start();
    g_ih_stage_state = source_ready_for_run() ? 1 : 0;
    ih_join_threads();
    if (page == IH_PAGE_INDIVIDUAL) ih_end_harmonic_part();
    ih_send_mode_gen();
    for (int id : {18963, 18964, 18965, 18966}) set_text(id, "");
    ih_status_refresh(false);
    ih_layout();
}

void second_begin(HWND window) {
    const int s = g_ih_stage_state;
    switch (g_ih_page) {
    case IH_PAGE_FLAT_CURVE:
        if (s == 4) {
            ih_start_second_part(window);
        } else if (s == 5) {
            ih_clear_timers();
            ih_send_overswing_end();
            g_ih_stage_state = 4;
            ih_status_refresh(false);
            ih_layout();
        }
        return;
    case IH_PAGE_SWEEP:
        if (s == 2) {
            timer_periodic_remove(timer_periodic_service(), g_ih_step_timer);
            g_ih_step_timer = -1;
            g_ih_stage_state = 3;
            ih_status_refresh(false);
            ih_layout();
        } else if (s == 3) {
            SendMessageA(window, WM_COMMAND, IH_CMD_PHASE_EXPIRED, 0);
        }
        return;
    case IH_PAGE_INDIVIDUAL:
        if (s == 5) {
            ih_start_second_part(window);
        } else if (s == 6) {
            ih_clear_timers();
            ih_end_harmonic_part();
            g_ih_stage_state = 5;
            ih_status_refresh(false);
            ih_layout();
        }
        return;
    default: return;
    }
}

// The order of tests of Figure 1a and 1b: a failed harmonic combination leaves the later
// stages out, a passed sweep the individual stage; a changed verdict brings them back.
void apply_sequence(int page, int verdict) {
    ImmunitySettings& s = g_immunity_settings;
    if (!s.run_order || s.test_class == IH_CLASS_X) return;
    auto follow = [](ImmunityStage& later, bool leave_out) {
        if (later.verdict == 0 && leave_out) {
            later.verdict = IH_VERDICT_NOT_REQUIRED;
        } else if (later.verdict == IH_VERDICT_NOT_REQUIRED && later.enabled) {
            later.verdict = 0;
            later.notes[0] = '\0';
        }
    };
    const bool class_1_or_3 = s.test_class == IH_CLASS_1 || s.test_class == IH_CLASS_3;
    if (page == IH_PAGE_FLAT_CURVE && class_1_or_3) {
        follow(s.sweep, verdict == 3);
        follow(s.individual, verdict == 3);
    } else if (page == IH_PAGE_FLAT_CURVE && s.test_class == IH_CLASS_2) {
        follow(s.meister, verdict == 3);
    } else if (page == IH_PAGE_SWEEP && class_1_or_3) {
        follow(s.individual, verdict == 2);
    }
}

void verdict_chosen() {
    const int page = g_ih_page;
    if (!ih_is_stage_page(page)) return;
    const int index = static_cast<int>(SendMessageA(ctl(18968), CB_GETCURSEL, 0, 0));
    if (index < 0 || index > 2) return;
    ih_page_stage(page).verdict = index + 1;
    apply_sequence(page, index + 1);
}

void export_results(HWND window) {
    bool any = false;
    for (int i = 0; i < IH_STAGE_COUNT; ++i) any = any || ih_stage(g_immunity_settings, i).verdict > 0;
    if (!any) {
        message(window, "No data to export, please complete a test before exporting", "No Data", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ih_test_date_sync();
    for (int id : {18704, 18946, 18932, 18933, 18936, 18937, 18940, 18941, 18944, 18945}) enable(id, false);
    const INT_PTR result = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(IMMUNITY_EXPORT_DIALOG), window, dips_export_dlgproc, 0);
    switch (result) {
    case EXPORT_EXCEL: export_start_ih_excel(window, 0, g_test_date, g_export_options); break;
    case EXPORT_TEST_FILE: testfile_save_ih(g_export_path); break;
    case EXPORT_TEXT: export_ih_csv(g_export_path); break;
    case EXPORT_PDF: export_start_ih_pdf(window, g_export_path, g_test_date, g_export_options); break;
    default: break;
    }
    ih_layout();
}

}  // namespace

LRESULT ih_on_command(HWND window, UINT message_id, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    // Timer values arrive cut to 32 bits; the run clock's are negative.
    const std::int64_t value = static_cast<std::int32_t>(static_cast<std::uint32_t>(lparam));
    switch (id) {
    case 134: ui_focus_next_ih(false); return 0;
    case 135: ui_focus_next_ih(true); return 0;
    case IH_CMD_PHASE_EXPIRED: ih_stage_engine(window, value); return 0;
    case IH_CMD_PROGRESS: ih_show_time(value); return 0;
    case IH_CMD_STEP:
    case IH_CMD_STEP_OTHER: ih_step(window, id); return 0;
    case IH_CMD_STEP_PROGRESS: ih_show_step_progress(value); return 0;
    case IH_CMD_SOURCE_CHECK: ih_check_source(window); return 0;
    case 18703: ih_page_step(true); return 0;
    case 18704: ih_page_step(false); return 0;
    case 18724:
        if (code == CBN_SELENDOK) ih_sync_stage_boxes();
        return 0;
    case 18726:
        if (code == CBN_SELENDOK) {
            ih_template_read();
            if (SendMessageA(ctl(18726), CB_GETCURSEL, 0, 0) != 0) ih_sync_stage_boxes();
            ih_layout();
        }
        return 0;
    case 18727:
        ih_template_delete();
        ih_layout();
        return 0;
    case 18747:
        if (code == EN_UPDATE) ih_show_flat_curve_ratio(ih_level_typed(text_of(18747, 127)).value_or(0.0));
        return 0;
    case 18921:
        if (ih_read_harmonic_levels())
            DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(IH_SAVE_SETUP_DIALOG), window, ih_save_dlgproc, 0);
        return 0;
    case 18932:
    case 18936:
    case 18940:
    case 18944: ih_show_page(IH_PAGE_FLAT_CURVE + (id - 18932) / 4); return 0;
    case 18933:
    case 18937:
    case 18941:
    case 18945: {
        ImmunityStage& stage = ih_stage(g_immunity_settings, (id - 18933) / 4);
        stage.verdict = 0;
        stage.notes[0] = '\0';
        ih_show_page(g_ih_page);
        return 0;
    }
    case 18946: export_results(window); return 0;
    case 18949: source_start(); return 0;
    case 18953: source_stop(); return 0;
    case 18954: first_begin(window); return 0;
    case 18958: second_begin(window); return 0;
    case 18968:
        if (code == CBN_SELENDOK) verdict_chosen();
        return 0;
    case 18970:
        if (code == EN_CHANGE && ih_is_stage_page(g_ih_page))
            std::snprintf(ih_page_stage(g_ih_page).notes, IMMUNITY_STAGE_NOTES_SIZE, "%s", text_of(18970, 126).c_str());
        return 0;
    default:
        if (ih_level_box_clicked(id)) return 0;
        return DefWindowProcA(window, message_id, wparam, lparam);
    }
}
