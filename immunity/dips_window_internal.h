// What the dips window's own files share: control helpers, the run's entry points.
#pragma once

#include <optional>
#include <string>

#include "app/dates.h"
#include "platform/winapi.h"

namespace dips_ui {
HWND ctl(int id);
void set_text(int id, const std::string& text);
std::string text_of(int id, int max_chars);
void show(int id, bool on);
void enable(int id, bool on);
void set_font(int id, int font);
bool checked(int id);
void check(int id, bool on);
bool source_connected();
int message(HWND owner, const std::string& text, const char* title, UINT flags);
// A pause typed in seconds, with or without its "s", in milliseconds as the timer plays it
// (12.7 is 12700); nothing for letters or an empty field. Pauses beyond the timer's reach are
// taken as its longest.
std::optional<int> typed_pause_ms(const std::string& text);
// A pause as its box shows it: whole seconds as "12", a fraction to the millisecond as "12.7".
std::string pause_text(int ms);
// What a pause box shows of the pause a run takes: the text typed while it reads as that pause,
// else the pause itself, so a box never shows a pause refused, raised or rounded.
std::string pause_shown(const std::string& typed, int ms);
}  // namespace dips_ui

// The pauses of a run, their bounds in seconds and the message that refuses a pause outside them.
struct DipsPauseRule {
    int min_s;
    int max_s;
    const char* refusal;
};
inline constexpr DipsPauseRule kPauseBetweenEvents{10, 60, "Pause Between Events must be between 10 and 60 seconds"};
inline constexpr DipsPauseRule kPauseBetweenPhases{0, 60, "Pause Between Phases must be between 0 and 60 seconds"};
inline constexpr DipsPauseRule kPauseBetweenTests{1, 60, "Pause Between Tests must be between 1 and 60 seconds"};
// A typed pause within its bounds, in milliseconds as it is played; nothing for one outside them
// or for letters.
std::optional<int> dips_pause_ms(const std::string& typed, const DipsPauseRule& rule);

void dips_close(HWND window);
// Removes the pending timed phase, if any, and forgets it.
void dips_stop_timer();
LRESULT dips_on_key(HWND window, int key);
void dips_on_char(char key);
// The test's date: the start of the first run among the events judged or running. A test opens
// with no run of its own, its events judged already (a test opened from its file) dated `stored`;
// the current event's run begins; the date is brought up to date with the events.
void dips_run_dates_open(const TestDate& stored);
void dips_run_begins();
void dips_test_date_sync();
// The first pending event of the current configuration chosen, phase step reset (Run All).
void dips_run_all_prepare();
