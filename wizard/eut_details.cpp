// The equipment-under-test record: its byte layout and the notes' line-break forms.
#include "wizard/eut_details.h"

#include <array>
#include <cstring>

#include "wizard/record_codec.h"

EutDetails g_eut_details{};

namespace {

// The twelve fields in stored order, each with its offset and length.
struct Field {
    std::size_t offset;
    std::size_t size;
    char* (*get)(EutDetails&);
};

template <std::size_t N, char (EutDetails::*Member)[N]>
char* field_of(EutDetails& d)
{
    return d.*Member;
}

constexpr std::array<Field, 12> kFields{{
    {0, EUT_FIELD_SIZE, field_of<50, &EutDetails::brand>},
    {50, EUT_FIELD_SIZE, field_of<50, &EutDetails::model>},
    {100, EUT_FIELD_SIZE, field_of<50, &EutDetails::serial>},
    {150, EUT_FIELD_SIZE, field_of<50, &EutDetails::rated_voltage>},
    {200, EUT_FIELD_SIZE, field_of<50, &EutDetails::rated_current>},
    {250, EUT_FIELD_SIZE, field_of<50, &EutDetails::rated_frequency>},
    {300, EUT_FIELD_SIZE, field_of<50, &EutDetails::rated_power>},
    {350, EUT_FIELD_SIZE, field_of<50, &EutDetails::operator_name>},
    {400, EUT_FIELD_SIZE, field_of<50, &EutDetails::lab_name>},
    {450, EUT_FIELD_SIZE, field_of<50, &EutDetails::location>},
    {500, EUT_NOTES_SIZE, field_of<250, &EutDetails::notes>},
    {750, EUT_FIELD_SIZE, field_of<50, &EutDetails::impedance_id>},
}};

} // namespace

void eut_details_to_bytes(const EutDetails& details, unsigned char* out)
{
    EutDetails copy = details;
    for (const Field& f : kFields)
        record_codec::write_fixed_text(out + f.offset, f.size, f.get(copy));
}

void eut_details_from_bytes(const unsigned char* bytes, EutDetails& details)
{
    for (const Field& f : kFields)
        record_codec::read_fixed_text(bytes + f.offset, f.size, f.get(details));
}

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
        if (out[i] != '\r' || length + 1 >= EUT_NOTES_SIZE)
            continue;
        std::memmove(out + i + 2, out + i + 1, length - i); // moves the NUL too
        out[i + 1] = '\n';
        ++length;
        ++i;
    }
}

void eut_notes_from_edit(const char* text, char (&notes)[EUT_NOTES_SIZE])
{
    const std::size_t length = strnlen(text, EUT_NOTES_SIZE - 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '\n')
            notes[n++] = text[i];
    }
    notes[n] = '\0';
}
