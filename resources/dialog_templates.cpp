// The program's dialog templates. Where the dialog's own code lays controls out again at run
// time (AC Source Setup), the template places them as that code does for a three-phase test,
// so that every control is visible and none overlaps before the first layout.
#include "resources/dialog_templates.h"

#include <algorithm>
#include <iterator>

#include "platform/win/user.h"

namespace resources {
namespace {

// Style bits of the dialog and control kinds, as a resource compiler stores them; the window
// styles (WS_) are the window core's.
constexpr DWORD ds_sysmodal = 0x2;
// Says that the template carries a typeface and point size. These also fix the size of a dialog
// unit, so every position in this table depends on them.
constexpr DWORD ds_setfont = 0x40;
// The fixed dialog border. No template here adds a sizing border, so the user cannot stretch a
// window away from its placed controls.
constexpr DWORD ds_modalframe = 0x80;
// Centres the window in the monitor's working area, so the 0, 0 position in the template no longer
// decides where it opens.
constexpr DWORD ds_center = 0x800;
// Makes Enter press this button when no other push button has the focus. No dialog below has more
// than one; the setting-up, settling and export progress dialogs have none.
constexpr DWORD bs_defpushbutton = 0x1;
// The box flips its own tick on a click, so the dialog only has to read the state.
constexpr DWORD bs_autocheckbox = 0x3;
// A Button by class, but only a frame with a caption. The controls drawn inside it are its
// siblings: their coordinates count from the dialog's corner, so moving a box does not move its
// contents.
constexpr DWORD bs_groupbox = 0x7;
// A click clears the other automatic radio buttons of the same group, so the group limits set by
// WS_GROUP decide which choices exclude each other.
constexpr DWORD bs_autoradiobutton = 0x9;
// The same 0x1 as bs_defpushbutton, pbs_smooth and lvs_report. The low style bits have a separate
// meaning for each window class, so a constant fits only the class named by its prefix.
constexpr DWORD ss_center = 0x1;
// Static kinds are numbers, not independent flags: ss_icon | ss_center is 0x3 | 0x1 = 0x3, which
// is ss_icon again. Use one kind per control.
constexpr DWORD ss_icon = 0x3;
// Also a static kind, so it replaces ss_icon and is not combined with it: 0xE | 0x3 would be 0xF,
// another kind altogether.
constexpr DWORD ss_bitmap = 0xE;
// A true flag that can be added to a kind. Without it a static control lets the mouse through to
// the dialog and reports no clicks.
constexpr DWORD ss_notify = 0x100;
// Keeps the frame at its template size with the picture in the middle. Without it a bitmap control
// resizes itself to its picture.
constexpr DWORD ss_centerimage = 0x200;
// Needed for text of several lines; es_wantreturn has an effect only together with it.
constexpr DWORD es_multiline = 0x4;
// Scrolls the text up when typing passes the last visible line. Without it the box takes no more
// lines than fit its height.
constexpr DWORD es_autovscroll = 0x40;
// Scrolls sideways while typing. Without it a single-line box stops taking characters at its right
// edge, and a multi-line box wraps its lines instead.
constexpr DWORD es_autohscroll = 0x80;
// Lets Enter start a new line in a multi-line box; otherwise Enter would press the dialog's
// default button.
constexpr DWORD es_wantreturn = 0x1000;
// The user can only pick an entry from the list, not type one, so the result is a list index or no
// selection.
constexpr DWORD cbs_dropdownlist = 0x3;
// Used only by the two combo boxes of the current range dialog. In an Edit control the same 0x40
// means es_autovscroll.
constexpr DWORD cbs_autohscroll = 0x40;
// Draws a continuous bar instead of separate blocks in the classic look; themed progress bars do
// not depend on it.
constexpr DWORD pbs_smooth = 0x1;
// Shows the entries in columns. A template cannot describe columns, so they have to be inserted at
// run time before rows can be seen.
constexpr DWORD lvs_report = 0x1;
// At most one row is selected, so the choice is a single index or none.
constexpr DWORD lvs_singlesel = 0x4;
// Keeps the chosen row marked when the focus moves to a button such as Delete or Load; by default
// a list view hides the selection then.
constexpr DWORD lvs_showselalways = 0x8;

// The base of every control style here, 0x50000000 with the usual Win32 values. Because it
// includes WS_VISIBLE, controls that share a place all appear until the dialog's code hides some
// of them.
constexpr DWORD control = WS_CHILD | WS_VISIBLE;
// No further bits are needed, because left-aligned text is the static kind 0. The separate name
// tells readers of the tables that an item is a text.
constexpr DWORD label = control;
// Centres within the control's own width, so the text is in the middle of the dialog only if the
// item's box is: 10 + 180 + 10 fills a 200-unit dialog.
constexpr DWORD centred_label = control | ss_center;
// A plain push button is kind 0 of the Button class, so only the tab stop is added.
constexpr DWORD push = control | WS_TABSTOP;
// Comes to 0x50010001. Use it once per dialog: with two default buttons it would be unclear which
// one Enter presses.
constexpr DWORD default_push = control | WS_TABSTOP | bs_defpushbutton;
// Comes to 0x50010003. Each box is its own tab stop, unlike the buttons of a radio group.
constexpr DWORD tick_box = control | WS_TABSTOP | bs_autocheckbox;
// Opens a radio group, which runs in array order up to the next control with WS_GROUP. Only this
// button is a tab stop: Tab enters the group here and the arrow keys move inside it. Reordering
// items can therefore merge or split groups.
constexpr DWORD first_radio = control | WS_TABSTOP | WS_GROUP | bs_autoradiobutton;
// Carries neither WS_GROUP nor WS_TABSTOP, so it joins the group opened before it in the array. It
// must come after its own first_radio, or it would belong to the previous set of choices.
constexpr DWORD radio = control | bs_autoradiobutton;
// Has no WS_GROUP, so a box placed between two sets of radio buttons does not separate them; the
// first_radio that follows it does.
constexpr DWORD group_box = control | bs_groupbox;
// Comes to 0x50810080. The text may be longer than the box is wide, and nothing in the style
// limits its length or its characters.
constexpr DWORD edit = control | WS_TABSTOP | WS_BORDER | es_autohscroll;
// The height given for such an item includes the opened list, so it may reach over the rows below:
// in the Connect dialog the interface list starts at 10 with height 60, although the next row
// starts at 30.
constexpr DWORD drop_list = control | WS_TABSTOP | WS_VSCROLL | cbs_dropdownlist;
// Comes to 0x50000103. ss_notify lets the icon receive the mouse; without a tab stop it cannot be
// reached from the keyboard.
constexpr DWORD hint_icon = control | ss_icon | ss_notify;
// Leaves out es_autohscroll so that long lines wrap, and shows a vertical scroll bar. Enter makes
// a new line here while Tab still moves to the next control. Comes to 0x50A11044.
constexpr DWORD notes_edit = control | WS_TABSTOP | WS_BORDER | WS_VSCROLL | es_multiline | es_autovscroll | es_wantreturn;

// Comes to 0x80C000C0. It has no WS_VISIBLE: a modal dialog is shown by the system once its set-up
// is done, but a modeless one created from such a template stays hidden until code shows it.
// Without WS_SYSMENU the caption has no close box.
constexpr DWORD modal = WS_POPUP | WS_CAPTION | ds_modalframe | ds_setfont;
// Adds the close box. A dialog turns a click on it into command 2, the same as Esc, so the
// dialog's procedure has to handle 2 even where no button has that id.
constexpr DWORD modal_with_close = modal | WS_SYSMENU;

// A logical name that Windows maps to an installed font, so the exact glyph widths depend on the
// system; leave some room in the text boxes.
constexpr const char* shell_font = "MS Shell Dlg";
// Named directly, without the mapping, by the export progress and shunt dialogs.
constexpr const char* sans_font = "Microsoft Sans Serif";

// 104: how the analyser or the source is reached. The IP-address control shares the COM
// port's place: the dialog shows one or the other by interface.
constexpr DialogItemTemplate connect_items[] = {
    {"Static", "Interface:", 1020, label, 0, 10, 12, 60, 8, 0},
    {"ComboBox", "", 1023, drop_list, 0, 75, 10, 90, 60, 0},
    {"Static", "COM Port: ", 1021, label, 0, 10, 32, 60, 8, 0},
    {"ComboBox", "", 1024, drop_list, 0, 75, 30, 90, 100, 0},
    {"SysIPAddress32", "", 1026, control | WS_TABSTOP, 0, 75, 30, 90, 13, 0},
    {"Button", "Search", 1028, push, 0, 170, 29, 45, 14, 0},
    {"Static", "Baud Rate:", 1022, label, 0, 10, 52, 60, 8, 0},
    {"ComboBox", "", 1025, drop_list, 0, 75, 50, 90, 100, 0},
    {"Button", "Test Connection", 1019, push, 0, 7, 88, 60, 16, 0},
    {"Button", "Save As Default", 1018, push, 0, 70, 88, 60, 16, 0},
    {"Button", "Connect", 1027, default_push, 0, 133, 88, 40, 16, 0},
    {"Button", "Cancel", 8, push, 0, 176, 88, 40, 16, 0},
};

// 105: the texts are set when the dialog opens.
constexpr DialogItemTemplate about_items[] = {
    {"Static", "", 1065, control | ss_icon, 0, 10, 10, 21, 20, 1065},
    {"Static", "Caldrix", 1029, label, 0, 42, 10, 150, 10, 0},
    {"Static", "", 1030, label, 0, 42, 24, 150, 10, 0},
    {"Static", "", 1031, label, 0, 42, 38, 150, 10, 0},
    {"Button", "OK", 1, default_push, 0, 143, 56, 50, 14, 0},
};

// 114: OK stays disabled until the list has an entry to pick.
constexpr DialogItemTemplate chooser_items[] = {
    {"SysListView32", "", 1070,
     control | WS_TABSTOP | WS_BORDER | lvs_report | lvs_singlesel | lvs_showselalways, 0, 7, 7, 217, 60, 0},
    {"Button", "OK", 1, default_push | WS_DISABLED, 0, 120, 74, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 174, 74, 50, 14, 0},
};

// 138: the pictures are 64 x 64 pixel logos, centred in their frames.
constexpr DialogItemTemplate import_logo_items[] = {
    {"Button", "Current Logo", 1316, group_box, 0, 7, 7, 84, 72, 0},
    {"Static", "", 1141, control | ss_bitmap | ss_centerimage, 0, 27, 22, 44, 50, 0},
    {"Button", "Preview", 1318, group_box, 0, 95, 7, 84, 72, 0},
    {"Static", "", 1142, control | ss_bitmap | ss_centerimage, 0, 115, 22, 44, 50, 0},
    {"Button", "Load Logo", 1317, group_box, 0, 7, 83, 172, 42, 0},
    {"Static", "Import Logo:", 1319, label, 0, 15, 98, 45, 8, 0},
    {"Edit", "", 1143, edit, 0, 62, 96, 110, 12, 0},
    {"Static", ".BMP files only", 1320, label, 0, 62, 111, 110, 8, 0},
    {"Button", "Reset", 1144, push, 0, 7, 131, 50, 14, 0},
    {"Button", "Save", 1, default_push, 0, 75, 131, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 129, 131, 50, 14, 0},
};

// 169: the link control (172) is created at run time at 87, 70 pixels, 330 x 15, so the text
// ends above it and the dialog is wide enough to hold it.
constexpr DialogItemTemplate firmware_items[] = {
    {"Static", "", 170, control | ss_icon, 0, 12, 12, 21, 20, 0},
    {"Static", "", 171, label, 0, 45, 12, 235, 26, 0},
    {"Button", "OK", 1, default_push, 0, 120, 68, 50, 14, 0},
};

// 177: status line, marquee, task count.
constexpr DialogItemTemplate setting_up_items[] = {
    {"Static", "Waiting...", 1140, centred_label, 0, 10, 8, 180, 10, 0},
    {"msctls_progress32", "", 1138, control | WS_BORDER, 0, 10, 22, 180, 12, 0},
    {"Static", "", 1139, centred_label, 0, 10, 40, 180, 10, 0},
    {"Button", "Cancel", 2, push, 0, 75, 56, 50, 14, 0},
};

// 186: placed as the three-phase layout places them (the dialog moves them by test kind).
constexpr DialogItemTemplate source_setup_items[] = {
    {"Static", "AC Source Settings", 1188, label, 0, 4, 5, 200, 15, 0},
    {"Static", "L-N Voltage RMS:", 1189, label, 0, 4, 28, 67, 9, 0},
    {"Edit", "", 1180, edit, 0, 100, 25, 53, 12, 0},
    {"Static", "V", 1190, label, 0, 157, 28, 20, 9, 0},
    {"Static", "Phase Offset:", 1191, label, 0, 4, 43, 80, 9, 0},
    {"Static", "A-B\t +120°", 1192, label, 0, 103, 43, 80, 12, 0},
    {"Static", "A-C\t +240°", 1193, label, 0, 103, 55, 80, 9, 0},
    {"Static", "Frequency:", 1194, label, 0, 4, 74, 53, 9, 0},
    {"Edit", "", 1181, edit, 0, 100, 71, 53, 12, 0},
    {"Static", "Hz", 1195, label, 0, 157, 74, 20, 9, 0},
    {"Static", "Settling time", 1186, label, 0, 4, 92, 53, 9, 0},
    {"Static", "", 1182, hint_icon, 0, 67, 92, 13, 12, 165},
    {"Edit", "", 1183, edit, 0, 100, 89, 53, 12, 0},
    {"Static", "Seconds", 1187, label, 0, 157, 92, 40, 9, 0},
    {"Static", "Output after test? ", 1196, label, 0, 4, 108, 67, 9, 0},
    {"Button", "On", 1184, first_radio, 0, 100, 108, 33, 9, 0},
    {"Button", "Off", 1185, radio, 0, 157, 108, 33, 9, 0},
    {"Static", "Output to use? ", 1394, label, 0, 4, 123, 62, 9, 0},
    {"Static", "", 1395, hint_icon, 0, 67, 123, 13, 12, 165},
    {"Button", "Direct", 1396, first_radio, 0, 100, 123, 33, 9, 0},
    {"Button", "Transformer", 1397, radio, 0, 157, 123, 57, 9, 0},
    {"Button", "Setup", 1, default_push | WS_GROUP, 0, 113, 138, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 167, 138, 50, 14, 0},
};

// 187: settling countdown; Cancel becomes "Continue" when it ends.
constexpr DialogItemTemplate settling_items[] = {
    {"Static", "Waiting for instrument to sync", 1039, label, 0, 7, 7, 203, 10, 0},
    {"msctls_progress32", "", 1037, control | WS_BORDER, 0, 7, 20, 203, 12, 0},
    {"Static", "", 1038, label, 0, 7, 38, 145, 10, 0},
    {"Button", "Cancel", 2, push, 0, 160, 44, 50, 14, 0},
};

// 109: the flicker filters' countdown; Skip is enabled once the analyser has data.
constexpr DialogItemTemplate processing_filters_items[] = {
    {"Static", "As required by the IEC61000 Standard:", -1, centred_label, 0, 20, 7, 166, 10, 0},
    {"Static", "Processing Filters...", 1039, label, 0, 75, 18, 80, 10, 0},
    {"Static", "Time Remaining:  60 seconds", 1038, centred_label, 0, 28, 28, 156, 10, 0},
    {"msctls_progress32", "", 1037, control | WS_BORDER | pbs_smooth, 0, 28, 40, 156, 14, 0},
    {"Button", "Cancel", 2, default_push, 0, 79, 55, 50, 14, 0},
    {"Button", "Skip", 3, push, 0, 79, 70, 50, 11, 0},
};

// 223: the repeatability limit of a fridge series; Continue is the only way out.
constexpr DialogItemTemplate repeatability_limit_items[] = {
    {"Static", "", 1383, label, 0, 10, 7, 280, 66, 0},
    {"Button", "Yes, these conditions were met (5% repeatability limit)", 1385, first_radio, 0, 20, 78, 260, 10, 0},
    {"Button", "No, these conditions were not met (10% repeatability limit)", 1386, radio, 0, 20, 91, 260, 10, 0},
    {"Static",
     "The climactic conditions are considered strongly controlled when the ambient temperature is between 20C and "
     "30C and during the test the ambient temperature is maintained within +/- 2C.",
     1384, label, 0, 10, 107, 280, 27, 0},
    {"Button", "Continue", 1, default_push | WS_GROUP, 0, 125, 140, 50, 14, 0},
};

// 115: the comment on one record of a harmonics test.
constexpr DialogItemTemplate add_comment_items[] = {
    {"Static", "Comment:", 1072, label, 0, 7, 9, 62, 9, 0},
    {"Edit", "", 1071, edit, 0, 70, 7, 160, 12, 0},
    {"Button", "OK", 1, default_push, 0, 126, 26, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 180, 26, 50, 14, 0},
};

// The rows are 20 units apart and their ids step by 4: the name box of part n is 1358 + 4 x (n -
// 1), so part 4 has 1370. Parts 1 to 3 are plain texts and cannot be switched off, while part 4
// has a tick box of its own and a second one for the average. The leading spaces indent the first
// three texts to roughly where the caption of part 4 starts beside its box.
constexpr DialogItemTemplate multipart_items[] = {
    {"Static", "Multi-part Harmonic Test Settings", 1354, centred_label, 0, 10, 5, 300, 20, 0},
    {"Button", "Settings", 1355, group_box, 0, 10, 30, 300, 100, 0},
    {"Static", "      Part 1", 1356, label, 0, 20, 48, 60, 10, 0},
    {"Static", "Name:", 1357, label, 0, 80, 48, 40, 10, 0},
    {"Edit", "", 1358, edit, 0, 120, 45, 80, 12, 0},
    {"Static", "      Part 2", 1360, label, 0, 20, 68, 60, 10, 0},
    {"Static", "Name:", 1361, label, 0, 80, 68, 40, 10, 0},
    {"Edit", "", 1362, edit, 0, 120, 65, 80, 12, 0},
    {"Static", "      Part 3", 1364, label, 0, 20, 88, 60, 10, 0},
    {"Static", "Name:", 1365, label, 0, 80, 88, 40, 10, 0},
    {"Edit", "", 1366, edit, 0, 120, 85, 80, 12, 0},
    {"Button", "Part 4", 1368, tick_box, 0, 20, 108, 60, 10, 0},
    {"Static", "Name:", 1369, label, 0, 80, 108, 40, 10, 0},
    {"Edit", "", 1370, edit, 0, 120, 105, 80, 12, 0},
    {"Button", "Include in Average?", 1371, tick_box, 0, 220, 108, 80, 10, 0},
    {"Button", "Cancel", 2, push, 0, 25, 140, 100, 18, 0},
    {"Button", "Continue", 1, default_push, 0, 200, 140, 100, 18, 0},
};

// The ids run against the order on screen: the value box is 1391 and the scale box 1390, with
// labels 1393 and 1392. Tab follows the array, so it reaches the value first. Both boxes take free
// text, since edit does not restrict the characters.
constexpr DialogItemTemplate shunt_items[] = {
    {"Static", "Value :", 1393, label, 0, 7, 9, 50, 15, 0},
    {"Edit", "", 1391, edit, 0, 74, 7, 90, 14, 0},
    {"Static", "Scale :", 1392, label, 0, 7, 34, 50, 14, 0},
    {"Edit", "", 1390, edit, 0, 74, 31, 90, 14, 0},
    {"Button", "OK", 1, default_push, 0, 61, 55, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 114, 55, 50, 14, 0},
};

// 225: label 1189 receives a two-line explanation when the dialog opens; Setup waits for a choice.
constexpr DialogItemTemplate source_output_items[] = {
    {"Static", "", 1189, label, 0, 7, 7, 216, 48, 0},
    {"Button", "Direct", 1396, first_radio, 0, 40, 62, 60, 10, 0},
    {"Button", "Transformer", 1397, radio, 0, 120, 62, 70, 10, 0},
    {"Button", "Setup", 1, default_push | WS_GROUP | WS_DISABLED, 0, 118, 86, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 173, 86, 50, 14, 0},
};

// 221: opens every part of a multi-part harmonics test; Continue is the only way out.
constexpr DialogItemTemplate begin_part_items[] = {
    {"Static", "Begin the next part:", 1372, centred_label, 0, 10, 10, 180, 10, 0},
    {"Static", "", 1373, centred_label, 0, 10, 26, 180, 10, 0},
    {"Button", "Continue", 11, default_push, 0, 75, 46, 50, 14, 0},
};

// 130: the two location rows share one place; the dialog shows the row of the chosen export.
constexpr DialogItemTemplate export_items[] = {
    {"Button", "Export to", -1, group_box, 0, 7, 4, 246, 28, 0},
    {"Button", "Excel", 1104, first_radio, 0, 15, 16, 50, 10, 0},
    {"Button", "PDF", 1387, radio, 0, 72, 16, 50, 10, 0},
    {"Button", "CSV", 1105, radio, 0, 129, 16, 50, 10, 0},
    {"Button", "VAVozo", 1149, radio, 0, 186, 16, 60, 10, 0},
    {"Button", "Settings", -1, group_box, 0, 7, 36, 246, 114, 0},
    {"Button", "Phase 1", 1151, tick_box | WS_GROUP, 0, 15, 48, 50, 10, 0},
    {"Button", "Phase 2", 1152, tick_box, 0, 72, 48, 50, 10, 0},
    {"Button", "Phase 3", 1153, tick_box, 0, 129, 48, 50, 10, 0},
    {"Button", "Single worksheet", 1146, tick_box, 0, 15, 62, 100, 10, 0},
    {"Button", "Add dB graphs?", 1179, tick_box, 0, 129, 62, 100, 10, 0},
    {"Button", "Make Excel document read-only?", 1157, tick_box, 0, 15, 76, 150, 10, 0},
    {"Button", "Invalid test data", 1197, group_box, 0, 15, 90, 120, 26, 0},
    {"Button", "Show", 1198, first_radio, 0, 23, 101, 40, 10, 0},
    {"Button", "Hide", 1199, radio, 0, 72, 101, 40, 10, 0},
    {"Static", "File Location:", 1159, label, 0, 15, 129, 46, 8, 0},
    {"Edit", "", 1158, edit | WS_GROUP, 0, 62, 127, 118, 12, 0},
    {"Button", "Browse", 1160, push, 0, 183, 126, 32, 14, 0},
    {"Button", "Clear", 1416, push, 0, 217, 126, 32, 14, 0},
    {"Static", "File Location:", 1110, label, 0, 15, 129, 46, 8, 0},
    {"Edit", "", 1109, edit, 0, 62, 127, 153, 12, 0},
    {"Button", "Browse", 1111, push, 0, 217, 126, 32, 14, 0},
    {"Button", "Settings", 1148, push, 0, 7, 158, 50, 14, 0},
    {"Button", "Edit DUT", 1161, push, 0, 61, 158, 50, 14, 0},
    {"Button", "OK", 1, default_push, 0, 149, 158, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 203, 158, 50, 14, 0},
};

// 196: nine event rows of 14 controls, ids 20000 + 14 x row + column.
constexpr DWORD number_edit = edit | 0x2;
// Rows are 20 units apart from 75. Row 3, column 6 is id 20000 + 42 + 6 = 20048, the first cycles
// box at 135; row 8 ends with 20125. Add lies on its row's type list, and Remove lies one row
// lower, on the next row's phase angle box. All of them are visible in the template, so the
// dialog's code decides what a row shows. A new column would change the 14 and every later id.
constexpr DialogItemTemplate create_sequence_items[] = {
    {"Static", "Custom Sequence", 1200, centred_label, 0, 0, 6, 566, 14, 0},
    {"Static", "Custom Sequence Name:", 1201, label, 0, 10, 30, 86, 8, 0},
    {"Edit", "", 1202, edit, 0, 100, 28, 200, 12, 0},
    {"Static", "", 1398, hint_icon, 0, 520, 48, 16, 16, 165},
    {"Static", "Test Type", 1203, label, 0, 10, 46, 90, 26, 0},
    {"Static", "Test Level", 1204, label, 0, 110, 46, 100, 26, 0},
    {"Static", "Duration in Cycles\r\n(50Hz/60Hz)", 1205, label, 0, 240, 46, 100, 26, 0},
    {"Static", "Pause after drop\r\nin Cycles", 1206, label, 0, 375, 46, 68, 26, 0},
    {"Static", "Starting Phase\r\nAngle (deg)", 1207, label, 0, 446, 46, 70, 26, 0},
    {"Button", "Add", 20000, push, 0, 10, 75, 50, 14, 0},
    {"ComboBox", "", 20001, drop_list, 0, 10, 75, 90, 100, 0},
    {"Edit", "", 20002, number_edit, 0, 110, 75, 40, 12, 0},
    {"Static", "%", 20003, label, 0, 152, 77, 22, 10, 0},
    {"Edit", "", 20004, number_edit, 0, 176, 75, 40, 12, 0},
    {"Static", "%", 20005, label, 0, 218, 77, 10, 10, 0},
    {"Edit", "", 20006, number_edit, 0, 240, 75, 36, 12, 0},
    {"Static", "/", 20007, label, 0, 279, 77, 6, 10, 0},
    {"Edit", "", 20008, edit, 0, 287, 75, 36, 12, 0},
    {"Button", "Auto Ratio", 20009, tick_box, 0, 328, 76, 50, 10, 0},
    {"Edit", "", 20010, edit, 0, 385, 75, 40, 12, 0},
    {"Edit", "", 20011, edit, 0, 450, 75, 40, 12, 0},
    {"Static", "deg", 20012, label, 0, 494, 77, 20, 10, 0},
    {"Button", "Remove", 20013, push, 0, 450, 95, 45, 14, 0},
    {"Button", "Add", 20014, push, 0, 10, 95, 50, 14, 0},
    {"ComboBox", "", 20015, drop_list, 0, 10, 95, 90, 100, 0},
    {"Edit", "", 20016, number_edit, 0, 110, 95, 40, 12, 0},
    {"Static", "%", 20017, label, 0, 152, 97, 22, 10, 0},
    {"Edit", "", 20018, number_edit, 0, 176, 95, 40, 12, 0},
    {"Static", "%", 20019, label, 0, 218, 97, 10, 10, 0},
    {"Edit", "", 20020, number_edit, 0, 240, 95, 36, 12, 0},
    {"Static", "/", 20021, label, 0, 279, 97, 6, 10, 0},
    {"Edit", "", 20022, edit, 0, 287, 95, 36, 12, 0},
    {"Button", "Auto Ratio", 20023, tick_box, 0, 328, 96, 50, 10, 0},
    {"Edit", "", 20024, edit, 0, 385, 95, 40, 12, 0},
    {"Edit", "", 20025, edit, 0, 450, 95, 40, 12, 0},
    {"Static", "deg", 20026, label, 0, 494, 97, 20, 10, 0},
    {"Button", "Remove", 20027, push, 0, 450, 115, 45, 14, 0},
    {"Button", "Add", 20028, push, 0, 10, 115, 50, 14, 0},
    {"ComboBox", "", 20029, drop_list, 0, 10, 115, 90, 100, 0},
    {"Edit", "", 20030, number_edit, 0, 110, 115, 40, 12, 0},
    {"Static", "%", 20031, label, 0, 152, 117, 22, 10, 0},
    {"Edit", "", 20032, number_edit, 0, 176, 115, 40, 12, 0},
    {"Static", "%", 20033, label, 0, 218, 117, 10, 10, 0},
    {"Edit", "", 20034, number_edit, 0, 240, 115, 36, 12, 0},
    {"Static", "/", 20035, label, 0, 279, 117, 6, 10, 0},
    {"Edit", "", 20036, edit, 0, 287, 115, 36, 12, 0},
    {"Button", "Auto Ratio", 20037, tick_box, 0, 328, 116, 50, 10, 0},
    {"Edit", "", 20038, edit, 0, 385, 115, 40, 12, 0},
    {"Edit", "", 20039, edit, 0, 450, 115, 40, 12, 0},
    {"Static", "deg", 20040, label, 0, 494, 117, 20, 10, 0},
    {"Button", "Remove", 20041, push, 0, 450, 135, 45, 14, 0},
    {"Button", "Add", 20042, push, 0, 10, 135, 50, 14, 0},
    {"ComboBox", "", 20043, drop_list, 0, 10, 135, 90, 100, 0},
    {"Edit", "", 20044, number_edit, 0, 110, 135, 40, 12, 0},
    {"Static", "%", 20045, label, 0, 152, 137, 22, 10, 0},
    {"Edit", "", 20046, number_edit, 0, 176, 135, 40, 12, 0},
    {"Static", "%", 20047, label, 0, 218, 137, 10, 10, 0},
    {"Edit", "", 20048, number_edit, 0, 240, 135, 36, 12, 0},
    {"Static", "/", 20049, label, 0, 279, 137, 6, 10, 0},
    {"Edit", "", 20050, edit, 0, 287, 135, 36, 12, 0},
    {"Button", "Auto Ratio", 20051, tick_box, 0, 328, 136, 50, 10, 0},
    {"Edit", "", 20052, edit, 0, 385, 135, 40, 12, 0},
    {"Edit", "", 20053, edit, 0, 450, 135, 40, 12, 0},
    {"Static", "deg", 20054, label, 0, 494, 137, 20, 10, 0},
    {"Button", "Remove", 20055, push, 0, 450, 155, 45, 14, 0},
    {"Button", "Add", 20056, push, 0, 10, 155, 50, 14, 0},
    {"ComboBox", "", 20057, drop_list, 0, 10, 155, 90, 100, 0},
    {"Edit", "", 20058, number_edit, 0, 110, 155, 40, 12, 0},
    {"Static", "%", 20059, label, 0, 152, 157, 22, 10, 0},
    {"Edit", "", 20060, number_edit, 0, 176, 155, 40, 12, 0},
    {"Static", "%", 20061, label, 0, 218, 157, 10, 10, 0},
    {"Edit", "", 20062, number_edit, 0, 240, 155, 36, 12, 0},
    {"Static", "/", 20063, label, 0, 279, 157, 6, 10, 0},
    {"Edit", "", 20064, edit, 0, 287, 155, 36, 12, 0},
    {"Button", "Auto Ratio", 20065, tick_box, 0, 328, 156, 50, 10, 0},
    {"Edit", "", 20066, edit, 0, 385, 155, 40, 12, 0},
    {"Edit", "", 20067, edit, 0, 450, 155, 40, 12, 0},
    {"Static", "deg", 20068, label, 0, 494, 157, 20, 10, 0},
    {"Button", "Remove", 20069, push, 0, 450, 175, 45, 14, 0},
    {"Button", "Add", 20070, push, 0, 10, 175, 50, 14, 0},
    {"ComboBox", "", 20071, drop_list, 0, 10, 175, 90, 100, 0},
    {"Edit", "", 20072, number_edit, 0, 110, 175, 40, 12, 0},
    {"Static", "%", 20073, label, 0, 152, 177, 22, 10, 0},
    {"Edit", "", 20074, number_edit, 0, 176, 175, 40, 12, 0},
    {"Static", "%", 20075, label, 0, 218, 177, 10, 10, 0},
    {"Edit", "", 20076, number_edit, 0, 240, 175, 36, 12, 0},
    {"Static", "/", 20077, label, 0, 279, 177, 6, 10, 0},
    {"Edit", "", 20078, edit, 0, 287, 175, 36, 12, 0},
    {"Button", "Auto Ratio", 20079, tick_box, 0, 328, 176, 50, 10, 0},
    {"Edit", "", 20080, edit, 0, 385, 175, 40, 12, 0},
    {"Edit", "", 20081, edit, 0, 450, 175, 40, 12, 0},
    {"Static", "deg", 20082, label, 0, 494, 177, 20, 10, 0},
    {"Button", "Remove", 20083, push, 0, 450, 195, 45, 14, 0},
    {"Button", "Add", 20084, push, 0, 10, 195, 50, 14, 0},
    {"ComboBox", "", 20085, drop_list, 0, 10, 195, 90, 100, 0},
    {"Edit", "", 20086, number_edit, 0, 110, 195, 40, 12, 0},
    {"Static", "%", 20087, label, 0, 152, 197, 22, 10, 0},
    {"Edit", "", 20088, number_edit, 0, 176, 195, 40, 12, 0},
    {"Static", "%", 20089, label, 0, 218, 197, 10, 10, 0},
    {"Edit", "", 20090, number_edit, 0, 240, 195, 36, 12, 0},
    {"Static", "/", 20091, label, 0, 279, 197, 6, 10, 0},
    {"Edit", "", 20092, edit, 0, 287, 195, 36, 12, 0},
    {"Button", "Auto Ratio", 20093, tick_box, 0, 328, 196, 50, 10, 0},
    {"Edit", "", 20094, edit, 0, 385, 195, 40, 12, 0},
    {"Edit", "", 20095, edit, 0, 450, 195, 40, 12, 0},
    {"Static", "deg", 20096, label, 0, 494, 197, 20, 10, 0},
    {"Button", "Remove", 20097, push, 0, 450, 215, 45, 14, 0},
    {"Button", "Add", 20098, push, 0, 10, 215, 50, 14, 0},
    {"ComboBox", "", 20099, drop_list, 0, 10, 215, 90, 100, 0},
    {"Edit", "", 20100, number_edit, 0, 110, 215, 40, 12, 0},
    {"Static", "%", 20101, label, 0, 152, 217, 22, 10, 0},
    {"Edit", "", 20102, number_edit, 0, 176, 215, 40, 12, 0},
    {"Static", "%", 20103, label, 0, 218, 217, 10, 10, 0},
    {"Edit", "", 20104, number_edit, 0, 240, 215, 36, 12, 0},
    {"Static", "/", 20105, label, 0, 279, 217, 6, 10, 0},
    {"Edit", "", 20106, edit, 0, 287, 215, 36, 12, 0},
    {"Button", "Auto Ratio", 20107, tick_box, 0, 328, 216, 50, 10, 0},
    {"Edit", "", 20108, edit, 0, 385, 215, 40, 12, 0},
    {"Edit", "", 20109, edit, 0, 450, 215, 40, 12, 0},
    {"Static", "deg", 20110, label, 0, 494, 217, 20, 10, 0},
    {"Button", "Remove", 20111, push, 0, 450, 235, 45, 14, 0},
    {"Button", "Add", 20112, push, 0, 10, 235, 50, 14, 0},
    {"ComboBox", "", 20113, drop_list, 0, 10, 235, 90, 100, 0},
    {"Edit", "", 20114, number_edit, 0, 110, 235, 40, 12, 0},
    {"Static", "%", 20115, label, 0, 152, 237, 22, 10, 0},
    {"Edit", "", 20116, number_edit, 0, 176, 235, 40, 12, 0},
    {"Static", "%", 20117, label, 0, 218, 237, 10, 10, 0},
    {"Edit", "", 20118, number_edit, 0, 240, 235, 36, 12, 0},
    {"Static", "/", 20119, label, 0, 279, 237, 6, 10, 0},
    {"Edit", "", 20120, edit, 0, 287, 235, 36, 12, 0},
    {"Button", "Auto Ratio", 20121, tick_box, 0, 328, 236, 50, 10, 0},
    {"Edit", "", 20122, edit, 0, 385, 235, 40, 12, 0},
    {"Edit", "", 20123, edit, 0, 450, 235, 40, 12, 0},
    {"Static", "deg", 20124, label, 0, 494, 237, 20, 10, 0},
    {"Button", "Remove", 20125, push, 0, 450, 255, 45, 14, 0},
    {"Button", "Save", 1, default_push, 0, 440, 278, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 500, 278, 50, 14, 0},
};

// 197: the immunity tests' Export; the Excel and file location rows share one place.
constexpr DialogItemTemplate immunity_export_items[] = {
    {"Button", "Export to", -1, group_box, 0, 6, 7, 222, 28, 0},
    {"Button", "Excel", 1104, first_radio, 0, 20, 18, 40, 10, 0},
    {"Button", "PDF", 1387, radio, 0, 70, 18, 40, 10, 0},
    {"Button", "CSV", 1105, radio, 0, 120, 18, 40, 10, 0},
    {"Button", "VOVava", 1149, radio, 0, 170, 18, 40, 10, 0},
    {"Button", "Settings", -1, group_box, 0, 6, 40, 222, 64, 0},
    {"Button", "Make Excel document read-only?", 1157, tick_box, 0, 14, 52, 160, 10, 0},
    {"Static", "File Location:", 1159, label, 0, 14, 64, 80, 10, 0},
    {"Edit", "", 1158, edit | WS_GROUP, 0, 14, 75, 208, 12, 0},
    {"Button", "Clear", 1416, push, 0, 148, 88, 35, 12, 0},
    {"Button", "Browse", 1160, push, 0, 188, 88, 35, 12, 0},
    {"Static", "File Location:", 1110, label, 0, 15, 55, 80, 12, 0},
    {"Edit", "", 1109, edit, 0, 15, 70, 204, 12, 0},
    {"Button", "Browse", 1111, push, 0, 185, 85, 35, 12, 0},
    {"Button", "Settings", 1148, push, 0, 7, 110, 50, 14, 0},
    {"Button", "Edit DUT", 1161, push, 0, 61, 110, 50, 14, 0},
    {"Button", "OK", 1, default_push, 0, 117, 110, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 176, 110, 50, 14, 0},
};

// 209: the saved set-ups by name, with Delete beside the list.
constexpr DialogItemTemplate load_test_setup_items[] = {
    {"Static", "Load Setup", 1321, centred_label, 0, 7, 6, 196, 14, 0},
    {"SysListView32", "", 1322,
     control | WS_TABSTOP | WS_BORDER | lvs_report | lvs_singlesel | lvs_showselalways, 0, 7, 24, 196, 100, 0},
    {"Button", "Delete", 1323, push, 0, 7, 130, 50, 14, 0},
    {"Button", "Load", 1, default_push, 0, 99, 130, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 153, 130, 50, 14, 0},
};

// 210: shared by the DC dips and the harmonics and interharmonics immunity set-ups.
constexpr DialogItemTemplate save_test_setup_items[] = {
    {"Static", "Save Setup", 1321, centred_label, 0, 7, 6, 176, 14, 0},
    {"Static", "Setup Name:", 1324, label, 0, 7, 28, 50, 10, 0},
    {"Edit", "", 1325, edit, 0, 60, 26, 123, 12, 0},
    {"Button", "Save", 1, default_push, 0, 79, 48, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 133, 48, 50, 14, 0},
};

// 215.
constexpr DialogItemTemplate run_all_items[] = {
    {"Static", "Run All Scheduled Tests", 1331, centred_label, 0, 7, 6, 216, 14, 0},
    {"Button", "Autorun Settings", 1332, group_box, 0, 7, 24, 216, 58, 0},
    {"Static", "Pause Between Events:", 1333, label, 0, 15, 37, 100, 8, 0},
    {"Edit", "", 1334, number_edit, 0, 120, 35, 40, 12, 0},
    {"Static", "s", 1335, label, 0, 164, 37, 10, 8, 0},
    {"Static", "Pause Between Phases:", 1336, label, 0, 15, 51, 100, 8, 0},
    {"Edit", "", 1337, number_edit, 0, 120, 49, 40, 12, 0},
    {"Static", "s", 1338, label, 0, 164, 51, 10, 8, 0},
    {"Static", "Pause Between Tests:", 1339, label, 0, 15, 65, 100, 8, 0},
    {"Edit", "", 1340, number_edit, 0, 120, 63, 40, 12, 0},
    {"Static", "s", 1341, label, 0, 164, 65, 10, 8, 0},
    {"Button", "Sounds", 1342, group_box, 0, 7, 86, 216, 46, 0},
    {"Button", "Event Start", 1343, tick_box, 0, 15, 98, 60, 10, 0},
    {"Button", "Event End", 1344, tick_box, 0, 80, 98, 60, 10, 0},
    {"Button", "Test End", 1345, tick_box, 0, 145, 98, 60, 10, 0},
    {"Button", "Sequence Change", 1346, tick_box, 0, 15, 114, 80, 10, 0},
    {"Button", "Configuration Change", 1347, tick_box, 0, 100, 114, 100, 10, 0},
    {"Static", "Keyboard Controls:", 1348, label, 0, 7, 137, 100, 10, 0},
    {"Static", "P = PASS  F = FAIL U = UNDETERMINED", 1349, label, 0, 15, 148, 200, 10, 0},
    {"Static", "Press TAB to edit the notes", 1350, label, 0, 15, 158, 200, 10, 0},
    {"Static", "Press the ENTER to go to the next Config, and ESC to end autorun", 1351, label, 0, 15, 168, 208, 10, 0},
    {"Static", "WARNING: Source will be active throughout all tests", 1352, label, 0, 7, 181, 216, 10, 0},
    {"Button", "Begin", 1, default_push, 0, 117, 196, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 173, 196, 50, 14, 0},
};

// 136: the notes take several lines; 1168 counts the bytes left.
constexpr DialogItemTemplate dut_details_items[] = {
    {"Button", "Device Details", 1113, group_box, 0, 7, 4, 226, 122, 0},
    {"Static", "Brand: ", -1, label, 0, 15, 18, 88, 8, 0},
    {"Edit", "", 1115, edit, 0, 105, 16, 120, 12, 0},
    {"Static", "Model:", -1, label, 0, 15, 31, 88, 8, 0},
    {"Edit", "", 1117, edit, 0, 105, 29, 120, 12, 0},
    {"Static", "Serial: ", -1, label, 0, 15, 44, 88, 8, 0},
    {"Edit", "", 1119, edit, 0, 105, 42, 120, 12, 0},
    {"Static", "Rated Voltage (V): ", -1, label, 0, 15, 57, 88, 8, 0},
    {"Edit", "", 1121, edit, 0, 105, 55, 120, 12, 0},
    {"Static", "Rated Current (A): ", -1, label, 0, 15, 70, 88, 8, 0},
    {"Edit", "", 1123, edit, 0, 105, 68, 120, 12, 0},
    {"Static", "Rated Frequency (Hz): ", -1, label, 0, 15, 83, 88, 8, 0},
    {"Edit", "", 1125, edit, 0, 105, 81, 120, 12, 0},
    {"Static", "Rated Power (W): ", -1, label, 0, 15, 96, 88, 8, 0},
    {"Edit", "", 1127, edit, 0, 105, 94, 120, 12, 0},
    {"Static", "Impedance ID: ", -1, label, 0, 15, 109, 88, 8, 0},
    {"Edit", "", 1167, edit, 0, 105, 107, 120, 12, 0},
    {"Button", "Test Details", 1128, group_box, 0, 7, 130, 226, 112, 0},
    {"Static", "Lab Name: ", -1, label, 0, 15, 144, 88, 8, 0},
    {"Edit", "", 1130, edit, 0, 105, 142, 120, 12, 0},
    {"Static", "Location: ", -1, label, 0, 15, 157, 88, 8, 0},
    {"Edit", "", 1132, edit, 0, 105, 155, 120, 12, 0},
    {"Static", "Operator: ", -1, label, 0, 15, 170, 88, 8, 0},
    {"Edit", "", 1134, edit, 0, 105, 168, 120, 12, 0},
    {"Static", "Notes: ", -1, label, 0, 15, 183, 88, 8, 0},
    {"Edit", "", 1136, notes_edit, 0, 105, 181, 120, 44, 0},
    {"Static", "", 1168, label, 0, 105, 229, 120, 8, 0},
    {"Button", "OK", 1169, default_push, 0, 129, 248, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 183, 248, 50, 14, 0},
};

// The tick box 1173 only holds the user's choice; the template has no effect on later tests, so
// the code that closes the dialog has to read the box before the window is gone.
constexpr DialogItemTemplate test_complete_items[] = {
    {"Static", "The test has been completed", 1172, centred_label, 0, 7, 10, 166, 10, 0},
    {"Button", "Don't show this message again", 1173, tick_box, 0, 30, 28, 130, 10, 0},
    {"Button", "OK", 1, default_push, 0, 65, 46, 50, 14, 0},
};

// 185 and 222 share the page-size radios; 222 adds the number format below them.
#define PAGE_SIZE_RADIOS(caption)                                                         \
    {"Button", caption, 1177, group_box, 0, 7, 4, 216, 50, 0},                            \
        {"Button", "A4", 1174, first_radio, 0, 15, 16, 100, 10, 0},                        \
        {"Button", "Japanese A4 Option 1", 1175, radio, 0, 15, 28, 100, 10, 0},           \
        {"Button", "Japanese A4 Option 2", 1176, radio, 0, 15, 40, 100, 10, 0},           \
        {"Button", "Korean A4", 1328, radio, 0, 120, 16, 90, 10, 0},                       \
        {"Button", "Letter", 1147, radio, 0, 120, 28, 90, 10, 0}

// The macro ends without a comma, so the comma after it here is needed. WS_GROUP on Set Logo ends
// the radio group that the macro leaves open. The five radio ids (1174, 1175, 1176, 1328 and 1147)
// are not consecutive, so a page size cannot be found by subtracting a base id.
constexpr DialogItemTemplate print_screen_format_items[] = {
    PAGE_SIZE_RADIOS("Page Size"),
    {"Button", "Set Logo", 1148, push | WS_GROUP, 0, 7, 62, 50, 14, 0},
    {"Button", "OK", 1, default_push, 0, 119, 62, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 173, 62, 50, 14, 0},
};

// Here the locale list, not the next button, ends the radio group with WS_GROUP; the items between
// them are a frame and a text. The separator boxes are 20 units wide, but that does not limit them
// to one character, because edit scrolls sideways.
constexpr DialogItemTemplate export_settings_items[] = {
    PAGE_SIZE_RADIOS("Excel Page Size"),
    {"Button", "Export Number Format", 1374, group_box, 0, 7, 58, 216, 76, 0},
    {"Static", "Locale: ", -1, label, 0, 15, 72, 60, 8, 0},
    {"ComboBox", "", 1376, drop_list | WS_GROUP, 0, 90, 70, 125, 80, 0},
    {"Static", "Decimal Seperator", -1, label, 0, 15, 90, 70, 8, 0},
    {"Edit", "", 1379, edit, 0, 90, 88, 20, 12, 0},
    {"Static", "Thousand Seperator", -1, label, 0, 118, 90, 70, 8, 0},
    {"Edit", "", 1380, edit, 0, 195, 88, 20, 12, 0},
    {"Static", "Example: ", -1, label, 0, 15, 112, 40, 8, 0},
    {"Static", "", 1382, label, 0, 60, 112, 155, 8, 0},
    {"Button", "Set Logo", 1148, push, 0, 7, 142, 50, 14, 0},
    {"Button", "OK", 1, default_push, 0, 119, 142, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 173, 142, 50, 14, 0},
};
#undef PAGE_SIZE_RADIOS

// 137: the export's progress; the Close button shares the bar's place and shows only at the end.
constexpr DialogItemTemplate export_progress_items[] = {
    {"msctls_progress32", "", 1138, control | WS_BORDER | pbs_smooth, 0, 18, 35, 148, 14, 0},
    {"Static", "Exporting...", 1140, centred_label, 0, 15, 11, 148, 11, 0},
    {"Static", "", 1139, centred_label, 0, 15, 23, 148, 10, 0},
    {"Button", "Close", 1389, push, 0, 55, 30, 68, 14, 0},
};

// 110: the harmonics pane's set-up; its menu bar is built by the dialog.
constexpr DialogItemTemplate harm_setup_items[] = {
    {"Button", "Class", -1, group_box, 0, 7, 5, 90, 62, 0},
    {"Button", "Class A", 1048, first_radio, 0, 15, 17, 70, 10, 0},
    {"Button", "Class B", 1049, radio, 0, 15, 29, 70, 10, 0},
    {"Button", "Class C", 1050, radio, 0, 15, 41, 70, 10, 0},
    {"Button", "Class D", 1051, radio, 0, 15, 53, 70, 10, 0},
    {"Button", "Mode", -1, group_box, 0, 103, 5, 90, 36, 0},
    {"Button", "Measure", 1054, first_radio, 0, 111, 17, 70, 10, 0},
    {"Button", "Specify", 1055, radio, 0, 111, 29, 70, 10, 0},
    {"Button", "Minimum Range", -1, group_box, 0, 103, 43, 90, 24, 0},
    {"ComboBox", "", 1061, drop_list, 0, 111, 52, 74, 100, 0},
    {"Static", "Power (W):", 1062, label | WS_DISABLED, 0, 12, 76, 60, 8, 0},
    {"Edit", "", 1056, edit | WS_DISABLED, 0, 80, 74, 60, 12, 0},
    {"Static", "Current (A):", 1063, label | WS_DISABLED, 0, 12, 91, 60, 8, 0},
    {"Edit", "", 1057, edit | WS_DISABLED, 0, 80, 89, 60, 12, 0},
    {"Static", "Power Factor:", 1064, label | WS_DISABLED, 0, 12, 106, 60, 8, 0},
    {"Edit", "", 1058, edit | WS_DISABLED, 0, 80, 104, 60, 12, 0},
    {"Button", "Setup", 1066, default_push, 0, 33, 126, 50, 14, 0},
    {"Button", "Details", 1112, push, 0, 87, 126, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 141, 126, 50, 14, 0},
};

// 103: the flicker pane's set-up; its menu bar is built by the dialog.
constexpr DialogItemTemplate flicker_setup_items[] = {
    {"Button", "Measurement", -1, group_box, 0, 7, 5, 90, 50, 0},
    {"Button", "Voltage", 1010, first_radio, 0, 15, 17, 70, 10, 0},
    {"Button", "Current", 1011, radio, 0, 15, 29, 70, 10, 0},
    {"Button", "Input", 1012, radio, 0, 15, 41, 70, 10, 0},
    {"Button", "Testing d(t)", -1, group_box, 0, 103, 5, 90, 62, 0},
    {"Button", "None", 1013, first_radio, 0, 111, 17, 70, 10, 0},
    {"Button", "Normal", 1014, radio, 0, 111, 29, 70, 10, 0},
    {"Button", "Manual", 1015, radio, 0, 111, 41, 70, 10, 0},
    {"Button", "Attend", 1016, radio, 0, 111, 53, 70, 10, 0},
    {"Static", "Minimum Current:", -1, label, 0, 10, 62, 60, 8, 0},
    {"ComboBox", "", 1042, drop_list, 0, 10, 72, 80, 100, 0},
    {"Static", "PST:", -1, label, 0, 10, 94, 25, 8, 0},
    {"Edit", "", 1033, edit, 0, 38, 92, 40, 12, 0},
    {"Static", "Minutes", -1, label, 0, 82, 94, 40, 8, 0},
    {"Static", "PLT:", -1, label, 0, 10, 109, 25, 8, 0},
    {"Edit", "", 1035, edit, 0, 38, 107, 40, 12, 0},
    {"Static", "PSTs", -1, label, 0, 82, 109, 40, 8, 0},
    {"Button", "Auto Start", 1008, tick_box, 0, 125, 94, 68, 10, 0},
    {"Static", "Total Testing Time:  ww Days, xx Hours, yy Minutes", 1040, label, 0, 10, 126, 183, 8, 0},
    {"Button", "Set Up", 1007, default_push, 0, 33, 142, 50, 14, 0},
    {"Button", "Details", 1137, push, 0, 87, 142, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 141, 142, 50, 14, 0},
};

// 113: the name of a saved set-up.
constexpr DialogItemTemplate save_setup_items[] = {
    {"Static", "Save Name:", 1068, label, 0, 7, 8, 80, 8, 0},
    {"Edit", "", 1067, edit, 0, 7, 20, 156, 12, 0},
    {"Button", "OK", 1, default_push, 0, 59, 40, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 113, 40, 50, 14, 0},
};

// 226: the inrush pre-test's current input; 1414 and 1415 share 1413's place and show instead of it.
// Labels are cut to their texts so that none lies over its neighbour.
constexpr DWORD grouped_label = label | WS_GROUP;
// For phase p, counted from 0, the shunt box is 1406 + 2p and the scale box 1407 + 2p, at x = 106
// + 66p: phase 3 has 1410 and 1411 at 238. Tab follows the array, so it starts with Setup and
// Cancel, then goes along the shunt row before the scale row.
constexpr DialogItemTemplate current_range_items[] = {
    {"Button", "Setup", 1, default_push, 0, 190, 170, 50, 14, 0},
    {"Button", "Cancel", 2, push, 0, 250, 170, 50, 14, 0},
    {"Static", "Current Input Settings", -1, centred_label | WS_GROUP, 0, 6, 5, 288, 20, 0},
    {"Static", "Current Measurement:", 1399, grouped_label, 0, 6, 35, 120, 20, 0},
    {"ComboBox", "", 1400, drop_list | cbs_autohscroll, 0, 130, 35, 80, 12, 0},
    {"Static", "Shunt Value (ohms):", 1401, grouped_label, 0, 6, 75, 100, 20, 0},
    {"Static", "Scale Factor:", 1402, grouped_label, 0, 6, 95, 100, 20, 0},
    {"Static", "Phase 1", 1403, grouped_label, 0, 106, 60, 60, 15, 0},
    {"Static", "Phase 2", 1404, grouped_label, 0, 172, 60, 60, 15, 0},
    {"Static", "Phase 3", 1405, grouped_label, 0, 238, 60, 60, 15, 0},
    {"Edit", "", 1406, edit, 0, 106, 75, 60, 12, 0},
    {"Edit", "", 1408, edit, 0, 172, 75, 60, 12, 0},
    {"Edit", "", 1410, edit, 0, 238, 75, 60, 12, 0},
    {"Edit", "", 1407, edit, 0, 106, 95, 60, 12, 0},
    {"Edit", "", 1409, edit, 0, 172, 95, 60, 12, 0},
    {"Edit", "", 1411, edit, 0, 238, 95, 60, 12, 0},
    {"Button", "Manual peak current range?", 1412, tick_box, 0, 6, 115, 130, 20, 0},
    {"Static", "A default current range of 100Apk will be selected", 1413, grouped_label, 0, 20, 145, 130, 20, 0},
    {"Static", "Select Current (Peak) Range:", 1414, grouped_label, 0, 6, 145, 130, 20, 0},
    {"ComboBox", "", 1415, drop_list | cbs_autohscroll, 0, 136, 145, 80, 12, 0},
};

// After the style and a zero come the font, its point size, the position, then width and height in
// dialog units: a quarter of the font's average character width and an eighth of its height.
// Cancel ends at 176 + 40 = 216 and 88 + 16 = 104, which leaves 7 units at the right and bottom of
// 223 x 111. That button reports 8, while Esc and the close box report 2, so both ids reach the
// dialog's procedure.
constexpr DialogTemplate connect_dialog{
    104, "Connect", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 223, 111, connect_items};
// Has no button with id 2, yet the close box and Esc report 2, so OK is not the only command that
// ends it.
constexpr DialogTemplate about_dialog{
    105, "About Caldrix", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 200, 76, about_items};
constexpr DialogTemplate chooser_dialog{
    114, "Please Choose Instrument", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 231, 95, chooser_items};
// Has neither a close box nor ds_center, so the template neither lets the user close it from the
// caption nor centres it. The bar spans 35 to 49 and Close 30 to 44; both are visible in the
// template, so the dialog's code has to hide one. Close reports 1389, not 1 or 2.
constexpr DialogTemplate export_progress_dialog{
    137, "Export Progress", modal, 0, sans_font, 8, 0, 0, 180, 55, export_progress_items};
// At the 6 x 13 pixel base unit this font usually gives at 96 dpi, a picture frame of 44 x 50
// units is about 66 x 81 pixels, just wide enough for a 64-pixel logo. Narrower frames would cut
// the picture.
constexpr DialogTemplate import_logo_dialog{
    138, "Import User Logo", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 186, 152, import_logo_items};
// The link is placed in pixels, the rest in units. With a base unit of 6 x 13 pixels, 290 units
// are 435 pixels and the link ends at 87 + 330 = 417; the text ends at 38 units, about 62 pixels,
// above the link's 70. The OK button starts at 68 units, about 110 pixels, below the link's end at
// 85. Check these sums again after changing the font or a position.
constexpr DialogTemplate firmware_dialog{
    169, "Out of date firmware", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 290, 90, firmware_items};
// The bar, count and status ids 1138 to 1140 are the same as in the export progress dialog, but
// here Cancel has id 2 and is always in view.
constexpr DialogTemplate setting_up_dialog{
    177, "Setting Up", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 200, 76, setting_up_items};
// The area fits the tallest layout in the table: Setup and Cancel end at 138 + 14 = 152 of 158
// units. Another row above them means moving both buttons and raising the height.
constexpr DialogTemplate source_setup_dialog{
    186, "AC Source Setup", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 224, 158, source_setup_items};
// Bar, countdown and heading use ids 1037 to 1039, as the processing filters dialog does. Cancel
// keeps id 2 whatever its text says, so a click on "Continue" arrives as the same command and the
// code must know whether the countdown has ended.
constexpr DialogTemplate settling_dialog{
    187, "AC Source Settling", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 217, 65, settling_items};
// On current Windows ds_sysmodal only keeps the window on top of the others; it does not block
// other programs. There is no close box, and Enter presses Cancel, not Skip, because Cancel is the
// default button.
constexpr DialogTemplate processing_filters_dialog{
    109, "Processing Filters", modal | ds_sysmodal, 0, "MS Sans Serif", 8, 0, 0, 217, 85, processing_filters_items};
constexpr DialogTemplate add_comment_dialog{
    115, "Add Comment", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 237, 47, add_comment_items};
// Leaves out the close box, but Esc still arrives as command 2 although no button has that id. The
// dialog's procedure has to ignore it for Continue to stay the only way out. Neither radio button
// is ticked by the template.
constexpr DialogTemplate repeatability_limit_dialog{
    223, "Repeatability Limit", modal | ds_center, 0, shell_font, 8, 0, 0, 300, 161, repeatability_limit_items};
// Leaves out the close box, yet Cancel has id 2, so Esc and the button give the same command.
constexpr DialogTemplate multipart_dialog{
    220, "Multi-part Settings", modal | ds_center, 0, shell_font, 8, 0, 0, 320, 164, multipart_items};
// Its button reports 11 instead of the usual 1, so code that waits for 1 would not see the click.
// As in the repeatability dialog, Esc still arrives as 2.
constexpr DialogTemplate begin_part_dialog{
    221, "Begin Part", modal | ds_center, 0, shell_font, 8, 0, 0, 200, 68, begin_part_items};
// Uses sans_font, so its units are measured with that font, not with the shell font of most other
// dialogs.
constexpr DialogTemplate shunt_dialog{
    224, "Shunt", modal_with_close | ds_center, 0, sans_font, 8, 0, 0, 171, 76, shunt_items};
// Ids need to be unique only within one dialog: 1189, 1396 and 1397 also exist in template 186,
// where 1189 is the voltage label. WS_GROUP on Setup ends the radio group, and WS_DISABLED keeps
// Enter from accepting the dialog before the code enables the button.
constexpr DialogTemplate source_output_dialog{
    225, "AC Source Setup", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 230, 106, source_output_items};

// Two radio groups need an end: Phase 1 closes the format choice and the location box 1158 closes
// Show and Hide, each by its WS_GROUP. The format ids 1104, 1387, 1105 and 1149 are not
// consecutive, so each has to be tested by itself. Browse 1111 lies exactly on Clear 1416, so a
// location row must be shown or hidden as a whole, or clicks could reach the wrong button.
constexpr DialogTemplate export_dialog{
    130, "Export", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 260, 179, export_items};
// OK is the default button but reports 1169, not 1. The texts with id -1 cannot be addressed one
// by one, which is fine only as long as they are never changed at run time. The impedance box has
// id 1167, outside the run of odd ids 1115 to 1127 above it, so the device boxes cannot be walked
// by a fixed step.
constexpr DialogTemplate dut_details_dialog{
    136, "Additional Details", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 240, 269, dut_details_items};
// The close box reports 2 and OK reports 1, so the tick box has to be considered for both if the
// choice should count either way.
constexpr DialogTemplate test_complete_dialog{
    184, "Test Complete", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 180, 67, test_complete_items};
// Shares its radio ids with the export settings dialog, as both take them from the same macro; an
// id changed there changes in both.
constexpr DialogTemplate print_screen_format_dialog{
    185, "Print Screen Format", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 230, 83, print_screen_format_items};
// The only template with a close box that does not use ds_center, so its opening place comes from
// 0, 0 relative to its owner unless the code moves it.
constexpr DialogTemplate current_range_dialog{
    226, "Current Range Settings", modal_with_close, 0, shell_font, 8, 0, 0, 306, 190, current_range_items};
// Taller than template 185 by 80 units, the room taken by the number format frame and its gap; the
// three buttons move from 62 to 142 by the same amount.
constexpr DialogTemplate export_settings_dialog{
    222, "Export Settings", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 230, 163, export_settings_items};

// The default button reports 1066, not 1. Class and Mode are separate choices because Measure is a
// first_radio and opens a new group. Power, current and power factor start disabled together with
// their labels, so both halves of a row have to be enabled together.
constexpr DialogTemplate harm_setup_dialog{
    110, "Harmonics Setup", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 200, 146, harm_setup_items};
// The default button reports 1007. None opens the second radio group, so the measured quantity
// (1010 to 1012) and the d(t) choice (1013 to 1016) do not clear each other; both id ranges are
// consecutive.
constexpr DialogTemplate flicker_setup_dialog{
    103, "Flicker Setup", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 200, 162, flicker_setup_items};
// The name box is 1067 here but 1325 in template 210, so the two save dialogs cannot be read by
// the same id.
constexpr DialogTemplate save_setup_dialog{
    113, "Save Setup", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 170, 60, save_setup_items};

// The title item is as wide as the dialog, 566 units, so its text is centred over the whole
// window; change both widths together. The last row's Remove ends at 255 + 14 = 269, just above
// Save and Cancel at 278, so there is no room for a tenth row at this height.
constexpr DialogTemplate create_sequence_dialog{
    196, "Create Sequence", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 566, 300, create_sequence_items};
// Its controls use the same ids as those in the export dialog, so an id changed in one has to be
// changed in the other wherever code serves both. The phase, worksheet, dB graph and invalid data
// controls do not exist here, and a lookup of their ids finds no window.
constexpr DialogTemplate immunity_export_dialog{
    197, "Export", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 233, 130, immunity_export_items};
// Delete reports 1323 and sits apart from Load and Cancel, which report 1 and 2; Enter loads,
// because Load is the default button.
constexpr DialogTemplate load_test_setup_dialog{
    209, "Load Test Setup", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 210, 150, load_test_setup_items};
// The title has id 1321 as in the load dialog, but the list there and the name box here have
// different ids, 1322 and 1325.
constexpr DialogTemplate save_test_setup_dialog{
    210, "Save Test Setup", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 190, 68, save_test_setup_items};
// The pause boxes have ids 1334, 1337 and 1340, three apart because each is followed by its unit
// and the next label. The rows are 14 units apart, so another pause would push the Sounds frame
// and all that follows down by 14, and the height of 216 with it.
constexpr DialogTemplate run_all_dialog{
    215, "Run All Settings", modal_with_close | ds_center, 0, shell_font, 8, 0, 0, 230, 216, run_all_items};

// A template can be found only if it is listed here; defining it above is not enough. The order
// does not matter as long as the ids differ, which they do for the 30 entries. The pointers refer
// to constants that live as long as the program.
constexpr const DialogTemplate* all_templates[] = {
    &connect_dialog, &about_dialog, &chooser_dialog, &import_logo_dialog, &firmware_dialog, &setting_up_dialog,
    &source_setup_dialog, &settling_dialog, &multipart_dialog, &begin_part_dialog, &shunt_dialog, &source_output_dialog,
    &export_progress_dialog, &processing_filters_dialog, &add_comment_dialog, &repeatability_limit_dialog,
    &export_dialog, &dut_details_dialog, &test_complete_dialog, &print_screen_format_dialog, &export_settings_dialog,
    &harm_setup_dialog, &flicker_setup_dialog, &save_setup_dialog,
    &current_range_dialog, &create_sequence_dialog, &immunity_export_dialog, &run_all_dialog, &load_test_setup_dialog,
    &save_test_setup_dialog,
};

} // namespace

// Returns a pointer to the constant template, which the caller must not free, or null for an id
// that is not listed. The caller has to test for null before using it.
const DialogTemplate* find_dialog_template(int id) {
    // A linear search that stops at the first match, so a second template with the same id would
    // never be found. Each entry is dereferenced without a test, so the list must not contain null
    // pointers.
    const auto* found = std::find_if(std::begin(all_templates), std::end(all_templates),
                                     [id](const DialogTemplate* t) { return t->id == id; });
    // found points at an entry of the list, itself a pointer, so one dereference gives the
    // template; at the end of the list there is no entry to read.
    return found == std::end(all_templates) ? nullptr : *found;
}

// Gives the whole list for reading, for code that goes through all templates instead of asking for
// one id. The span owns nothing and stays valid throughout the program.
std::span<const DialogTemplate* const> dialog_templates() {
    // The array converts to a span with its length taken from its type, so a new entry needs no
    // count to be updated.
    return all_templates;
}

} // namespace resources
