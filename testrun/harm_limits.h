// Harmonic current limits (IEC 61000-3-2 classes and the JIS variant), IEC 61000-3-12 limits by
// Rsce, and the supply-source limits. Pure functions over the settings; no windows, no devices.
#pragma once

#include "testrun/harm_test_record.h"

// Equipment classes of the Class setting (IEC 61000-3-2 kinds).
enum HarmClass : int {
    HARM_CLASS_A = 1,
    HARM_CLASS_B = 2,
    HARM_CLASS_C = 3,
    HARM_CLASS_D = 4,
    HARM_CLASS_C_DIMMER = 5,
    HARM_CLASS_C_WAVEFORM = 6,
    HARM_CLASS_A_600W = 7,
    HARM_CLASS_D_FRIDGE = 8,
    HARM_CLASS_C_THD = 9,
};
// Class C and its variants: lighting equipment, whose limits hold whatever its power.
constexpr bool harm_class_is_lighting(int cls) {
    return cls == HARM_CLASS_C || cls == HARM_CLASS_C_DIMMER || cls == HARM_CLASS_C_WAVEFORM || cls == HARM_CLASS_C_THD;
}

// Permitted current of order n in amperes; 0 for orders without a limit. Under the JIS
// standard set the regional rules apply unless force_iec is set.
double harm_current_limit(int n, int cls, double input_amps, double fundamental_amps, double power_factor,
                          double watts, bool force_iec);
// The JIS rules; flag set takes the 230 V scale for Class A on three-phase kinds too.
double harm_current_limit_jis(int n, int cls, double input_amps, double fundamental_amps, double power_factor,
                              double watts, bool flag);
// Partial odd harmonic current of averaged orders 21, 23 .. 39 of a phase's sum record; 0 without records.
double harm_pohc_average(const HarmonicSample& sum, int count);

// IEC 61000-3-12 table lookups. Quantity 0 the row's Rsce, 1 the order's %, 2 THC %, 3 PWHC %.
enum Iec312Quantity : int { IEC312_ROW_RSCE = 0, IEC312_ORDER = 1, IEC312_THC = 2, IEC312_PWHC = 3 };
// Selectors of the interpolation: 0 order limit, 1 THC limit, 2 PWHC limit (A), 3 lower row's Rsce.
enum Iec312Selector : int { IEC312_SEL_ORDER = 0, IEC312_SEL_THC = 1, IEC312_SEL_PWHC = 2, IEC312_SEL_ROW_RSCE = 3 };

// True when a table type (1..4) and an Rsce (33 or more) have a table row.
bool harm_3_12_settings_valid(int type, int rsce);
// Value of the lower / upper row; -1 when there is no row or no table.
double harm_3_12_row_low(int type, int quantity, int rsce, int order);
double harm_3_12_row_high(int type, int quantity, int rsce, int order);
// The limit interpolated by Rsce, in A of Iref. Settings without a row give no limit (0) rather
// than a negative one; selector 3 gives -1 then.
double harm_3_12_limit_interpolate(int order, int type, int rsce, double iref, int selector);

// Permitted harmonic voltage of the supply source in volts; -1 where no limit applies.
double harm_source_limit_3_2(int order, double mean_volts);
double harm_source_limit_3_12(int order, double mean_volts);
