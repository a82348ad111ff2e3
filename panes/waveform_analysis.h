// The waveform check of Class C equipment: one voltage period per phase with the current's
// peaks, then the 60, 65 and 90 degree criteria measured from the voltage zero crossings.
#pragma once

#include "panes/waveform_block.h"

// Fractions of the period at the check's angles, kept in single precision as the check has
// always used them.
inline constexpr float WAVEFORM_F60 = 1.0f / 6.0f;
inline constexpr float WAVEFORM_F65 = 65.0f / 360.0f;
inline constexpr float WAVEFORM_F90 = 0.25f;
inline constexpr float WAVEFORM_F180 = 0.5f;
inline constexpr float WAVEFORM_F240 = 2.0f / 3.0f;
inline constexpr float WAVEFORM_F245 = 245.0f / 360.0f;
inline constexpr float WAVEFORM_F270 = 0.75f;

// Phases the analysis covers: 3 for a three-phase test kind, else 1.
int waveform_phase_count(int kind);

// Rewrites the result fields of the block from its traces.
void waveform_analyse(WaveformAnalysisBlock& block, int kind);
// Rewrites every pass byte from the analysed traces.
void waveform_check(WaveformAnalysisBlock& block, int kind);

// The same on the live block for the current test kind.
void waveform_analyse();
void waveform_check();

// The sample position, counted from the phase's cycle start, of a fraction of its period.
double waveform_angle_position(const WaveformAnalysisBlock& block, int phase, float fraction);
// The check's 5 % threshold of a phase, in raw current counts.
double waveform_threshold(const WaveformAnalysisBlock& block, int phase);
