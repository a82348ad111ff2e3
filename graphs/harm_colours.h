// The harmonics bar palette, the status-word colour rules and the legend under every bar chart.
#pragma once

#include "platform/winapi.h"

enum HarmColourFamily : int {
    HCF_CURRENT = 0,
    HCF_PEAK = 1,
    HCF_AVERAGE = 2,
    HCF_FAIL_PEAK = 3,
    HCF_FAIL_AVG = 4,
    HCF_STL = 5,  // "Fail THC" above 16 A
    HCF_POHC = 6, // "Fail PWHC" above 16 A
    HCF_NOT_APPLICABLE = 7,
    HCF_MINIMUM = 8,
    HCF_COUNT = 9,
};

// A verdict that is not judged (no supply, below 75 W, equipment not detected), as the reports colour it.
inline constexpr COLORREF HARM_UNJUDGED_COLOUR = RGB(112, 48, 160);

inline constexpr int HARM_SHADES = 4;
inline constexpr int HARM_NORMAL_SHADE = 3;

extern const COLORREF g_harm_bar_colours[HCF_COUNT][HARM_SHADES];

// The two families a status word gives: the value (average) bar and the peak bar.
struct HarmBarFamilies {
    int value;
    int peak;
};

// Result status of order n; an unlisted word gives the plain families and, with bit T (or always), a warning box.
HarmBarFamilies harm_status_families(int status, int order, bool warn_always = false);
// Source status of order n; every unlisted word gives the plain families and a warning box.
HarmBarFamilies harm_source_status_families(int status, int order);

// The legend: 5 entries a row (10 when compact), swatches of shade 3 and their texts. A compact
// legend names only the families its chart's mode can draw.
void harm_legend_paint(HDC dc, double y, double left, double right, bool compact, int mode);
