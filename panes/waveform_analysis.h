// The waveform check of Class C equipment: one voltage period per phase with the current's
// peaks, then the 60, 65 and 90 degree criteria measured from the voltage zero crossings.
#pragma once

#include "panes/waveform_block.h"

// Phases the analysis covers: 3 for a three-phase test kind, else 1.
int waveform_phase_count(int kind);

// Rewrites the result fields of the block from its traces.
void waveform_analyse(WaveformAnalysisBlock& block, int kind);
// Rewrites every pass byte from the analysed traces.
void waveform_check(WaveformAnalysisBlock& block, int kind);

// The same on the live block for the current test kind.
void waveform_analyse();
void waveform_check();
