// The Test Setup page's kind-selection lists and buttons, its peak current range lists and the
// Ztest reference impedance, worked on the page's live controls.
#include <string>

#include "wizard/setup_categories.h"
#include "wizard/setup_current_ranges.h"
#include "wizard/setup_page.h"
#include "wizard/setup_page_controls.h"
#include "wizard/test_kinds.h"

using namespace setup_ctl;

namespace {

// Works the kind selection and range lists directly on live controls. Each function reads ticks,
// selections or box texts, hands them to a lookup function declared elsewhere, and writes the
// answer back. The category list depends on the ticked standard, and the test buttons depend on
// both, so the radios must be set before the list is filled and the list before the buttons are
// laid out.
constexpr int kShownTextLimit = 1022;
constexpr int kRangeBoxTextLimit = 30;

int ticked_standard_set()
{
    return standard_set_of_radios(checked(SC_IEC), checked(SC_BSEN), checked(SC_OTHER));
}

} // namespace

void setup_fill_categories(bool select_first)
{
    // Read before the reset, which also drops the selection and its text.
    const std::string shown = text(SC_CATEGORY_LIST, kShownTextLimit);
    clear_list(SC_CATEGORY_LIST);

    const int set = ticked_standard_set();
    // A negative set leaves the list empty.
    if (set >= 0) {
        for (const SetupCategory& category : setup_categories(set))
            add_item(SC_CATEGORY_LIST, category.item);
        SendMessageA(find(SC_CATEGORY_LIST), CB_SETDROPPEDWIDTH,
                     static_cast<WPARAM>(setup_categories_dropped_width(set)), 0);
    }

    if (select_first) {
        select(SC_CATEGORY_LIST, 0);
        return;
    }
    // When the old text is not in the new list this gives CB_ERR, -1, and selecting -1 leaves
    // nothing selected.
    const LRESULT found = SendMessageA(find(SC_CATEGORY_LIST), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(shown.c_str()));
    select(SC_CATEGORY_LIST, static_cast<int>(found));
}

int setup_layout_test_buttons(bool show_buttons)
{
    // Hides the buttons and the link in one sweep, so a category with fewer buttons leaves none of
    // the former ones showing.
    show_range(SC_TEST_BUTTON_FIRST, SC_LINK, false);
    for (int id = SC_TEST_BUTTON_FIRST; id <= SC_TEST_BUTTON_LAST; ++id)
        enable(id, true);
    show(SC_MULTIPART, false);
    show(SC_MULTIPART_HINT, false);

    const SetupCategory* category =
        setup_category_to_show(show_buttons, g_step_flags, ticked_standard_set(), selection(SC_CATEGORY_LIST));
    if (!category)
        return 0;
    // Button b has id 17411 + b, so three buttons take 17411 to 17413. A seventh would land on
    // SC_LINK.
    for (int b = 0; b < category->button_count; ++b) {
        const int id = SC_TEST_BUTTON_FIRST + b;
        set_text(id, category->buttons[static_cast<std::size_t>(b)].caption);
        show(id, true);
    }
    if (category->multipart_box) {
        show(SC_MULTIPART, true);
        show(SC_MULTIPART_HINT, true);
    }
    return category->button_count;
}

void setup_check_standard_radio(int standard_set)
{
    set_check(SC_BSEN, standard_set == STANDARD_BSEN);
    set_check(SC_OTHER, standard_set == STANDARD_JIS);
    set_check(SC_IEC, standard_set == STANDARD_IEC);
}

void setup_fill_current_ranges(HWND range_list, HWND shunt_edit, HWND scale_edit, HWND default_label,
                               int current_meas_kind, bool low_range, bool select_default)
{
    const LRESULT previous = SendMessageA(range_list, CB_GETCURSEL, 0, 0);
    SendMessageA(range_list, CB_RESETCONTENT, 0, 0);

    // The inputs carry bare pointers into these two strings, which must outlive the call that
    // builds the list.
    const std::string shunt_text = window_text(shunt_edit, kRangeBoxTextLimit);
    const std::string scale_text = window_text(scale_edit, kRangeBoxTextLimit);
    CurrentRangeInputs inputs;
    inputs.meas_kind = current_meas_kind;
    inputs.low_range = low_range;
    inputs.step_flags = g_step_flags;
    inputs.test_kind = g_test_kind;
    inputs.shunt_value_text = shunt_text.c_str();
    inputs.scale_text = scale_text.c_str();
    const CurrentRangeList list = setup_current_range_list(inputs);

    for (const std::string& item : list.items)
        SendMessageA(range_list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // The old choice is restored by position, not by text.
    SendMessageA(range_list, CB_SETCURSEL, static_cast<WPARAM>(select_default ? list.default_index : previous), 0);
    SetWindowTextA(default_label, list.default_text.c_str());
}

double ztest_reference()
{
    return ztest_reference_for(selection(SC_ZTEST_FREQUENCY), (g_step_flags & STEP_THREE_PHASE) != 0);
}
