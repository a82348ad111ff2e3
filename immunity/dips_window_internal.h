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
// A typed number of seconds, with or without its "s", cut to whole seconds; nothing for letters
// or an empty field.
std::optional<int> whole_seconds(const std::string& text);
}  // namespace dips_ui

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
