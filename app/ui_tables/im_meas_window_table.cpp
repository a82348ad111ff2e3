// Control table of the "Measure Im Value" window: the connections, the test control with the
// rated voltage, and the readings of the hour.
#include "app/window_records.h"

namespace {
// Describes one window as a table of control records, each giving a class, text, style, rectangle
// and ID. Two group boxes frame the buttons and the voltage field, and below them each reading is
// a caption row followed by its value row. Every row's style is built on kChild, so a change there
// reaches the whole window. WS_VISIBLE is part of it, so these controls need no separate show
// call.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
constexpr DWORD kCentre = kChild | SS_CENTER;
constexpr DWORD kLeft = kChild | SS_LEFT;
constexpr DWORD kRight = kChild | SS_RIGHT;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
constexpr DWORD kPush = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// ES_RIGHT only aligns the text. Without ES_NUMBER the field accepts any characters, so code that
// reads the voltage must check what it parses.
constexpr DWORD kNumber = kChild | WS_BORDER | WS_TABSTOP | ES_RIGHT;
} // namespace

// IDs rise by one per row from 19201, so the voltage field, 19211, is at index 10; an inserted row
// breaks that match. Surplus rows fail to compile against the fixed count, but missing ones leave
// blank records at the end. Value boxes share a centre line: 371 + 50/2, 306 + 180/2 and 256 +
// 280/2 all give 396.
WindowRecord g_imped_controls[IMPED_CONTROL_COUNT] = {
    design_record(0, "Static", "Measure Im Value", kCentre, {10, 6, 570, 30}, 19201, 5, 0, 0),
    design_record(0, "Button", "Connect", kGroup, {10, 40, 570, 90}, 19202, 0, 0, 0),
    design_record(0, "Button", "Connect LMQ", kPush, {26, 60, 120, 25}, 19203, 0, 0, 0),
    design_record(0, "Static", "No Connection", kLeft, {156, 60, 400, 25}, 19204, 2, 0, 1),
    design_record(0, "Button", "Connect Source", kPush, {26, 95, 120, 25}, 19205, 0, 0, 0),
    design_record(0, "Static", "No Connection", kLeft, {156, 95, 400, 25}, 19206, 2, 0, 1),
    design_record(0, "Button", "Test Control", kGroup, {10, 140, 570, 50}, 19207, 0, 0, 0),
    design_record(0, "Button", "Start", kPush, {26, 158, 120, 25}, 19208, 0, 0, 0),
    design_record(0, "Button", "Close", kPush, {166, 158, 120, 25}, 19209, 0, 0, 0),
    design_record(0, "Static", "Rated Voltage (Ur):", kRight, {306, 160, 150, 22}, 19210, 0, 0, 1),
    design_record(0, "Edit", "", kNumber, {461, 158, 50, 22}, 19211, 0, 0, 1),
    design_record(0, "Static", "V", kLeft, {516, 160, 20, 22}, 19212, 0, 0, 1),
    design_record(0, "Static", "Source Status:", kRight, {36, 215, 200, 22}, 19213, 3, 0, 1),
    design_record(0, "Static", "On", kCentre, {371, 215, 50, 25}, 19214, 2, 0, 1),
    design_record(0, "Static", "Output Settings:", kRight, {36, 265, 200, 22}, 19215, 3, 0, 1),
    design_record(0, "Static", "", kCentre, {306, 265, 180, 25}, 19216, 2, 0, 1),
    design_record(0, "Static", "Time Elapsed:", kRight, {36, 295, 200, 22}, 19217, 3, 0, 1),
    design_record(0, "Static", "", kCentre, {306, 295, 180, 25}, 19218, 2, 0, 1),
    design_record(0, "Static", "Current Value:", kRight, {36, 325, 200, 22}, 19219, 3, 0, 1),
    design_record(0, "Static", "", kCentre, {256, 325, 280, 22}, 19220, 2, 0, 1),
    design_record(0, "Static", "5 Minute Average:", kRight, {36, 355, 200, 22}, 19221, 3, 0, 1),
    design_record(0, "Static", "", kCentre, {256, 355, 280, 25}, 19222, 2, 0, 1),
    design_record(0, "Static", "Max 5 Minute Average:", kRight, {36, 385, 200, 25}, 19223, 3, 0, 1),
    design_record(0, "Static", "", kCentre, {256, 385, 280, 25}, 19224, 2, 0, 1),
    design_record(0, "Static", "Calculated Im:", kRight, {36, 425, 200, 22}, 19225, 5, 0, 1),
    design_record(0, "Static", "", kCentre, {306, 425, 180, 25}, 19226, 5, 0, 1),
};
