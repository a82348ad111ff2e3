// The tab-separated text exports of the harmonics and flicker tests.
#pragma once

// Writes the flicker test's data, results and inrush block; an empty path is refused with a box,
// and a file that cannot be created or written whole is said in one. True when it was written.
bool export_flicker_text(const char* path);
// The main window's entry: the other two arguments are not used.
void export_flicker_text_entry(const char* path, const char* results_path, int flag);

// Writes every stored harmonics test's records, results and source results. Nothing is written
// (and nothing said) without a path or a results file; a file that cannot be created or written
// whole is said in a box. True when it was written.
bool export_harmonics_text(const char* path, const char* results_path, int flag);

// The immunity tests' tab-separated files of labelled lines. An empty path or a file that cannot
// be created is said in a box.
void export_dips_csv(const char* path);
void export_dc_dips_csv(const char* path);
void export_ih_csv(const char* path);
