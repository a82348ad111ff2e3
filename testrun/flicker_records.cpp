// The flicker records' instances and their stored layouts.
#include "testrun/flicker_records.h"

#include "app/record_codec.h"
#include "testrun/flicker_verdicts.h"
#include "wizard/test_kinds.h"

FlickerPhaseData g_flicker_phase_data[FLICKER_PHASES];
FlickerBinsStore g_flicker_bins[FLICKER_PHASES];
ExportSeriesPair g_flicker_series[FLICKER_PHASES];
FlickerResultRecord g_flicker_latest[FLICKER_PHASES];
// No phase is judged before a test ends or is loaded.
int g_flicker_phase_verdict[FLICKER_PHASES] = {FLICKER_NO_RESULTS, FLICKER_NO_RESULTS, FLICKER_NO_RESULTS};
bool g_flicker_cancelled = false;

namespace {

// Stored layout: the time in bytes 0 to 7, eleven doubles from 8 to 95, the period at 96 and four
// reserved bytes at 100. The asserts below tie these offsets to the record sizes: 8 + 11 * 8 is
// 96, and 100 + 4 is 104.
constexpr std::size_t kOffTime = 0;
constexpr std::size_t kOffValues = 8;
constexpr std::size_t kOffPeriod = 96;
constexpr std::size_t kOffReserved = 100;
static_assert(kOffValues + FLICKER_VALUE_COUNT * 8 == FLICKER_RECORD_SIZE);
static_assert(kOffReserved + 4 == FLICKER_CACHE_RECORD_SIZE);

} // namespace

// The order of this table is also the order in the stored bytes, so it must match the one in
// set_value. An index outside 0 to 10 reads as 0.
double FlickerResultRecord::value(int i) const {
    const double* v[FLICKER_VALUE_COUNT] = {&frequency, &vrms, &pinst, &pinst_max, &pst0, &pst,
                                            &plt,       &d,    &dmax,  &dc,        &tmax};
    return i >= 0 && i < FLICKER_VALUE_COUNT ? *v[i] : 0.0;
}

// An index outside the table changes nothing.
void FlickerResultRecord::set_value(int i, double value) {
    double* v[FLICKER_VALUE_COUNT] = {&frequency, &vrms, &pinst, &pinst_max, &pst0, &pst,
                                      &plt,       &d,    &dmax,  &dc,        &tmax};
    if (i >= 0 && i < FLICKER_VALUE_COUNT) *v[i] = value;
}

void flicker_record_to_bytes(const FlickerResultRecord& r, unsigned char* out) {
    using namespace record_codec;
    write_i64_le(out + kOffTime, r.time_ms);
    // Value i lands at byte 8 + 8 * i, so plt, index 6, is at byte 56. The caller's buffer must
    // hold 96 bytes.
    for (int i = 0; i < FLICKER_VALUE_COUNT; ++i) write_f64_le(out + kOffValues + 8 * i, r.value(i));
}

void flicker_record_from_bytes(const unsigned char* in, FlickerResultRecord& r) {
    using namespace record_codec;
    r.time_ms = read_i64_le(in + kOffTime);
    for (int i = 0; i < FLICKER_VALUE_COUNT; ++i) r.set_value(i, read_f64_le(in + kOffValues + 8 * i));
}

// The first 96 bytes are the plain record, so either reader can take them; out needs 104 bytes.
void flicker_cache_record_to_bytes(const FlickerResultRecord& r, std::int32_t period, unsigned char* out) {
    flicker_record_to_bytes(r, out);
    record_codec::write_i32_le(out + kOffPeriod, period);
    record_codec::write_i32_le(out + kOffReserved, 0);
}

void flicker_cache_record_from_bytes(const unsigned char* in, FlickerResultRecord& r, std::int32_t& period) {
    flicker_record_from_bytes(in, r);
    period = record_codec::read_i32_le(in + kOffPeriod);
}

int flicker_phase_count(int kind) {
    if (kind_is_three_phase(kind)) return 3;
    return kind_is_two_phase(kind) ? 2 : 1;
}
