// What the analyser will report for a lab, computed ahead on a private copy of it, so that a
// test can judge the program's result against the bench's own numbers.
#pragma once

#include <vector>

#include "sim/eut/eut.h"
#include "sim/lab/rig.h"

namespace sim::measure {

// The eleven flicker readings of `phase` (frequency, Vrms, Pinst, Pinst max, PST0, PST, PLT, d,
// dmax, dc, Tmax) after `seconds` of a run started with "start" on the mains, the reference
// impedance between them and the EUT, as a FLICKER? poll at that time gives them.
std::vector<double> predicted_flicker_readings(const eut::Description& eut, const lab::Mains& mains, double seconds,
                                               int phases = 1, int phase = 0);

// The ten readings of an inrush evaluation's "FLICKER,PHASEn,PST?" poll `seconds` after its
// start on the mains: the flicker readings up to d, then the largest current peak since the
// start (the inrush current, A) and the largest change of the current's RMS between windows
// (the ripple, A).
std::vector<double> predicted_inrush_readings(const eut::Description& eut, const lab::Mains& mains, double seconds,
                                              int phases = 1, int phase = 0);

}  // namespace sim::measure
