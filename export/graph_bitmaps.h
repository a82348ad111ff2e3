// Graphs rendered off screen for the reports: .bmp files for the Excel reports, raw RGB buffers for
// the PDF reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HarmGraphView;

// Every caller asks for the turned picture; `overlay` draws "SIMULATION" over an Excel graph.
void graph_bitmap_harmonics_excel(const char* path, bool turn, bool overlay);
// The graphs of a view handed over: nothing the test window paints from is read or changed.
void graph_bitmap_harmonics_excel(const char* path, bool turn, bool overlay, const HarmGraphView& view);
void graph_bitmap_harmonics2_excel(const char* path, bool turn, bool overlay, const HarmGraphView& view);
// The flicker PST SUM page of `phase`, whatever phase the windows show.
void graph_bitmap_flicker_excel(const char* path, bool turn, bool overlay, int phase);
void graph_bitmap_waveform_excel(const char* path, bool turn, bool overlay);

// 533 x 732 pixels, red, green, blue, rows from the top (1,170,468 bytes) for a turned picture;
// 600 x 800 when not turned.
std::vector<std::uint8_t> graph_bitmap_waveform_pdf(bool turn);
std::vector<std::uint8_t> graph_bitmap_harmonics_pdf(bool turn);
// The graph of a view handed over: nothing the test window paints from is read or changed.
std::vector<std::uint8_t> graph_bitmap_harmonics_pdf(bool turn, const HarmGraphView& view);
std::vector<std::uint8_t> graph_bitmap_flicker_pdf(bool turn);
std::vector<std::uint8_t> graph_bitmap_flicker_pdf(bool turn, int phase);

// A fixed-name picture of the reports lives in the user's private temporary folder.
std::string graph_bitmap_temp_path(const char* name);
