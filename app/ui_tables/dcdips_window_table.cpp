// Control table of the DC dips window: three pages (Setup, Schedule, Testing), all created at
// once; the window shows the rows of its current page. Row order is the Tab order and the group
// frames' ranges count rows.
#include "app/ui_tables/immunity_control_styles.h"
#include "app/window_records.h"

using namespace immunity_styles;

namespace {
// The style for two buttons in the table, Add in row 15 and Remove in row 23. These belong to the
// first schedule line at y 185, while the nine lines below it use kPush for the same two buttons.
// WS_DISABLED makes Windows create the button greyed, and it takes no mouse or keyboard input
// until it is enabled. The word holds neither WS_VISIBLE nor WS_TABSTOP. Keep these rows on this
// style if the lines are ever generated by a loop, because a uniform style would make the first
// line's buttons clickable like the others.
constexpr DWORD kButtonDisabled = WS_CHILD | WS_DISABLED | BS_PUSHBUTTON;
// Only row 175, Manual, takes this style. WS_GROUP opens a radio group that runs through the
// following siblings in creation order until another control carries WS_GROUP, so it has to sit on
// whichever choice comes first in the table. If Automatic were moved above Manual without swapping
// the two styles, Automatic would fall outside the group that Manual opens, and checking one would
// no longer clear the other. BS_AUTORADIOBUTTON makes Windows do that clearing itself, with no
// code in the click handler.
constexpr DWORD kFirstRadio = WS_CHILD | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON;
// For the later choices of a radio group, here just row 176, Automatic. The missing WS_GROUP is
// what matters: it keeps the button in the group opened by the row before it, so the two choices
// exclude each other. Adding WS_GROUP here would split the pair and let both be checked at once.
// The unnamed namespace keeps the constant private to this source file, which is why the other
// window tables can use the same name for different bits. The name must not also be defined in
// immunity_styles, or its unqualified use below becomes ambiguous.
constexpr DWORD kRadio = WS_CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON;
} // namespace

// Two blocks follow a fixed stride. Setup line k (0 to 9) starts at row 15+9k, number 18415+9k and
// y 185+45k, so the last starts at row 96, 18496, y 590. Schedule line k (0 to 15) starts at row
// 107+4k and y 140+30k, but its numbers run by column: 18505+k, 18521+k, 18537+k, 18553+k. A
// seventeenth line would reuse 18521. Elsewhere numbers don't follow row order: row 7 has 18587.
// Some rows share a place, such as 178-181 and 182-187, so they can't be shown together. Surplus
// rows fail to compile; missing ones leave empty records.
WindowRecord g_dcdips_controls[DCDIPS_CONTROL_COUNT] = {
    design_record(0, "Static", "IEC61000-4-34:\nVoltage Dips, Interruption and \nImmunity Testing (>16A)", kCentre, {6, 0, 740, 40}, 18401, 3, 0, 1),  // 0
    design_record(0, "Static", "Setup", kCentre, {6, 40, 740, 35}, 18402, 13, 0, 1),  // 1
    design_record(0, "Static", "DC Voltage:", kCentre, {271, 80, 105, 30}, 18405, 4, 0, 1),  // 2
    design_record(0, "Static", "", kRight, {376, 80, 80, 30}, 18406, 4, 0, 1),  // 3
    design_record(0, "Static", "V", kCentre, {456, 80, 20, 30}, 18407, 4, 0, 1),  // 4
    design_record(0, "Button", "Previous", kPush, {66, 635, 130, 30}, 18404, 2, 0, 0),  // 5
    design_record(0, "Button", "Next", kPush, {546, 635, 130, 30}, 18403, 2, 0, 0),  // 6
    design_record(0, "Button", "Start Source", kPush, {236, 105, 120, 25}, 18587, 2, 0, 1),  // 7
    design_record(0, "Static", "ON", kIndicator, {361, 105, 40, 25}, 18589, 2, 0, 1),  // 8
    design_record(0, "Button", "Stop Source", kPush, {406, 105, 120, 25}, 18591, 2, 0, 1),  // 9
    design_record(0, "Edit", "", kNumber, {382, 80, 68, 30}, 18408, 4, 0, 1),  // 10
    design_record(0, "Button", "", kGroup, {12, 135, 726, 485}, 18411, 2, 0, 0),  // 11
    design_record(0, "Static", "Type", kLabel, {24, 140, 150, 30}, 18412, 5, 0, 1),  // 12
    design_record(0, "Static", "Test Level", kLabel, {245, 140, 150, 30}, 18413, 5, 0, 1),  // 13
    design_record(0, "Static", "Duration (seconds)", kLabel, {516, 140, 200, 30}, 18414, 5, 0, 1),  // 14
    design_record(0, "Button", "Add", kButtonDisabled, {24, 185, 80, 25}, 18415, 2, 0, 1),  // 15
    design_record(0, "Combobox", "", kList, {24, 185, 150, 25}, 18416, 2, 0, 1),  // 16
    design_record(0, "Edit", "", kNumber, {245, 185, 60, 25}, 18417, 2, 0, 1),  // 17
    design_record(0, "Static", "%    to", kLabel, {306, 187, 50, 25}, 18418, 2, 0, 1),  // 18
    design_record(0, "Edit", "", kNumber, {365, 185, 60, 25}, 18419, 2, 0, 1),  // 19
    design_record(0, "Static", "%", kLabel, {426, 187, 50, 25}, 18420, 2, 0, 1),  // 20
    design_record(0, "Edit", "", kNumber, {516, 185, 80, 25}, 18421, 2, 0, 1),  // 21
    design_record(0, "Static", "s", kLabel, {597, 187, 50, 25}, 18422, 2, 0, 1),  // 22
    design_record(0, "Button", "Remove", kButtonDisabled, {639, 185, 80, 25}, 18423, 2, 0, 1),  // 23
    design_record(0, "Button", "Add", kPush, {24, 230, 80, 25}, 18424, 2, 0, 1),  // 24
    design_record(0, "Combobox", "", kList, {24, 230, 150, 25}, 18425, 2, 0, 1),  // 25
    design_record(0, "Edit", "", kNumber, {245, 230, 60, 25}, 18426, 2, 0, 1),  // 26
    design_record(0, "Static", "%    to", kLabel, {306, 232, 50, 25}, 18427, 2, 0, 1),  // 27
    design_record(0, "Edit", "", kNumber, {365, 230, 60, 25}, 18428, 2, 0, 1),  // 28
    design_record(0, "Static", "%", kLabel, {426, 232, 50, 25}, 18429, 2, 0, 1),  // 29
    design_record(0, "Edit", "", kNumber, {516, 230, 80, 25}, 18430, 2, 0, 1),  // 30
    design_record(0, "Static", "s", kLabel, {597, 232, 50, 25}, 18431, 2, 0, 1),  // 31
    design_record(0, "Button", "Remove", kPush, {639, 230, 80, 25}, 18432, 2, 0, 1),  // 32
    design_record(0, "Button", "Add", kPush, {24, 275, 80, 25}, 18433, 2, 0, 1),  // 33
    design_record(0, "Combobox", "", kList, {24, 275, 150, 25}, 18434, 2, 0, 1),  // 34
    design_record(0, "Edit", "", kNumber, {245, 275, 60, 25}, 18435, 2, 0, 1),  // 35
    design_record(0, "Static", "%    to", kLabel, {306, 277, 50, 25}, 18436, 2, 0, 1),  // 36
    design_record(0, "Edit", "", kNumber, {365, 275, 60, 25}, 18437, 2, 0, 1),  // 37
    design_record(0, "Static", "%", kLabel, {426, 277, 50, 25}, 18438, 2, 0, 1),  // 38
    design_record(0, "Edit", "", kNumber, {516, 275, 80, 25}, 18439, 2, 0, 1),  // 39
    design_record(0, "Static", "s", kLabel, {597, 277, 50, 25}, 18440, 2, 0, 1),  // 40
    design_record(0, "Button", "Remove", kPush, {639, 275, 80, 25}, 18441, 2, 0, 1),  // 41
    design_record(0, "Button", "Add", kPush, {24, 320, 80, 25}, 18442, 2, 0, 1),  // 42
    design_record(0, "Combobox", "", kList, {24, 320, 150, 25}, 18443, 2, 0, 1),  // 43
    design_record(0, "Edit", "", kNumber, {245, 320, 60, 25}, 18444, 2, 0, 1),  // 44
    design_record(0, "Static", "%    to", kLabel, {306, 322, 50, 25}, 18445, 2, 0, 1),  // 45
    design_record(0, "Edit", "", kNumber, {365, 320, 60, 25}, 18446, 2, 0, 1),  // 46
    design_record(0, "Static", "%", kLabel, {426, 322, 50, 25}, 18447, 2, 0, 1),  // 47
    design_record(0, "Edit", "", kNumber, {516, 320, 80, 25}, 18448, 2, 0, 1),  // 48
    design_record(0, "Static", "s", kLabel, {597, 322, 50, 25}, 18449, 2, 0, 1),  // 49
    design_record(0, "Button", "Remove", kPush, {639, 320, 80, 25}, 18450, 2, 0, 1),  // 50
    design_record(0, "Button", "Add", kPush, {24, 365, 80, 25}, 18451, 2, 0, 1),  // 51
    design_record(0, "Combobox", "", kList, {24, 365, 150, 25}, 18452, 2, 0, 1),  // 52
    design_record(0, "Edit", "", kNumber, {245, 365, 60, 25}, 18453, 2, 0, 1),  // 53
    design_record(0, "Static", "%    to", kLabel, {306, 367, 50, 25}, 18454, 2, 0, 1),  // 54
    design_record(0, "Edit", "", kNumber, {365, 365, 60, 25}, 18455, 2, 0, 1),  // 55
    design_record(0, "Static", "%", kLabel, {426, 367, 50, 25}, 18456, 2, 0, 1),  // 56
    design_record(0, "Edit", "", kNumber, {516, 365, 80, 25}, 18457, 2, 0, 1),  // 57
    design_record(0, "Static", "s", kLabel, {597, 367, 50, 25}, 18458, 2, 0, 1),  // 58
    design_record(0, "Button", "Remove", kPush, {639, 365, 80, 25}, 18459, 2, 0, 1),  // 59
    design_record(0, "Button", "Add", kPush, {24, 410, 80, 25}, 18460, 2, 0, 1),  // 60
    design_record(0, "Combobox", "", kList, {24, 410, 150, 25}, 18461, 2, 0, 1),  // 61
    design_record(0, "Edit", "", kNumber, {245, 410, 60, 25}, 18462, 2, 0, 1),  // 62
    design_record(0, "Static", "%    to", kLabel, {306, 412, 50, 25}, 18463, 2, 0, 1),  // 63
    design_record(0, "Edit", "", kNumber, {365, 410, 60, 25}, 18464, 2, 0, 1),  // 64
    design_record(0, "Static", "%", kLabel, {426, 412, 50, 25}, 18465, 2, 0, 1),  // 65
    design_record(0, "Edit", "", kNumber, {516, 410, 80, 25}, 18466, 2, 0, 1),  // 66
    design_record(0, "Static", "s", kLabel, {597, 412, 50, 25}, 18467, 2, 0, 1),  // 67
    design_record(0, "Button", "Remove", kPush, {639, 410, 80, 25}, 18468, 2, 0, 1),  // 68
    design_record(0, "Button", "Add", kPush, {24, 455, 80, 25}, 18469, 2, 0, 1),  // 69
    design_record(0, "Combobox", "", kList, {24, 455, 150, 25}, 18470, 2, 0, 1),  // 70
    design_record(0, "Edit", "", kNumber, {245, 455, 60, 25}, 18471, 2, 0, 1),  // 71
    design_record(0, "Static", "%    to", kLabel, {306, 457, 50, 25}, 18472, 2, 0, 1),  // 72
    design_record(0, "Edit", "", kNumber, {365, 455, 60, 25}, 18473, 2, 0, 1),  // 73
    design_record(0, "Static", "%", kLabel, {426, 457, 50, 25}, 18474, 2, 0, 1),  // 74
    design_record(0, "Edit", "", kNumber, {516, 455, 80, 25}, 18475, 2, 0, 1),  // 75
    design_record(0, "Static", "s", kLabel, {597, 457, 50, 25}, 18476, 2, 0, 1),  // 76
    design_record(0, "Button", "Remove", kPush, {639, 455, 80, 25}, 18477, 2, 0, 1),  // 77
    design_record(0, "Button", "Add", kPush, {24, 500, 80, 25}, 18478, 2, 0, 1),  // 78
    design_record(0, "Combobox", "", kList, {24, 500, 150, 25}, 18479, 2, 0, 1),  // 79
    design_record(0, "Edit", "", kNumber, {245, 500, 60, 25}, 18480, 2, 0, 1),  // 80
    design_record(0, "Static", "%    to", kLabel, {306, 502, 50, 25}, 18481, 2, 0, 1),  // 81
    design_record(0, "Edit", "", kNumber, {365, 500, 60, 25}, 18482, 2, 0, 1),  // 82
    design_record(0, "Static", "%", kLabel, {426, 502, 50, 25}, 18483, 2, 0, 1),  // 83
    design_record(0, "Edit", "", kNumber, {516, 500, 80, 25}, 18484, 2, 0, 1),  // 84
    design_record(0, "Static", "s", kLabel, {597, 502, 50, 25}, 18485, 2, 0, 1),  // 85
    design_record(0, "Button", "Remove", kPush, {639, 500, 80, 25}, 18486, 2, 0, 1),  // 86
    design_record(0, "Button", "Add", kPush, {24, 545, 80, 25}, 18487, 2, 0, 1),  // 87
    design_record(0, "Combobox", "", kList, {24, 545, 150, 25}, 18488, 2, 0, 1),  // 88
    design_record(0, "Edit", "", kNumber, {245, 545, 60, 25}, 18489, 2, 0, 1),  // 89
    design_record(0, "Static", "%    to", kLabel, {306, 547, 50, 25}, 18490, 2, 0, 1),  // 90
    design_record(0, "Edit", "", kNumber, {365, 545, 60, 25}, 18491, 2, 0, 1),  // 91
    design_record(0, "Static", "%", kLabel, {426, 547, 50, 25}, 18492, 2, 0, 1),  // 92
    design_record(0, "Edit", "", kNumber, {516, 545, 80, 25}, 18493, 2, 0, 1),  // 93
    design_record(0, "Static", "s", kLabel, {597, 547, 50, 25}, 18494, 2, 0, 1),  // 94
    design_record(0, "Button", "Remove", kPush, {639, 545, 80, 25}, 18495, 2, 0, 1),  // 95
    design_record(0, "Button", "Add", kPush, {24, 590, 80, 25}, 18496, 2, 0, 1),  // 96
    design_record(0, "Combobox", "", kList, {24, 590, 150, 25}, 18497, 2, 0, 1),  // 97
    design_record(0, "Edit", "", kNumber, {245, 590, 60, 25}, 18498, 2, 0, 1),  // 98
    design_record(0, "Static", "%    to", kLabel, {306, 592, 50, 25}, 18499, 2, 0, 1),  // 99
    design_record(0, "Edit", "", kNumber, {365, 590, 60, 25}, 18500, 2, 0, 1),  // 100
    design_record(0, "Static", "%", kLabel, {426, 592, 50, 25}, 18501, 2, 0, 1),  // 101
    design_record(0, "Edit", "", kNumber, {516, 590, 80, 25}, 18502, 2, 0, 1),  // 102
    design_record(0, "Static", "s", kLabel, {597, 592, 50, 25}, 18503, 2, 0, 1),  // 103
    design_record(0, "Button", "Remove", kPush, {639, 590, 80, 25}, 18504, 2, 0, 1),  // 104
    design_record(0, "Button", "Save Setup", kPush, {226, 635, 130, 30}, 18409, 2, 0, 0),  // 105
    design_record(0, "Button", "Load Setup", kPush, {386, 635, 130, 30}, 18410, 2, 0, 0),  // 106
    design_record(0, "Static", "0% 1", kLabel, {58, 140, 330, 24}, 18505, 3, 0, 0),  // 107
    design_record(0, "Static", "Status", kLabel, {404, 140, 100, 24}, 18521, 3, 0, 0),  // 108
    design_record(0, "Button", "Test Now", kButton, {510, 140, 100, 24}, 18537, 3, 0, 0),  // 109
    design_record(0, "Button", "Reset", kButton, {616, 140, 80, 24}, 18553, 3, 0, 0),  // 110
    design_record(0, "Static", "0% 2", kLabel, {58, 170, 330, 24}, 18506, 3, 0, 0),  // 111
    design_record(0, "Static", "Status", kLabel, {404, 170, 100, 24}, 18522, 3, 0, 0),  // 112
    design_record(0, "Button", "Test Now", kButton, {510, 170, 100, 24}, 18538, 3, 0, 0),  // 113
    design_record(0, "Button", "Reset", kButton, {616, 170, 80, 24}, 18554, 3, 0, 0),  // 114
    design_record(0, "Static", "0% 3", kLabel, {58, 200, 330, 24}, 18507, 3, 0, 0),  // 115
    design_record(0, "Static", "Status", kLabel, {404, 200, 100, 24}, 18523, 3, 0, 0),  // 116
    design_record(0, "Button", "Test Now", kButton, {510, 200, 100, 24}, 18539, 3, 0, 0),  // 117
    design_record(0, "Button", "Reset", kButton, {616, 200, 80, 24}, 18555, 3, 0, 0),  // 118
    design_record(0, "Static", "0% 4", kLabel, {58, 230, 330, 24}, 18508, 3, 0, 0),  // 119
    design_record(0, "Static", "Status", kLabel, {404, 230, 100, 24}, 18524, 3, 0, 0),  // 120
    design_record(0, "Button", "Test Now", kButton, {510, 230, 100, 24}, 18540, 3, 0, 0),  // 121
    design_record(0, "Button", "Reset", kButton, {616, 230, 80, 24}, 18556, 3, 0, 0),  // 122
    design_record(0, "Static", "0% 5", kLabel, {58, 260, 330, 24}, 18509, 3, 0, 0),  // 123
    design_record(0, "Static", "Status", kLabel, {404, 260, 100, 24}, 18525, 3, 0, 0),  // 124
    design_record(0, "Button", "Test Now", kButton, {510, 260, 100, 24}, 18541, 3, 0, 0),  // 125
    design_record(0, "Button", "Reset", kButton, {616, 260, 80, 24}, 18557, 3, 0, 0),  // 126
    design_record(0, "Static", "0%", kLabel, {58, 290, 330, 24}, 18510, 3, 0, 0),  // 127
    design_record(0, "Static", "Status", kLabel, {404, 290, 100, 24}, 18526, 3, 0, 0),  // 128
    design_record(0, "Button", "Test Now", kButton, {510, 290, 100, 24}, 18542, 3, 0, 0),  // 129
    design_record(0, "Button", "Reset", kButton, {616, 290, 80, 24}, 18558, 3, 0, 0),  // 130
    design_record(0, "Static", "0%", kLabel, {58, 320, 330, 24}, 18511, 3, 0, 0),  // 131
    design_record(0, "Static", "Status", kLabel, {404, 320, 100, 24}, 18527, 3, 0, 0),  // 132
    design_record(0, "Button", "Test Now", kButton, {510, 320, 100, 24}, 18543, 3, 0, 0),  // 133
    design_record(0, "Button", "Reset", kButton, {616, 320, 80, 24}, 18559, 3, 0, 0),  // 134
    design_record(0, "Static", "0%", kLabel, {58, 350, 330, 24}, 18512, 3, 0, 0),  // 135
    design_record(0, "Static", "Status", kLabel, {404, 350, 100, 24}, 18528, 3, 0, 0),  // 136
    design_record(0, "Button", "Test Now", kButton, {510, 350, 100, 24}, 18544, 3, 0, 0),  // 137
    design_record(0, "Button", "Reset", kButton, {616, 350, 80, 24}, 18560, 3, 0, 0),  // 138
    design_record(0, "Static", "0%", kLabel, {58, 380, 330, 24}, 18513, 3, 0, 0),  // 139
    design_record(0, "Static", "Status", kLabel, {404, 380, 100, 24}, 18529, 3, 0, 0),  // 140
    design_record(0, "Button", "Test Now", kButton, {510, 380, 100, 24}, 18545, 3, 0, 0),  // 141
    design_record(0, "Button", "Reset", kButton, {616, 380, 80, 24}, 18561, 3, 0, 0),  // 142
    design_record(0, "Static", "0%", kLabel, {58, 410, 330, 24}, 18514, 3, 0, 0),  // 143
    design_record(0, "Static", "Status", kLabel, {404, 410, 100, 24}, 18530, 3, 0, 0),  // 144
    design_record(0, "Button", "Test Now", kButton, {510, 410, 100, 24}, 18546, 3, 0, 0),  // 145
    design_record(0, "Button", "Reset", kButton, {616, 410, 80, 24}, 18562, 3, 0, 0),  // 146
    design_record(0, "Static", "0%", kLabel, {58, 440, 330, 24}, 18515, 3, 0, 0),  // 147
    design_record(0, "Static", "Status", kLabel, {404, 440, 100, 24}, 18531, 3, 0, 0),  // 148
    design_record(0, "Button", "Test Now", kButton, {510, 440, 100, 24}, 18547, 3, 0, 0),  // 149
    design_record(0, "Button", "Reset", kButton, {616, 440, 80, 24}, 18563, 3, 0, 0),  // 150
    design_record(0, "Static", "0%", kLabel, {58, 470, 330, 24}, 18516, 3, 0, 0),  // 151
    design_record(0, "Static", "Status", kLabel, {404, 470, 100, 24}, 18532, 3, 0, 0),  // 152
    design_record(0, "Button", "Test Now", kButton, {510, 470, 100, 24}, 18548, 3, 0, 0),  // 153
    design_record(0, "Button", "Reset", kButton, {616, 470, 80, 24}, 18564, 3, 0, 0),  // 154
    design_record(0, "Static", "0%", kLabel, {58, 500, 330, 24}, 18517, 3, 0, 0),  // 155
    design_record(0, "Static", "Status", kLabel, {404, 500, 100, 24}, 18533, 3, 0, 0),  // 156
    design_record(0, "Button", "Test Now", kButton, {510, 500, 100, 24}, 18549, 3, 0, 0),  // 157
    design_record(0, "Button", "Reset", kButton, {616, 500, 80, 24}, 18565, 3, 0, 0),  // 158
    design_record(0, "Static", "0%", kLabel, {58, 530, 330, 24}, 18518, 3, 0, 0),  // 159
    design_record(0, "Static", "Status", kLabel, {404, 530, 100, 24}, 18534, 3, 0, 0),  // 160
    design_record(0, "Button", "Test Now", kButton, {510, 530, 100, 24}, 18550, 3, 0, 0),  // 161
    design_record(0, "Button", "Reset", kButton, {616, 530, 80, 24}, 18566, 3, 0, 0),  // 162
    design_record(0, "Static", "0%", kLabel, {58, 560, 330, 24}, 18519, 3, 0, 0),  // 163
    design_record(0, "Static", "Status", kLabel, {404, 560, 100, 24}, 18535, 3, 0, 0),  // 164
    design_record(0, "Button", "Test Now", kButton, {510, 560, 100, 24}, 18551, 3, 0, 0),  // 165
    design_record(0, "Button", "Reset", kButton, {616, 560, 80, 24}, 18567, 3, 0, 0),  // 166
    design_record(0, "Static", "0%", kLabel, {58, 590, 330, 24}, 18520, 3, 0, 0),  // 167
    design_record(0, "Static", "Status", kLabel, {404, 590, 100, 24}, 18536, 3, 0, 0),  // 168
    design_record(0, "Button", "Test Now", kButton, {510, 590, 100, 24}, 18552, 3, 0, 0),  // 169
    design_record(0, "Button", "Reset", kButton, {616, 590, 80, 24}, 18568, 3, 0, 0),  // 170
    design_record(0, "Button", "Save and Return", kPush, {306, 635, 130, 30}, 18608, 2, 0, 0),  // 171
    design_record(0, "Static", "Setup", kCentre, {12, 110, 738, 30}, 18569, 4, 0, 1),  // 172
    design_record(0, "Button", "", kGroup, {12, 135, 726, 100}, 18570, 2, 0, 0),  // 173
    design_record(0, "Static", "Trigger type", kLabel, {24, 155, 200, 30}, 18575, 3, 0, 1),  // 174
    design_record(0, "Button", "Manual", kFirstRadio, {30, 185, 100, 20}, 18576, 2, 0, 1),  // 175
    design_record(0, "Button", "Automatic", kRadio, {30, 210, 100, 25}, 18577, 2, 0, 1),  // 176
    design_record(0, "Static", "Trigger Timing", kCentre, {224, 145, 300, 40}, 18578, 5, 0, 1),  // 177
    design_record(0, "Static", "Pause for", kRight, {250, 193, 80, 25}, 18571, 2, 0, 1),  // 178
    design_record(0, "Edit", "", kNumber, {335, 193, 50, 25}, 18572, 2, 0, 1),  // 179
    design_record(0, "Static", "s between events", kLabel, {390, 193, 150, 25}, 18573, 2, 0, 1),  // 180
    design_record(0, "Static", "between triggers", kLabel, {224, 212, 130, 25}, 18574, 2, 0, 1),  // 181
    design_record(0, "Static", "Wait", kLabel, {406, 182, 40, 30}, 18579, 2, 0, 1),  // 182
    design_record(0, "Edit", "", kNumber, {452, 180, 55, 25}, 18581, 2, 0, 1),  // 183
    design_record(0, "Static", "s before triggering an event", kLabel, {508, 182, 220, 30}, 18583, 2, 0, 1),  // 184
    design_record(0, "Static", "Wait", kLabel, {406, 212, 40, 30}, 18580, 2, 0, 1),  // 185
    design_record(0, "Edit", "", kNumber, {452, 210, 55, 25}, 18582, 2, 0, 1),  // 186
    design_record(0, "Static", "s after triggering an event", kLabel, {508, 212, 220, 30}, 18584, 2, 0, 1),  // 187
    design_record(0, "Button", "", kGroup, {12, 245, 726, 375}, 18585, 2, 0, 0),  // 188
    design_record(0, "Static", "Testing", kCentre, {105, 260, 550, 30}, 18586, 5, 0, 1),  // 189
    design_record(0, "Static", "Source turned on", kCentre, {205, 362, 350, 20}, 18590, 2, 0, 1),  // 190
    design_record(0, "Button", "Begin Test", kPush, {303, 295, 150, 30}, 18592, 2, 0, 1),  // 191
    design_record(0, "Static", "Ready", kCentre, {30, 390, 220, 25}, 18593, 2, 0, 1),  // 192
    design_record(0, "Static", "Triggered", kCentre, {30, 415, 220, 25}, 18594, 2, 0, 1),  // 193
    design_record(0, "Static", "Complete", kCentre, {30, 440, 220, 25}, 18595, 2, 0, 1),  // 194
    design_record(0, "Button", "Begin test 2", kPush, {303, 355, 150, 30}, 18596, 2, 0, 1),  // 195
    design_record(0, "Static", "Waiting", kCentre, {268, 390, 220, 25}, 18597, 2, 0, 1),  // 196
    design_record(0, "Static", "Triggered", kCentre, {268, 415, 220, 25}, 18598, 2, 0, 1),  // 197
    design_record(0, "Static", "Complete", kCentre, {268, 440, 220, 25}, 18599, 2, 0, 1),  // 198
    design_record(0, "Button", "Begin test 3", kPush, {541, 355, 150, 30}, 18600, 2, 0, 1),  // 199
    design_record(0, "Static", "Waiting", kCentre, {501, 390, 220, 25}, 18601, 2, 0, 1),  // 200
    design_record(0, "Static", "Triggered", kCentre, {501, 415, 220, 25}, 18602, 2, 0, 1),  // 201
    design_record(0, "Static", "Complete", kCentre, {501, 440, 220, 25}, 18603, 2, 0, 1),  // 202
    design_record(0, "Static", "Result:", kRight, {50, 479, 80, 25}, 18604, 2, 0, 1),  // 203
    design_record(0, "Combobox", "", kListDisabled, {136, 475, 200, 25}, 18605, 2, 0, 0),  // 204
    design_record(0, "Static", "Notes:", kRight, {50, 507, 80, 25}, 18606, 2, 0, 1),  // 205
    design_record(0, "Edit", "", kNotesDisabled, {136, 505, 500, 100}, 18607, 2, 0, 0),  // 206
};
