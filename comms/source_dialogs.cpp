// The AC-source dialogs: "AC Source Setup" with the test's frequency, voltage, settling time and
// output choice (programs the source), and the TQA100 output choice on its own.
#include "comms/source_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "comms/comms_ui.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "wizard/test_kinds.h"

namespace {

// Runs two modal dialogs over the shared source settings. The setup dialog fills its controls from
// those settings, arranges them by test kind and source model, and on Setup checks the entries
// before programming the source. Cancel puts back the settings and voltage range copied at
// opening. The output dialog changes nothing but g_source_transformer, and only when confirmed.
// The opening copy and the hint buffer are file-wide, so the code counts on one setup dialog at a
// time.
constexpr int kVoltageEdit = 1180;
constexpr int kFrequencyEdit = 1181;
constexpr int kSettlingIcon = 1182;
constexpr int kSettlingEdit = 1183;
constexpr int kOutputOn = 1184;
constexpr int kOutputOff = 1185;
constexpr int kSettlingLabel = 1186;
constexpr int kSecondsLabel = 1187;
constexpr int kHeading = 1188;
constexpr int kVoltageLabel = 1189;
constexpr int kVoltUnit = 1190;
constexpr int kOffsetLabel = 1191;
constexpr int kOffsetAb = 1192;
constexpr int kOffsetAc = 1193;
constexpr int kFrequencyLabel = 1194;
constexpr int kHertzUnit = 1195;
constexpr int kOutputLabel = 1196;
constexpr int kOutputChoiceLabel = 1394;
constexpr int kOutputChoiceIcon = 1395;
constexpr int kDirect = 1396;
constexpr int kTransformer = 1397;

constexpr int kHintIcon = 165;
constexpr int kHintIconSize = 16;
constexpr int kSettlingHintText = 1251;
constexpr int kOutputHintText = 1737;
// Index into g_fonts, not a size.
constexpr int kHeadingFont = 4;

constexpr char kSetupFailureDefault[] =
    "Source setup failed, please ensure the source is ready to accept commands";

// Pixel places of the controls the test kind moves. The voltage and output labels and the two
// output choices are wider than the program once made them: with our fonts their texts were cut.
struct Place {
    int id;
    int x, y, width, height;
};

// The three offset controls have no place here because lay_out_for_test_kind hides them for this
// layout.
constexpr Place kSinglePhasePlaces[] = {
    {kVoltageLabel, 6, 45, 140, 15},       {kVoltageEdit, 150, 40, 80, 20},       {kVoltUnit, 235, 45, 30, 15},
    {kFrequencyLabel, 6, 85, 80, 15},     {kFrequencyEdit, 150, 80, 80, 20},     {kHertzUnit, 235, 85, 30, 15},
    {kSettlingLabel, 6, 125, 80, 15},     {kSettlingIcon, 100, 125, 20, 20},     {kSettlingEdit, 150, 120, 80, 20},
    {kSecondsLabel, 235, 125, 60, 15},    {kOutputLabel, 6, 160, 140, 15},       {kOutputOn, 150, 160, 50, 15},
    {kOutputOff, 235, 160, 50, 15},       {kOutputChoiceLabel, 6, 195, 100, 15}, {kOutputChoiceIcon, 100, 195, 20, 20},
    {kDirect, 150, 195, 80, 15},          {kTransformer, 235, 195, 110, 15},
};

// The offset rows at y 70 and 90 sit under the voltage row and push the rest down: the frequency
// edit moves from y 80 to 115. The later rows are closer together, so the output choice ends only
// 5 pixels lower, at 200 instead of 195.
constexpr Place kThreePhasePlaces[] = {
    {kVoltageLabel, 6, 45, 140, 15},      {kVoltageEdit, 150, 40, 80, 20},       {kVoltUnit, 235, 45, 30, 15},
    {kOffsetLabel, 6, 70, 120, 15},       {kOffsetAb, 155, 70, 120, 20},         {kOffsetAc, 155, 90, 120, 15},
    {kFrequencyLabel, 6, 120, 80, 15},    {kFrequencyEdit, 150, 115, 80, 20},    {kHertzUnit, 235, 120, 30, 15},
    {kSettlingLabel, 6, 150, 80, 15},     {kSettlingIcon, 100, 150, 20, 20},     {kSettlingEdit, 150, 145, 80, 20},
    {kSecondsLabel, 235, 150, 60, 15},    {kOutputLabel, 6, 175, 140, 15},       {kOutputOn, 150, 175, 50, 15},
    {kOutputOff, 235, 175, 50, 15},       {kOutputChoiceLabel, 6, 200, 100, 15}, {kOutputChoiceIcon, 100, 200, 20, 20},
    {kDirect, 150, 200, 80, 15},          {kTransformer, 235, 200, 110, 15},
};

// The tooltips keep a pointer to their text for the dialog's life.
char g_output_hint[512];

// Setup stores the settings before it programs the source; when programming fails and the
// engineer cancels, the test must not go on with settings the source never took.
SourceSettings g_settings_at_opening;
int g_voltage_range_at_opening = 0;

// Setup reads the edit text back, so digits beyond the second decimal do not survive the dialog:
// 59.996 is shown, and read again, as 60.00.
std::string two_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", value);
    return text;
}

std::string output_hint_text() {
    char text[512];
    // The table text is itself the format string. It may use no more than the two threshold values
    // passed, with conversions that fit their type; a changed text that breaks this gives
    // undefined behaviour. The result is cut at 511 characters.
    std::snprintf(text, sizeof text, g_ui_text[kOutputHintText], kTransformerThresholdV, kTransformerThresholdV);
    return text;
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void set_check(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void show_item(HWND dialog, int id, bool visible) {
    ShowWindow(GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE);
}

void give_every_control_font_zero(HWND dialog) {
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT))
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), TRUE);
}

// Position follows the phase count alone, while visibility follows three separate facts: offsets
// need a three-phase kind, settling needs a harmonics kind, and the output choice needs the
// TQA100. Hidden controls keep their contents, and source_settings_validate still reads them.
void lay_out_for_test_kind(HWND dialog) {
    const bool three_phase = kind_is_three_phase(g_test_kind);
    SetDlgItemTextA(dialog, kVoltageLabel, three_phase ? "L-N Voltage RMS:" : "Voltage RMS:");
    for (int id : {kOffsetLabel, kOffsetAb, kOffsetAc}) show_item(dialog, id, three_phase);
    if (three_phase) {
        for (const Place& p : kThreePhasePlaces) MoveWindow(GetDlgItem(dialog, p.id), p.x, p.y, p.width, p.height, TRUE);
    } else {
        for (const Place& p : kSinglePhasePlaces) MoveWindow(GetDlgItem(dialog, p.id), p.x, p.y, p.width, p.height, TRUE);
    }
    const bool harmonics = kind_is_harmonics(g_test_kind);
    for (int id : {kSettlingIcon, kSettlingEdit, kSettlingLabel, kSecondsLabel}) show_item(dialog, id, harmonics);
    const bool tqa100 = g_source_link.model == MODEL_TQA100;
    for (int id : {kOutputChoiceLabel, kOutputChoiceIcon, kDirect, kTransformer}) show_item(dialog, id, tqa100);
}

// The text must outlive the dialog, so callers pass table text or the file-wide buffer, not a
// temporary string.
void set_hint(HWND dialog, int icon_id, const char* text) {
    HWND icon = GetDlgItem(dialog, icon_id);
    auto image = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHintIcon), IMAGE_ICON, kHintIconSize,
                            kHintIconSize, 0);
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
    ui_create_tooltip(icon, dialog, text);
}

void init_setup_dialog(HWND dialog) {
    g_settings_at_opening = g_source_settings;
    g_voltage_range_at_opening = g_source_voltage_range;
    source_settings_fill(dialog);
    lay_out_for_test_kind(dialog);
    set_hint(dialog, kSettlingIcon, g_ui_text[kSettlingHintText]);
    // output_hint_text returns a temporary that is gone after this statement, so its characters
    // are copied to the lasting buffer. Going through "%s" keeps a percent sign in the finished
    // text from being taken as a conversion.
    std::snprintf(g_output_hint, sizeof g_output_hint, "%s", output_hint_text().c_str());
    set_hint(dialog, kOutputChoiceIcon, g_output_hint);
}

// At the transformer threshold the TQA100 can only use its transformer output.
void voltage_changed(HWND dialog) {
    char text[64] = "";
    GetDlgItemTextA(dialog, kVoltageEdit, text, sizeof text);
    HWND direct = GetDlgItem(dialog, kDirect);
    // This runs on every change, so the number may be half typed. strtod reads the leading number
    // and gives 0 for empty or non-numeric text.
    if (std::strtod(text, nullptr) >= kTransformerThresholdV) {
        EnableWindow(direct, FALSE);
        set_check(dialog, kDirect, false);
        set_check(dialog, kTransformer, true);
    } else {
        // Falling below the threshold only makes the direct output available again; a transformer
        // tick set earlier stays until another choice is made.
        EnableWindow(direct, TRUE);
    }
}

void setup_pressed(HWND dialog) {
    bool programmed = false;
    char error_text[kSourceErrorTextSize] = "";
    {
        // The block limits the wait object to validation and programming, so it is gone before the
        // failure box opens.
        CommsWaitCursor wait;
        // Rejected entries leave the dialog open, and source_setup is not reached.
        if (!source_settings_validate(dialog)) return;
        programmed = source_setup(error_text);
    }
    if (programmed) {
        EndDialog(dialog, IDOK);
        return;
    }
    // The dialog stays open after this box, so the engineer can press Setup again or cancel. The
    // default sentence stands in when source_setup left the error text empty.
    MessageBoxA(dialog, error_text[0] ? error_text : kSetupFailureDefault, "Source setup failure",
                MB_OK | MB_ICONINFORMATION);
}

std::string item_text(HWND dialog, int id) {
    // Starts empty and holds 127 characters at most; longer entries are cut before validation sees
    // them.
    char text[128] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

} // namespace

void source_settings_fill(HWND dialog) {
    const SourceSettingsFill fill = source_settings_fill_values(g_source_settings, g_standard_set, g_test_kind);
    SetDlgItemTextA(dialog, kFrequencyEdit, two_decimals(fill.frequency_hz).c_str());
    SetDlgItemTextA(dialog, kVoltageEdit, two_decimals(fill.voltage_v).c_str());
    SetDlgItemTextA(dialog, kSettlingEdit, two_decimals(fill.settling_s).c_str());
    // CheckRadioButton clears the whole id range from first to last, so the On and Off ids must
    // stay adjacent, with no other control's id between them.
    CheckRadioButton(dialog, kOutputOn, kOutputOff, fill.output_on_after_test ? kOutputOn : kOutputOff);
    // Setting the voltage text above can trigger voltage_changed, which may tick the transformer.
    // Clearing both here, after it, opens the dialog with neither output chosen.
    set_check(dialog, kDirect, false);
    set_check(dialog, kTransformer, false);
    // Font zero reaches the heading too, so the heading's own font has to be set after this call.
    give_every_control_font_zero(dialog);
    SendDlgItemMessageA(dialog, kHeading, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[kHeadingFont]), TRUE);
}

// Only collects the controls into a plain form; the rules are in the overload that takes the form,
// with the source model and test kind passed along.
bool source_settings_validate(HWND dialog) {
    SourceSettingsForm form;
    form.frequency_text = item_text(dialog, kFrequencyEdit);
    form.voltage_text = item_text(dialog, kVoltageEdit);
    form.settling_seconds_text = item_text(dialog, kSettlingEdit);
    form.output_on_after_test = checked(dialog, kOutputOn);
    form.direct = checked(dialog, kDirect);
    form.transformer = checked(dialog, kTransformer);
    return source_settings_validate(dialog, form, g_source_link.model, g_test_kind);
}

INT_PTR CALLBACK source_setup_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        init_setup_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case kVoltageEdit:
            if (HIWORD(wparam) == EN_CHANGE) voltage_changed(hwnd);
            return TRUE;
        case IDOK:
            setup_pressed(hwnd);
            return TRUE;
        // Esc and the title bar's close button arrive here as well, because the default dialog
        // handling turns them into IDCANCEL.
        case IDCANCEL:
            g_source_settings = g_settings_at_opening;
            // The range is kept outside the settings record, so it needs its own restore. Nothing
            // is sent to the source here.
            g_source_voltage_range = g_voltage_range_at_opening;
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK source_output_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        set_check(hwnd, kDirect, false);
        set_check(hwnd, kTransformer, false);
        // Setup stays disabled until one of the outputs is clicked, so the dialog cannot be
        // confirmed on its empty opening state.
        EnableWindow(GetDlgItem(hwnd, IDOK), FALSE);
        // Control ids are shared between the two dialogs: here the voltage label's id carries the
        // threshold explanation.
        SetDlgItemTextA(hwnd, kVoltageLabel, output_hint_text().c_str());
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case kDirect:
        case kTransformer:
            if (HIWORD(wparam) == BN_CLICKED) EnableWindow(GetDlgItem(hwnd, IDOK), TRUE);
            return TRUE;
        case IDOK:
            // Reading one control is enough: a choice was clicked before this button became
            // available, so an unticked transformer is taken as direct.
            g_source_transformer = checked(hwnd, kTransformer);
            EndDialog(hwnd, IDOK);
            return TRUE;
        case IDCANCEL:
            // Leaves g_source_transformer as it was, whatever was clicked.
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
