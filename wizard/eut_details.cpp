// The equipment-under-test record: its byte layout and the notes' line-break forms.
#include "wizard/eut_details.h"

#include <cstring>
#include <string>

#include "app/record_codec.h"

// Converts the equipment record to and from its stored bytes, and its notes to and from a
// multi-line edit's text. Both byte conversions walk one field table, so they share the same
// offsets. Stored notes break lines with a lone carriage return.
EutDetails g_eut_details{};

namespace {

// The twelve fields in stored order, each at its offset.
template <class Details, class Visit>
void eut_fields(Details& d, Visit visit)
{
    visit(0, d.brand);
    visit(50, d.model);
    visit(100, d.serial);
    visit(150, d.rated_voltage);
    visit(200, d.rated_current);
    visit(250, d.rated_frequency);
    visit(300, d.rated_power);
    visit(350, d.operator_name);
    visit(400, d.lab_name);
    visit(450, d.location);
    visit(500, d.notes);
    visit(750, d.impedance_id);
}

} // namespace

// out needs room for 800 bytes: the last field starts at 750 and takes 50.
void eut_details_to_bytes(const EutDetails& details, unsigned char* out)
{
    eut_fields(details, [out](std::size_t at, const auto& field) {
        record_codec::write_fixed_text(out + at, sizeof field, field);
    });
}

void eut_details_from_bytes(const unsigned char* bytes, EutDetails& details)
{
    eut_fields(details, [bytes](std::size_t at, auto& field) {
        record_codec::read_fixed_text(bytes + at, sizeof field, field);
    });
}

// The match is exact, so "n/a" counts as filled in.
bool eut_field_is_blank(const char* field)
{
    return field[0] == '\0' || std::strcmp(field, EUT_NOT_GIVEN) == 0;
}

void eut_notes_for_edit(const char* notes, char (&out)[EUT_NOTES_SIZE])
{
    const std::size_t stored = strnlen(notes, EUT_NOTES_SIZE - 1);
    std::memcpy(out, notes, stored);
    out[stored] = '\0';
    std::size_t length = stored;
    for (std::size_t i = 0; i < length; ++i) {
        // At 248 bytes one more fits, with the NUL at index 249; at 249 a carriage return stays
        // bare.
        if (out[i] != '\r' || length + 1 >= EUT_NOTES_SIZE)
            continue;
        std::memmove(out + i + 2, out + i + 1, length - i); // moves the NUL too
        out[i + 1] = '\n';
        ++length;
        ++i;
    }
}

// Undoes eut_notes_for_edit: "a\r\nb" is kept as "a\rb".
void eut_notes_from_edit(const char* text, char (&notes)[EUT_NOTES_SIZE])
{
    std::string kept;
    for (const char* p = text; *p; ++p)
        if (*p != '\n')
            kept.push_back(*p);
    record_codec::copy_fixed_text(notes, kept);
}

std::string eut_notes_left_text(int used)
{
    // Of 249 usable bytes, 240 used leaves 9; a negative result shows as 0.
    const int left = static_cast<int>(EUT_NOTES_SIZE) - 1 - used;
    return "bytes left: " + std::to_string(left < 0 ? 0 : left);
}
