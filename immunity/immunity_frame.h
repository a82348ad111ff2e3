// What the immunity test windows share: the reconnection offer of a loaded test, the caption
// that names the source's connection, the filled lists and the colours of the indicators.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "platform/winapi.h"

struct WindowRecord;

// Loaded tests ask whether to reconnect to the AC source; false when the engineer cancels
// (the wizard then goes back to its start and the window is closed). With source_setup_dialog
// an AC kind on a source that needs it also gets the output dialog; otherwise the transformer
// choice is left as it is.
bool immunity_reconnection_offer(HWND window, bool source_setup_dialog);

// A loaded test checked again once the engineer has chosen its source, whose limit may be below
// the one the file was read with (its check's refusal given here): a refusal is shown and the
// window closed as a cancelled reconnection closes it, before anything reaches the source. True
// when the test may go on.
bool immunity_loaded_test_fits(HWND window, const std::optional<std::string>& refusal);

// The nominal voltage's check of the AC immunity windows, for a typed voltage and one a file
// gave: the message for a voltage outside 0 V and the source's limit.
std::optional<std::string> immunity_voltage_refusal(double volts, double limit);

// The application title, followed by the source's link and identity when it is connected.
std::string immunity_window_caption();

// A drop-down list emptied and filled with those texts of the text table.
void immunity_fill_combo(HWND combo, std::initializer_list<int> texts);

// The selected entry's text of a drop-down list, or empty.
std::string immunity_list_text(HWND combo);

// The last steps of closing an immunity window: the wizard back at its step, the window hidden
// and the source to be connected again by the next test.
void immunity_return_to_wizard(HWND window);

// The source's ON/OFF indicator: white on red while the output is on, black on green otherwise.
LRESULT immunity_indicator_colour(HDC dc);

// A schedule status label: green for "Complete", orange for "Pending...", black otherwise,
// over the default procedure's background.
LRESULT immunity_status_colour(HWND window, WPARAM wparam, LPARAM lparam);

// A fixed-size window whose client area ends above its lowest control or before its rightmost
// one (a caption or frame larger than its design size allowed for) grows until they show whole,
// with a small margin; its record grows with it, so the minimum tracking size agrees. No control
// moves.
void immunity_fit_to_controls(HWND window, WindowRecord* record);
