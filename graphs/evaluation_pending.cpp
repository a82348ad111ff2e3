// Stand-ins for the harmonics evaluation (summary quantities, verdicts) until it lands in testrun/.
#include "graphs/evaluation_pending.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/neighbour_services.h"

int g_harm_phase_verdicts[HARM_PHASES] = {1, 1, 1};
int g_harm_source_verdicts[HARM_PHASES] = {};
int g_test_view = 2;

namespace {

// Root of the sum of (weight x Hn squared) over orders first..40 that reach 1 % of Iref.
double weighted_root(const HarmonicSample& record, double iref, int first, bool weight_by_order) {
    double squares = 0.0;
    for (int n = first; n <= HARM_ORDERS; ++n) {
        const double h = record.values[harm_order_value(n)];
        if (h >= 0.01 * iref) squares += (weight_by_order ? n : 1) * h * h;
    }
    return std::sqrt(squares);
}

const HarmonicSample* element(const HarmTestRecord& test, int index) {
    if (index < 0 || index >= static_cast<int>(test.records.size())) return nullptr;
    return &test.records[static_cast<std::size_t>(index)];
}

} // namespace

double harm_thc_of_record_at(const HarmTestRecord& test, int index, double iref) {
    const HarmonicSample* r = element(test, index);
    return r ? weighted_root(*r, iref, 2, false) : 0.0;
}

double harm_pwhc_of_record_at(const HarmTestRecord& test, int index, double iref) {
    const HarmonicSample* r = element(test, index);
    return r ? weighted_root(*r, iref, 14, true) : 0.0;
}

char* harm_verdict_text(int verdict, const int* source, const unsigned char* waveform, char* out, int phase,
                        bool short_words) {
    std::string text;
    if (phase != -1) text = "Phase " + std::to_string(phase + 1) + ": ";
    const bool source_over = source && *source != -1 && (*source & 0x02);
    const bool source_crest = source && *source == -1;
    const bool waveform_failed = waveform && *waveform == 0;
    const bool failed = (verdict & (0x02 | 0x04 | 0x20 | 0x40 | 0x80)) || source_over || source_crest || waveform_failed;
    if (failed) {
        text += "FAIL - ";
        bool first = true;
        auto add = [&](const char* word) {
            if (!first) text += " & ";
            text += word;
            first = false;
        };
        if (verdict & 0x04) add("AVG");
        if (verdict & 0x02) add("PEAK");
        if (verdict & 0x20) add("THC");
        if (verdict & 0x40) add("PWHC");
        if (verdict & 0x80) add("THD");
        else if (source_over) add("SOURCE");
        else if (source_crest) add("SOURCE (VCF)");
        else if (waveform_failed) add("WAVEFORM");
    } else {
        text += "PASS";
        const bool stl = verdict & 0x08;
        const bool pohc = verdict & 0x10;
        if (stl || pohc) text += " - ";
        if (stl) text += short_words ? "STL" : "STL EXCEPTION";
        if (stl && pohc) text += " & \n";
        if (pohc) text += short_words ? "POHC" : "POHC EXCEPTION";
    }
    std::snprintf(out, 512, "%s", text.c_str());
    return out;
}

void harm_comment_tooltip(int) { report_missing_service("harm_comment_tooltip", "the wizard test window"); }
