#include "files/test_header.h"

#include <cstring>

#include "app/record_codec.h"
#include "comms/source_settings.h"
#include "wizard/test_kinds.h"

namespace {

using namespace record_codec;

constexpr std::size_t kKindAt = 8, kEutAt = 12, kHarmonicsAt = 896, kFlickerAt = 1064, kStandardAt = 1224,
                      kSettlingAt = 1232, kMeasKindAt = 1240, kScalesAt = 1248, kValuesAt = 1272;
static_assert(kValuesAt + 3 * 8 <= TEST_HEADER_SIZE);
static_assert(kEutAt + EUT_DETAILS_SIZE <= kHarmonicsAt && kHarmonicsAt + HARMONICS_SETTINGS_SIZE <= kFlickerAt);

} // namespace

void test_header_to_bytes(const TestHeaderRecord& header, unsigned char (&out)[TEST_HEADER_SIZE]) {
    std::memset(out, 0, TEST_HEADER_SIZE);
    write_u64_le(out, header.magic);
    write_i32_le(out + kKindAt, header.test_kind);
    eut_details_to_bytes(header.eut, out + kEutAt);
    harmonics_settings_to_bytes(header.harmonics, out + kHarmonicsAt);
    flicker_settings_to_bytes(header.flicker, out + kFlickerAt);
    write_i32_le(out + kStandardAt, header.standard_set);
    write_f64_le(out + kSettlingAt, header.settling_ms);
    write_i32_le(out + kMeasKindAt, header.current_meas_kind);
    for (int i = 0; i < 3; ++i) {
        write_f64_le(out + kScalesAt + 8 * i, header.shunt_scales[i]);
        write_f64_le(out + kValuesAt + 8 * i, header.shunt_values[i]);
    }
}

void test_header_from_bytes(const unsigned char (&bytes)[TEST_HEADER_SIZE], TestHeaderRecord& header) {
    header.magic = read_u64_le(bytes);
    header.test_kind = read_i32_le(bytes + kKindAt);
    eut_details_from_bytes(bytes + kEutAt, header.eut);
    harmonics_settings_from_bytes(bytes + kHarmonicsAt, header.harmonics);
    flicker_settings_from_bytes(bytes + kFlickerAt, header.flicker);
    header.standard_set = read_i32_le(bytes + kStandardAt);
    header.settling_ms = read_f64_le(bytes + kSettlingAt);
    header.current_meas_kind = read_i32_le(bytes + kMeasKindAt);
    for (int i = 0; i < 3; ++i) {
        header.shunt_scales[i] = read_f64_le(bytes + kScalesAt + 8 * i);
        header.shunt_values[i] = read_f64_le(bytes + kValuesAt + 8 * i);
    }
}

TestHeaderRecord test_header_from_live(int test_kind, const EutDetails& eut, const HarmonicsSettings& harmonics,
                                       const FlickerSettings& flicker, int standard_set) {
    TestHeaderRecord header;
    header.magic = TEST_HEADER_MAGIC;
    header.test_kind = test_kind;
    header.eut = eut;
    header.harmonics = harmonics;
    header.flicker = flicker;
    header.standard_set = standard_set;
    header.settling_ms = g_source_settings.settling_ms;
    header.current_meas_kind = g_current_meas_kind;
    for (int phase = 0; phase < 3; ++phase) {
        header.shunt_scales[phase] = g_shunt_scales[phase];
        header.shunt_values[phase] = g_shunt_values[phase];
    }
    return header;
}

void test_header_apply_to_live(const TestHeaderRecord& header) {
    g_eut_details = header.eut;
    g_flicker_settings = header.flicker;
    g_harmonics_settings = header.harmonics;
    g_test_kind = header.test_kind;
    g_standard_set = header.standard_set;
    g_source_settings.settling_ms = header.settling_ms;
    g_current_meas_kind = header.current_meas_kind;
    for (int phase = 0; phase < 3; ++phase) {
        g_shunt_scales[phase] = header.shunt_scales[phase];
        g_shunt_values[phase] = header.shunt_values[phase];
    }
}
