// Flicker test files: the body after the shared head, its writer and the readers of its versions.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "files/vavozo_file.h"
#include "testrun/flicker_records.h"
#include "wizard/eut_details.h"
#include "wizard/test_settings.h"
#include "panes/inrush_data.h"

inline constexpr std::size_t FLICKER_BINS_SIZE = FLICKER_BIN_COUNT * 8;

// The body versions: 1.2 is written; 1.1 and 1.0 are read.
enum class FlickerBodyVersion { v1_0, v1_1, v1_2 };

struct FlickerPhaseBody {
    FlickerPhaseData data;
    std::int32_t bins_held = 0;
    std::int32_t bins_archived = 0;
    std::vector<FlickerTimeBins> bins;
    ExportSeriesPair series;
};

struct FlickerBody {
    StoredLinks links;
    unsigned char invalid = 0;  // the run's filters were skipped
    TestDate date = {};
    int phase_count = 1;
    FlickerPhaseBody phases[FLICKER_PHASES];
    InrushSummary inrush;
    int eval_minutes = 0;
    double eval_current = 0.0;
    double eval_ripple = 0.0;
    bool has_inrush_maxima = false;  // 1.1 and later
    bool has_incomplete = false;     // 1.2
    unsigned char incomplete = 0;  // the run was cancelled or its results came short
};

bool flicker_file_write(const std::string& path, int test_kind, const EutDetails& eut,
                        const HarmonicsSettings& harmonics, const FlickerSettings& flicker, int standard_set);
void testfile_save_flicker(const char* path, int test_kind, const EutDetails* eut, const HarmonicsSettings* harmonics,
                           const FlickerSettings* flicker, int standard_set);

// Reads a body of the version (the file after the data-version line) into body; nothing live changes.
bool flicker_body_read(record_codec::BoundedReader& in, int test_kind, FlickerBodyVersion version, FlickerBody& body);
// Items 4 on of a body (after the link blocks), for the given phase count; eval_items: the
// inrush evaluation's three items are present.
bool flicker_items_read(record_codec::BoundedReader& in, int phases, FlickerBodyVersion version, bool eval_items,
                        FlickerBody& body);
// Items 4 to 15 only: the per-phase state, readings, time bins and series, without the inrush items.
bool flicker_phase_items_read(record_codec::BoundedReader& in, int phases, FlickerBodyVersion version,
                              FlickerBody& body);
// Puts a read body into the flicker run's records, the inrush summary and the links.
void flicker_body_apply(FlickerBody& body);

bool testfile_read_flicker_data(std::FILE* file);
bool testfile_read_flicker_data_v11(std::FILE* file);
bool testfile_read_flicker_data_v10(std::FILE* file);
