// The harmonics test records, their instances and the measurement record's stored layout.
#include "testrun/harm_test_record.h"

#include "app/record_codec.h"
#include "wizard/test_kinds.h"

constinit HarmTestRecord g_harm_live_test;
constinit HarmTestRecord g_harm_loaded_test;
HarmTestRecord* g_current_test = &g_harm_live_test;
std::int32_t g_harm_test_count = 0;
std::int32_t g_harm_current_test_index = 0;

namespace {

constexpr std::size_t kOffTime = 0;
constexpr std::size_t kOffTestNumber = 8;
constexpr std::size_t kOffReserved = 12;
constexpr std::size_t kOffValues = HARMONIC_SAMPLE_VALUES_AT;
static_assert(kOffValues + HARM_VALUE_COUNT * 8 == HARMONIC_SAMPLE_SIZE);

} // namespace

void harmonic_sample_to_bytes(const HarmonicSample& sample, unsigned char* out) {
    using namespace record_codec;
    write_u64_le(out + kOffTime, sample.time_ms);
    write_i32_le(out + kOffTestNumber, sample.test_number);
    write_i32_le(out + kOffReserved, 0);
    for (int i = 0; i < HARM_VALUE_COUNT; ++i) write_f64_le(out + kOffValues + 8 * i, sample.values[i]);
}

void harmonic_sample_from_bytes(const unsigned char* in, HarmonicSample& sample) {
    using namespace record_codec;
    sample.time_ms = read_u64_le(in + kOffTime);
    sample.test_number = read_i32_le(in + kOffTestNumber);
    sample.reserved = 0;
    for (int i = 0; i < HARM_VALUE_COUNT; ++i) sample.values[i] = read_f64_le(in + kOffValues + 8 * i);
}

double harm_average(const HarmTestRecord& test, int phase, int value) {
    if (phase < 0 || phase >= HARM_PHASES || value < 0 || value >= HARM_VALUE_COUNT) return 0.0;
    const std::int32_t n = test.sum_count[phase];
    return n > 0 ? test.sum[phase].values[value] / n : 0.0;
}

std::optional<HarmonicSample> harm_record_at(const HarmTestRecord& test, int phase_count, int window, int phase) {
    if (phase_count < 1 || phase < 0 || phase >= phase_count || window < 0) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(window) * static_cast<std::size_t>(phase_count) +
                          static_cast<std::size_t>(phase);
    if (i >= test.records.size()) return std::nullopt;
    return test.records[i];
}

int harm_phase_count(int kind) { return kind_is_three_phase(kind) ? 3 : 1; }

void harm_test_record_assign(HarmTestRecord* dst, const HarmTestRecord* src) {
    if (dst != src) *dst = *src;
}
