// The flicker results file: one entry of P consecutive 104-byte records per set of readings,
// appended and read back by the window thread; every read is bounded by the file's size.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/neighbour_services.h"
#include "app/settings.h"
#include "testrun/filter_wait_marks.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

int g_flicker_cache_last[FLICKER_PHASES] = {-1, -1, -1};
unsigned char g_flicker_cache_record[FLICKER_CACHE_RECORD_SIZE] = {};

namespace {

int phases() { return flicker_phase_count(g_test_kind); }

// Writes the records and returns the index of the entry just written, -1 when nothing was written.
int append_entry(const unsigned char* const* records, int count) {
    std::FILE* f = std::fopen(g_flicker_results_path, "ab");
    if (!f) return -1;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = std::fwrite(records[i], 1, FLICKER_CACHE_RECORD_SIZE, f) == FLICKER_CACHE_RECORD_SIZE;
    const long position = std::ftell(f);
    ok = std::fclose(f) == 0 && ok;
    const long entry_size = static_cast<long>(count * FLICKER_CACHE_RECORD_SIZE);
    if (!ok || position < entry_size) return -1;
    return static_cast<int>((position - entry_size) / entry_size);
}

void forget_read_back() {
    for (int& last : g_flicker_cache_last) last = -1;
}

} // namespace

void flicker_cache_append(const unsigned char* records) {
    if (!records) return;
    const int p = phases() >= 2 ? 2 : 1;
    const unsigned char* list[2] = {records, records + FLICKER_CACHE_RECORD_SIZE};
    g_flicker_measure.newest_entry = append_entry(list, p);
}

void flicker_cache_append3(const unsigned char* r1, const unsigned char* r2, const unsigned char* r3) {
    if (!r1 || !r2 || !r3) return;
    const unsigned char* list[3] = {r1, r2, r3};
    g_flicker_measure.newest_entry = append_entry(list, 3);
}

int flicker_cache_read(int entry, unsigned char* out, int phase) {
    if (entry < 0) return 0;
    if (phase < 0 || phase >= FLICKER_PHASES) return -1;
    if (entry == g_flicker_cache_last[phase]) {
        std::memcpy(out, g_flicker_cache_record, FLICKER_CACHE_RECORD_SIZE);
        return 0;
    }
    std::FILE* f = std::fopen(g_flicker_results_path, "rb");
    if (!f) return -1;
    const long long offset = (static_cast<long long>(phase) + static_cast<long long>(entry) * phases()) *
                             static_cast<long long>(FLICKER_CACHE_RECORD_SIZE);
    unsigned char record[FLICKER_CACHE_RECORD_SIZE];
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // Only a record that lies wholly within the file is read.
    ok = ok && size >= 0 && offset + static_cast<long long>(FLICKER_CACHE_RECORD_SIZE) <= size &&
         std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(record, 1, sizeof record, f) == sizeof record;
    std::fclose(f);
    if (!ok) return -1;
    g_flicker_cache_last[phase] = entry;
    std::memcpy(g_flicker_cache_record, record, sizeof record);
    std::memcpy(out, record, sizeof record);
    return 1;
}

int flicker_cache_entry_count() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(g_flicker_results_path, ec);
    if (ec) return 0;
    return static_cast<int>(size / (FLICKER_CACHE_RECORD_SIZE * static_cast<unsigned>(phases())));
}

bool flicker_cache_delete(std::string* reason) {
    forget_read_back();
    std::error_code ec;
    for (int attempt = 0; attempt < FLICKER_DELETE_ATTEMPTS; ++attempt) {
        ec.clear();
        if (!std::filesystem::exists(g_flicker_results_path, ec) && !ec) return true;
        if (std::filesystem::remove(g_flicker_results_path, ec) && !ec) return true;
        Sleep(50);
    }
    if (reason) *reason = ec ? ec.message() : std::string("the file is still there");
    return false;
}

void flicker_records_reset_for_run() {
    const int count = g_flicker_settings.PLT > 0 ? g_flicker_settings.PLT : 1;
    for (int p = 0; p < FLICKER_PHASES; ++p) {
        g_flicker_series[p] = {};
        g_flicker_phase_verdict[p] = FLICKER_NO_RESULTS;
        FlickerPhaseData& d = g_flicker_phase_data[p];
        d.current_period = 0;
        d.period_count = count;
        d.pst_list.assign(static_cast<std::size_t>(count), PstEntry{});
        d.period_psts.clear();
    }
    g_flicker_bins[0].archived_count = 0;
    g_flicker_bins[0].archive.clear();
    g_flicker_bins[0].current = FlickerTimeBins{};
    g_flicker_bins[0].reserved = PST_ENTRY_RESERVED;
    g_flicker_first_time = 0;
}

bool flicker_records_clear(std::string* reason) {
    const bool deleted = flicker_cache_delete(reason);
    for (int p = 0; p < FLICKER_PHASES; ++p) {
        g_flicker_latest[p] = FlickerResultRecord{};
        g_flicker_phase_verdict[p] = FLICKER_NO_RESULTS;
        g_flicker_zmax_done[p] = false;
        g_flicker_zmax[p] = 0.0;
        FlickerPhaseData& d = g_flicker_phase_data[p];
        d.current_period = 0;
        d.period_count = 1;
        d.pst_list.assign(1, PstEntry{});
        d.period_psts.clear();
        d.frequency_sum = d.vrms_sum = 0.0;
        d.sample_count = 0;
        g_flicker_series[p] = {};
        g_flicker_bins[p] = FlickerBinsStore{};
        g_flicker_measure.last_pst[p] = 0.0;
    }
    g_flicker_shown_period = 0;
    g_flicker_shown_pst = 0;
    g_flicker_measure.pst_index = 0;
    g_flicker_measure.newest_entry = 0;
    g_flicker_row_number = 0;
    filter_wait_data_dropped(FILTER_DATA_FLICKER);
    g_flicker_pst_change = false;
    g_flicker_pst_selection[0] = g_flicker_pst_selection[1] = 0;
    g_flicker_cancelled = false;
    return deleted;
}
