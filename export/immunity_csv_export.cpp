// The immunity CSV exports: voltage dips, DC dips and harmonics and interharmonics immunity, one
// quoted label and its values a line.
#include <cstring>
#include <functional>
#include <ostream>
#include <iomanip>
#include <sstream>
#include <vector>
#include <string>

#include "app/number_format.h"
#include "app/settings.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "export/report_file.h"
#include "export/text_exports.h"
#include "immunity/ih_settings.h"
#include "immunity/immunity_records.h"
#include "platform/winapi.h"
#include "reports/ih_report_texts.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int kDipsWidth = 20;
constexpr int kIhWidth = 30;
constexpr int kResultText = 1779, kDipsTypeText = 1787, kDcDipsTypeText = 1762, kIhClassText = 2350;
constexpr double kPercent = 100.0;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

const char* ui_text_at(int base, int index, int last) {
    return index >= 0 && index <= last ? g_ui_text[static_cast<std::size_t>(base + index)] : "";
}

// A quoted label left-aligned in the file's field width (a longer one whole), then a tab.
std::ostream& label(std::ostream& out, int width, const std::string& text) {
    return out << std::left << std::setw(width) << quoted(text) << '\t';
}

void cannot_write_csv() {
    MessageBoxA(nullptr, "Unable to create CSV file, export cancelled", "Export Error", MB_OK | MB_ICONWARNING);
}

// Writes the file `body` makes, beside `path` first: a file that cannot be made or written whole
// is said in a box and leaves an earlier file of that name as it was.
void write_csv(const char* path, const std::function<void(std::ostream&)>& body) {
    if (!path || !*path) {
        MessageBoxA(nullptr, "Invalid export location", "Export Error", MB_OK | MB_ICONWARNING);
        return;
    }
    ReportFile out(path);
    if (!out.is_open()) {
        cannot_write_csv();
        return;
    }
    imbue_number_format(out, g_num_format_type);
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(2);
    body(out);
    if (!out.commit()) cannot_write_csv();
}

struct DescriptionLine {
    const char* label;
    std::string text;
};

std::vector<DescriptionLine> description_lines(const ImmunityDescription& d) {
    return {{"EUT Type", fixed_text(d.eut_type)},       {"Operation Mode", fixed_text(d.operation_mode)},
            {"Input Port", fixed_text(d.input_port)},   {"Connection", fixed_text(d.connection)},
            {"Cables", fixed_text(d.cables)},           {"Peripherals", fixed_text(d.peripherals)},
            {"Setup Notes", fixed_text(d.setup_notes)}, {"General Notes", fixed_text(d.general_notes)}};
}

std::string sequence_class(const DipsConfig& c) {
    if (kind_is_above_16a(g_test_kind) && c.class_index == 2) return "3a";
    if (kind_is_above_16a(g_test_kind) && c.class_index == 3) return "3b";
    return std::to_string(c.class_index + 1);
}

bool is_variation(int dips_type) {
    return dips_type == 3 || dips_type == 6;
}

void write_dips_config(std::ostream& out, const DipsConfig& c, std::size_t number) {
    out << "\n" << std::left << quoted("Configuration " + std::to_string(number)) << "\n";
    label(out, kDipsWidth, "Nominal Voltage(UT)") << c.nominal_voltage << "\n";
    label(out, kDipsWidth, "Frequency") << c.frequency << "\n\n";
    out << std::setw(kDipsWidth) << quoted("EUT Details") << "\n";
    for (const DescriptionLine& l : description_lines(c.description)) label(out, kDipsWidth, l.label) << l.text << "\n";
    out << "\n";
    label(out, kDipsWidth, "Setup") << "\n";
    label(out, kDipsWidth, "Sequence Class") << sequence_class(c) << "\n";
    if (c.class_index == 0) label(out, kDipsWidth, "Sequence Name") << quoted(fixed_text(c.row_label[0])) << "\n";
    label(out, kDipsWidth, "Sequence Tests") << c.event_count << "\n\n";
    out << std::setw(kDipsWidth) << quoted("Test Results");
    for (int j = 0; j < DIPS_EVENT_ROWS && c.events[j].type != 0; ++j) {
        const DipsEvent& e = c.events[j];
        out << "\n" << quoted("Sequence " + std::to_string(j + 1)) << "\n";
        label(out, kDipsWidth, "Type") << ui_text_at(kDipsTypeText, e.type, 6) << "\n";
        label(out, kDipsWidth, "Level") << e.level * kPercent;
        if (is_variation(e.type)) out << '\t' << e.second_level * kPercent;
        out << "\n";
        label(out, kDipsWidth, "Duration (50Hz/60Hz)")
            << e.half_cycles_50hz / 2.0 << " / " << e.half_cycles_60hz / 2.0 << "\n";
        label(out, kDipsWidth, "Notes") << fixed_text(c.event_notes[j]) << "\n";
        label(out, kDipsWidth, "Result") << ui_text_at(kResultText, c.verdict[j], 3) << "\n";
    }
}

// "Range" and the two frequencies right-aligned in seven characters, quoted; then the level, or
// N/A for a range not tested, as the other reports of the test say.
void range_line(std::ostream& out, int width, double from, double to, double level) {
    std::ostringstream text;
    text.imbue(out.getloc());
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(1);
    text << "Range " << std::right << std::setw(7) << from << " to " << std::setw(7) << to;
    out << std::left << std::setw(width) << quoted(text.str()) << '\t';
    if (level == IH_NOT_TESTED) out << "N/A\n";
    else out << ih_percent(level) << "\n";
}

// A stage's ranges as its source plays them, as the reports label them: the interharmonics have
// ranges of their own and begin at a whole frequency.
void range_lines(std::ostream& out, const IhRange* ranges, int count, double f, const double* levels,
                 bool interharmonic) {
    for (int i = 0; i < count; ++i) {
        const double from = interharmonic && i == 0 ? ih_interharmonic_start(f) : ranges[i].from * f;
        range_line(out, kIhWidth, from, ranges[i].to * f, levels[i]);
    }
}

void stage_end(std::ostream& out, const ImmunityStage& stage) {
    label(out, kIhWidth, "Results") << quoted(ui_text_at(kResultText, stage.verdict, 3)) << "\n";
    label(out, kIhWidth, "Notes") << quoted(fixed_text(stage.notes)) << "\n";
}

bool stage_reported(const ImmunityStage& stage) {
    return stage.enabled && stage.verdict != 0;
}

// The individual levels in the order the file lists them, as indexes of the stored array (-1: the
// even harmonics from 12 to 40).
struct IndividualLine {
    const char* label;
    int index;
};
constexpr IndividualLine kIndividualLines[] = {
    {"Harmonic 2", 19},  {"Harmonic 3", 12},  {"Harmonic 4", 20},  {"Harmonic 5", 0},   {"Harmonic 6", 21},
    {"Harmonic 7", 1},   {"Harmonic 8", 22},  {"Harmonic 9", 13},  {"Harmonic 10", 23}, {"Harmonic 11", 2},
    {"Even Harmonics from 12 to 40", -1},     {"Harmonic 13", 3},  {"Harmonic 15", 14}, {"Harmonic 17", 4},
    {"Harmonic 19", 5},  {"Harmonic 21", 15}, {"Harmonic 23", 6},  {"Harmonic 25", 7},  {"Harmonic 27", 16},
    {"Harmonic 29", 8},  {"Harmonic 31", 9},  {"Harmonic 33", 17}, {"Harmonic 35", 10}, {"Harmonic 37", 11},
    {"Harmonic 39", 18},
};

void write_dips(std::ostream& out) {
    out << quoted("Configurations") << '\t' << g_dips_configs.size() << "\n";
    for (std::size_t i = 0; i < g_dips_configs.size(); ++i) write_dips_config(out, g_dips_configs[i], i + 1);
}

void write_dc_dips(std::ostream& out) {
    label(out, kDipsWidth, "DC Voltage") << g_dcdips_setup.dc_voltage << "\n";
    label(out, kDipsWidth, "Test Count") << g_dcdips_setup.rows.size() << "\n";
    for (std::size_t i = 0; i < g_dcdips_setup.rows.size(); ++i) {
        const DcDipRow& r = g_dcdips_setup.rows[i];
        out << "\n" << quoted("Test " + std::to_string(i + 1)) << "\n";
        label(out, kDipsWidth, "Type") << quoted(ui_text_at(kDcDipsTypeText, r.dip_type, 3)) << "\n";
        label(out, kDipsWidth, "Level") << r.dip_level * kPercent;
        if (r.dip_type == 3) out << '\t' << r.high_level * kPercent;
        out << "\n";
        label(out, kDipsWidth, "Duration") << static_cast<double>(r.duration_ms) / 1000.0 << "s\n";
        label(out, kDipsWidth, "Notes") << quoted(fixed_text(r.notes)) << "\n";
        label(out, kDipsWidth, "Result") << quoted(ui_text_at(kResultText, r.verdict, 3)) << "\n";
    }
}

void write_ih(std::ostream& out) {
    const ImmunitySettings& s = g_immunity_settings;
    out << quoted("EUT Details") << "\n";
    for (const DescriptionLine& l : description_lines(s.description)) label(out, kIhWidth, l.label) << quoted(l.text) << "\n";
    out << "\n" << quoted("Test Details") << "\n";
    label(out, kIhWidth, "Test Class") << quoted(ui_text_at(kIhClassText, s.test_class, 3)) << "\n";
    label(out, kIhWidth, "Nominal Voltage") << s.nominal_voltage << "V\n";
    label(out, kIhWidth, "Fundamental Frequency") << s.frequency << "Hz\n";
    const double f = s.frequency;
    if (stage_reported(s.combination)) {
        out << "\n" << quoted("Harmonic Combina)tion") << "\n";
        label(out, kIhWidth, "Voltage Level") << ih_percent(s.HarmCombTLevel) << "\n";
        label(out, kIhWidth, "Overswing H3") << ih_percent(s.HarmCombH3OverSwing) << "\n";
        label(out, kIhWidth, "Overswing H5") << ih_percent(s.HarmCombH5OverSwing) << "\n";
        stage_end(out, s.combination);
    }
    if (stage_reported(s.sweep)) {
        out << "\n" << quoted("Sweep In Frequencies") << "\n";
        range_lines(out, IH_SWEEP_RANGES, 5, f, s.sweep_levels, false);
        stage_end(out, s.sweep);
    }
    if (stage_reported(s.individual)) {
        out << "\n" << quoted("Individual Harmonics and Interharmonics") << "\n";
        for (const IndividualLine& l : kIndividualLines) {
            const double level = l.index < 0 ? s.IndividualH12to40Level : s.individual_levels[l.index];
            if (level != IH_NOT_TESTED) label(out, kIhWidth, l.label) << ih_percent(level) << "\n";
        }
        range_lines(out, IH_INTERHARMONIC_RANGES, 5, f, s.interharmonic_levels, true);
        stage_end(out, s.individual);
    }
    if (stage_reported(s.meister)) {
        out << "\n" << quoted("Meister Curve") << "\n";
        range_lines(out, IH_MEISTER_RANGES, 4, f, s.meister_levels, false);
        stage_end(out, s.meister);
    }
}

} // namespace

void export_dips_csv(const char* path) {
    write_csv(path, write_dips);
}

void export_dc_dips_csv(const char* path) {
    write_csv(path, write_dc_dips);
}

void export_ih_csv(const char* path) {
    write_csv(path, write_ih);
}
