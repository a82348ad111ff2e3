// Texts of the DC ripple, voltage fluctuation, frequency variation and flicker simulation reports.
#include "reports/source_report_texts.h"

#include "app/dates.h"
#include "app/ui_text.h"
#include "reports/harm_excel_writers.h"

namespace {

// first is the text number of code 0 and last the highest valid code, itself included: for ripple
// classes code 4 reads entry 2366, while -1 and 5 give "".
const char* table_text(int first, int code, int last) {
    return code >= 0 && code <= last ? g_ui_text[first + code] : "";
}

} // namespace

const char* ripple_type_text(int type) { return table_text(2523, type, 2); }
const char* ripple_class_text(int class_index) { return table_text(2362, class_index, 4); }
const char* vfluct_class_text(int class_index) { return table_text(2351, class_index, 2); }
// Starts one entry after the ripple classes' 2362, so both share entries 2363 to 2366: code 0 here
// is code 1 there.
const char* fvar_class_text(int class_index) { return table_text(2363, class_index, 3); }

int source_verdict_colour(int verdict) {
    if (verdict == 2) return hx_rgb(146, 208, 80);
    if (verdict == 3) return hx_rgb(215, 83, 73);
    return hx_rgb(112, 48, 160);
}

std::string source_duration_text(std::uint64_t ms) {
    DateTime parts{};
    // The count is split into fields first, because the formatter takes a DateTime.
    ms_to_datetime(&parts, &ms, false);
    std::string out;
    fmt_time_record(out, parts, TIME_FMT_DURATION | TIME_FMT_LETTERS | TIME_FMT_TIME_ONLY | TIME_FMT_SECONDS);
    return out;
}
