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
