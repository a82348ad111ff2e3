// Control table of the harmonics and interharmonics immunity window: every page's controls,
// created at once; the window shows those of the current page. Row order is the Tab order and
// the group frames' ranges count rows.
#include "app/ui_tables/immunity_control_styles.h"
#include "app/window_records.h"

using namespace immunity_styles;

namespace {
// BS_AUTOCHECKBOX flips its own tick when clicked, so no click handler is needed to keep the mark
// right. Apart from "Run in order of Figure 1a and Figure 1b", the boxes with this style have no
// text and are 20 by 20 pixels; their caption is the static in the row before and their level is
// the edit in the row after. Keep those rows together: in the "H 5" group, row 120 is the caption,
// 121 the tick, 122 the level and 123 the percent sign.
constexpr DWORD kCheck = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
// Same self-toggling box but without WS_TABSTOP, used for the four choices under "Tests to run"
// (rows 34, 36, 38 and 40). Each is followed by a static that repeats its text, placed 18 pixels
// to the right and 3 down: the box at 18, 552 has its static at 36, 555. A change of wording or
// position has to be made in both rows.
constexpr DWORD kStageCheck = WS_CHILD | BS_AUTOCHECKBOX;
// Used by the last row alone, the notes edit beside the result list. A control created with
// WS_DISABLED takes neither focus nor typing until EnableWindow turns it on. The style is built on
// the shared kNotes, so a change there reaches this edit as well as the two notes edits of the
// setup page.
constexpr DWORD kStageNotes = kNotes | WS_DISABLED;
} // namespace

// The 269 rows use ids 18701 to 18970 except 18950. Harmonic rows run column by column, but their
// ids follow the harmonic number, four per harmonic: caption, tick, level, percent sign. From H 2
// to H 11 the caption id is 18821 + 4 * (n - 2), so H 7 is 18841 though its row is 124. "Even H
// 12-40" takes 18861 to 18864, and odd harmonics from H 13 continue at 18865 + 2 * (n - 13), so H
// 25 is 18889. Pages overlap on screen, so the rows shown must be switched together. An inserted
// row shifts every later index.
WindowRecord g_ih_controls[IH_CONTROL_COUNT] = {
    design_record(0, "Static", "IEC61000-4-13: Harmonics and Interharmonics Low Frequency Immunity Tests", kCentre, {12, 0, 738, 40}, 18701, 3, 0, 1),  // 0
    design_record(0, "Static", "IEC61000-4-13: 3 Phase Harmonics and Interharmonics Low Frequency Immunity Tests", kCentre, {12, 40, 738, 35}, 18702, 13, 0, 1),  // 1
    design_record(0, "Button", "Previous", kPush, {66, 635, 130, 30}, 18704, 2, 0, 0),  // 2
    design_record(0, "Button", "Next", kPush, {546, 635, 130, 30}, 18703, 2, 0, 0),  // 3
    design_record(0, "Button", "EUT Details", kGroup, {6, 85, 738, 305}, 18705, 3, 0, 0),  // 4
    design_record(0, "Static", "EUT Type:", kLabel, {30, 120, 165, 25}, 18706, 2, 0, 0),  // 5
    design_record(0, "Edit", "", kText, {201, 120, 160, 25}, 18707, 2, 0, 0),  // 6
    design_record(0, "Static", "EUT input port tested:", kLabel, {385, 120, 165, 25}, 18708, 2, 0, 0),  // 7
    design_record(0, "Edit", "", kText, {556, 120, 160, 25}, 18709, 2, 0, 0),  // 8
    design_record(0, "Static", "EUT operation mode:", kLabel, {30, 160, 165, 25}, 18710, 2, 0, 0),  // 9
    design_record(0, "Edit", "", kText, {201, 160, 160, 25}, 18711, 2, 0, 0),  // 10
    design_record(0, "Static", "Connections:", kLabel, {385, 160, 165, 25}, 18712, 2, 0, 0),  // 11
    design_record(0, "Edit", "", kText, {556, 160, 160, 25}, 18713, 2, 0, 0),  // 12
    design_record(0, "Static", "Cables:", kLabel, {30, 200, 165, 25}, 18714, 2, 0, 0),  // 13
    design_record(0, "Edit", "", kText, {201, 200, 160, 25}, 18715, 2, 0, 0),  // 14
    design_record(0, "Static", "Peripherals:", kLabel, {385, 200, 165, 25}, 18716, 2, 0, 0),  // 15
    design_record(0, "Edit", "", kText, {556, 200, 160, 25}, 18717, 2, 0, 0),  // 16
    design_record(0, "Static", "Test Setup Notes:", kLabel, {30, 235, 165, 25}, 18718, 2, 0, 0),  // 17
    design_record(0, "Edit", "", kNotes, {30, 270, 331, 100}, 18719, 2, 0, 0),  // 18
    design_record(0, "Static", "General Notes:", kLabel, {385, 235, 165, 25}, 18720, 2, 0, 0),  // 19
    design_record(0, "Edit", "", kNotes, {385, 270, 331, 100}, 18721, 2, 0, 0),  // 20
    design_record(0, "Button", "Test Settings", kGroup, {6, 405, 738, 220}, 18722, 3, 0, 0),  // 21
    design_record(0, "Static", "Nominal Voltage:", kLabel, {30, 440, 160, 25}, 18731, 2, 0, 0),  // 22
    design_record(0, "Edit", "", kNumber, {201, 440, 150, 25}, 18732, 2, 0, 0),  // 23
    design_record(0, "Static", "V", kLabel, {357, 440, 160, 25}, 18733, 2, 0, 0),  // 24
    design_record(0, "Static", "Frequency:", kLabel, {385, 440, 160, 25}, 18729, 2, 0, 0),  // 25
    design_record(0, "Combobox", "", kList, {556, 440, 150, 25}, 18730, 2, 0, 0),  // 26
    design_record(0, "Static", "Test Class:", kLabel, {30, 480, 160, 25}, 18723, 2, 0, 0),  // 27
    design_record(0, "Combobox", "", kList, {201, 480, 150, 25}, 18724, 2, 0, 0),  // 28
    design_record(0, "Static", "Custom Template:", kLabel, {385, 480, 160, 25}, 18725, 2, 0, 0),  // 29
    design_record(0, "Combobox", "", kList, {385, 480, 150, 25}, 18726, 2, 0, 0),  // 30
    design_record(0, "Button", "Delete", kPush, {556, 480, 80, 25}, 18727, 2, 0, 0),  // 31
    design_record(0, "Button", "Run in order of Figure 1a and Figure 1b", kCheck, {385, 480, 300, 25}, 18728, 2, 0, 0),  // 32
    design_record(0, "Button", "Tests to run", kGroup, {12, 520, 726, 100}, 18734, 3, 0, 0),  // 33
    design_record(0, "Button", "Flat curve and Overswing", kStageCheck, {18, 552, 350, 25}, 18735, 2, 0, 0),  // 34
    design_record(0, "Static", "Flat curve and Overswing", kLabel, {36, 555, 350, 25}, 18736, 2, 0, 0),  // 35
    design_record(0, "Button", "Sweep in Frequencies", kStageCheck, {18, 587, 350, 25}, 18737, 2, 0, 0),  // 36
    design_record(0, "Static", "Sweep in Frequencies", kLabel, {36, 590, 300, 25}, 18738, 2, 0, 0),  // 37
    design_record(0, "Button", "Individual Harmonics and Interharmonics", kStageCheck, {385, 552, 330, 25}, 18739, 2, 0, 0),  // 38
    design_record(0, "Static", "Individual Harmonics and Interharmonics", kLabel, {403, 555, 300, 25}, 18740, 2, 0, 0),  // 39
    design_record(0, "Button", "Meister Curve", kStageCheck, {385, 587, 320, 25}, 18741, 2, 0, 0),  // 40
    design_record(0, "Static", "Meister Curve", kLabel, {403, 590, 320, 25}, 18742, 2, 0, 0),  // 41
    design_record(0, "Button", "Harmonic Combination Levels  (Section 8.2.1 including Table 7 and 8)", kGroup, {6, 135, 738, 120}, 18743, 3, 0, 0),  // 42
    design_record(0, "Static", "Flat Curve Voltage Ratio:", kLabel, {30, 172, 195, 25}, 18744, 2, 0, 0),  // 43
    design_record(0, "Edit", "", kNumber, {231, 170, 130, 25}, 18745, 2, 0, 0),  // 44
    design_record(0, "Static", "Flat Curve Voltage Level:", kLabel, {30, 212, 195, 25}, 18746, 2, 0, 0),  // 45
    design_record(0, "Edit", "", kNumber, {231, 210, 130, 25}, 18747, 2, 0, 0),  // 46
    design_record(0, "Static", "%", kLabel, {367, 212, 25, 25}, 18748, 2, 0, 0),  // 47
    design_record(0, "Static", "Overswing\nTest levels as a percentage of Nominal Voltage", kCentre, {381, 168, 351, 45}, 18749, 2, 0, 0),  // 48
    design_record(0, "Static", "  H3:", kLabel, {411, 212, 40, 25}, 18750, 2, 0, 0),  // 49
    design_record(0, "Edit", "", kNumber, {457, 210, 60, 25}, 18751, 2, 0, 0),  // 50
    design_record(0, "Static", "%", kLabel, {523, 212, 25, 25}, 18752, 2, 0, 0),  // 51
    design_record(0, "Static", "  H5:", kLabel, {576, 212, 40, 25}, 18753, 2, 0, 0),  // 52
    design_record(0, "Edit", "", kNumber, {622, 210, 60, 25}, 18754, 2, 0, 0),  // 53
    design_record(0, "Static", "%", kLabel, {688, 212, 25, 25}, 18755, 2, 0, 0),  // 54
    design_record(0, "Button", "Sweep in Frequency Levels  (Section 8.2.2 including Table 9)", kGroup, {6, 270, 738, 190}, 18756, 3, 0, 0),  // 55
    design_record(0, "Static", "Test levels as a percentage of Nominal Voltage", kCentre, {30, 305, 690, 25}, 18757, 2, 0, 0),  // 56
    design_record(0, "Static", ".33xF to 2xF", kLabel, {30, 337, 165, 25}, 18758, 2, 0, 0),  // 57
    design_record(0, "Button", "", kCheck, {201, 337, 20, 20}, 18759, 2, 0, 0),  // 58
    design_record(0, "Edit", "", kNumber, {221, 335, 130, 25}, 18760, 2, 0, 0),  // 59
    design_record(0, "Static", "%", kLabel, {357, 337, 25, 25}, 18761, 2, 0, 0),  // 60
    design_record(0, "Static", "2xF to 10xF", kLabel, {30, 377, 165, 25}, 18762, 2, 0, 0),  // 61
    design_record(0, "Button", "", kCheck, {201, 377, 20, 20}, 18763, 2, 0, 0),  // 62
    design_record(0, "Edit", "", kNumber, {221, 375, 130, 25}, 18764, 2, 0, 0),  // 63
    design_record(0, "Static", "%", kLabel, {357, 377, 25, 25}, 18765, 2, 0, 0),  // 64
    design_record(0, "Static", "10xF to 20xF", kLabel, {30, 417, 165, 25}, 18766, 2, 0, 0),  // 65
    design_record(0, "Button", "", kCheck, {201, 417, 20, 20}, 18767, 2, 0, 0),  // 66
    design_record(0, "Edit", "", kNumber, {221, 415, 130, 25}, 18768, 2, 0, 0),  // 67
    design_record(0, "Static", "%", kLabel, {357, 417, 25, 25}, 18769, 2, 0, 0),  // 68
    design_record(0, "Static", "20xF to 30xF", kLabel, {385, 337, 165, 25}, 18770, 2, 0, 0),  // 69
    design_record(0, "Button", "", kCheck, {556, 337, 20, 20}, 18771, 2, 0, 0),  // 70
    design_record(0, "Edit", "", kNumber, {576, 335, 130, 25}, 18772, 2, 0, 0),  // 71
    design_record(0, "Static", "%", kLabel, {712, 337, 25, 25}, 18773, 2, 0, 0),  // 72
    design_record(0, "Static", "30xF to 40xF", kLabel, {385, 377, 165, 25}, 18774, 2, 0, 0),  // 73
    design_record(0, "Button", "", kCheck, {556, 377, 20, 20}, 18775, 2, 0, 0),  // 74
    design_record(0, "Edit", "", kNumber, {576, 375, 130, 25}, 18776, 2, 0, 0),  // 75
    design_record(0, "Static", "%", kLabel, {712, 377, 25, 25}, 18777, 2, 0, 0),  // 76
    design_record(0, "Button", "Meister Curve Levels  (Section 8.2.4 including Table 11)", kGroup, {6, 475, 738, 150}, 18778, 3, 0, 0),  // 77
    design_record(0, "Static", "Test levels as a percentage of Nominal Voltage", kCentre, {30, 510, 690, 25}, 18779, 2, 0, 0),  // 78
    design_record(0, "Static", ".33xF to 2xF", kLabel, {30, 542, 165, 25}, 18780, 2, 0, 0),  // 79
    design_record(0, "Button", "", kCheck, {201, 542, 20, 20}, 18781, 2, 0, 0),  // 80
    design_record(0, "Edit", "", kNumber, {221, 540, 130, 25}, 18782, 2, 0, 0),  // 81
    design_record(0, "Static", "%", kLabel, {357, 542, 25, 25}, 18783, 2, 0, 0),  // 82
    design_record(0, "Static", "2xF to 10xF", kLabel, {30, 582, 165, 25}, 18784, 2, 0, 0),  // 83
    design_record(0, "Button", "", kCheck, {201, 582, 20, 20}, 18785, 2, 0, 0),  // 84
    design_record(0, "Edit", "", kNumber, {221, 580, 130, 25}, 18786, 2, 0, 0),  // 85
    design_record(0, "Static", "%", kLabel, {357, 582, 25, 25}, 18787, 2, 0, 0),  // 86
    design_record(0, "Static", "20xF to 30xF", kLabel, {385, 542, 165, 25}, 18788, 2, 0, 0),  // 87
    design_record(0, "Button", "", kCheck, {556, 542, 20, 20}, 18789, 2, 0, 0),  // 88
    design_record(0, "Edit", "", kNumber, {576, 540, 120, 25}, 18790, 2, 0, 0),  // 89
    design_record(0, "Static", "/f %", kLabel, {702, 542, 35, 25}, 18791, 2, 0, 0),  // 90
    design_record(0, "Static", "30xF to 40xF", kLabel, {385, 582, 165, 25}, 18792, 2, 0, 0),  // 91
    design_record(0, "Button", "", kCheck, {556, 582, 20, 20}, 18793, 2, 0, 0),  // 92
    design_record(0, "Edit", "", kNumber, {576, 580, 120, 25}, 18794, 2, 0, 0),  // 93
    design_record(0, "Static", "/f %", kLabel, {702, 582, 35, 25}, 18795, 2, 0, 0),  // 94
    design_record(0, "Button", "Harmonics and Interharmonics (Section 8.2.3)", kGroup, {6, 130, 738, 495}, 18796, 3, 0, 0),  // 95
    design_record(0, "Button", "Frequencies between harmonic Frequencies  (Table 4a, 4b and 10)", kGroup, {12, 155, 726, 170}, 18797, 3, 0, 0),  // 96
    design_record(0, "Static", "Test levels as a percentage of Nominal Voltage", kCentre, {30, 175, 690, 25}, 18798, 2, 0, 0),  // 97
    design_record(0, "Static", ".33xF to 2xF", kLabel, {30, 207, 165, 25}, 18799, 2, 0, 0),  // 98
    design_record(0, "Button", "", kCheck, {201, 207, 20, 20}, 18800, 2, 0, 0),  // 99
    design_record(0, "Edit", "", kNumber, {221, 205, 130, 25}, 18801, 2, 0, 0),  // 100
    design_record(0, "Static", "%", kLabel, {357, 207, 25, 25}, 18802, 2, 0, 0),  // 101
    design_record(0, "Static", "2xF to 10xF", kLabel, {30, 247, 165, 25}, 18803, 2, 0, 0),  // 102
    design_record(0, "Button", "", kCheck, {201, 247, 20, 20}, 18804, 2, 0, 0),  // 103
    design_record(0, "Edit", "", kNumber, {221, 245, 130, 25}, 18805, 2, 0, 0),  // 104
    design_record(0, "Static", "%", kLabel, {357, 247, 25, 25}, 18806, 2, 0, 0),  // 105
    design_record(0, "Static", "10xF to 15xF", kLabel, {30, 287, 165, 25}, 18807, 2, 0, 0),  // 106
    design_record(0, "Button", "", kCheck, {201, 287, 20, 20}, 18808, 2, 0, 0),  // 107
    design_record(0, "Edit", "", kNumber, {221, 285, 130, 25}, 18809, 2, 0, 0),  // 108
    design_record(0, "Static", "%", kLabel, {357, 287, 25, 25}, 18810, 2, 0, 0),  // 109
    design_record(0, "Static", "15xF to 20xF", kLabel, {385, 207, 165, 25}, 18811, 2, 0, 0),  // 110
    design_record(0, "Button", "", kCheck, {556, 207, 20, 20}, 18812, 2, 0, 0),  // 111
    design_record(0, "Edit", "", kNumber, {576, 205, 130, 25}, 18813, 2, 0, 0),  // 112
    design_record(0, "Static", "%", kLabel, {712, 207, 25, 25}, 18814, 2, 0, 0),  // 113
    design_record(0, "Static", "20xF to 40xF", kLabel, {385, 247, 177, 25}, 18815, 2, 0, 0),  // 114
    design_record(0, "Button", "", kCheck, {556, 247, 20, 20}, 18816, 2, 0, 0),  // 115
    design_record(0, "Edit", "", kNumber, {576, 245, 130, 25}, 18817, 2, 0, 0),  // 116
    design_record(0, "Static", "%", kLabel, {712, 247, 25, 25}, 18818, 2, 0, 0),  // 117
    design_record(0, "Button", "Harmonics Test Levels (Table 1, 2 and 3)", kGroup, {12, 330, 726, 285}, 18819, 3, 0, 0),  // 118
    design_record(0, "Static", "Test levels as a percentage of Nominal Voltage", kCentre, {30, 350, 690, 25}, 18820, 2, 0, 0),  // 119
    design_record(0, "Static", "H 5", kLabel, {30, 387, 40, 25}, 18833, 2, 0, 0),  // 120
    design_record(0, "Button", "", kCheck, {76, 387, 20, 20}, 18834, 2, 0, 0),  // 121
    design_record(0, "Edit", "", kNumber, {101, 385, 60, 25}, 18835, 2, 0, 0),  // 122
    design_record(0, "Static", "%", kLabel, {167, 387, 25, 25}, 18836, 2, 0, 0),  // 123
    design_record(0, "Static", "H 7", kLabel, {30, 417, 40, 25}, 18841, 2, 0, 0),  // 124
    design_record(0, "Button", "", kCheck, {76, 417, 20, 20}, 18842, 2, 0, 0),  // 125
    design_record(0, "Edit", "", kNumber, {101, 415, 60, 25}, 18843, 2, 0, 0),  // 126
    design_record(0, "Static", "%", kLabel, {167, 417, 25, 25}, 18844, 2, 0, 0),  // 127
    design_record(0, "Static", "H 11", kLabel, {30, 447, 40, 25}, 18857, 2, 0, 0),  // 128
    design_record(0, "Button", "", kCheck, {76, 447, 20, 20}, 18858, 2, 0, 0),  // 129
    design_record(0, "Edit", "", kNumber, {101, 445, 60, 25}, 18859, 2, 0, 0),  // 130
    design_record(0, "Static", "%", kLabel, {167, 447, 25, 25}, 18860, 2, 0, 0),  // 131
    design_record(0, "Static", "H 13", kLabel, {30, 477, 40, 25}, 18865, 2, 0, 0),  // 132
    design_record(0, "Button", "", kCheck, {76, 477, 20, 20}, 18866, 2, 0, 0),  // 133
    design_record(0, "Edit", "", kNumber, {101, 475, 60, 25}, 18867, 2, 0, 0),  // 134
    design_record(0, "Static", "%", kLabel, {167, 477, 25, 25}, 18868, 2, 0, 0),  // 135
    design_record(0, "Static", "H 17", kLabel, {30, 507, 40, 25}, 18873, 2, 0, 0),  // 136
    design_record(0, "Button", "", kCheck, {76, 507, 20, 20}, 18874, 2, 0, 0),  // 137
    design_record(0, "Edit", "", kNumber, {101, 505, 60, 25}, 18875, 2, 0, 0),  // 138
    design_record(0, "Static", "%", kLabel, {167, 507, 25, 25}, 18876, 2, 0, 0),  // 139
    design_record(0, "Static", "H 19", kLabel, {30, 537, 40, 25}, 18877, 2, 0, 0),  // 140
    design_record(0, "Button", "", kCheck, {76, 537, 20, 20}, 18878, 2, 0, 0),  // 141
    design_record(0, "Edit", "", kNumber, {101, 535, 60, 25}, 18879, 2, 0, 0),  // 142
    design_record(0, "Static", "%", kLabel, {167, 537, 25, 25}, 18880, 2, 0, 0),  // 143
    design_record(0, "Static", "H 23", kLabel, {30, 567, 40, 25}, 18885, 2, 0, 0),  // 144
    design_record(0, "Button", "", kCheck, {76, 567, 20, 20}, 18886, 2, 0, 0),  // 145
    design_record(0, "Edit", "", kNumber, {101, 565, 60, 25}, 18887, 2, 0, 0),  // 146
    design_record(0, "Static", "%", kLabel, {167, 567, 25, 25}, 18888, 2, 0, 0),  // 147
    design_record(0, "Static", "H 25", kLabel, {210, 387, 40, 25}, 18889, 2, 0, 0),  // 148
    design_record(0, "Button", "", kCheck, {256, 387, 20, 20}, 18890, 2, 0, 0),  // 149
    design_record(0, "Edit", "", kNumber, {281, 385, 60, 25}, 18891, 2, 0, 0),  // 150
    design_record(0, "Static", "%", kLabel, {347, 387, 25, 25}, 18892, 2, 0, 0),  // 151
    design_record(0, "Static", "H 29", kLabel, {210, 417, 40, 25}, 18897, 2, 0, 0),  // 152
    design_record(0, "Button", "", kCheck, {256, 417, 20, 20}, 18898, 2, 0, 0),  // 153
    design_record(0, "Edit", "", kNumber, {281, 415, 60, 25}, 18899, 2, 0, 0),  // 154
    design_record(0, "Static", "%", kLabel, {347, 417, 25, 25}, 18900, 2, 0, 0),  // 155
    design_record(0, "Static", "H 31", kLabel, {210, 447, 40, 25}, 18901, 2, 0, 0),  // 156
    design_record(0, "Button", "", kCheck, {256, 447, 20, 20}, 18902, 2, 0, 0),  // 157
    design_record(0, "Edit", "", kNumber, {281, 445, 60, 25}, 18903, 2, 0, 0),  // 158
    design_record(0, "Static", "%", kLabel, {347, 447, 25, 25}, 18904, 2, 0, 0),  // 159
    design_record(0, "Static", "H 35", kLabel, {210, 477, 40, 25}, 18909, 2, 0, 0),  // 160
    design_record(0, "Button", "", kCheck, {256, 477, 20, 20}, 18910, 2, 0, 0),  // 161
    design_record(0, "Edit", "", kNumber, {281, 475, 60, 25}, 18911, 2, 0, 0),  // 162
    design_record(0, "Static", "%", kLabel, {347, 477, 25, 25}, 18912, 2, 0, 0),  // 163
    design_record(0, "Static", "H 37", kLabel, {210, 507, 40, 25}, 18913, 2, 0, 0),  // 164
    design_record(0, "Button", "", kCheck, {256, 507, 20, 20}, 18914, 2, 0, 0),  // 165
    design_record(0, "Edit", "", kNumber, {281, 505, 60, 25}, 18915, 2, 0, 0),  // 166
    design_record(0, "Static", "%", kLabel, {347, 507, 25, 25}, 18916, 2, 0, 0),  // 167
    design_record(0, "Static", "H 3", kLabel, {390, 387, 40, 25}, 18825, 2, 0, 0),  // 168
    design_record(0, "Button", "", kCheck, {436, 387, 20, 20}, 18826, 2, 0, 0),  // 169
    design_record(0, "Edit", "", kNumber, {461, 385, 60, 25}, 18827, 2, 0, 0),  // 170
    design_record(0, "Static", "%", kLabel, {527, 387, 25, 25}, 18828, 2, 0, 0),  // 171
    design_record(0, "Static", "H 9", kLabel, {390, 417, 40, 25}, 18849, 2, 0, 0),  // 172
    design_record(0, "Button", "", kCheck, {436, 417, 20, 20}, 18850, 2, 0, 0),  // 173
    design_record(0, "Edit", "", kNumber, {461, 415, 60, 25}, 18851, 2, 0, 0),  // 174
    design_record(0, "Static", "%", kLabel, {527, 417, 25, 25}, 18852, 2, 0, 0),  // 175
    design_record(0, "Static", "H 15", kLabel, {390, 447, 40, 25}, 18869, 2, 0, 0),  // 176
    design_record(0, "Button", "", kCheck, {436, 447, 20, 20}, 18870, 2, 0, 0),  // 177
    design_record(0, "Edit", "", kNumber, {461, 445, 60, 25}, 18871, 2, 0, 0),  // 178
    design_record(0, "Static", "%", kLabel, {527, 447, 25, 25}, 18872, 2, 0, 0),  // 179
    design_record(0, "Static", "H 21", kLabel, {390, 477, 40, 25}, 18881, 2, 0, 0),  // 180
    design_record(0, "Button", "", kCheck, {436, 477, 20, 20}, 18882, 2, 0, 0),  // 181
    design_record(0, "Edit", "", kNumber, {461, 475, 60, 25}, 18883, 2, 0, 0),  // 182
    design_record(0, "Static", "%", kLabel, {527, 477, 25, 25}, 18884, 2, 0, 0),  // 183
    design_record(0, "Static", "H 27", kLabel, {390, 507, 40, 25}, 18893, 2, 0, 0),  // 184
    design_record(0, "Button", "", kCheck, {436, 507, 20, 20}, 18894, 2, 0, 0),  // 185
    design_record(0, "Edit", "", kNumber, {461, 505, 60, 25}, 18895, 2, 0, 0),  // 186
    design_record(0, "Static", "%", kLabel, {527, 507, 25, 25}, 18896, 2, 0, 0),  // 187
    design_record(0, "Static", "H 33", kLabel, {390, 537, 40, 25}, 18905, 2, 0, 0),  // 188
    design_record(0, "Button", "", kCheck, {436, 537, 20, 20}, 18906, 2, 0, 0),  // 189
    design_record(0, "Edit", "", kNumber, {461, 535, 60, 25}, 18907, 2, 0, 0),  // 190
    design_record(0, "Static", "%", kLabel, {527, 537, 25, 25}, 18908, 2, 0, 0),  // 191
    design_record(0, "Static", "H 39", kLabel, {390, 567, 40, 25}, 18917, 2, 0, 0),  // 192
    design_record(0, "Button", "", kCheck, {436, 567, 20, 20}, 18918, 2, 0, 0),  // 193
    design_record(0, "Edit", "", kNumber, {461, 565, 60, 25}, 18919, 2, 0, 0),  // 194
    design_record(0, "Static", "%", kLabel, {527, 567, 25, 25}, 18920, 2, 0, 0),  // 195
    design_record(0, "Static", "H 2", kLabel, {570, 387, 40, 25}, 18821, 2, 0, 0),  // 196
    design_record(0, "Button", "", kCheck, {616, 387, 20, 20}, 18822, 2, 0, 0),  // 197
    design_record(0, "Edit", "", kNumber, {641, 385, 60, 25}, 18823, 2, 0, 0),  // 198
    design_record(0, "Static", "%", kLabel, {707, 387, 25, 25}, 18824, 2, 0, 0),  // 199
    design_record(0, "Static", "H 4", kLabel, {570, 417, 40, 25}, 18829, 2, 0, 0),  // 200
    design_record(0, "Button", "", kCheck, {616, 417, 20, 20}, 18830, 2, 0, 0),  // 201
    design_record(0, "Edit", "", kNumber, {641, 415, 60, 25}, 18831, 2, 0, 0),  // 202
    design_record(0, "Static", "%", kLabel, {707, 417, 25, 25}, 18832, 2, 0, 0),  // 203
    design_record(0, "Static", "H 6", kLabel, {570, 447, 40, 25}, 18837, 2, 0, 0),  // 204
    design_record(0, "Button", "", kCheck, {616, 447, 20, 20}, 18838, 2, 0, 0),  // 205
    design_record(0, "Edit", "", kNumber, {641, 445, 60, 25}, 18839, 2, 0, 0),  // 206
    design_record(0, "Static", "%", kLabel, {707, 447, 25, 25}, 18840, 2, 0, 0),  // 207
    design_record(0, "Static", "H 8", kLabel, {570, 477, 40, 25}, 18845, 2, 0, 0),  // 208
    design_record(0, "Button", "", kCheck, {616, 477, 20, 20}, 18846, 2, 0, 0),  // 209
    design_record(0, "Edit", "", kNumber, {641, 475, 60, 25}, 18847, 2, 0, 0),  // 210
    design_record(0, "Static", "%", kLabel, {707, 477, 25, 25}, 18848, 2, 0, 0),  // 211
    design_record(0, "Static", "H 10", kLabel, {570, 507, 40, 25}, 18853, 2, 0, 0),  // 212
    design_record(0, "Button", "", kCheck, {616, 507, 20, 20}, 18854, 2, 0, 0),  // 213
    design_record(0, "Edit", "", kNumber, {641, 505, 60, 25}, 18855, 2, 0, 0),  // 214
    design_record(0, "Static", "%", kLabel, {707, 507, 25, 25}, 18856, 2, 0, 0),  // 215
    design_record(0, "Static", "Even H 12-40", kLabel, {560, 537, 55, 50}, 18861, 2, 0, 0),  // 216
    design_record(0, "Button", "", kCheck, {606, 547, 20, 20}, 18862, 2, 0, 0),  // 217
    design_record(0, "Edit", "", kNumber, {631, 545, 60, 25}, 18863, 2, 0, 0),  // 218
    design_record(0, "Static", "%", kLabel, {697, 547, 25, 25}, 18864, 2, 0, 0),  // 219
    design_record(0, "Button", "Save Setup", kPush, {306, 635, 130, 30}, 18921, 2, 0, 0),  // 220
    design_record(0, "Static", "Frequency:", kCentre, {56, 78, 150, 30}, 18922, 4, 0, 1),  // 221
    design_record(0, "Static", "50hz", kRight, {206, 78, 100, 30}, 18923, 4, 0, 1),  // 222
    design_record(0, "Static", "Nominal Voltage:", kCentre, {406, 78, 150, 30}, 18924, 4, 0, 1),  // 223
    design_record(0, "Static", "240v", kRight, {556, 78, 100, 30}, 18925, 4, 0, 1),  // 224
    design_record(0, "Static", "Test Class 1", kCentre, {6, 105, 738, 30}, 18926, 4, 0, 1),  // 225
    design_record(0, "Button", "Start Source", kPush, {236, 140, 120, 30}, 18949, 2, 0, 1),  // 226
    design_record(0, "Static", "ON", kIndicator, {361, 140, 40, 30}, 18951, 2, 0, 1),  // 227
    design_record(0, "Button", "Stop Source", kPush, {406, 140, 120, 30}, 18953, 2, 0, 1),  // 228
    design_record(0, "Button", "", kGroup, {18, 180, 708, 300}, 18927, 2, 0, 0),  // 229
    design_record(0, "Static", "Test", kLabel, {58, 205, 280, 24}, 18928, 5, 0, 0),  // 230
    design_record(0, "Static", "Status", kLabel, {354, 205, 150, 24}, 18929, 5, 0, 0),  // 231
    design_record(0, "Static", "      Harmonic Combination", kLabel, {58, 260, 280, 24}, 18930, 2, 0, 0),  // 232
    design_record(0, "Static", "Pending...", kLabel, {354, 260, 150, 24}, 18931, 2, 0, 0),  // 233
    design_record(0, "Button", "Test Now", kButton, {510, 260, 100, 24}, 18932, 3, 0, 0),  // 234
    design_record(0, "Button", "Reset", kButton, {616, 260, 80, 24}, 18933, 3, 0, 0),  // 235
    design_record(0, "Static", "      Sweep in Frequencies", kLabel, {58, 305, 280, 24}, 18934, 2, 0, 0),  // 236
    design_record(0, "Static", "Pending...", kLabel, {354, 305, 150, 24}, 18935, 2, 0, 0),  // 237
    design_record(0, "Button", "Test Now", kButton, {510, 305, 100, 24}, 18936, 3, 0, 0),  // 238
    design_record(0, "Button", "Reset", kButton, {616, 305, 80, 24}, 18937, 3, 0, 0),  // 239
    design_record(0, "Static", "      Individual Harmonics", kLabel, {58, 350, 280, 24}, 18938, 2, 0, 0),  // 240
    design_record(0, "Static", "Pending...", kLabel, {354, 350, 150, 24}, 18939, 2, 0, 0),  // 241
    design_record(0, "Button", "Test Now", kButton, {510, 350, 100, 24}, 18940, 3, 0, 0),  // 242
    design_record(0, "Button", "Reset", kButton, {616, 350, 80, 24}, 18941, 3, 0, 0),  // 243
    design_record(0, "Static", "      Meister Curve", kLabel, {58, 395, 280, 24}, 18942, 2, 0, 0),  // 244
    design_record(0, "Static", "Pending...", kLabel, {354, 395, 150, 24}, 18943, 2, 0, 0),  // 245
    design_record(0, "Button", "Test Now", kButton, {510, 395, 100, 24}, 18944, 3, 0, 0),  // 246
    design_record(0, "Button", "Reset", kButton, {616, 395, 80, 24}, 18945, 3, 0, 0),  // 247
    design_record(0, "Button", "Export", kPush, {546, 635, 130, 30}, 18946, 2, 0, 0),  // 248
    design_record(0, "Button", "", kGroup, {12, 180, 726, 440}, 18947, 2, 0, 0),  // 249
    design_record(0, "Static", "Testing", kCentre, {155, 195, 450, 30}, 18948, 5, 0, 1),  // 250
    design_record(0, "Static", "Source turned on", kCentre, {205, 265, 350, 20}, 18952, 2, 0, 1),  // 251
    design_record(0, "Button", "Begin test 1", kPush, {46, 300, 180, 30}, 18954, 2, 0, 1),  // 252
    design_record(0, "Static", "Ready", kCentre, {30, 340, 210, 25}, 18955, 2, 0, 1),  // 253
    design_record(0, "Static", "Triggered", kCentre, {30, 375, 210, 25}, 18956, 2, 0, 1),  // 254
    design_record(0, "Static", "Complete", kCentre, {30, 410, 210, 25}, 18957, 2, 0, 1),  // 255
    design_record(0, "Button", "Begin test 2", kPush, {526, 300, 180, 30}, 18958, 2, 0, 1),  // 256
    design_record(0, "Static", "Waiting", kCentre, {511, 340, 210, 25}, 18959, 2, 0, 1),  // 257
    design_record(0, "Static", "Triggered", kCentre, {511, 375, 210, 25}, 18960, 2, 0, 1),  // 258
    design_record(0, "Static", "Complete", kCentre, {511, 410, 210, 25}, 18961, 2, 0, 1),  // 259
    design_record(0, "Static", "Title", kCentre, {256, 285, 238, 50}, 18962, 3, 0, 1),  // 260
    design_record(0, "Static", "Time Remaining:", kCentre, {270, 340, 210, 25}, 18963, 2, 0, 1),  // 261
    design_record(0, "Static", "", kCentre, {270, 375, 210, 25}, 18964, 2, 0, 1),  // 262
    design_record(0, "Static", "Time Remaining:", kCentre, {270, 410, 210, 25}, 18965, 2, 0, 1),  // 263
    design_record(0, "Static", "", kCentre, {270, 445, 210, 25}, 18966, 2, 0, 1),  // 264
    design_record(0, "Static", "Result:", kRight, {50, 479, 80, 25}, 18967, 2, 0, 1),  // 265
    design_record(0, "Combobox", "", kListDisabled, {136, 475, 200, 25}, 18968, 2, 0, 0),  // 266
    design_record(0, "Static", "Notes:", kRight, {50, 512, 80, 25}, 18969, 2, 0, 1),  // 267
    design_record(0, "Edit", "", kStageNotes, {136, 510, 500, 100}, 18970, 2, 0, 0),  // 268
};
