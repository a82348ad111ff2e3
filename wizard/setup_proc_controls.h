// Reading and setting the Test Setup page's controls by id, for its procedure and validations.
#pragma once

#include <string>

#include "app/window_records.h"
#include "platform/winapi.h"

namespace setup_proc {

// Control ids the procedure and the validations name.
enum SetupControlId : int {
    ID_NEXT = 17402,
    ID_BACK = 17403,
    ID_SAVE_CONFIG = 17404,
    ID_BSEN = 17406,
    ID_IEC = 17407,
    ID_OTHER = 17408,
    ID_CATEGORY_LIST = 17410,
    // First and last of a run of six consecutive ids, 17411 to 17416.
    ID_FIRST_TEST_BUTTON = 17411,
    ID_LAST_TEST_BUTTON = 17416,
    ID_LINK = 17417,
    ID_MULTIPART = 17420,
    ID_SELECT_MODE = 17422,
    // Flicker page 1.
    ID_FLK_MEASURE_TYPE = 17425,
    ID_FLK_MEASURE_MODE = 17427,
    ID_FLK_CURRENT_MEAS = 17429,
    ID_FLK_SCALE = 17431,
    ID_FLK_SHUNT = 17433,
    ID_FLK_RANGE_LIST = 17439,
    ID_FLK_30ARMS = 17444,
    // Flicker page 2.
    ID_FLK_MINUTES = 17446,
    ID_FLK_PLT = 17449,
    ID_FLK_AUTOSTART = 17451,
    ID_FLK_INRUSH = 17452,
    ID_FLK_TOTAL_TIME = 17453,
    ID_FLK_IGNORE_PLT = 17463,
    ID_FLK_IGNORE_PST = 17464,
    ID_ZTEST_CHECK = 17465,
    ID_ZTEST_VALUE = 17467,
    ID_ZTEST_FREQUENCY = 17470,
    // Harmonics page 1.
    ID_CLASS_A = 17472,
    // The class radios must stay consecutive: harmonics_class takes the code from the distance to
    // ID_CLASS_A, so this one, 17479, is class 8.
    ID_CLASS_D_FRIDGE = 17479,
    ID_CLASS_C_THD = 17480,
    // Likewise for tables, where 17481 to 17484 stand for codes 1 to 4.
    ID_TABLE_2 = 17481,
    ID_TABLE_5 = 17484,
    ID_RSCE = 17486,
    ID_VNOM_LABEL = 17488,
    ID_VNOM = 17489,
    ID_MEASURED_LIMITS = 17491,
    ID_SPECIFIED_LIMITS = 17492,
    ID_POWER_LABEL = 17493,
    ID_POWER = 17496,
    ID_CURRENT = 17497,
    ID_POWER_FACTOR = 17498,
    ID_MEASURE_IM = 17499,
    ID_IEC60974_OVERRIDE = 17500,
    ID_MANUAL_RANGE = 17502,
    ID_50ARMS = 17507,
    ID_30ARMS = 17508,
    ID_HARM_RANGE_LIST = 17510,
    ID_VERIFY_SOURCE = 17511,
    ID_HARM_CURRENT_MEAS = 17513,
    ID_HARM_SCALE = 17515,
    ID_HARM_SHUNT = 17517,
    ID_PHASE_1 = 17519,
    ID_PHASE_3 = 17521,
    // Harmonics page 2.
    ID_TIMED = 17522,
    ID_DURATION = 17524,
    ID_REPEATABILITY = 17526,
    ID_SETTLING = 17535,
    // Flicker simulation page.
    ID_FSIM_EXTERNAL_UNIT = 17542,
    ID_FSIM_60HZ = 17545,
    ID_FSIM_PST_LIST = 17548,
};

// A box in the indeterminate state counts as not ticked.
inline bool is_ticked(int id) {
    return SendMessageA(ui_find_control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK changes this button alone, so the other radios of a group have to be cleared by the
// caller.
inline void set_ticked(int id, bool ticked) {
    SendMessageA(ui_find_control(id), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The selected item of a list, -1 for none.
inline int list_index(int id) {
    // CB_GETCURSEL counts from 0 and reports no selection as -1. The validations add 1 before
    // storing, so 0 in a record means nothing was chosen.
    return static_cast<int>(SendMessageA(ui_find_control(id), CB_GETCURSEL, 0, 0));
}

// The control's text, at most max_chars characters.
inline std::string control_text(int id, int max_chars) {
    // One character more than asked for, because GetWindowTextA also writes a terminating null and
    // counts it in the size it is given.
    std::string text(static_cast<std::size_t>(max_chars) + 1, '\0');
    const int length = GetWindowTextA(ui_find_control(id), text.data(), max_chars + 1);
    // Cuts off the unused padding and the null. A length of 0, for an empty text or a failed call,
    // gives an empty string.
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}

} // namespace setup_proc
