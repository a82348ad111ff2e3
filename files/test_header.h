// The 1296-byte head of configuration files and of harmonics and flicker test files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wizard/eut_details.h"
#include "wizard/test_settings.h"

inline constexpr std::uint64_t TEST_HEADER_MAGIC = 0x1FE0FDA1;
inline constexpr std::size_t TEST_HEADER_SIZE = 1296;

// The decoded fields; every other byte of the stored head is zero.
struct TestHeaderRecord {
    std::uint64_t magic = 0;
    std::int32_t test_kind = 0;
    EutDetails eut{};
    HarmonicsSettings harmonics{};
    FlickerSettings flicker{};
    std::int32_t standard_set = 0;
    double settling_ms = 0.0;
    std::int32_t current_meas_kind = 0;
    double shunt_scales[3] = {};
    double shunt_values[3] = {};
};

void test_header_to_bytes(const TestHeaderRecord& header, unsigned char (&out)[TEST_HEADER_SIZE]);
void test_header_from_bytes(const unsigned char (&bytes)[TEST_HEADER_SIZE], TestHeaderRecord& header);

// The head as every writer builds it: the magic, the arguments, and the settling time,
// current input and shunt calibration of the live settings.
TestHeaderRecord test_header_from_live(int test_kind, const EutDetails& eut, const HarmonicsSettings& harmonics,
                                       const FlickerSettings& flicker, int standard_set);

// Takes a loaded head over into the live settings: equipment details, flicker and harmonics
// settings, test kind, standard set, settling time, current input, shunt scales and values.
void test_header_apply_to_live(const TestHeaderRecord& header);
