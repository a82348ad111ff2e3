// Control table of the inrush window: the test controls along the top, the status strip along
// the bottom. Row order is the Tab order.
#include "app/window_records.h"

namespace {
// Describes the inrush window as control records in two sets, the test controls and the status
// strip. Some rectangles are offsets, not final positions: the title spans -100 to 100 around
// zero, and the strip's rows have y 0 although the strip sits at the bottom.
constexpr DWORD kPush = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
// BS_AUTOCHECKBOX flips its own tick on a click, so handlers should read the state and not toggle
// it again.
constexpr DWORD kTick = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kCentred = WS_CHILD | SS_CENTER;
constexpr DWORD kLabel = WS_CHILD | SS_LEFT;
} // namespace

// Tab goes from Start to Close and on to the two kTick boxes; the phase arrows, the pause box and
// its seconds field have no WS_TABSTOP. The empty text 17915 covers x 564 to 724, over the pause
// box and the seconds field, so showing them together would draw one on another. IDs do not follow
// row order: 17908 comes after 17911.
WindowRecord g_inrush_controls[INRUSH_CONTROL_COUNT] = {
    design_record(0, "Static", "Inrush Current Test", kCentred, {-100, 6, 200, 30}, 17900, 4, 1, 0),
    design_record(0, "Button", "Test Control", WS_CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX, {6, 30, 764, 47}, 17901),
    design_record(0, "Button", "Start", WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, {12, 45, 60, 25}, 17904),
    design_record(0, "Button", "Pre-Test", kPush, {78, 45, 60, 25}, 17905),
    design_record(0, "Button", "Clear", kPush, {144, 45, 60, 25}, 17906),
    design_record(0, "Button", "Close", kPush, {210, 45, 60, 25}, 17907),
    design_record(0, "Static", "Phase 1", kCentred, {296, 45, 40, 28}, 17909),
    design_record(0, "Button", "<", WS_CHILD | WS_DISABLED | BS_PUSHBUTTON, {276, 48, 20, 20}, 17910),
    design_record(0, "Button", ">", WS_CHILD | BS_PUSHBUTTON, {336, 48, 20, 20}, 17911),
    design_record(0, "Static", "Test No.\n0/24", kCentred, {362, 45, 70, 28}, 17908),
    design_record(0, "Button", "Auto-Run", kTick, {438, 40, 100, 16}, 17902),
    design_record(0, "Button", "Enable Beeps", kTick, {438, 57, 100, 16}, 17903),
    design_record(0, "Button", "Pause between tests?", WS_CHILD | BS_AUTOCHECKBOX, {554, 46, 150, 16}, 17912),
    design_record(0, "Edit", "30", WS_CHILD | WS_BORDER, {710, 45, 30, 22}, 17913),
    design_record(0, "Static", "s", kLabel, {746, 47, 20, 16}, 17914),
    design_record(0, "Static", "", kCentred, {564, 40, 160, 26}, 17915),
    design_record(0, "Button", "", WS_CHILD | BS_GROUPBOX, {0, 0, 792, 25}, 17916, 0, 3, 1),
    design_record(0, "Static", "", kLabel, {3, 0, 482, 17}, 17917, 0, 3, 1),
    design_record(0, "Static", "Source Status:", kCentred, {205, 0, 93, 17}, 17918, 0, 4, 0),
    design_record(0, "Static", "OFF", WS_CHILD | SS_CENTERIMAGE | SS_CENTER, {154, 0, 46, 20}, 17919, 2, 4, 0),
    design_record(0, "Button", "SHUTDOWN SOURCE", WS_CHILD | BS_PUSHBUTTON, {0, 0, 150, 20}, 17920, 1, 4, 0),
};
