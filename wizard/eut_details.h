// The equipment-under-test details: the 800-byte record that test files store whole.
#pragma once

#include <cstddef>
#include <string>

struct EutDetails {
    char brand[50];
    char model[50];
    char serial[50];
    char rated_voltage[50];
    char rated_current[50];
    char rated_frequency[50];
    char rated_power[50];
    char operator_name[50];
    char lab_name[50];
    char location[50];
    char notes[250];
    char impedance_id[50];
};

inline constexpr std::size_t EUT_DETAILS_SIZE = 800;
inline constexpr std::size_t EUT_FIELD_SIZE = 50;
inline constexpr std::size_t EUT_NOTES_SIZE = 250;
static_assert(sizeof(EutDetails) == EUT_DETAILS_SIZE);

// The record being edited by the wizard and printed by the reports; zero at start.
extern EutDetails g_eut_details;

// What the page shows for a field the engineer left alone; readers treat it as empty.
inline constexpr const char* EUT_NOT_GIVEN = "N/A";

void eut_details_to_bytes(const EutDetails& details, unsigned char* out);
// Every field is made to end within its length, whatever the bytes hold.
void eut_details_from_bytes(const unsigned char* bytes, EutDetails& details);

// True for an empty field and for the "N/A" the page stores for one left as shown.
bool eut_field_is_blank(const char* field);

// The notes as the multi-line edit shows them: a line feed after each stored carriage
// return while the text stays below the field size.
void eut_notes_for_edit(const char* notes, char (&out)[EUT_NOTES_SIZE]);
// The notes as stored from the edit's text: line feeds removed, cut between letters to fit.
void eut_notes_from_edit(const char* text, char (&notes)[EUT_NOTES_SIZE]);
// The count beside the notes edit: what the edit, limited to the notes' bytes, still takes when
// it holds used bytes. A letter beyond A to Z takes two bytes or more, so the count says bytes.
std::string eut_notes_left_text(int used);
