// The harmonics and interharmonics immunity PDF report: a page per reported stage (two for the
// individual harmonics and interharmonics) on the shared immunity page frame, in stage order.
#include <string>
#include <vector>

#include "app/eng_number.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "export/report_generators.h"
#include "immunity/ih_settings.h"
#include "immunity/immunity_records.h"
#include "reports/dips_report_texts.h"
#include "reports/ih_report_texts.h"
#include "reports/immunity_pdf.h"
#include "wizard/test_kinds.h"

namespace {

// Places in g_ui_text; stage_title picks between the two by whether the test kind is three phase.
constexpr int kStageTitle = 1710, kStageTitleThreePhase = 1718;
// The first of three neighbouring texts: range, step and level heads are read from here on, so
// they must stay together in that order.
constexpr int kTableHeads = 2745;

// The range tables: the step column narrower than the range and level columns.
const std::vector<ImmunityPdfColumn> kRangeColumns = {{1.0f / 3, 0}, {1.0f / 3, -30}, {1.0f / 3, 30}};
// The harmonic table: narrow order columns beside wider levels; the last pair's label is a phrase.
const std::vector<ImmunityPdfColumn> kHarmonicColumns = {{1.0f / 6, -31}, {1.0f / 6, 18}, {1.0f / 6, -31},
                                                         {1.0f / 6, 18},  {1.0f / 6, 12}, {1.0f / 6, 14}};

// Writes the pages of one stage at a time on the shared frame. begin opens the page and writes
// what the stages have in common, the stage's own rows follow, and close ends it with notes and
// verdict. Both members are references, so the document and the settings must outlive it.
class IhPdf {
public:
    IhPdf(ImmunityPdf& pdf, const ImmunitySettings& s) : pdf_(pdf), s_(s) {}

    void stage_pages(int stage);

private:
    void begin(int stage, const char* heading, bool manual_source);
    void close(int stage);
    void levels_table(const std::vector<std::vector<std::string>>& rows);
    std::vector<std::vector<std::string>> range_rows(const IhRange* ranges, int count, const double* levels,
                                                     bool interharmonic) const;
    void individual_levels_page();

    ImmunityPdf& pdf_;
    const ImmunitySettings& s_;
};

std::string stage_title() {
    return g_ui_text[kind_is_three_phase(g_test_kind) ? kStageTitleThreePhase : kStageTitle];
}

// The combination page carries the title of the test kind as a block, the others the stage title
// as lines. manual_source lets the AC source row read "Controlled manually" while no source is
// connected; the individual and Meister stages ask for it.
void IhPdf::begin(int stage, const char* heading, bool manual_source) {
    if (stage == IH_STAGE_COMBINATION)
        pdf_.page_begin(test_kind_title(g_standard_set, g_test_kind), ImmunityPdfTitle::block, true);
    else
        pdf_.page_begin(stage_title(), ImmunityPdfTitle::lines, true);
    // Must follow page_begin, which clears the subtitle kept for continued pages.
    pdf_.subtitle(heading);
    // The description rows are handed over as a callback because they belong between the
    // instrumentation and the operating conditions. The front matter ends with the "Test
    // Configuration" heading, and the rows below stand under it.
    pdf_.front_matter([&] { pdf_.description_rows(s_.description); }, manual_source);
    pdf_.row(ImmunityPdfRow::single, "Class", ih_class_text(s_.test_class));
    if (s_.test_class != IH_CLASS_X) pdf_.row(ImmunityPdfRow::single, "Sequence", ih_sequence_text(s_.run_order));
    pdf_.row(ImmunityPdfRow::single, "Nominal Voltage (UT)", report_text(EngValue(s_.nominal_voltage), "V"));
    pdf_.row(ImmunityPdfRow::single, "Frequency", report_text(EngValue(s_.frequency), "Hz"));
}

// Notes come before page_end, since that draws the foot and closes the page's text.
void IhPdf::close(int stage) {
    const ImmunityStage& st = ih_stage(s_, stage);
    pdf_.test_notes(fixed_text(st.notes));
    pdf_.page_end(st.verdict);
}

void IhPdf::levels_table(const std::vector<std::vector<std::string>>& rows) {
    pdf_.table_label("Test Levels");
    // The column offsets 0, -30 and 30 cancel out, so the three thirds still fill the table's
    // width.
    pdf_.table(kRangeColumns, {g_ui_text[kTableHeads], g_ui_text[kTableHeads + 1], g_ui_text[kTableHeads + 2]}, rows);
}

// A null levels pointer selects the Meister texts, which look up their own range by index, so it
// fits IH_MEISTER_RANGES only. Otherwise levels needs at least count entries. At 50 Hz the first
// sweep row reads "16.50Hz to 100.00Hz" with a step of "5.00Hz".
std::vector<std::vector<std::string>> IhPdf::range_rows(const IhRange* ranges, int count, const double* levels,
                                                        bool interharmonic) const {
    const double f = s_.frequency;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < count; ++i) {
        const IhRange& r = ranges[i];
        const double from = interharmonic && i == 0 ? ih_interharmonic_start(f) : r.from * f;
        rows.push_back({ih_range_text(from, r.to * f), ih_step_text(r.step * f),
                        levels ? ih_level_text(levels[i], s_.nominal_voltage) : ih_meister_level_text(s_, i)});
    }
    return rows;
}

// The second page of the individual stage holds the two tables alone. The front matter, notes and
// verdict are on the page before it.
void IhPdf::individual_levels_page() {
    pdf_.page_begin(stage_title(), ImmunityPdfTitle::lines, true);
    pdf_.subtitle("Harmonics and Interharmonics Test Levels");
    levels_table(range_rows(IH_INTERHARMONIC_RANGES, 5, s_.interharmonic_levels, true));
    // All cells start out empty, so the shorter harmonic columns leave blanks below their last
    // entry and each row still has six texts.
    std::vector<std::vector<std::string>> rows(12, std::vector<std::string>(6));
    for (int col = 0; col < 3; ++col) {
        const IhHarmonicColumn& column = IH_HARMONIC_COLUMNS[col];
        for (int row = 0; row < column.count; ++row) {
            const int slot = column.slots[row];
            rows[row][2 * col] = ih_harmonic_label(slot);
            rows[row][2 * col + 1] = ih_level_text(ih_harmonic_level(s_, slot), s_.nominal_voltage);
        }
    }
    pdf_.table_label("Harmonic Levels");
    pdf_.table(kHarmonicColumns, {"Harm", "Test Level", "Harm", "Test Level", "Harmonic", "Test Level"}, rows);
}

void IhPdf::stage_pages(int stage) {
    if (!ih_stage_reported(s_, stage)) return;
    switch (stage) {
    case IH_STAGE_COMBINATION: {
        begin(stage, "Harmonic Combination", false);
        const double un = s_.nominal_voltage;
        auto overswing = [&](double level) { return report_text(level / 100 * un, "V (", level, "%)"); };
        pdf_.row(ImmunityPdfRow::single, "Overswing Percentage", report_text(s_.HarmCombTLevel, "%"));
        pdf_.row(ImmunityPdfRow::single, "H3 Overswing", overswing(s_.HarmCombH3OverSwing));
        pdf_.row(ImmunityPdfRow::single, "H5 Overswing", overswing(s_.HarmCombH5OverSwing));
        break;
    }
    case IH_STAGE_SWEEP:
        begin(stage, "Sweep In Frequency", false);
        levels_table(range_rows(IH_SWEEP_RANGES, 5, s_.sweep_levels, false));
        break;
    // No levels here: both tables go on the stage's second page, after this one has been closed.
    case IH_STAGE_INDIVIDUAL: begin(stage, "Harmonics and Interharmonics", true); break;
    default:
        begin(stage, "Meister Curve", true);
        levels_table(range_rows(IH_MEISTER_RANGES, 4, nullptr, false));
        break;
    }
    close(stage);
    if (stage == IH_STAGE_INDIVIDUAL) individual_levels_page();
}

} // namespace

void ih_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    // The string has to live until run returns, because run keeps just the pointer and reads it
    // when the file name is asked for. Without a job the name is empty.
    const std::string path = job ? fixed_text(job->path) : "";
    ImmunityPdf pdf(date);
    IhPdf report(pdf, g_immunity_settings);
    pdf.run(path.c_str(), [&] {
        for (int stage = 0; stage < IH_STAGE_COUNT; ++stage) report.stage_pages(stage);
    });
}
