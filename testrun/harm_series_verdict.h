// The verdict of a harmonics phase over its series: the one line the window's verdict box and
// Data view, the PDF and the workbook all give, worked out once from each test's facts.
#pragma once

#include <cstddef>
#include <vector>

#include "testrun/harm_judgement.h"

struct HarmSeriesVerdict {
    HarmJudgement judgement;  // whether the phase is judged, and why not
    HarmReportVerdict line;   // the verdict line, its text and tone
    int word = 0;             // the series' verdict words ORed, with the waveform check's
    bool source_failed = false;  // the source was judged and a test's source failed
    // Two tests or more, each measured on a supply throughout: their repeatability is judged.
    bool repeat_judged = false;
    bool repeat_failed = false;  // judged, and a shown row of the pair is out of its allowance
};

// From the facts of tests 1 to n of the series (none for a report of a waveform capture alone),
// the phase, and the longest line the reader prints. The 75 W rule reads the largest power of the
// series; repeatability is read from the stored tests as the Difference table reads it.
HarmSeriesVerdict harm_series_verdict(const std::vector<HarmTestFacts>& tests, int phase, std::size_t longest);

// The facts of every test of a report's series, read into its own buffer; the last is held after.
std::vector<HarmTestFacts> harm_series_facts(HarmPrivateTests& stored, int tests, int phase);

// The program's own series as the test window shows it: each stored test's facts are kept until
// its file is written again, and the stored tests are read apart from the one shown. On the
// window's thread only.
HarmSeriesVerdict harm_window_series_verdict(int phase);
// Whether the window's series is judged for repeatability: no test of it went without supply.
bool harm_window_repeat_judged(int phase);
