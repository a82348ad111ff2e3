// The harmonics table list of the wizard test window: its columns and the rows of its four tables.
#pragma once

#include <string>

#include "platform/winapi.h"
#include "testrun/harm_test_record.h"

// Running columns of the data list (THC Avg, POHC Max or PWHC Avg) per phase of one test; a new
// test number starts them again.
struct HarmRowRunning {
    int test_number = -1;
    int count[HARM_PHASES] = {};
    double thc_sum[HARM_PHASES] = {};
    double summary_sum[HARM_PHASES] = {};
    double summary_max[HARM_PHASES] = {};
};

// The tab-separated text of one data-list row.
std::string harm_data_row(int row_number, const HarmonicSample& record, int phase, double iref,
                          HarmRowRunning& running);
// What harm_data_row does to the running columns, without the text.
void harm_data_row_fold(const HarmonicSample& record, int phase, double iref, HarmRowRunning& running);

class HarmTableRows;
// The rows of the test window's table list (the list asks them of the window when it shows them).
HarmTableRows& harm_table_rows();
// Tells the list how many rows there are; only_added when every row it had stays as it was.
void harm_table_rows_shown(bool only_added);
// The test window's answers to the table list's notifications about its rows.
LRESULT harm_table_notify(LPARAM notification);

void harm_data_rows_from_file();
void harm_data_rows_from_cache();
void harm_results_rows();
void harm_source_rows();
void harm_difference_rows();
