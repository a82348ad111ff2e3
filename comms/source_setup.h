// Programming the AC source before a test and checking that it took the values.
#pragma once

#include <cstddef>

// Fixed pauses of the source and analyser exchanges go through here, so tests can shorten
// them; alertable pauses let queued completion routines run.
using DevicePauseFn = void (*)(unsigned ms, bool alertable);
extern DevicePauseFn g_device_pause;
void device_pause(unsigned ms, bool alertable = false);

// Buffer size callers hand to source_setup.
inline constexpr std::size_t kSourceErrorTextSize = 512;

// Programs the source from g_source_settings and reads it back; the text of the last failed
// check goes into error_text (kSourceErrorTextSize bytes, may be null). Opens and closes the
// source link itself. Always true in simulation mode.
bool source_setup(char* error_text);

// The immunity windows' set-up: one programming line, read back, three attempts.
enum class SourceApplyMember {
    dips,
    dc_dips,
    dc_ripple,
    harmonics_immunity,
    frequency_variation,
    voltage_fluctuation,
    flicker_simulation,
    inrush_evaluation,
    impedance,
    // The harmonics, flicker and inrush tests and the waveform capture: the supply of the wizard's
    // AC-source page.
    wizard_supply,
};

struct SourceApplyRequest {
    SourceApplyMember member = SourceApplyMember::harmonics_immunity;
    double frequency_hz = 50.0;
    double amplitude[3] = {0.0, 0.0, 0.0};  // channel 2 and 3 only matter for three-phase tests
    // The dips window chooses the programming text by its own three-phase flag.
    bool window_three_phase = false;
    // Dips and DC ripple open and close the link unless the caller holds it; the others
    // always expect it open.
    bool link_held = true;
    int ripple_type = 0;               // DC ripple: 1 and 2 three-phase ripple, 2 doubles the frequency
    // No box on failure: a caller on a worker thread tells the engineer on the window's thread.
    bool quiet = false;
};

// True when the source read back what was sent within three attempts; otherwise a box
// "Unable to setup source, restart the source and try again" (unless quiet) and false.
bool source_apply_and_verify(const SourceApplyRequest& request);

// The supply of the wizard's AC-source page (wiring by the test kind, frequency, level) sent to the
// source on the held link and read back, leaving its output as it is; false, with a box saying
// why, when it did not take. The set-up of every switch-on of the tests that play that supply.
bool source_supply_setup();

// The read-back of a programmed value matches: the source was sent the value with two
// decimals, so that is what it can echo.
bool read_back_matches(double read, double set);
