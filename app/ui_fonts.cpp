// The eighteen shared fonts of the program's own face, and handing them to the controls.
#include "app/ui_fonts.h"

#include <cstring>
#include <functional>

#include "app/window_records.h"

// Fonts are made once from a common description and a table of sizes, weights and angles, then
// handed to controls with WM_SETFONT. Each control's record holds its window and a font index, and
// the list of control tables decides which controls take part. Fonts can be made by
// ui_create_fonts or earlier, by the first control whose creation is reported; both use
// make_fonts, which does its work once. Later windows and tables are served by the narrower
// functions, which reuse the same handles.
HFONT g_fonts[UI_FONT_COUNT] = {};

namespace {

constexpr const char* kUiFace = "Industry-Medium";
// A negative height asks for a character height rather than a cell height, which would include
// internal leading.
constexpr int kBaseHeight = -12;

struct FontEntry {
    int height;
    int weight;
    int escapement;   // tenths of a degree
    int orientation;  // tenths of a degree
};

// By index. Heights derive from the base height 12 with truncating arithmetic:
// 16 = 12*7/5, 19 = 16*6/5, 28 = 19*3/2, 280 = 28*10, 11 = 12-1, 9 = 12*4/5, 90 = 9*10.
constexpr FontEntry kFontEntries[UI_FONT_COUNT] = {
    {-12, 400, 0, 0},        {-12, 700, 0, 0},        {-16, 400, 0, 0},
    {-16, 700, 0, 0},        {-19, 400, 0, 0},        {-19, 700, 0, 0},
    {-28, 700, 2700, 2700},  {-28, 700, 900, 900},    {-28, 600, 2700, 2700},
    {-28, 600, 900, 900},    {-12, 400, 2700, 0},     {-9, 400, 0, 0},
    {-28, 400, 0, 0},        {-28, 700, 0, 0},        {-90, 600, 0, 0},
    {-280, 600, 2700, 2700}, {-11, 400, 0, 0},        {-11, 700, 0, 0},
};

// Font order follows the windows' creation, so every control that exists gets its font.
const ControlTable kFontOrder[] = {
    {g_main_controls, MAIN_CONTROL_COUNT},
    {g_config_pane_controls, CONFIG_PANE_CONTROL_COUNT},
    {g_flicker_view_controls, FLICKER_VIEW_CONTROL_COUNT},
    {g_pst_selector_controls, PST_SELECTOR_CONTROL_COUNT},
    {g_harm_view_controls, HARM_VIEW_CONTROL_COUNT},
    {g_harm_range_controls, HARM_RANGE_CONTROL_COUNT},
    {g_wizard_frame_controls, WIZARD_FRAME_CONTROL_COUNT},
    {g_step_bar_controls, STEP_BAR_CONTROL_COUNT},
    {g_welcome_controls, WELCOME_CONTROL_COUNT},
    {g_instrument_page_controls, INSTRUMENT_PAGE_CONTROL_COUNT},
    {g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT},
    {g_test_setup_controls, TEST_SETUP_CONTROL_COUNT},
    {g_eut_controls, EUT_CONTROL_COUNT},
    {g_wizard_test_controls, WIZARD_TEST_CONTROL_COUNT},
    {g_dips_controls, DIPS_CONTROL_COUNT},
    {g_dcdips_controls, DCDIPS_CONTROL_COUNT},
    {g_flicker_sim_controls, FLICKER_SIM_CONTROL_COUNT},
    {g_inrush_eval_controls, INRUSH_EVAL_CONTROL_COUNT},
    {g_imped_controls, IMPED_CONTROL_COUNT},
    {g_dcripple_controls, DCRIPPLE_CONTROL_COUNT},
    {g_vfluct_controls, VFLUCT_CONTROL_COUNT},
    {g_source_qualification_controls, SOURCE_QUALIFICATION_CONTROL_COUNT},
    {g_fvar_controls, FVAR_CONTROL_COUNT},
    {g_ih_controls, IH_CONTROL_COUNT},
    {g_inrush_controls, INRUSH_CONTROL_COUNT},
    {g_waveform_controls, WAVEFORM_CONTROL_COUNT},
    {g_test_harm_group_controls, TEST_HARM_GROUP_CONTROL_COUNT},
    {g_test_flicker_group_controls, TEST_FLICKER_GROUP_CONTROL_COUNT},
};

// The description every font starts from, as the system completes it for the face.
LOGFONTA template_description() {
    LOGFONTA wanted{};
    wanted.lfHeight = kBaseHeight;
    wanted.lfCharSet = ANSI_CHARSET;
    wanted.lfOutPrecision = OUT_TT_PRECIS;
    wanted.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    wanted.lfQuality = DEFAULT_QUALITY;
    wanted.lfPitchAndFamily = DEFAULT_PITCH;
    // Copying at most LF_FACESIZE - 1 characters into the zeroed structure keeps the name
    // terminated.
    std::strncpy(wanted.lfFaceName, kUiFace, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&wanted);
    // Starting from the request means that a failed creation or query still leaves a usable
    // description.
    LOGFONTA described = wanted;
    if (font) {
        GetObjectA(font, sizeof described, &described);
        DeleteObject(font);
    }
    return described;
}

// The flag is set before the work, so later calls do not retry a slot that failed and handles
// already given to controls are not replaced.
void make_fonts() {
    static bool made = false;
    if (made) return;
    made = true;
    const LOGFONTA base = template_description();
    for (int i = 0; i < UI_FONT_COUNT; ++i) {
        LOGFONTA lf = base;
        lf.lfHeight = kFontEntries[i].height;
        lf.lfWeight = kFontEntries[i].weight;
        lf.lfEscapement = kFontEntries[i].escapement;
        lf.lfOrientation = kFontEntries[i].orientation;
        g_fonts[i] = CreateFontIndirectA(&lf);
    }
}

// Has to hold before hand_font, which indexes g_fonts unchecked. It rejects records whose window
// does not exist yet and font indexes outside 0 to 17.
bool has_font(const WindowRecord& record) {
    return record.hwnd && record.font >= 0 && record.font < UI_FONT_COUNT;
}

void hand_font(const WindowRecord& record) {
    // FALSE leaves out the immediate redraw. A null slot makes the control use the system font.
    SendMessageA(record.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[record.font]), FALSE);
}

// Every control with a font, or only those within the top-level window `only_within`.
void hand_fonts_to_controls(HWND only_within = nullptr) {
    for (const ControlTable& table : kFontOrder) {
        for (int i = 0; i < table.count; ++i) {
            const WindowRecord& record = table.records[i];
            if (!has_font(record)) continue;
            // IsChild accepts descendants at any depth, not just direct children, but not the
            // top-level window itself.
            if (only_within && !IsChild(only_within, record.hwnd)) continue;
            hand_font(record);
        }
    }
}

} // namespace

void ui_hand_fonts_within(HWND top) {
    // The check matters because a null window would mean every control to the helper.
    if (top) hand_fonts_to_controls(top);
}

void ui_hand_fonts_to_table(const WindowRecord* table, int count) {
    // Before the fonts exist there is nothing to hand: their making hands them to every control.
    if (!g_fonts[0]) return;
    for (int i = 0; i < count; ++i)
        if (has_font(table[i])) hand_font(table[i]);
}

// Controls are handed their fonts even if make_fonts did its work earlier, which reaches those
// created in between without one.
void ui_create_fonts(HWND) {
    make_fonts();
    hand_fonts_to_controls();
}

// The record must be the table's own element, not a copy, because its address identifies the
// table; its hwnd must already be set. A record from a table outside kFontOrder is left alone.
void ui_hand_font_on_creation(const WindowRecord& record) {
    // std::less orders pointers into unrelated arrays consistently, which the built-in < does not
    // promise.
    const std::less<const WindowRecord*> before;
    for (const ControlTable& t : kFontOrder) {
        if (before(&record, t.records) || !before(&record, t.records + t.count)) continue;
        // Checked before make_fonts, so a control without a font does not cause the fonts to be
        // made.
        if (!has_font(record)) return;
        make_fonts();
        hand_font(record);
        return;
    }
}

// Both ends are included, and a first_id above last_id does nothing. Fonts 0 and 1 share the
// height -12 and differ in weight, 400 against 700. With highlight 12 and the range 10 to 14, only
// 12 turns bold; a highlight outside the range leaves them all at font 0.
void ui_set_fonts(int highlight_id, int first_id, int last_id) {
    for (int id = first_id; id <= last_id; ++id) {
        HWND control = ui_find_control(id);
        HFONT wanted = g_fonts[id == highlight_id ? 1 : 0];
        // Only a change is sent, so a repeated call causes no redraw.
        if (reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)) != wanted)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(wanted), TRUE);
    }
}
