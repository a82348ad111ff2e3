// Whether a reading was taken with a supply on: the one rule of every test that judges what the
// equipment drew from it (flicker and harmonics alike).
#pragma once

// The reading's rms voltage reached a tenth of the nominal voltage: the set source voltage, or the
// lowest mains voltage a test is run at when none was set. An over-ranged channel reads its rms
// negative: more than its range can hold, so a supply whatever the figure.
bool supply_volts_measured(double vrms);
// The voltage a reading must reach: a tenth of the nominal.
double supply_threshold_volts();
