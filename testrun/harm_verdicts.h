// Verdicts of a harmonics test: the status word of one order, the verdict words of a phase and
// of its supply source, and the verdict text the screens and reports print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "testrun/harm_test_record.h"

// Bits of an order's status word and of a phase verdict word.
enum HarmStatusBit : int {
    HARM_STATUS_EVALUATED = 0x01,  // T: the order has a limit
    HARM_STATUS_MAX_OVER = 0x02,   // M: maximum above 150 % of the limit
    HARM_STATUS_AVG_OVER = 0x04,   // A: average above the limit
    HARM_STATUS_STL = 0x08,        // S: short-term exception applied
    HARM_STATUS_POHC = 0x10,       // P: POHC exception applied
    HARM_VERDICT_THC = 0x20,       // mean THC above the IEC 61000-3-12 limit
    HARM_VERDICT_PWHC = 0x40,      // mean PWHC above the IEC 61000-3-12 limit
    HARM_VERDICT_THD = 0x80,       // "Class C - THD": distortion above 70 %
    HARM_VERDICT_INTERRUPTED = 0x100,  // the run was cut short: what would pass reads "INTERRUPTED"
    HARM_VERDICT_INCOMPLETE = 0x200,   // a timed run stopped before its time: what would pass reads "INCOMPLETE"
    HARM_VERDICT_WAVEFORM = 0x400,     // the Class C waveform check failed
    HARM_VERDICT_NO_WAVEFORM = 0x800,  // a Class C - Waveform test whose waveform check was not run or not completed
};
// "Class C - THD" fails a current distortion above this.
inline constexpr double HARM_THD_LIMIT_PERCENT = 70.0;
// A test cut short either way is judged on the records taken and never passes.
inline constexpr int HARM_VERDICT_CUT_SHORT = HARM_VERDICT_INTERRUPTED | HARM_VERDICT_INCOMPLETE;
// A verdict that is no pass and, unless something failed, no failure either: it reads in the
// undecided colour.
inline constexpr int HARM_VERDICT_UNDECIDED = HARM_VERDICT_CUT_SHORT | HARM_VERDICT_NO_WAVEFORM;

// The verdicts of the test last finished or loaded, one word per phase. A source word of -1
// means the source failed on its voltage crest factor alone.
extern int g_harm_phase_verdicts[HARM_PHASES];
extern int g_harm_source_verdicts[HARM_PHASES];
inline constexpr int HARM_SOURCE_FAILED_VCF = -1;

// Phases a test of the current kind is judged over: 3, 2 or 1.
int harm_verdict_phase_count();

bool harm_order_failed(int status);
bool harm_flag_over(int word);
bool harm_status_invalid(int status);
bool harm_phase_has_failed_order(const HarmTestRecord& test, int phase);
int harm_phase_verdict_flags(const HarmTestRecord& test, int phase);
int harm_phase_verdict_ex(int phase);
int harm_source_flags_or(const HarmTestRecord& test, int phase);
// How the Class C waveform check of a phase stands. The waveform room, which owns the capture,
// answers for it through the reader it sets; without one no check was run.
enum class HarmWaveformCheck { not_run, passed, failed };
using HarmWaveformReader = HarmWaveformCheck (*)(int phase);
// Returns the reader it replaces.
HarmWaveformReader harm_set_waveform_reader(HarmWaveformReader reader);
// What the waveform check adds to a phase's verdict word: HARM_VERDICT_WAVEFORM when it failed,
// HARM_VERDICT_NO_WAVEFORM when a Class C - Waveform test has none, else nothing. The check
// looks at phase 1 alone; the other phases' verdicts are their harmonics'.
int harm_waveform_verdict_bits(int phase);
// Whether the test judges its supply source ("Evaluate source harmonics during the test?").
bool harm_source_verified();
bool harm_source_failed(const HarmTestRecord& test, int phase);
// An order's status word as shown for a test: marked interrupted when a fault cut it short, else
// incomplete when it was stopped before its time.
int harm_shown_status(const HarmTestRecord& test, int status);
void harm_phase_verdicts_update();

// The stored result of order n (1..40) of a phase from the test's own maximum, sum and limit
// records: [0] status, [1] maximum, [2] average, [3] limit. Order 1 has no limit. Class A
// orders 21..39 gain the POHC exception exactly where the bar chart and results panel grant it.
void harm_order_own_result(const HarmTestRecord& test, int phase, int n, double out[4]);
// The same for every order of a phase, written into the test's results.
void harm_phase_own_results(HarmTestRecord& test, int phase);
// True when the POHC exception lets order n's average stand above its limit.
bool harm_pohc_allowance_applies(const HarmTestRecord& test, int phase, int n, double average, double limit);

inline constexpr int HARM_VERDICT_TEXT_SIZE = 512;
// Writes the verdict text of a phase (phase -1: no "Phase n: " head) into out, at most 511
// characters; the source word and the waveform byte are given only when they were judged.
char* harm_verdict_text(int verdict, const int* source_word, const std::uint8_t* waveform_pass, char* out, int phase,
                        bool short_words);
// The verdict line of a report: the verdict text with what fails past its first two words told as
// "& MORE", the mark of a test cut short kept, at most `longest` characters before that mark.
std::string harm_report_verdict_text(int verdict, const int* source_word, const std::uint8_t* waveform_pass, int phase,
                                     std::size_t longest);
// A report's verdict of a phase and its tone: "Phase n: PASS" only when nothing failed and nothing
// is undecided. `word` is the series' verdict words ORed, with the waveform's bits; the source
// word is given (with its outcome) only when the source is judged.
enum class HarmVerdictTone { pass, fail, undecided };
struct HarmReportVerdict {
    std::string text;
    HarmVerdictTone tone = HarmVerdictTone::pass;
};
HarmReportVerdict harm_report_phase_verdict(int word, const int* source_word, bool source_passed, int phase,
                                            std::size_t longest);
