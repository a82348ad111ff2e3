// Control table of the voltage dips window: four pages of controls, all created at once; the
// window shows the rows of the current page. Row order is the Tab order and the group frames'
// ranges count rows.
#include "app/ui_tables/immunity_control_styles.h"
#include "app/window_records.h"

using namespace immunity_styles;

namespace {
// Continues a radio group without starting one. Rows 68 to 70 follow Class 1, row 77 follows Ph-Ph
// + Ph-N, and row 177 follows Manual Trigger. Unlike kFirstRadio it has no WS_TABSTOP, so by these
// bits Tab stops at the first button of a group, and standard dialog keyboard handling uses the
// arrow keys to move among the rest. A new choice, say another class after row 70, takes this
// style and must stand before the next WS_GROUP row, or it would join a different set of choices.
constexpr DWORD kRadio = WS_CHILD | BS_AUTORADIOBUTTON;
// Starts each of the table's three radio groups: row 67 for the sequence class, row 76 for the
// testing series and row 176 for the trigger mode. WS_GROUP is the boundary that keeps the sets
// independent. The class and series buttons lie close together in creation order, so if row 76
// lost the flag and no row between them carried it, picking Ph-Ph Only would clear the chosen
// class. WS_TABSTOP makes the first button of the group reachable with Tab.
constexpr DWORD kFirstRadio = WS_CHILD | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON;
} // namespace

WindowRecord g_dips_controls[DIPS_CONTROL_COUNT] = {
    design_record(0, "Static", "IEC61000-4-11: Voltage Dips, Short Interruptions and Voltage Variations", kCentre, {6, 0, 732, 40}, 18100, 3, 0, 1),  // 0
    design_record(0, "Static", "Test Overview", kCentre, {6, 40, 732, 35}, 18101, 13, 0, 1),  // 1
    design_record(0, "Button", "", kGroup, {6, 78, 362, 527}, 18102, 2, 0, 0),  // 2
    design_record(0, "Static", "Test Sequence Settings", kCentre, {37, 85, 300, 30}, 18103, 5, 0, 0),  // 3
    design_record(0, "Static", "Sequence Details", kLabel, {18, 120, 300, 25}, 18104, 4, 0, 0),  // 4
    design_record(0, "Static", "Number of Configurations:", kLabel, {18, 145, 210, 20}, 18105, 2, 0, 0),  // 5
    design_record(0, "Static", "2", kLabel, {234, 145, 80, 20}, 18106, 2, 0, 0),  // 6
    design_record(0, "Static", "Sequence Class:", kLabel, {18, 170, 180, 20}, 18107, 2, 0, 0),  // 7
    design_record(0, "Static", "2", kLabel, {234, 170, 130, 20}, 18108, 2, 0, 0),  // 8
    design_record(0, "Static", "Class test sequences:", kLabel, {18, 195, 180, 20}, 18109, 2, 0, 0),  // 9
    design_record(0, "Static", "2", kLabel, {234, 195, 80, 20}, 18110, 2, 0, 0),  // 10
    design_record(0, "Static", "Total test sequences:", kLabel, {18, 220, 180, 20}, 18111, 2, 0, 0),  // 11
    design_record(0, "Static", "4", kLabel, {234, 220, 80, 20}, 18112, 2, 0, 0),  // 12
    design_record(0, "Static", "Test Details:", kLabel, {18, 270, 200, 25}, 18113, 5, 0, 0),  // 13
    design_record(0, "Static", "Ph-Ph+Ph-N", kLabel, {234, 270, 130, 25}, 18114, 4, 0, 0),  // 14
    design_record(0, "Static", "Voltage Dips", kLabel, {18, 295, 345, 20}, 18115, 3, 0, 0),  // 15
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 320, 345, 20}, 18116, 2, 0, 0),  // 16
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 345, 345, 20}, 18117, 2, 0, 0),  // 17
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 370, 345, 20}, 18118, 2, 0, 0),  // 18
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 395, 345, 20}, 18119, 2, 0, 0),  // 19
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 420, 345, 20}, 18120, 2, 0, 0),  // 20
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 445, 345, 20}, 18121, 2, 0, 0),  // 21
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 470, 345, 20}, 18122, 2, 0, 0),  // 22
    design_record(0, "Static", "Voltage Interruptions", kLabel, {18, 495, 345, 20}, 18123, 3, 0, 0),  // 23
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 520, 345, 20}, 18124, 2, 0, 0),  // 24
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 545, 345, 20}, 18125, 2, 0, 0),  // 25
    design_record(0, "Static", "\t0% During 1/2 Cycle", kLabel, {18, 570, 345, 20}, 18126, 2, 0, 0),  // 26
    design_record(0, "Button", "", kGroup, {374, 78, 362, 527}, 18127, 2, 0, 0),  // 27
    design_record(0, "Static", "Configurations", kCentre, {411, 85, 300, 30}, 18128, 5, 0, 0),  // 28
    design_record(0, "Static", "Configuration: 1", kCentre, {436, 120, 250, 30}, 18129, 4, 0, 0),  // 29
    design_record(0, "Button", " < ", kButton, {386, 120, 30, 30}, 18130, 4, 0, 0),  // 30
    design_record(0, "Button", " > ", kButton, {696, 120, 30, 30}, 18131, 4, 0, 0),  // 31
    design_record(0, "Static", "Nominal Voltage (UT):", kLabel, {392, 170, 180, 20}, 18132, 2, 0, 0),  // 32
    design_record(0, "Static", "120 V", kLabel, {588, 170, 145, 20}, 18133, 2, 0, 0),  // 33
    design_record(0, "Static", "Frequency:", kLabel, {392, 195, 180, 20}, 18134, 2, 0, 0),  // 34
    design_record(0, "Static", "50 Hz", kLabel, {588, 195, 145, 20}, 18135, 2, 0, 0),  // 35
    design_record(0, "Static", "EUT Details:", kLabel, {392, 245, 180, 25}, 18136, 5, 0, 0),  // 36
    design_record(0, "Static", "EUT Type:", kLabel, {392, 270, 180, 20}, 18137, 2, 0, 0),  // 37
    design_record(0, "Static", "", kLabel, {588, 270, 145, 20}, 18138, 2, 0, 0),  // 38
    design_record(0, "Static", "Input port tested: ", kLabel, {392, 295, 180, 20}, 18139, 2, 0, 0),  // 39
    design_record(0, "Static", "", kLabel, {588, 295, 145, 20}, 18140, 2, 0, 0),  // 40
    design_record(0, "Static", "Operation mode:", kLabel, {392, 320, 180, 20}, 18141, 2, 0, 0),  // 41
    design_record(0, "Static", "", kLabel, {588, 320, 145, 20}, 18142, 2, 0, 0),  // 42
    design_record(0, "Static", "Connection:", kLabel, {392, 345, 180, 20}, 18143, 2, 0, 0),  // 43
    design_record(0, "Static", "", kLabel, {588, 345, 145, 20}, 18144, 2, 0, 0),  // 44
    design_record(0, "Static", "Cables:", kLabel, {392, 370, 180, 20}, 18145, 2, 0, 0),  // 45
    design_record(0, "Static", "", kLabel, {588, 370, 145, 20}, 18146, 2, 0, 0),  // 46
    design_record(0, "Static", "Peripherals:", kLabel, {392, 395, 180, 20}, 18147, 2, 0, 0),  // 47
    design_record(0, "Static", "", kLabel, {588, 395, 145, 20}, 18148, 2, 0, 0),  // 48
    design_record(0, "Static", "Test Setup Notes:", kLabel, {392, 420, 320, 20}, 18149, 2, 0, 0),  // 49
    design_record(0, "Static", "", kLabel, {412, 445, 300, 55}, 18150, 2, 0, 0),  // 50
    design_record(0, "Static", "General Notes:", kLabel, {392, 505, 320, 20}, 18151, 2, 0, 0),  // 51
    design_record(0, "Static", "", kLabel, {412, 530, 300, 55}, 18152, 2, 0, 0),  // 52
    design_record(0, "Button", "Configure", kPush, {248, 620, 120, 30}, 18153, 2, 0, 0),  // 53
    design_record(0, "Button", "Start testing", kPush, {112, 620, 120, 30}, 18154, 2, 0, 0),  // 54
    design_record(0, "Button", "Clear", kPush, {384, 620, 120, 30}, 18155, 2, 0, 0),  // 55
    design_record(0, "Button", "Close", kPush, {520, 620, 120, 30}, 18156, 2, 0, 0),  // 56
    design_record(0, "Button", "Prev", kPush, {12, 80, 80, 30}, 18157, 4, 0, 0),  // 57
    design_record(0, "Button", "Next", kPush, {648, 80, 80, 30}, 18158, 4, 0, 0),  // 58
    design_record(0, "Static", "", kCentre, {108, 80, 530, 30}, 18159, 4, 0, 0),  // 59
    design_record(0, "Button", "Configure details", kGroup, {6, 120, 732, 160}, 18160, 2, 0, 0),  // 60
    design_record(0, "Static", "Nominal Voltage (UT):", kLabel, {18, 152, 160, 25}, 18161, 2, 0, 0),  // 61
    design_record(0, "Edit", "", kNumber, {184, 150, 120, 25}, 18162, 2, 0, 0),  // 62
    design_record(0, "Static", "V", kLabel, {306, 152, 20, 25}, 18163, 2, 0, 0),  // 63
    design_record(0, "Static", "Frequency:", kLabel, {394, 152, 120, 25}, 18164, 2, 0, 0),  // 64
    design_record(0, "Combobox", "", kList, {540, 150, 120, 25}, 18165, 2, 0, 0),  // 65
    design_record(0, "Static", "Sequence Class:", kLabel, {18, 182, 160, 25}, 18167, 2, 0, 0),  // 66
    design_record(0, "Button", "Class 1", kFirstRadio, {184, 182, 125, 25}, 18168, 2, 0, 0),  // 67
    design_record(0, "Button", "Class 2", kRadio, {324, 182, 125, 25}, 18169, 2, 0, 0),  // 68
    design_record(0, "Button", "Class 3", kRadio, {464, 182, 125, 25}, 18170, 2, 0, 0),  // 69
    design_record(0, "Button", "Class 3 (50%)", kRadio, {604, 182, 125, 25}, 18171, 2, 0, 0),  // 70
    design_record(0, "Combobox", "", kListDisabled, {184, 212, 150, 25}, 18175, 2, 0, 0),  // 71
    design_record(0, "Button", "Add", kButton, {340, 212, 80, 25}, 18176, 2, 0, 0),  // 72
    design_record(0, "Button", "Edit", kButton, {426, 212, 80, 25}, 18177, 2, 0, 0),  // 73
    design_record(0, "Button", "Remove", kButton, {512, 212, 80, 25}, 18178, 2, 0, 0),  // 74
    design_record(0, "Static", "Testing Series:", kLabel, {18, 242, 160, 25}, 18172, 2, 0, 0),  // 75
    design_record(0, "Button", "Ph-Ph + Ph-N", kFirstRadio, {184, 242, 125, 25}, 18173, 2, 0, 0),  // 76
    design_record(0, "Button", "Ph-Ph Only", kRadio, {324, 242, 125, 25}, 18174, 2, 0, 0),  // 77
    design_record(0, "Button", "EUT Details", kGroup, {6, 290, 732, 310}, 18166, 2, 0, 0),  // 78
    design_record(0, "Static", "EUT Type:", kLabel, {18, 320, 165, 25}, 18179, 2, 0, 0),  // 79
    design_record(0, "Edit", "", kText, {189, 320, 160, 25}, 18180, 2, 0, 0),  // 80
    design_record(0, "Static", "EUT input port tested:", kLabel, {394, 320, 165, 25}, 18181, 2, 0, 0),  // 81
    design_record(0, "Edit", "", kText, {565, 320, 160, 25}, 18182, 2, 0, 0),  // 82
    design_record(0, "Static", "EUT operation mode:", kLabel, {18, 360, 165, 25}, 18183, 2, 0, 0),  // 83
    design_record(0, "Edit", "", kText, {189, 360, 160, 25}, 18184, 2, 0, 0),  // 84
    design_record(0, "Static", "Connections:", kLabel, {394, 360, 165, 25}, 18185, 2, 0, 0),  // 85
    design_record(0, "Edit", "", kText, {565, 360, 160, 25}, 18186, 2, 0, 0),  // 86
    design_record(0, "Static", "Cables:", kLabel, {18, 400, 165, 25}, 18187, 2, 0, 0),  // 87
    design_record(0, "Edit", "", kText, {189, 400, 160, 25}, 18188, 2, 0, 0),  // 88
    design_record(0, "Static", "Peripherals:", kLabel, {394, 400, 165, 25}, 18189, 2, 0, 0),  // 89
    design_record(0, "Edit", "", kText, {565, 400, 160, 25}, 18190, 2, 0, 0),  // 90
    design_record(0, "Static", "Test Setup Notes:", kLabel, {18, 445, 165, 25}, 18191, 2, 0, 0),  // 91
    design_record(0, "Static", "General Notes:", kLabel, {394, 445, 165, 25}, 18193, 2, 0, 0),  // 92
    design_record(0, "Edit", "", kNotes, {18, 480, 331, 100}, 18192, 2, 0, 0),  // 93
    design_record(0, "Edit", "", kNotes, {394, 480, 331, 100}, 18194, 2, 0, 0),  // 94
    design_record(0, "Button", "Remove", kPush, {500, 620, 140, 30}, 18195, 2, 0, 0),  // 95
    design_record(0, "Button", "Save and Return", kPush, {112, 620, 140, 30}, 18196, 2, 0, 0),  // 96
    design_record(0, "Static", "Class x", kCentre, {318, 95, 100, 30}, 18197, 4, 0, 1),  // 97
    design_record(0, "Static", "Nominal Voltage (UT): xxx V", kLabel, {18, 95, 300, 30}, 18198, 4, 0, 1),  // 98
    design_record(0, "Static", "Frequency: xx Hz", kRight, {472, 95, 250, 30}, 18199, 4, 0, 1),  // 99
    design_record(0, "Static", "Configuration x/y", kCentre, {200, 125, 350, 30}, 18200, 4, 0, 1),  // 100
    design_record(0, "Button", "Prev Config", kPush, {18, 125, 120, 30}, 18201, 2, 0, 0),  // 101
    design_record(0, "Button", "Next Config", kPush, {600, 125, 120, 30}, 18202, 2, 0, 0),  // 102
    design_record(0, "Button", "", kGroup, {18, 200, 708, 410}, 18203, 2, 0, 0),  // 103
    design_record(0, "Static", "0% 1", kLabel, {28, 220, 395, 25}, 18204, 3, 0, 0),  // 104
    design_record(0, "Static", "Status", kLabel, {424, 220, 180, 25}, 18219, 3, 0, 0),  // 105
    design_record(0, "Button", "Test Now", kButton, {610, 220, 20, 25}, 18234, 3, 0, 0),  // 106
    design_record(0, "Button", "Retest", kButton, {636, 220, 80, 25}, 18249, 3, 0, 0),  // 107
    design_record(0, "Static", "0% 2", kLabel, {28, 245, 395, 25}, 18205, 3, 0, 0),  // 108
    design_record(0, "Static", "Status", kLabel, {424, 245, 100, 25}, 18220, 3, 0, 0),  // 109
    design_record(0, "Button", "Test Now", kButton, {530, 245, 100, 25}, 18235, 3, 0, 0),  // 110
    design_record(0, "Button", "Retest", kButton, {636, 245, 80, 25}, 18250, 3, 0, 0),  // 111
    design_record(0, "Static", "0% 3", kLabel, {28, 270, 395, 25}, 18206, 3, 0, 0),  // 112
    design_record(0, "Static", "Status", kLabel, {424, 270, 100, 25}, 18221, 3, 0, 0),  // 113
    design_record(0, "Button", "Test Now", kButton, {530, 270, 100, 25}, 18236, 3, 0, 0),  // 114
    design_record(0, "Button", "Retest", kButton, {636, 270, 80, 25}, 18251, 3, 0, 0),  // 115
    design_record(0, "Static", "0% 4", kLabel, {28, 295, 395, 25}, 18207, 3, 0, 0),  // 116
    design_record(0, "Static", "Status", kLabel, {424, 295, 100, 25}, 18222, 3, 0, 0),  // 117
    design_record(0, "Button", "Test Now", kButton, {530, 295, 100, 25}, 18237, 3, 0, 0),  // 118
    design_record(0, "Button", "Retest", kButton, {636, 295, 80, 25}, 18252, 3, 0, 0),  // 119
    design_record(0, "Static", "0% 5", kLabel, {28, 320, 395, 25}, 18208, 3, 0, 0),  // 120
    design_record(0, "Static", "Status", kLabel, {424, 320, 100, 25}, 18223, 3, 0, 0),  // 121
    design_record(0, "Button", "Test Now", kButton, {530, 320, 100, 25}, 18238, 3, 0, 0),  // 122
    design_record(0, "Button", "Retest", kButton, {636, 320, 80, 25}, 18253, 3, 0, 0),  // 123
    design_record(0, "Static", "0%", kLabel, {28, 345, 395, 25}, 18209, 3, 0, 0),  // 124
    design_record(0, "Static", "Status", kLabel, {424, 345, 100, 25}, 18224, 3, 0, 0),  // 125
    design_record(0, "Button", "Test Now", kButton, {530, 345, 100, 25}, 18239, 3, 0, 0),  // 126
    design_record(0, "Button", "Retest", kButton, {636, 345, 80, 25}, 18254, 3, 0, 0),  // 127
    design_record(0, "Static", "0%", kLabel, {28, 370, 395, 25}, 18210, 3, 0, 0),  // 128
    design_record(0, "Static", "Status", kLabel, {424, 370, 100, 25}, 18225, 3, 0, 0),  // 129
    design_record(0, "Button", "Test Now", kButton, {530, 370, 100, 25}, 18240, 3, 0, 0),  // 130
    design_record(0, "Button", "Retest", kButton, {636, 370, 80, 25}, 18255, 3, 0, 0),  // 131
    design_record(0, "Static", "0%", kLabel, {28, 395, 395, 25}, 18211, 3, 0, 0),  // 132
    design_record(0, "Static", "Status", kLabel, {424, 395, 100, 25}, 18226, 3, 0, 0),  // 133
    design_record(0, "Button", "Test Now", kButton, {530, 395, 100, 25}, 18241, 3, 0, 0),  // 134
    design_record(0, "Button", "Retest", kButton, {636, 395, 80, 25}, 18256, 3, 0, 0),  // 135
    design_record(0, "Static", "0%", kLabel, {28, 420, 395, 25}, 18212, 3, 0, 0),  // 136
    design_record(0, "Static", "Status", kLabel, {424, 420, 100, 25}, 18227, 3, 0, 0),  // 137
    design_record(0, "Button", "Test Now", kButton, {530, 420, 100, 25}, 18242, 3, 0, 0),  // 138
    design_record(0, "Button", "Retest", kButton, {636, 420, 80, 25}, 18257, 3, 0, 0),  // 139
    design_record(0, "Static", "0%", kLabel, {28, 445, 395, 25}, 18213, 3, 0, 0),  // 140
    design_record(0, "Static", "Status", kLabel, {424, 445, 100, 25}, 18228, 3, 0, 0),  // 141
    design_record(0, "Button", "Test Now", kButton, {530, 445, 100, 25}, 18243, 3, 0, 0),  // 142
    design_record(0, "Button", "Retest", kButton, {636, 445, 80, 25}, 18258, 3, 0, 0),  // 143
    design_record(0, "Static", "0%", kLabel, {28, 470, 395, 25}, 18214, 3, 0, 0),  // 144
    design_record(0, "Static", "Status", kLabel, {424, 470, 100, 25}, 18229, 3, 0, 0),  // 145
    design_record(0, "Button", "Test Now", kButton, {530, 470, 100, 25}, 18244, 3, 0, 0),  // 146
    design_record(0, "Button", "Retest", kButton, {636, 470, 80, 25}, 18259, 3, 0, 0),  // 147
    design_record(0, "Static", "0%", kLabel, {28, 495, 395, 25}, 18215, 3, 0, 0),  // 148
    design_record(0, "Static", "Status", kLabel, {424, 495, 100, 25}, 18230, 3, 0, 0),  // 149
    design_record(0, "Button", "Test Now", kButton, {530, 495, 100, 25}, 18245, 3, 0, 0),  // 150
    design_record(0, "Button", "Retest", kButton, {636, 495, 80, 25}, 18260, 3, 0, 0),  // 151
    design_record(0, "Static", "0%", kLabel, {28, 520, 395, 25}, 18216, 3, 0, 0),  // 152
    design_record(0, "Static", "Status", kLabel, {424, 520, 100, 25}, 18231, 3, 0, 0),  // 153
    design_record(0, "Button", "Test Now", kButton, {530, 520, 100, 25}, 18246, 3, 0, 0),  // 154
    design_record(0, "Button", "Retest", kButton, {636, 520, 80, 25}, 18261, 3, 0, 0),  // 155
    design_record(0, "Static", "0%", kLabel, {28, 545, 395, 25}, 18217, 3, 0, 0),  // 156
    design_record(0, "Static", "Status", kLabel, {424, 545, 100, 25}, 18232, 3, 0, 0),  // 157
    design_record(0, "Button", "Test Now", kButton, {530, 545, 100, 25}, 18247, 3, 0, 0),  // 158
    design_record(0, "Button", "Retest", kButton, {636, 545, 80, 25}, 18262, 3, 0, 0),  // 159
    design_record(0, "Static", "0%", kLabel, {28, 570, 395, 25}, 18218, 3, 0, 0),  // 160
    design_record(0, "Static", "Status", kLabel, {424, 570, 100, 25}, 18233, 3, 0, 0),  // 161
    design_record(0, "Button", "Test Now", kButton, {530, 570, 100, 25}, 18248, 3, 0, 0),  // 162
    design_record(0, "Button", "Retest", kButton, {636, 570, 80, 25}, 18263, 3, 0, 0),  // 163
    design_record(0, "Button", "Run All", kPush, {124, 620, 140, 30}, 18265, 2, 0, 0),  // 164
    design_record(0, "Button", "Start Source", kPush, {248, 160, 110, 30}, 18290, 2, 0, 0),  // 165
    design_record(0, "Static", "OFF", kIndicator, {364, 160, 40, 30}, 18297, 3, 0, 1),  // 166
    design_record(0, "Button", "Stop Source", kPush, {410, 160, 110, 30}, 18292, 2, 0, 0),  // 167
    design_record(0, "Button", "Save and Export", kPush, {309, 620, 140, 30}, 18266, 2, 0, 0),  // 168
    design_record(0, "Button", "Return", kPush, {500, 620, 140, 30}, 18264, 2, 0, 0),  // 169
    design_record(0, "Button", "", kGroup, {18, 64, 708, 85}, 18267, 3, 0, 0),  // 170
    design_record(0, "Static", "Class X", kLabel, {18, 80, 200, 30}, 18268, 4, 0, 1),  // 171
    design_record(0, "Static", "Nominal Voltage (UT): Y V", kCentre, {217, 80, 315, 30}, 18269, 4, 0, 1),  // 172
    design_record(0, "Static", "Frequency: Z Hz", kRight, {530, 80, 199, 30}, 18270, 4, 0, 1),  // 173
    design_record(0, "Button", "", kGroup, {18, 160, 708, 75}, 18271, 2, 0, 0),  // 174
    design_record(0, "Static", "Event Timing", kCentre, {50, 170, 632, 25}, 18272, 5, 0, 1),  // 175
    design_record(0, "Button", "Manual Trigger", kFirstRadio, {60, 200, 170, 25}, 18273, 2, 0, 0),  // 176
    design_record(0, "Button", "Automatic Trigger", kRadio, {250, 200, 170, 25}, 18274, 2, 0, 0),  // 177
    design_record(0, "Static", "Pause for", kRight, {40, 200, 100, 25}, 18275, 2, 0, 1),  // 178
    design_record(0, "Edit", "", kNumber, {150, 198, 50, 23}, 18276, 2, 0, 0),  // 179
    design_record(0, "Static", "s between events", kLabel, {205, 200, 160, 25}, 18277, 2, 0, 1),  // 180
    design_record(0, "Static", "Pause for", kRight, {380, 200, 100, 25}, 18278, 2, 0, 1),  // 181
    design_record(0, "Edit", "", kNumber, {490, 198, 50, 23}, 18279, 2, 0, 0),  // 182
    design_record(0, "Static", "s between phases", kLabel, {545, 200, 160, 25}, 18280, 2, 0, 1),  // 183
    design_record(0, "Button", "", kGroup, {18, 260, 708, 350}, 18281, 2, 0, 0),  // 184
    design_record(0, "Static", "Class X - Sequence y / Z", kCentre, {36, 268, 664, 25}, 18282, 5, 0, 1),  // 185
    design_record(0, "Static", "Y% during Z Cycles at X deg", kCentre, {36, 293, 664, 25}, 18283, 5, 0, 1),  // 186
    design_record(0, "Static", "Ph1-Ph2", kIndicator, {120, 326, 80, 25}, 18284, 2, 0, 1),  // 187
    design_record(0, "Static", "Ph2-Ph3", kIndicator, {210, 326, 80, 25}, 18285, 2, 0, 1),  // 188
    design_record(0, "Static", "Ph3-Ph1", kIndicator, {300, 326, 80, 25}, 18286, 2, 0, 1),  // 189
    design_record(0, "Static", "Ph1-N", kIndicator, {390, 326, 80, 25}, 18287, 2, 0, 1),  // 190
    design_record(0, "Static", "Ph2-N", kIndicator, {475, 326, 80, 25}, 18288, 2, 0, 1),  // 191
    design_record(0, "Static", "Ph3-N", kIndicator, {560, 326, 80, 25}, 18289, 2, 0, 1),  // 192
    design_record(0, "Button", "Run Sequence", kPush, {296, 355, 150, 30}, 18291, 2, 0, 0),  // 193
    design_record(0, "Static", "", kCentre, {80, 391, 570, 22}, 18298, 2, 0, 1),  // 194
    design_record(0, "Static", "", kCentre, {80, 413, 570, 22}, 18299, 2, 0, 1),  // 195
    design_record(0, "Static", "", kCentre, {80, 435, 570, 22}, 18300, 2, 0, 1),  // 196
    design_record(0, "Static", "Result:", kRight, {80, 469, 100, 25}, 18301, 2, 0, 1),  // 197
    design_record(0, "Combobox", "", kListDisabled, {186, 465, 200, 25}, 18302, 2, 0, 0),  // 198
    design_record(0, "Static", "Notes:", kRight, {80, 497, 100, 25}, 18303, 2, 0, 1),  // 199
    design_record(0, "Edit", "", kNotes, {186, 495, 400, 100}, 18304, 2, 0, 0),  // 200
    design_record(0, "Button", "Previous", kPush, {18, 620, 80, 30}, 18293, 2, 0, 0),  // 201
    design_record(0, "Button", "Save and Return", kPush, {296, 620, 140, 30}, 18294, 2, 0, 0),  // 202
    design_record(0, "Button", "Next", kPush, {650, 620, 80, 30}, 18295, 2, 0, 0),  // 203
};
