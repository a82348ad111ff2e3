// Flicker test files: the run's per-phase state with every reading, the time bins, the Pst and
// Plt series and the inrush results.
#include "files/flicker_file.h"

#include <algorithm>

#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "panes/inrush_data.h"

using namespace record_codec;

namespace {

// The smallest a text line can be: one digit and its line feed.
constexpr std::uint64_t kMinLineBytes = 2;

void write_phase_ints(SafeFileWriter& out, int phases, std::int32_t FlickerPhaseData::*field) {
    for (int p = 0; p < phases; ++p) out.int_line(g_flicker_phase_data[p].*field);
}

void write_phase_doubles(SafeFileWriter& out, int phases, double FlickerPhaseData::*field) {
    for (int p = 0; p < phases; ++p) out.double_line(g_flicker_phase_data[p].*field);
}

void write_body(SafeFileWriter& out, int phases) {
    vavozo_write_links(out);
    out.int_line(g_flicker_invalid ? 1 : 0);
    unsigned char date[TEST_DATE_SIZE];
    test_date_to_bytes(g_test_date, date);
    out.block(date, sizeof date);
    write_phase_ints(out, phases, &FlickerPhaseData::sample_count);
    write_phase_ints(out, phases, &FlickerPhaseData::period_count);
    write_phase_ints(out, phases, &FlickerPhaseData::current_period);
    write_phase_doubles(out, phases, &FlickerPhaseData::frequency_sum);
    write_phase_doubles(out, phases, &FlickerPhaseData::vrms_sum);
    unsigned char reading[FLICKER_RECORD_SIZE];
    for (int p = 0; p < phases; ++p) {
        const std::vector<PstEntry>& entries = g_flicker_phase_data[p].pst_list;
        out.int_line(static_cast<long long>(entries.size()));
        for (const PstEntry& entry : entries) {
            // The count written is the list's own, so a reader finds every reading.
            out.int_line(static_cast<long long>(entry.samples.size()));
            out.int_line(entry.reserved);
            for (const FlickerResultRecord& r : entry.samples) {
                flicker_record_to_bytes(r, reading);
                out.block(reading, sizeof reading);
            }
        }
    }
    for (int p = 0; p < phases; ++p) out.int_line(g_flicker_bins[p].reserved);
    for (int p = 0; p < phases; ++p) out.int_line(static_cast<long long>(g_flicker_bins[p].archive.size()));
    unsigned char bins[FLICKER_BINS_SIZE];
    for (int p = 0; p < phases; ++p)
        for (const FlickerTimeBins& b : g_flicker_bins[p].archive) {
            for (int k = 0; k < FLICKER_BIN_COUNT; ++k) write_f64_le(bins + 8 * k, b.values[k]);
            out.block(bins, sizeof bins);
        }
    for (int p = 0; p < phases; ++p) {
        const ExportSeriesPair& s = g_flicker_series[p];
        // Only whole pairs: a run ends with both series of one length.
        const std::size_t pairs = std::min(s.first.size(), s.second.size());
        out.int_line(static_cast<long long>(pairs));
        for (std::size_t i = 0; i < pairs; ++i) {
            out.double_line(s.second[i]);
            out.double_line(s.first[i]);
        }
    }
    const InrushSummary& inrush = g_inrush_summary;
    out.int_line(inrush.sample_count);
    out.int_line(inrush.test_count);
    for (int p = 0; p < phases; ++p) out.int_line(inrush.highest_test[p]);
    for (int p = 0; p < phases; ++p) out.int_line(inrush.lowest_test[p]);
    for (int p = 0; p < phases; ++p) {
        out.double_line(inrush.sums[p].frequency_sum);
        out.double_line(inrush.sums[p].vrms_sum);
    }
    for (int p = 0; p < phases; ++p)
        for (double dmax : inrush.dmax[p]) out.double_line(dmax);
    out.int_line(g_inrush_eval_minutes);
    out.double_line(g_inrush_eval_current);
    out.double_line(g_inrush_eval_ripple);
    for (int p = 0; p < phases; ++p) out.double_line(inrush.peak_dc[p]);
    for (int p = 0; p < phases; ++p) out.double_line(inrush.peak_tmax[p]);
    out.int_line(g_flicker_cancelled ? 1 : 0);
}

// A count line for items that the rest of the file must be able to hold.
bool read_count(BoundedReader& in, std::uint64_t item_bytes, std::int32_t& count) {
    return read_int32_line(in, count) && in.fits(count, item_bytes);
}

bool read_pst_entries(BoundedReader& in, std::int32_t entries, std::vector<PstEntry>& list) {
    if (!in.fits(entries, 2 * kMinLineBytes)) return false;
    list.clear();
    list.reserve(static_cast<std::size_t>(entries));
    unsigned char reading[FLICKER_RECORD_SIZE];
    for (std::int32_t e = 0; e < entries; ++e) {
        PstEntry entry;
        if (!read_count(in, FLICKER_RECORD_SIZE, entry.sample_count) || !read_int32_line(in, entry.reserved))
            return false;
        if (!in.fits(entry.sample_count, FLICKER_RECORD_SIZE)) return false;
        entry.samples.resize(static_cast<std::size_t>(entry.sample_count));
        for (FlickerResultRecord& r : entry.samples) {
            if (!in.block(reading, sizeof reading)) return false;
            flicker_record_from_bytes(reading, r);
        }
        list.push_back(std::move(entry));
    }
    return true;
}

bool read_series(BoundedReader& in, std::int32_t pairs, ExportSeriesPair& series) {
    if (!in.fits(pairs, 2 * kMinLineBytes)) return false;
    series.first.assign(static_cast<std::size_t>(pairs), 0.0);
    series.second.assign(static_cast<std::size_t>(pairs), 0.0);
    for (std::int32_t i = 0; i < pairs; ++i)
        if (!read_double_line(in, series.second[i]) || !read_double_line(in, series.first[i])) return false;
    return true;
}

bool valid_test_index(std::int32_t index) { return index >= 0 && index < INRUSH_TESTS; }

bool read_inrush(BoundedReader& in, int phases, FlickerBodyVersion version, bool eval_items, FlickerBody& body) {
    InrushSummary& inrush = body.inrush;
    if (!read_int32_line(in, inrush.sample_count) || !read_int32_line(in, inrush.test_count)) return false;
    if (inrush.test_count < 0 || inrush.test_count > INRUSH_TESTS) return false;
    for (int p = 0; p < phases; ++p)
        if (!read_int32_line(in, inrush.highest_test[p]) || !valid_test_index(inrush.highest_test[p]))
            return false;
    for (int p = 0; p < phases; ++p)
        if (!read_int32_line(in, inrush.lowest_test[p]) || !valid_test_index(inrush.lowest_test[p]))
            return false;
    for (int p = 0; p < phases; ++p)
        if (!read_double_line(in, inrush.sums[p].frequency_sum) || !read_double_line(in, inrush.sums[p].vrms_sum)) return false;
    for (int p = 0; p < phases; ++p)
        for (double& dmax : inrush.dmax[p])
            if (!read_double_line(in, dmax)) return false;
    // Without the evaluation's items (older layouts) its values read 0.
    std::int32_t minutes = 0;
    if (eval_items && (!read_int32_line(in, minutes) || !read_double_line(in, body.eval_current) ||
                       !read_double_line(in, body.eval_ripple)))
        return false;
    body.eval_minutes = minutes;
    body.has_inrush_maxima = version != FlickerBodyVersion::v1_0;
    if (body.has_inrush_maxima) {
        for (int p = 0; p < phases; ++p)
            if (!read_double_line(in, inrush.peak_dc[p])) return false;
        for (int p = 0; p < phases; ++p)
            if (!read_double_line(in, inrush.peak_tmax[p])) return false;
    }
    body.has_incomplete = version == FlickerBodyVersion::v1_2;
    if (body.has_incomplete) {
        std::int32_t incomplete = 0;
        if (!read_int32_line(in, incomplete)) return false;
        body.incomplete = incomplete != 0 ? 1 : 0;
    }
    return true;
}

} // namespace

bool flicker_file_write(const std::string& path, int test_kind, const EutDetails& eut,
                        const HarmonicsSettings& harmonics, const FlickerSettings& flicker, int standard_set) {
    const TestHeaderRecord header = test_header_from_live(test_kind, eut, harmonics, flicker, standard_set);
    SafeFileWriter out(path);
    if (!out.is_open()) return false;
    vavozo_write_head(out, header, g_multi_part_settings, 1, 2);
    write_body(out, flicker_phase_count(g_test_kind));
    return out.commit();
}

void testfile_save_flicker(const char* path, int test_kind, const EutDetails* eut, const HarmonicsSettings* harmonics,
                           const FlickerSettings* flicker, int standard_set) {
    if (!flicker_file_write(path, test_kind, *eut, *harmonics, *flicker, standard_set))
        testfile_report_save_failure(nullptr, path);
}

bool flicker_body_read(BoundedReader& in, int test_kind, FlickerBodyVersion version, FlickerBody& body) {
    return vavozo_read_links(in, body.links) &&
           flicker_items_read(in, flicker_phase_count(test_kind), version, true, body);
}

bool flicker_items_read(BoundedReader& in, int phases, FlickerBodyVersion version, bool eval_items, FlickerBody& body) {
    return flicker_phase_items_read(in, phases, version, body) && read_inrush(in, phases, version, eval_items, body);
}

bool flicker_phase_items_read(BoundedReader& in, int phases, FlickerBodyVersion version, FlickerBody& body) {
    body.phase_count = phases;
    std::int32_t invalid = 0;
    if (!read_int32_line(in, invalid)) return false;
    body.invalid = invalid != 0 ? 1 : 0;
    unsigned char date[TEST_DATE_SIZE];
    if (!in.block(date, sizeof date)) return false;
    test_date_from_bytes(date, body.date);
    for (int p = 0; p < phases; ++p)
        if (!read_int32_line(in, body.phases[p].data.sample_count)) return false;
    for (int p = 0; p < phases; ++p)
        if (!read_int32_line(in, body.phases[p].data.period_count)) return false;
    for (int p = 0; p < phases; ++p)
        if (!read_int32_line(in, body.phases[p].data.current_period)) return false;
    for (int p = 0; p < phases; ++p)
        if (!read_double_line(in, body.phases[p].data.frequency_sum)) return false;
    for (int p = 0; p < phases; ++p)
        if (!read_double_line(in, body.phases[p].data.vrms_sum)) return false;
    const bool counted = version == FlickerBodyVersion::v1_2;
    for (int p = 0; p < phases; ++p) {
        std::int32_t entries = body.phases[p].data.current_period;
        if (counted && !read_int32_line(in, entries)) return false;
        if (!read_pst_entries(in, entries, body.phases[p].data.pst_list)) return false;
    }
    for (int p = 0; p < phases; ++p)
        if (!read_int32_line(in, body.phases[p].bins_held)) return false;
    for (int p = 0; p < phases; ++p)
        if (!read_count(in, FLICKER_BINS_SIZE, body.phases[p].bins_archived)) return false;
    unsigned char bins[FLICKER_BINS_SIZE];
    for (int p = 0; p < phases; ++p) {
        FlickerPhaseBody& phase = body.phases[p];
        if (!in.fits(phase.bins_archived, FLICKER_BINS_SIZE)) return false;
        phase.bins.resize(static_cast<std::size_t>(phase.bins_archived));
        for (FlickerTimeBins& b : phase.bins) {
            if (!in.block(bins, sizeof bins)) return false;
            for (int k = 0; k < FLICKER_BIN_COUNT; ++k) b.values[k] = read_f64_le(bins + 8 * k);
        }
    }
    for (int p = 0; p < phases; ++p) {
        std::int32_t pairs = body.phases[p].data.current_period;
        if (counted && !read_int32_line(in, pairs)) return false;
        if (!read_series(in, pairs, body.phases[p].series)) return false;
    }
    return true;
}

void flicker_body_apply(FlickerBody& body) {
    vavozo_apply_links(body.links);
    g_flicker_invalid = body.invalid != 0;
    g_test_date = body.date;
    for (int p = 0; p < body.phase_count; ++p) {
        FlickerPhaseBody& phase = body.phases[p];
        FlickerPhaseData& live = g_flicker_phase_data[p];
        live.sample_count = phase.data.sample_count;
        live.period_count = phase.data.period_count;
        live.current_period = phase.data.current_period;
        live.frequency_sum = phase.data.frequency_sum;
        live.vrms_sum = phase.data.vrms_sum;
        live.pst_list = std::move(phase.data.pst_list);
        live.period_psts.clear();
        g_flicker_bins[p].reserved = phase.bins_held;
        g_flicker_bins[p].archived_count = phase.bins_archived;
        g_flicker_bins[p].archive = std::move(phase.bins);
        // Replaced, not appended to: a second load must not double the series.
        g_flicker_series[p] = std::move(phase.series);
    }
    InrushSummary& inrush = g_inrush_summary;
    inrush.sample_count = body.inrush.sample_count;
    inrush.test_count = body.inrush.test_count;
    for (int p = 0; p < body.phase_count; ++p) {
        inrush.highest_test[p] = body.inrush.highest_test[p];
        inrush.lowest_test[p] = body.inrush.lowest_test[p];
        inrush.sums[p].frequency_sum = body.inrush.sums[p].frequency_sum;
        inrush.sums[p].vrms_sum = body.inrush.sums[p].vrms_sum;
        std::copy(std::begin(body.inrush.dmax[p]), std::end(body.inrush.dmax[p]), std::begin(inrush.dmax[p]));
        if (body.has_inrush_maxima) {
            inrush.peak_dc[p] = body.inrush.peak_dc[p];
            inrush.peak_tmax[p] = body.inrush.peak_tmax[p];
        }
    }
    g_inrush_eval_minutes = body.eval_minutes;
    g_inrush_eval_current = body.eval_current;
    g_inrush_eval_ripple = body.eval_ripple;
    if (body.has_incomplete) g_flicker_cancelled = body.incomplete != 0;
}

namespace {

bool read_and_apply(std::FILE* file, FlickerBodyVersion version) {
    BoundedReader in(file);
    FlickerBody body;
    if (!flicker_body_read(in, g_test_kind, version, body)) return false;
    flicker_body_apply(body);
    return true;
}

} // namespace

bool testfile_read_flicker_data(std::FILE* file) { return read_and_apply(file, FlickerBodyVersion::v1_2); }
bool testfile_read_flicker_data_v11(std::FILE* file) { return read_and_apply(file, FlickerBodyVersion::v1_1); }
bool testfile_read_flicker_data_v10(std::FILE* file) { return read_and_apply(file, FlickerBodyVersion::v1_0); }
