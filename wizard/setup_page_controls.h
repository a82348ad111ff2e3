// Small accessors for the Test Setup page's controls by id; a missing control reads as empty
// and ignores writes, so the page can be refreshed before every control exists.
#pragma once

#include <string>

#include "app/window_records.h"
#include "platform/winapi.h"


// Control ids of the page, as its control table gives them.
enum SetupControlId : int {
    // The numbers are part of the page's logic, not just labels. Code walks or offsets the runs of
    // test buttons, classes and tables, so these must stay consecutive and in order: a stored
    // class 8 becomes 17472 - 1 + 8 = 17479, SC_CLASS_D_FRIDGE. Ids are not strictly grouped by
    // page, as SC_EVALUATE_SOURCE, 17511, sits among first-page numbers.
    SC_TITLE = 17400, SC_SUBTITLE = 17401, SC_NEXT = 17402, SC_BACK = 17403, SC_SAVE_CONFIG = 17404,
    SC_STANDARD_LABEL = 17405, SC_BSEN = 17406, SC_IEC = 17407, SC_OTHER = 17408, SC_CATEGORY_LABEL = 17409,
    SC_CATEGORY_LIST = 17410, SC_TEST_BUTTON_FIRST = 17411, SC_TEST_BUTTON_LAST = 17416, SC_LINK = 17417,
    SC_DEMO_MODE = 17419, SC_MULTIPART = 17420, SC_MULTIPART_HINT = 17421, SC_SELECT_MODE = 17422,
    // Flicker, first page.
    SC_FLK_MEASUREMENT_GROUP = 17423, SC_FLK_MEASURE_TYPE = 17425, SC_FLK_DT_LABEL = 17426,
    SC_FLK_DT_MODE = 17427, SC_FLK_CURRENT_MEAS = 17429, SC_FLK_SCALE_LABEL = 17430, SC_FLK_SCALE = 17431,
    SC_FLK_SHUNT = 17433, SC_FLK_OHMS = 17434, SC_FLK_RANGE_GROUP = 17435, SC_FLK_RANGE_LABEL = 17436,
    SC_FLK_HINT_3_2 = 17437, SC_FLK_HINT_3_12 = 17438, SC_FLK_RANGE_LIST = 17439, SC_FLK_DEFAULT_TEXT = 17440,
    SC_FLK_MANUAL = 17441, SC_FLK_SHUNT_CAPTION = 17442, SC_FLK_50A = 17443, SC_FLK_30A = 17444,
    // Flicker, second page.
    SC_FLK_PST_LABEL = 17445, SC_FLK_PST_MINUTES = 17446, SC_FLK_PLT_COUNT = 17449, SC_FLK_AUTO_START = 17451,
    SC_FLK_AUTO_INRUSH = 17452, SC_FLK_TOTAL_TIME = 17453, SC_FLK_MODE_SUMMARY = 17458,
    SC_FLK_DT_SUMMARY_LABEL = 17459, SC_FLK_DT_SUMMARY = 17460, SC_FLK_RANGE_SUMMARY = 17462,
    SC_FLK_IGNORE_PLT = 17463, SC_FLK_IGNORE_PST = 17464, SC_ZTEST_CHECK = 17465, SC_ZTEST_LABEL = 17466,
    SC_ZTEST_VALUE = 17467, SC_ZTEST_HINT = 17468, SC_ZTEST_FREQ_LABEL = 17469, SC_ZTEST_FREQUENCY = 17470,
    // Harmonics, first page.
    SC_HRM_CLASS_GROUP = 17471, SC_CLASS_A = 17472, SC_CLASS_B = 17473, SC_CLASS_C = 17474, SC_CLASS_D = 17475,
    SC_CLASS_C_DIMMER = 17476, SC_CLASS_C_WAVEFORM = 17477, SC_CLASS_A_600W = 17478, SC_CLASS_D_FRIDGE = 17479,
    SC_CLASS_C_THD = 17480, SC_TABLE_2 = 17481, SC_TABLE_5 = 17484, SC_RSCE_LABEL = 17485, SC_RSCE = 17486,
    SC_HRM_SETTINGS_GROUP = 17487, SC_VNOM_LABEL = 17488, SC_VNOM = 17489, SC_VNOM_UNIT = 17490,
    SC_MEASURED_LIMITS = 17491, SC_SPECIFIED_LIMITS = 17492, SC_POWER_LABEL = 17493, SC_CURRENT_LABEL = 17494,
    SC_PF_LABEL = 17495, SC_POWER = 17496, SC_CURRENT = 17497, SC_POWER_FACTOR = 17498, SC_MEASURE_IM = 17499,
    SC_IEC60974_OVERRIDE = 17500, SC_HRM_MANUAL = 17502, SC_HRM_DEFAULT_TEXT = 17503, SC_HRM_HINT_3_2 = 17504,
    SC_HRM_HINT_3_12 = 17505, SC_HRM_SHUNT_CAPTION = 17506, SC_HRM_50A = 17507, SC_HRM_30A = 17508,
    SC_HRM_RANGE_LABEL = 17509, SC_HRM_RANGE_LIST = 17510, SC_CURRENT_MEAS_LABEL = 17512,
    SC_HRM_CURRENT_MEAS = 17513, SC_HRM_SCALE_LABEL = 17514, SC_HRM_SCALE = 17515, SC_HRM_SHUNT_LABEL = 17516,
    SC_HRM_SHUNT = 17517, SC_HRM_OHMS = 17518, SC_PHASE_1 = 17519, SC_PHASE_3 = 17521,
    // Harmonics, second page.
    SC_EVALUATE_SOURCE = 17511, SC_TIMED = 17522, SC_DURATION_LABEL = 17523, SC_DURATION = 17524,
    SC_REPEAT_LABEL = 17525, SC_REPEATABILITY = 17526, SC_DURATION_UNIT = 17527, SC_CLASS_SUMMARY_LABEL = 17528,
    SC_CLASS_SUMMARY = 17529, SC_RANGE_SUMMARY = 17531, SC_TYPE_SUMMARY = 17533, SC_SETTLING_LABEL = 17534,
    SC_SETTLING = 17535, SC_SETTLING_HINT = 17536, SC_SETTLING_UNIT = 17537, SC_HRM_NOTE = 17538,
    SC_BLANK_AREA = 17539,
    // Flicker simulation.
    SC_SIM_FIRST = 17540, SC_SIM_ANALYSER = 17541, SC_SIM_EXTERNAL = 17542, SC_SIM_50HZ = 17544,
    SC_SIM_60HZ = 17545, SC_SIM_PST_LIST = 17548,
};

namespace setup_ctl {

// Looked up on each call, so no accessor holds on to the handle of a destroyed control.
inline HWND find(int id) { return ui_find_control(id); }

// Only a full tick counts; the indeterminate state reads as false.
inline bool checked(int id) { return SendMessageA(find(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// BM_SETCHECK does not clear the other radios of a group, so callers must clear them themselves.
inline void set_check(int id, bool on) { SendMessageA(find(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

inline void show(int id, bool on) { ShowWindow(find(id), on ? SW_SHOW : SW_HIDE); }
inline void show_range(int first, int last, bool on)
{
    // Both ends are included.
    for (int id = first; id <= last; ++id)
        show(id, on);
}
inline void enable(int id, bool on) { EnableWindow(find(id), on ? TRUE : FALSE); }

// On a single-line edit box this raises EN_CHANGE at the parent, just as typing does, so filling a
// box from code can run the page's change handling.
inline void set_text(int id, const char* text) { SetWindowTextA(find(id), text); }
inline void set_text(int id, const std::string& text) { set_text(id, text.c_str()); }
// At most max_chars characters of the window's text.
inline std::string window_text(HWND window, int max_chars)
{
    // One character more than asked for, because GetWindowTextA counts the terminator in its
    // limit: 30 characters need a buffer of 31. Longer text is cut.
    std::string buffer(static_cast<std::size_t>(max_chars) + 1, '\0');
    // Zero means empty text or a failed read; both end as an empty string.
    const int n = GetWindowTextA(window, buffer.data(), max_chars + 1);
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
}
inline std::string text(int id, int max_chars = 126) { return window_text(find(id), max_chars); }

// Zero-based, with -1 when nothing is selected. Callers that use the result as an index must
// handle -1 first.
inline int selection(int id) { return static_cast<int>(SendMessageA(find(id), CB_GETCURSEL, 0, 0)); }
// An index of -1 clears the selection. CB_SETCURSEL sends no selection notification to the parent,
// so code that changes a list must also run whatever refresh the change calls for.
inline void select(int id, int index) { SendMessageA(find(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
inline void clear_list(int id) { SendMessageA(find(id), CB_RESETCONTENT, 0, 0); }
inline void add_item(int id, const char* text)
{
    // Appends in an unsorted list. The page treats positions as stored values, which holds only
    // while the items stay in the order they were added.
    SendMessageA(find(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

} // namespace setup_ctl
