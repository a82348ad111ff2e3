// Wizard step 1: the details of the equipment under test and of the test, kept in g_eut_details.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/window_records.h"
#include "wizard/eut_details.h"
#include "wizard/wizard.h"

LRESULT eut_page_on_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

namespace {

constexpr int EUT_FIRST_ID = 17800;
constexpr int EUT_LAST_ID = 17829;
constexpr int NOTES_EDIT = 17826;
constexpr int CHARS_LEFT = 17827;
constexpr int NEXT_BUTTON = 17828;
constexpr int BACK_BUTTON = 17829;

constexpr int FIELD_MAX_CHARS = static_cast<int>(EUT_FIELD_SIZE) - 1;
constexpr int NOTES_MAX_CHARS = static_cast<int>(EUT_NOTES_SIZE) - 1;

constexpr int STEP_WELCOME = 0;
constexpr int STEP_TEST_SETUP = 2;

struct SingleLineField {
    int id;
    char (EutDetails::*field)[EUT_FIELD_SIZE];
};

// In the order Next reads them: the equipment's group, then the test's.
constexpr SingleLineField kFields[] = {
    {17803, &EutDetails::brand},
    {17805, &EutDetails::model},
    {17807, &EutDetails::serial},
    {17809, &EutDetails::rated_voltage},
    {17811, &EutDetails::rated_current},
    {17813, &EutDetails::rated_frequency},
    {17815, &EutDetails::rated_power},
    {17820, &EutDetails::lab_name},
    {17822, &EutDetails::location},
    {17824, &EutDetails::operator_name},
    {17817, &EutDetails::impedance_id},
};

HWND control(int id) {
    return ui_find_control(id);
}

void show_chars_left() {
    SetWindowTextA(control(CHARS_LEFT), eut_notes_left_text(GetWindowTextLengthA(control(NOTES_EDIT))).c_str());
}

void limit_edits() {
    for (const SingleLineField& f : kFields)
        SendMessageA(control(f.id), EM_LIMITTEXT, FIELD_MAX_CHARS, 0);
    SendMessageA(control(NOTES_EDIT), EM_LIMITTEXT, NOTES_MAX_CHARS, 0);
}

void fill_fields() {
    for (const SingleLineField& f : kFields) {
        const char* value = g_eut_details.*f.field;
        SetWindowTextA(control(f.id), value[0] ? value : EUT_NOT_GIVEN);
    }
}

void fill_notes() {
    char shown[EUT_NOTES_SIZE];
    eut_notes_for_edit(g_eut_details.notes, shown);
    SetWindowTextA(control(NOTES_EDIT), shown);
}

void store_fields() {
    for (const SingleLineField& f : kFields) {
        char (&field)[EUT_FIELD_SIZE] = g_eut_details.*f.field;
        field[0] = '\0';  // a missing control leaves the field empty, not stale
        GetWindowTextA(control(f.id), field, static_cast<int>(EUT_FIELD_SIZE));
    }
}

// Line feeds are dropped before the text is cut to the field: the edit shows every stored
// carriage return as a line break, so a full field must not lose its tail to them.
void store_notes() {
    const HWND edit = control(NOTES_EDIT);
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    std::erase(text, '\n');
    eut_notes_from_edit(text.c_str(), g_eut_details.notes);
}

} // namespace

void eut_page_enter() {
    limit_edits();
    fill_fields();
    fill_notes();
    show_chars_left();
}

void eut_page_show(bool show) {
    for (int id = EUT_FIRST_ID; id <= EUT_LAST_ID; ++id)
        ShowWindow(control(id), show ? SW_SHOW : SW_HIDE);
}

LRESULT eut_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND)
        eut_page_on_command(hwnd, message, wparam, lparam);
    else
        DefWindowProcA(hwnd, message, wparam, lparam);
    return 0;
}

LRESULT eut_page_on_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (LOWORD(wparam)) {
    case NOTES_EDIT:
        if (HIWORD(wparam) == EN_CHANGE || HIWORD(wparam) == EN_UPDATE) show_chars_left();
        return 0;
    case NEXT_BUTTON:
        store_fields();
        store_notes();
        wizard_set_step(STEP_TEST_SETUP);
        return 0;
    case BACK_BUTTON:
        wizard_set_step(STEP_WELCOME);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}
