// The rows of the harmonics table list. The list keeps none of them and asks for a row's texts
// when it shows the row: a data row is made then from its record, so a day-long test's list
// holds a few bytes a row rather than its texts.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "testrun/harm_record_store.h"
#include "testrun/harm_tables.h"

class HarmTableRows {
public:
    // Rows of the results file are read from this path when they are made.
    explicit HarmTableRows(const char* results_path) : results_path_(results_path) {}

    void clear();
    std::size_t size() const { return size_; }

    // A row whose text is made already (the results, source and difference tables).
    void append_text(std::string row);
    // The data row of record `record` of the results file, numbered `number`, as it was taken in:
    // the reference current of that moment and the running columns before it.
    void append_file_row(std::size_t record, int number, int phase, int phases, double iref, const HarmRowRunning& before);
    // Data rows of the first `count` records of the results file, numbered from 1, each phase with
    // its one reference current; the running columns start afresh.
    void append_file_rows(std::size_t count, int phases, const double* iref);
    // The same of a test's records, numbered on from first_number. The list keeps its own copy of
    // the records, which shares their packed blocks.
    void append_store_rows(const HarmRecordStore& records, int phases, int first_number, const double* iref);

    // The tab-separated texts of a row; empty past the end or when its record cannot be read.
    const std::string& row(std::size_t item);
    // Makes rows first..last in one pass, as a paint is about to ask for them.
    void prepare(std::size_t first, std::size_t last);

private:
    enum class Kind { text, file, store };
    struct Run {
        Kind kind = Kind::text;
        std::size_t first_item = 0;
        std::size_t count = 0;
        std::size_t first = 0;  // text index or record index
        int store = -1;
        int first_number = 0;
        int phases = 1;
        int first_phase = 0;
        std::size_t iref_at = 0;  // per-row currents in irefs_, when not constant
        bool own_iref = false;
        double iref[HARM_PHASES] = {};
    };

    const Run* run_of(std::size_t item) const;
    bool extends(const Run& run, Kind kind, std::size_t record, int number, int phase, int phases) const;
    Run& new_run(Kind kind);
    // Reads records [first, first + count) of a run's source into records_; false when it cannot.
    bool read_records(const Run& run, std::size_t first, std::size_t count);
    void make(std::size_t first, std::size_t last);

    const char* results_path_;
    std::size_t size_ = 0;
    std::vector<Run> runs_;
    std::vector<std::string> texts_;
    std::vector<double> irefs_;
    std::vector<HarmRecordStore> stores_;
    // The running columns before an item: at the start of every run and every so many rows,
    // filled in as rows are made.
    std::map<std::size_t, HarmRowRunning> checkpoints_;
    std::unordered_map<std::size_t, std::string> made_;
    std::vector<HarmonicSample> records_;
    std::string none_;
};
