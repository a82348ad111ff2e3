// The parts the frequency variation and voltage fluctuation windows share.
#include "immunity/source_test_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/text_utils.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window.h"
#include "immunity/dips_window_internal.h"
#include "immunity/immunity_frame.h"
#include "testrun/export_dialogs.h"

using namespace dips_ui;

namespace {
// Both brushes are made on first use and kept: a brush returned for WM_CTLCOLORSTATIC must outlive
// the call, and the windows share them.
HBRUSH g_green_brush = nullptr;
HBRUSH g_red_brush = nullptr;

// Maps an edit's index, 0 to 7, to its field and size; show and take both go through it, so their
// order cannot drift apart. The pointer leads into d, which must outlive its use.
char* text_field(ImmunityDescription& d, int i, std::size_t& size) {
    char* fields[8] = {d.eut_type, d.input_port, d.operation_mode, d.connection,
                       d.cables,   d.peripherals, d.setup_notes,   d.general_notes};
    size = i < 6 ? IMMUNITY_TEXT_SIZE : IMMUNITY_NOTES_SIZE;
    return fields[i];
}
}  // namespace

double source_window_voltage_limit() {
    if (g_source_link.model == MODEL_TQA100) return g_source_transformer ? 404.0 : 270.0;
    return 300.0;
}

double source_window_number(int id, const char* unit) {
    // Comparisons with NaN are false, so a caller must ask whether the number lies inside its
    // range; asking whether it lies outside would let NaN through.
    return typed_number(text_of(id, 127), unit).value_or(std::numeric_limits<double>::quiet_NaN());
}

bool source_window_frequency_offered(double hz) { return hz == 50.0 || hz == 60.0; }

// The checks run in order and the first that fails gives the text; with last_class 3, class 4 is
// refused before the verdict is looked at.
std::optional<std::string> source_window_record_refusal(int test_class, int last_class, int verdict, double frequency,
                                                        double volts) {
    if (test_class < 0 || test_class > last_class) return dips_printf("Class %d is not a class of this test", test_class);
    if (verdict < 0 || verdict > 3) return dips_printf("Verdict %d is not a verdict", verdict);
    if (!source_window_frequency_offered(frequency)) return dips_printf("Frequency %g Hz: the test runs at 50 Hz or 60 Hz", frequency);
    // The limit follows the source model and transformer at the time of the check, so the same
    // record can pass with one source and be refused with another.
    if (auto refusal = immunity_voltage_refusal(volts, source_window_voltage_limit()))
        return dips_printf("Nominal Voltage %g V: %s", volts, refusal->c_str());
    return std::nullopt;
}

void source_window_fill_list(int id, std::initializer_list<const char*> texts) {
    HWND list = ctl(id);
    // Emptied first, so filling the list again does not double its entries; the selection goes
    // too, and the caller has to set it afterwards.
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const char* t : texts) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
}

// Opens and closes the link itself. The phases are chosen after the reset, which would otherwise
// put them back to the source's default.
void source_window_reset_source(bool three_phase) {
    comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
    comms_send("*RST;\n", &g_source_link);
    comms_set_timeout(500, &g_source_link);
    // Gives the source time to finish its reset before the next command; the calling thread is
    // blocked meanwhile.
    Sleep(1000);
    source_window_select_phases(three_phase);
    comms_open_close(LINK_CLOSE, &g_source_link);
}

bool source_window_select_phases(bool three_phase) {
    return source_send(three_phase ? "config,119,3\n" : "config,119,0\n");
}

void source_window_description_show(const ImmunityDescription& d, const int (&edits)[8]) {
    // text_field hands out writable pointers, so the const record is copied first.
    ImmunityDescription copy = d;
    for (int i = 0; i < 8; ++i) {
        std::size_t size = 0;
        const char* text = text_field(copy, i, size);
        // One less than the field, for the terminating null. The limit holds for typing, not for
        // text set by the program.
        SendMessageA(ctl(edits[i]), EM_LIMITTEXT, size - 1, 0);
        // strnlen stops at the field's end even when the stored text fills it without a null.
        set_text(edits[i], std::string(text, strnlen(text, size)));
    }
}

void source_window_limit_notes(int id) { SendMessageA(ctl(id), EM_LIMITTEXT, SOURCE_WINDOW_NOTES_MAX, 0); }

void source_window_description_take(ImmunityDescription& d, const int (&edits)[8]) {
    for (int i = 0; i < 8; ++i) {
        std::size_t size = 0;
        char* field = text_field(d, i, size);
        // Cuts to the field and always ends it with a null; the "%s" keeps a typed percent sign as
        // plain text.
        std::snprintf(field, size, "%s", text_of(edits[i], static_cast<int>(size) - 1).c_str());
    }
}

LRESULT source_window_static_colour(HWND window, WPARAM wparam, LPARAM lparam, int indicator_id) {
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) != indicator_id)
        return DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    if (!g_green_brush) g_green_brush = CreateSolidBrush(RGB(30, 200, 30));
    if (!g_red_brush) g_red_brush = CreateSolidBrush(RGB(200, 30, 30));
    HDC dc = reinterpret_cast<HDC>(wparam);
    // Without this the text would stand on a box of the DC's background colour instead of the
    // brush's red or green.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, source_output_may_be_on() ? RGB(255, 255, 255) : RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(source_output_may_be_on() ? g_red_brush : g_green_brush);
}

void source_window_show_output(int indicator_id) {
    set_text(indicator_id, source_output_word(true));
    // The repaint sends WM_CTLCOLORSTATIC again, so the colour changes along with the word.
    InvalidateRect(ctl(indicator_id), nullptr, TRUE);
}

void source_window_time_left(int id, std::int64_t remaining_ms) {
    // Clamped before the cast, as a negative time would become a huge unsigned one. The added
    // second does the rounding up: 4,200 ms is passed on as 5,200, and a finished countdown as
    // 1,000.
    const std::uint64_t ms = static_cast<std::uint64_t>(remaining_ms < 0 ? 0 : remaining_ms) + 1000;
    DateTime parts{};
    ms_to_datetime(&parts, &ms, false);
    std::string text;
    fmt_time_record(text, parts, TIME_FMT_DURATION | TIME_FMT_LETTERS | TIME_FMT_TIME_ONLY | TIME_FMT_SECONDS);
    set_text(id, text);
}

std::string source_sequence_line(int k, double volts, double frequency, int half_periods) {
    return dips_printf("sequen,%d,%0.3f,%0.3f,%d,0,%s\n", k, volts, frequency, half_periods, "step");
}

bool source_sequence_stop() { return source_send("STOP;STOP\n"); }

bool source_esr_query(int drain_ms) {
    // Held from the drain to the reply, so no other thread's exchange can come between them.
    const LinkExchange exchange(&g_source_link);
    if (drain_ms > 0) comms_drain(&g_source_link, drain_ms);
    if (!source_send("*ESR?;\n")) return false;
    char reply[32] = {};
    // The reply is parsed only when something was read; silence and an unreadable status both mark
    // the source lost.
    if (source_read_line(reply, sizeof reply) <= 0 || !reply_event_status(reply)) {
        source_mark_lost();
        return false;
    }
    return true;
}

void SourceWatch::start(HWND window) {
    // Drops an earlier entry first; otherwise its number would be overwritten and it could no
    // longer be removed.
    stop();
    entry_ = timer_periodic_add(timer_periodic_service(), kSourceCheckIntervalMs, window, SOURCE_CMD_CHECK, true);
}

void SourceWatch::stop() {
    // Zero means no entry, so stop may be called repeatedly or before any start.
    if (entry_ != 0) timer_periodic_remove(timer_periodic_service(), entry_);
    entry_ = 0;
}

bool source_window_check(bool link_held) {
    // A source that refuses the connection is as gone as one that stopped answering on it.
    if (!link_held && comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link) != 0) {
        source_mark_lost();
        return false;
    }
    const bool answered = source_check();
    // Closes only what this check opened; a link the caller holds stays open for its run.
    if (!link_held) comms_open_close(LINK_CLOSE, &g_source_link);
    return answered;
}

void source_window_post_lost(HWND window, const char* consequence) {
    // Posting returns at once and only the pointer travels in the queue, so the text must still
    // exist when source_window_show_lost reads it.
    PostMessageA(window, WM_COMMAND, SOURCE_CMD_LOST, reinterpret_cast<LPARAM>(consequence));
}

void source_window_show_lost(HWND window, LPARAM consequence) {
    source_lost_message(window, reinterpret_cast<const char*>(consequence));
}

void source_window_export(HWND window, const SourceWindowExports& exports) {
    const INT_PTR result =
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(IMMUNITY_EXPORT_DIALOG), window, dips_export_dlgproc, 0);
    // The options are shared by all exports and passed on as copies, so the title is emptied
    // before the switch hands them over.
    g_export_options.report_title[0] = '\0';
    switch (result) {
    case EXPORT_EXCEL: exports.excel(window, g_export_options.reserved, g_test_date, g_export_options); break;
    case EXPORT_TEST_FILE: exports.save(g_export_path); break;
    case EXPORT_PDF: exports.pdf(window, g_export_path, g_test_date, g_export_options); break;
    // Any other result, such as a cancelled dialog, exports nothing.
    default: break;
    }
}
