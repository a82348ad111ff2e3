// What the voltage dips and DC dips reports take from the test records: which rows they report,
// and the texts of the stored values, written with "." and the stream's default six digits
// whatever number format the settings choose.
#pragma once

#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "immunity/immunity_records.h"

// The event rows of a configuration that the reports show: rows with a verdict before the first
// empty row. A verdict behind an empty row is left over from an earlier sequence.
std::vector<int> dips_reported_rows(const DipsConfig& config);
int dips_reported_total(const std::vector<DipsConfig>& configs);
// One DC dip entry as the reports read it: the one place that knows the stored row's fields.
struct DcDipEntry {
    int type = 0;
    double level = 0.0;
    double second_level = 0.0;  // of a variation
    std::uint64_t duration_ms = 0;
    int result = 0;
    std::string notes;
};
DcDipEntry dcdips_entry(const DcDipsSetup& setup, std::size_t i);
bool dcdips_is_variation(int type);
// The DC dip entries that have a result.
std::vector<int> dcdips_reported_rows(const DcDipsSetup& setup);
// Whether the reports name the testing series of an event: only a dip of a three-phase test steps
// through the phases the series chooses.
bool dips_shows_testing_series(int test_kind, const DipsEvent& event);

// Texts of stored codes; a code outside its table (a damaged file) gives an empty text.
const char* dips_verdict_text(int verdict);
const char* dips_event_type_text(int type);
const char* dips_testing_series_text(int series);
const char* dcdips_type_text(int type);
// The verdict colours, R + 256 G + 65536 B: purple undetermined, green pass, red otherwise.
int dips_verdict_colour(int verdict);

// "2", "3a", "3b"; class index 0, the custom sequence, is "1 (" + its name + ")" when named.
std::string dips_class_text(const DipsConfig& config, int test_kind, bool with_sequence_name);
// "70%", "80% to 100%" for the variations.
std::string dips_level_text(const DipsEvent& event);

// A cell text composed in a fresh classic-locale stream.
template <typename... Parts>
std::string report_text(const Parts&... parts) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    (s << ... << parts);
    return s.str();
}

