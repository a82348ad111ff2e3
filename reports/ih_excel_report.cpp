// The harmonics and interharmonics immunity Excel report: the summary sheet with a verdict row
// per reported stage, then one sheet per reported stage with its settings, levels, notes and
// verdict, on the shared immunity workbook blocks.
#include <iomanip>
#include <string>
#include <vector>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "export/excel_blocks.h"
#include "export/excel_operations.h"
#include "export/report_generators.h"
#include "immunity/ih_settings.h"
#include "immunity/immunity_records.h"
#include "reports/dips_report_texts.h"
#include "reports/flicker_excel_styles.h"
#include "reports/ih_report_texts.h"
#include "reports/immunity_workbook.h"
#include "wizard/eut_details.h"

namespace {

constexpr int kLast = ImmunityWorkbook::kPageColumns;  // column L
constexpr int kLabelLast = ImmunityWorkbook::kLabelColumns;
// Rows 11 to 15 hold the settings block: its title, three label rows and the "Test Level" title,
// with the levels directly below at row 16. A further setting would need kLevelsRow moved, and
// also the row numbers written out in combination_rows.
constexpr int kSettingsRow = 11;
constexpr int kLevelsRow = 16;

// Stage sheets in the order they are added: each goes in front, so the tabs end in stage order.
constexpr int kAddOrder[IH_STAGE_COUNT] = {IH_STAGE_MEISTER, IH_STAGE_INDIVIDUAL, IH_STAGE_SWEEP,
                                           IH_STAGE_COMBINATION};

// The tab name of a stage's sheet, passed to the workbook run before the sheets are filled.
// Meister is the default branch, so an unknown stage code would come out under its name too.
const char* sheet_name(int stage) {
    switch (stage) {
    case IH_STAGE_COMBINATION: return "Harmonic Combination";
    case IH_STAGE_SWEEP: return "Sweep In Frequency";
    case IH_STAGE_INDIVIDUAL: return "Harmonics and Interharmonics";
    default: return "Meister Curve";
    }
}

// Title of the block below the levels that holds the stage's notes and verdict. As in sheet_name,
// Meister is the default branch.
const char* results_title(int stage) {
    switch (stage) {
    case IH_STAGE_COMBINATION: return "Harmonic Combination Results";
    case IH_STAGE_SWEEP: return "Sweep In Frequency Results";
    case IH_STAGE_INDIVIDUAL: return "Individual Harmonics and Interharmonics Results";
    default: return "Meister Curve Results";
    }
}

// Labels of the summary's verdict rows.
const char* verdict_label(int stage) {
    switch (stage) {
    case IH_STAGE_COMBINATION: return "Harmonic Combination";
    case IH_STAGE_SWEEP: return "Sweep In Frequencies";
    case IH_STAGE_INDIVIDUAL: return "Harmonics + Interharmonics";
    default: return "Meister Curve";
    }
}

enum class CellLook { head, data };

// One merged table cell: a grey bold head standing left, or a centred data cell.
void table_cell(IDispatch* sheet, int c1, int c2, int r, CellLook look, const std::string& text) {
    DispatchPtr range(excel_range(sheet, c1, r, c2, r));
    excel_set_merge_cells(range.get());
    if (look == CellLook::head) {
        excel_set_interior_color(range.get(), EXCEL_LABEL_FILL);
        // Both alignments are set to centre, then the next call moves the horizontal one to the
        // left. In the other order the head would end up centred.
        excel_set_alignment(range.get(), xl::kCenter, xl::kCenter);
        excel_set_horizontal_alignment(range.get(), xl::kLeft);
        excel_set_bold(range.get());
        excel_set_font_size(range.get(), 10);
    } else {
        excel_set_horizontal_alignment(range.get(), xl::kCenter);
    }
    excel_set_border_weight(range.get(), xl::kThin);
    // A merged range keeps its text in its top left cell, so the value goes to cell 1, 1 of the
    // range.
    excel_set_value(range.get(), 1, 1, text.c_str());
}

// Restyles one side of the cells c1 to c2 on row r. It is used after table_cell, which puts a thin
// border on the whole range, so that the rule set here has the last word.
void edge(IDispatch* sheet, int c1, int c2, int r, int which, int style) {
    DispatchPtr range(excel_range(sheet, c1, r, c2, r));
    excel_set_edge_linestyle(range.get(), which, style);
}

// Fills the sheets the export hands over, from the one global settings record. It owns neither the
// workbook nor the settings and must not outlive them. The methods that write levels return the
// first free row, and stage_sheet places the results block from that number, so the tables may
// differ in length.
class IhWorkbook {
public:
    explicit IhWorkbook(ImmunityWorkbook& b) : b_(b), s_(g_immunity_settings) {}

    void summary(IDispatch* sheet);
    void stage_sheet(IDispatch* sheet, int stage);

private:
    void settings_block(IDispatch* sheet);
    // A sweep table from row 16: head, then one row per range; the first row after it.
    int level_table(IDispatch* sheet, const std::vector<std::vector<std::string>>& rows);
    int combination_rows(IDispatch* sheet);
    int individual_rows(IDispatch* sheet);
    std::string frequency_range(const IhRange& r, double start) const;

    ImmunityWorkbook& b_;
    const ImmunitySettings& s_;
};

// Verdict rows start at row 20 and close up over stages that are not reported, so r and not the
// stage number gives the row. With two stages reported they take rows 20 and 21, the sequence row
// takes 22 and the closing block is given row 23; for class X the sequence row is left out and the
// closing block is given 22.
void IhWorkbook::summary(IDispatch* sheet) {
    RowLook serial;
    serial.na_grey = true;
    serial.text_format = true;
    b_.summary_top(sheet, 15, serial);
    b_.summary_closed_heading(sheet, 19, "Test Results");
    int r = 20;
    for (int stage = 0; stage < IH_STAGE_COUNT; ++stage) {
        if (!ih_stage_reported(s_, stage)) continue;
        const int verdict = ih_stage(s_, stage).verdict;
        b_.summary_row(sheet, r, verdict_label(stage), dips_verdict_text(verdict));
        // Fetches only the value cells of the row just written, so the verdict's colour does not
        // touch the label.
        DispatchPtr value(excel_range(sheet, ImmunityWorkbook::kSummaryLabelLast + 1, r,
                                      ImmunityWorkbook::kSummaryLast, r));
        excel_set_font_color(value.get(), dips_verdict_colour(verdict));
        ++r;
    }
    if (s_.test_class != IH_CLASS_X) b_.summary_row(sheet, r++, "Test Sequence", ih_sequence_text(s_.run_order));
    b_.summary_closing(sheet, r, false);
}

void IhWorkbook::settings_block(IDispatch* sheet) {
    excel_flicker_section_title(sheet, 1, kSettingsRow, kLast, "Test Settings");
    b_.label_value(sheet, 1, kSettingsRow + 1, kLabelLast, kLast, "Nominal Voltage",
                   report_text(EngValue(s_.nominal_voltage), "V"));
    b_.label_value(sheet, 1, kSettingsRow + 2, kLabelLast, kLast, "Nominal Frequency",
                   report_text(EngValue(s_.frequency), "Hz"));
    b_.label_value(sheet, 1, kSettingsRow + 3, kLabelLast, kLast, "Test Class", ih_class_text(s_.test_class));
    excel_flicker_section_title(sheet, 1, kSettingsRow + 4, kLast, "Test Level");
}

// Each row must bring three texts, since the cells are read by index without a check. Five ranges
// fill rows 17 to 21 below the head and give back 22; four give back 21.
int IhWorkbook::level_table(IDispatch* sheet, const std::vector<std::vector<std::string>>& rows) {
    const int spans[3][2] = {{1, 5}, {6, 8}, {9, 12}};
    const char* heads[3] = {"Frequency Range", "Frequency Step", "Test Level"};
    for (int k = 0; k < 3; ++k) table_cell(sheet, spans[k][0], spans[k][1], kLevelsRow, CellLook::head, heads[k]);
    int r = kLevelsRow + 1;
    for (std::size_t i = 0; i < rows.size(); ++i, ++r) {
        for (int k = 0; k < 3; ++k) table_cell(sheet, spans[k][0], spans[k][1], r, CellLook::data, rows[i][k]);
        // Rows after the first are parted by a dashed rule; the step column stands between rules.
        if (i > 0) edge(sheet, 1, 5, r, xl::kEdgeTop, xl::kDash);
        if (i > 0) edge(sheet, 6, 8, r, xl::kEdgeTop, xl::kDash);
        edge(sheet, 6, 8, r, xl::kEdgeLeft, xl::kContinuous);
        edge(sheet, 6, 8, r, xl::kEdgeRight, xl::kContinuous);
        if (i > 0) edge(sheet, 9, 12, r, xl::kEdgeTop, xl::kDash);
    }
    return r;
}

// The start comes in hertz while r.to is still a multiple of the test frequency. That lets the
// first interharmonic range pass a start that is no multiple from the table.
std::string IhWorkbook::frequency_range(const IhRange& r, double start) const {
    return ih_range_text(start, r.to * s_.frequency);
}

int IhWorkbook::combination_rows(IDispatch* sheet) {
    const double un = s_.nominal_voltage;
    // The level is a percentage of the nominal voltage: 8 at 230 V gives "18.40V (8.00%)". The two
    // manipulators come first because they hold for both numbers after them.
    auto overswing = [&](double level) {
        return report_text(std::fixed, std::setprecision(2), level / 100 * un, "V (", level, "%)");
    };
    b_.label_value(sheet, 1, 16, kLabelLast, kLast, "Overswing Percentage",
                   report_text(std::fixed, std::setprecision(2), s_.HarmCombTLevel, "%"));
    b_.label_value(sheet, 1, 17, kLabelLast, kLast, "H3 Overswing Level", overswing(s_.HarmCombH3OverSwing));
    b_.label_value(sheet, 1, 18, kLabelLast, kLast, "H5 Overswing Level", overswing(s_.HarmCombH5OverSwing));
    // The row after the three written at 16 to 18, in the place of the count that level_table
    // would return.
    return 19;
}

// Writes two tables, one under the other. At row 16 the range table starts and ends at 21, the
// harmonic head follows at 22 and its twelve rows at 23 to 34, so 35 is returned.
int IhWorkbook::individual_rows(IDispatch* sheet) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 5; ++i) {
        const IhRange& r = IH_INTERHARMONIC_RANGES[i];
        // The first range has 0 as its lower multiple, which would print as 0 Hz, so its start is
        // looked up by supply frequency instead: 16 Hz at 50 Hz.
        const double start = i == 0 ? ih_interharmonic_start(s_.frequency) : r.from * s_.frequency;
        rows.push_back({frequency_range(r, start), ih_step_text(r.step * s_.frequency),
                        ih_level_text(s_.interharmonic_levels[i], s_.nominal_voltage)});
    }
    int r = level_table(sheet, rows);
    const int pairs[6][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
    const char* heads[6] = {"Harmonic", "Test Level", "Harmonic", "Test Level", "Harmonic", "Test Level"};
    for (int k = 0; k < 6; ++k) table_cell(sheet, pairs[k][0], pairs[k][1], r, CellLook::head, heads[k]);
    ++r;
    // Twelve rows match the longest harmonic column. The texts are made anew for each row, so
    // nothing carries over from the row above.
    for (int row = 0; row < 12; ++row, ++r) {
        std::string texts[6];
        for (int col = 0; col < 3; ++col) {
            const IhHarmonicColumn& column = IH_HARMONIC_COLUMNS[col];
            // The second column ends after seven entries and the third after six. Their texts stay
            // empty below that, but the cells are still drawn, which keeps the grid complete.
            if (row >= column.count) continue;
            const int slot = column.slots[row];
            texts[2 * col] = ih_harmonic_label(slot);
            texts[2 * col + 1] = ih_level_text(ih_harmonic_level(s_, slot), s_.nominal_voltage);
        }
        for (int k = 0; k < 6; ++k) table_cell(sheet, pairs[k][0], pairs[k][1], r, CellLook::data, texts[k]);
        // Continuous rules stand on both sides of the first two level cells. The last level cell
        // gets only its left one, as its right side is the edge of the page.
        edge(sheet, 3, 4, r, xl::kEdgeLeft, xl::kContinuous);
        edge(sheet, 3, 4, r, xl::kEdgeRight, xl::kContinuous);
        edge(sheet, 7, 8, r, xl::kEdgeLeft, xl::kContinuous);
        edge(sheet, 7, 8, r, xl::kEdgeRight, xl::kContinuous);
        edge(sheet, 11, 12, r, xl::kEdgeLeft, xl::kContinuous);
    }
    return r;
}

// Fills one sheet from the top down: page, settings, levels by stage, then results. The column
// widths are set after open_page and before the tables are drawn.
void IhWorkbook::stage_sheet(IDispatch* sheet, int stage) {
    b_.open_page(sheet, 1);
    if (stage == IH_STAGE_INDIVIDUAL) {
        // Room for the harmonic table's pairs: F narrow, G wide.
        excel_set_column_width(sheet, 10, 6, 7);
        excel_set_column_width(sheet, 50, 7, 7);
    }
    settings_block(sheet);
    // Each branch below replaces this with the first row under its levels: 19 for the combination,
    // 22 for the sweep, 35 for the individual stage and 21 for Meister.
    int r = kLevelsRow;
    switch (stage) {
    case IH_STAGE_COMBINATION: r = combination_rows(sheet); break;
    case IH_STAGE_SWEEP: {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 5; ++i) {
            const IhRange& range = IH_SWEEP_RANGES[i];
            rows.push_back({frequency_range(range, range.from * s_.frequency), ih_step_text(range.step * s_.frequency),
                            ih_level_text(s_.sweep_levels[i], s_.nominal_voltage)});
        }
        r = level_table(sheet, rows);
        break;
    }
    case IH_STAGE_INDIVIDUAL: r = individual_rows(sheet); break;
    // Meister levels go through their own text function by row index, because its last two rows
    // store a constant to be divided by frequency and not a percentage.
    default: {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 4; ++i) {
            const IhRange& range = IH_MEISTER_RANGES[i];
            rows.push_back({frequency_range(range, range.from * s_.frequency), ih_step_text(range.step * s_.frequency),
                            ih_meister_level_text(s_, i)});
        }
        r = level_table(sheet, rows);
        break;
    }
    }
    const ImmunityStage& st = ih_stage(s_, stage);
    // The results block hangs from r: title at r, notes from r + 1, verdict from r + 4, outline
    // down to r + 5. The notes therefore have three rows; for the combination they are rows 20 to
    // 22.
    excel_flicker_section_title(sheet, 1, r, kLast, results_title(stage));
    b_.notes_rows(sheet, 1, r + 1, fixed_text(st.notes), false);
    b_.verdict_rows(sheet, 1, r + 4, st.verdict);
    b_.outline(sheet, 1, 1, kLast, r + 5);
}

} // namespace

// Chooses the sheets first, because the run needs their names before it calls back to have them
// filled. The callback uses local variables by reference, so it must be finished when this
// function returns.
void ih_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    const ImmunitySettings& s = g_immunity_settings;
    // Filled in step with stages: one index finds a sheet's name here, its stage there and the
    // sheet itself through further_sheet.
    std::vector<std::string> names;
    std::vector<int> stages;  // in the order the sheets are added
    // With all four stages reported the list reads Meister, individual, sweep, combination. The
    // filling loop walks it backwards and so starts with the combination; an empty list leaves
    // only the summary.
    for (int stage : kAddOrder)
        if (ih_stage_reported(s, stage)) {
            names.push_back(sheet_name(stage));
            stages.push_back(stage);
        }
    immunity_workbook_run(EXPORT_IH_EXCEL, date, options, dialog, names, [&](ImmunityWorkbook& b) {
        ExcelReportFrame& f = b.f;
        f.page_counter = 1;
        // One step for the summary and one for each reported stage, the same stages that were put
        // in the list above.
        f.progress_total(1 + ih_reported_count(s));
        IhWorkbook book(b);
        book.summary(f.report_sheet());
        // Pages run in tab order: the stage sheets from the last added to the first.
        for (std::size_t i = stages.size(); i-- > 0;) book.stage_sheet(f.further_sheet(i), stages[i]);
    });
}
