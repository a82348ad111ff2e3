// Rows and value texts of the dips reports.
#include "reports/dips_report_texts.h"

#include "app/text_utils.h"
#include "app/ui_text.h"
#include "immunity/dips_config.h"
#include "reports/harm_excel_writers.h"
#include "wizard/test_kinds.h"

namespace {

// The texts of one kind lie side by side in g_ui_text, so event type 2 is entry 1787 + 2 = 1789.
// The last parameter is the highest valid code, not a count; set too high, it would let a code
// read a neighbouring kind's text.
const char* table_text(int first, int code, int last) {
    return code >= 0 && code <= last ? g_ui_text[first + code] : "";
}

} // namespace

// With types dip, dip, none, dip and verdicts 1, 0, 2, 3 the result is {0}: row 1 has no verdict
// and the scan stops at row 2.
std::vector<int> dips_reported_rows(const DipsConfig& config) {
    std::vector<int> rows;
    // The bound is tested before the row is read, so a full table without an empty row ends
    // cleanly.
    for (int j = 0; j < DIPS_EVENT_ROWS && config.events[j].type != DIPS_NONE; ++j)
        if (config.verdict[j] != 0) rows.push_back(j);
    return rows;
}

// Counting through dips_reported_rows keeps the total equal to the number of rows a report lists.
int dips_reported_total(const std::vector<DipsConfig>& configs) {
    int total = 0;
    for (const DipsConfig& c : configs) total += static_cast<int>(dips_reported_rows(c).size());
    return total;
}

// The values are matched to DcDipEntry by position, so reordering its fields would silently swap,
// say, the two levels. The index is not checked.
DcDipEntry dcdips_entry(const DcDipsSetup& setup, std::size_t i) {
    const DcDipRow& row = setup.rows[i];
    return {row.dip_type, row.dip_level, row.high_level, row.duration_ms, row.verdict, fixed_text(row.notes)};
}

bool dcdips_is_variation(int type) { return type == 3 || type == 6; }

// Unlike the voltage dips, an entry without a result does not end the scan: results 1, 0, 2 give
// rows {0, 2}.
std::vector<int> dcdips_reported_rows(const DcDipsSetup& setup) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < setup.rows.size(); ++i)
        if (dcdips_entry(setup, i).result != 0) rows.push_back(static_cast<int>(i));
    return rows;
}

bool dips_shows_testing_series(int test_kind, const DipsEvent& event) {
    return kind_is_three_phase(test_kind) && dips_is_dip(event.type);
}

const char* dips_verdict_text(int verdict) { return table_text(1779, verdict, 3); }
const char* dips_event_type_text(int type) { return table_text(1787, type, 6); }
const char* dips_testing_series_text(int series) { return table_text(2770, series, 2); }
const char* dcdips_type_text(int type) { return table_text(1762, type, 6); }

int dips_verdict_colour(int verdict) {
    if (verdict == 1) return hx_rgb(112, 48, 160);
    if (verdict == 2) return hx_rgb(146, 208, 80);
    return hx_rgb(215, 83, 73);
}

// Class index 1 reads "2". Index 2 reads "3a" for a kind above 16 A and "3" otherwise; index 0
// without the name reads "1".
std::string dips_class_text(const DipsConfig& config, int test_kind, bool with_sequence_name) {
    if (config.class_index == 0 && with_sequence_name)
        return report_text("1 (", fixed_text(config.row_label[0]), ")");
    if (kind_is_above_16a(test_kind) && config.class_index == 2) return "3a";
    if (kind_is_above_16a(test_kind) && config.class_index == 3) return "3b";
    return report_text(config.class_index + 1);
}

std::string dips_level_text(const DipsEvent& event) {
    if (event.type == DIPS_VARIATION || event.type == DIPS_VARIATION_NEGATIVE)
        return report_text(event.level * 100, "% to ", event.second_level * 100, "%");
    // The stream's six digits also hide binary rounding: 0.07 * 100 is slightly more than 7 but
    // prints "7%".
    return report_text(event.level * 100, "%");
}
