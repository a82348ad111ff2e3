// The rows of the harmonics pane's list. The list keeps none of them and asks for a row's texts
// when it shows the row: a data row is made then from its record, so a long run's list holds a
// few bytes a row rather than its texts.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/winapi.h"
#include "testrun/harm_record_store.h"
#include "testrun/harmonic_sample.h"

class HarmPaneRows {
public:
    // Data rows of the run are made from these records, which only grow until the list is cleared.
    explicit HarmPaneRows(const std::vector<HarmonicSample>* run_records) : run_records_(run_records) {}

    void clear();
    std::size_t size() const { return size_; }

    // A row whose text is made already (the results rows).
    void append_text(std::string row);
    // The data row of the run's record `record`, numbered `number`.
    void append_run_record(std::size_t record, int number);
    // Data rows of these records, numbered from 1 (the results file read back after the run).
    void append_records(HarmRecordStore records);

    // The tab-separated texts of a row; empty past the end or when its record is gone.
    const std::string& row(std::size_t item);
    // Makes rows first..last, as a paint is about to ask for them.
    void prepare(std::size_t first, std::size_t last);

private:
    enum class Kind { text, run, stored };
    struct Run {
        Kind kind = Kind::text;
        std::size_t first_item = 0;
        std::size_t count = 0;
        std::size_t first = 0;  // text or record index
        int first_number = 0;
    };

    Run& new_run(Kind kind, std::size_t first, int first_number);
    std::string make(std::size_t item) const;

    const std::vector<HarmonicSample>* run_records_;
    std::size_t size_ = 0;
    std::vector<Run> runs_;
    std::vector<std::string> texts_;
    HarmRecordStore stored_;
    std::unordered_map<std::size_t, std::string> made_;
    std::string none_;
};

// The main window's harmonics pane list's rows.
HarmPaneRows& harm_pane_rows();
// Empties the list and its rows.
void harm_pane_list_clear(HWND list);
// Tells the list how many rows there are; only_added when the rows before are unchanged.
void harm_pane_list_shown(HWND list, bool only_added);
// The list's requests for its rows' texts.
LRESULT harm_pane_list_notify(LPARAM notification);
