// Hand-built files of the older ".vavozo" layouts, for the tests of their readers and of the
// demo runs served from them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "app/record_codec.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "files/test_file_open.h"
#include "files/test_header.h"
#include "panes/waveform_block.h"
#include "testrun/flicker_records.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"

namespace legacy_files {

enum class Links { current, probe_older, split_8420, split_2276, older_8432 };

inline std::string zeros(std::size_t n) { return std::string(n, '\0'); }

inline std::string head(std::size_t bytes, bool with_multi_part, int kind, int standard_set) {
    unsigned char image[TEST_HEADER_SIZE] = {};
    record_codec::write_u64_le(image, TEST_HEADER_MAGIC);
    record_codec::write_i32_le(image + 8, kind);
    std::memcpy(image + 12, "OLDBRAND", 8);
    record_codec::write_i32_le(image + 1224, standard_set);
    record_codec::write_f64_le(image + 1232, 2500.0);
    std::string out(reinterpret_cast<char*>(image), bytes);
    if (with_multi_part) {
        std::string multi = zeros(MULTIPART_SETTINGS_SIZE);
        multi[0] = 1;
        out += multi;
    }
    return out;
}

inline std::string links(Links form) {
    std::string analyser;
    switch (form) {
    case Links::current:
        analyser = zeros(kConnectionRecordSize);
        analyser.replace(12, 9, "ORV,LEGCY");
        return analyser + zeros(kSourceSettingsSize) + zeros(kConnectionRecordSize);
    case Links::probe_older:
        analyser = zeros(8432);
        analyser.replace(12, 9, "ORV,LEGCY");
        analyser.replace(52, 3, "CAL");
        return analyser + zeros(kSourceSettingsSize) + zeros(8432);
    case Links::split_8420:
    case Links::split_2276: {
        std::string rest = zeros(form == Links::split_8420 ? 8420 : 2276);
        rest.replace(0, 9, "ORV,LEGCY");
        return std::string("\x02\0\0\0\x05\0\0\0", 8) + rest;
    }
    case Links::older_8432:
        analyser = zeros(8432);
        analyser.replace(12, 9, "ORV,LEGCY");
        return analyser;
    }
    return {};
}

// A measurement record with 50 Hz and an order-1 current of 1.5 A, in the 392- or 376-byte form.
inline std::string record(bool older, double frequency = 50.0, double volts = 0.0) {
    std::string r = zeros(older ? 376 : 392);
    unsigned char value[8];
    record_codec::write_f64_le(value, frequency);
    r.replace(16, 8, reinterpret_cast<char*>(value), 8);
    record_codec::write_f64_le(value, volts);
    r.replace(24, 8, reinterpret_cast<char*>(value), 8);
    record_codec::write_f64_le(value, 1.5);
    r.replace(older ? 56 : 72, 8, reinterpret_cast<char*>(value), 8);
    return r;
}

struct HarmLayout {
    const char* name;
    long long magic;
    std::size_t head_bytes;
    bool multi_part;
    Links links;
    bool items_9_10;
    bool thd_lines;
    bool older_records;
    bool raw_comments;
    bool trailer;
    bool one_phase;
};

// Every older harmonics layout, as a small file of it is built.
inline const HarmLayout kHarmLayouts[] = {
    {"A", 79344126, 1296, true, Links::current, true, true, false, false, true, false},
    {"B", 266398625, 1296, true, Links::current, false, true, false, false, true, false},
    {"C", 260677809, 1296, true, Links::current, false, false, false, false, true, false},
    {"D", 4020240407, 1240, false, Links::probe_older, false, false, false, false, true, false},
    {"E", 251730622, 1240, false, Links::split_8420, false, false, false, false, true, false},
    {"F", 5829718661818, 1232, false, Links::split_2276, false, false, false, false, true, false},
    {"G", 1361141689, 1296, true, Links::older_8432, false, false, true, false, true, false},
    {"H", 1361076199, 1296, true, Links::older_8432, false, false, true, true, true, false},
    {"I", 51466790, 1296, true, Links::older_8432, false, false, true, true, false, false},
    {"J", 4619885056, 1232, false, Links::older_8432, false, false, true, true, false, true},
};

inline const HarmLayout& harm_layout(const char* name) {
    for (const HarmLayout& l : kHarmLayouts)
        if (std::string(l.name) == name) return l;
    return kHarmLayouts[0];
}

// Test t of the file holds two windows measuring 49 + t Hz (phase p of a three-phase kind
// 0.1 p Hz more) on a 230 V supply and has the comment "old note" (test 1) or "note t".
inline constexpr double kWindowVolts = 230.0;

inline std::string harmonics_file(const HarmLayout& l, int tests = 1, int kind = KIND_HARM_2014) {
    const int phases = l.one_phase ? 1 : 3;
    const int per_window = !l.one_phase && kind_is_three_phase(kind) ? 3 : 1;
    std::string f = std::to_string(l.magic) + "\n" + head(l.head_bytes, l.multi_part, kind, 1) + links(l.links);
    if (l.items_9_10) f += std::string("\x07\0\0\0\x03\0\0\0", 8);
    f += std::to_string(tests) + "\n";
    for (int t = 1; t <= tests; ++t) {
        const double frequency = 49.0 + t;
        for (int p = 0; p < phases; ++p) f += "2\n";
        for (int p = 0; p < phases; ++p) f += record(l.older_records);
        f += "2\n";
        for (int w = 0; w < 2; ++w)
            for (int p = 0; p < per_window; ++p) f += record(l.older_records, frequency + p / 10.0, kWindowVolts);
        for (int p = 0; p < 2 * phases; ++p) f += record(l.older_records);
        f += zeros(phases * 1280u);
        if (l.thd_lines) for (int p = 0; p < phases; ++p) f += "1.500000\n";
        f += zeros(phases * 1280u);
        if (l.thd_lines) for (int p = 0; p < phases; ++p) f += "0.500000\n";
        f += "86400000\n" + zeros(36) + zeros(phases * 40u * 32u);
        if (l.thd_lines) f += "0.100000\n";
        const std::string note = t == 1 ? "old note" : "note " + std::to_string(t);
        f += l.raw_comments ? "5\nabcde" : "1\n7\n7\n100\n7\n" + note + "\n";
    }
    if (l.trailer) f += std::string(WAVEFORM_BLOCK_SIZE, '\x5A');
    return f;
}

// A flicker test of layout B's body whose phase 1 holds one Pst period of four readings (Pst
// 0.7, Plt 0.4), or no reading at all.
inline std::string flicker_file(long long magic, Links form, bool eval_items, bool with_readings = true) {
    std::string f = std::to_string(magic) + "\n" + head(1296, true, KIND_FLICKER_2013, 1) + links(form);
    if (with_readings) {
        f += "1\n" + zeros(36) + "4\n2\n1\n200.000000\n920.000000\n";
        f += "1\n3000\n" + zeros(FLICKER_RECORD_SIZE);
        f += "3000\n1\n" + zeros(1168);
        f += "0.400000\n0.700000\n";
    } else {
        f += "1\n" + zeros(36) + "0\n2\n0\n0.000000\n0.000000\n3000\n0\n";
    }
    f += "3\n2\n5\n6\n150.000000\n690.000000\n";
    for (int t = 0; t < 24; ++t) f += "1.250000\n";
    if (eval_items) f += "4\n9.500000\n0.250000\n";
    return f;
}

// Writes the bytes to path and opens it in demo mode, as the connection pages do: only the path
// is kept. Demo mode stays on.
inline ::testing::AssertionResult remember_in_demo_mode(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    g_simulation_mode = true;
    if (testfile_load_harmonics_flicker(nullptr, path.c_str()) != 1) return ::testing::AssertionFailure() << "refused";
    if (g_sim_test_path != path) return ::testing::AssertionFailure() << "not remembered";
    return ::testing::AssertionSuccess();
}

} // namespace legacy_files
