// Harmonics and flicker settings: byte layouts, the single values and their INI sections.
#include "wizard/test_settings.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "platform/winapi.h"
#include "app/record_codec.h"
#include "wizard/test_kinds.h"

// Moves the harmonics, flicker, flicker simulation and Ztest settings between the global records
// below, the settings INI file and fixed byte layouts. setup_settings_load fills one family's
// record, first writing zeros if its section is not found, then drops counts above their limits
// and resets the current measurement and shunt values. It takes some defaults from g_step_flags
// and g_test_kind, and ztest_settings_read takes one from g_standard_set, so those must be set
// beforehand. The byte conversions work only on the records and buffers passed to them and touch
// neither the INI file nor the globals.
HarmonicsSettings g_harmonics_settings{};
FlickerSettings g_flicker_settings{};
FlickerSimulationSettings g_flicker_simulation_settings{};
std::int32_t g_current_meas_kind = CURRENT_MEAS_NOT_SET;
// One entry per phase. Scales and values are 0 until the first setup_settings_load, which sets
// them to 1.0.
double g_shunt_scales[3] = {};
double g_shunt_values[3] = {};
// Kept as 0 or 1 here but stored in the INI file as 1 or 2, as is g_ztest_60hz.
std::uint8_t g_ztest_enabled = 0;
double g_ztest_value = 0.0;
std::uint8_t g_ztest_60hz = 0;
std::uint8_t g_iec60974_override = 0;

namespace {

using namespace record_codec;

constexpr const char* kHarmonicsSection = "Harmonics";
constexpr const char* kFlickerSection = "Flicker";
constexpr const char* kZtestSection = "Ztest";
constexpr const char* kFlickerSimulationSection = "FlickerSimulation";

// Key names are UI texts, shared with the classic panes that write the same keys.
enum KeyText : int {
    KEY_VNOM = 695, KEY_RSCE = 696, KEY_TIMED = 697, KEY_DURATION = 698, KEY_VERIFY_SOURCE = 699,
    KEY_CLASS = 700, KEY_MODE = 701, KEY_CURRENT_RANGE = 703, KEY_WATTS = 704, KEY_AMPS = 705,
    KEY_POWER_FACTOR = 706, KEY_REPEATABILITY = 707, KEY_LOW_CURRENT = 708, KEY_IGNORE_PLT = 709,
    KEY_IGNORE_PST = 741,
    KEY_MEASURE_TYPE = 650, KEY_MEASURE_MODE = 651, KEY_VOLTAGE = 652, KEY_CURRENT = 653, KEY_PST = 654,
    KEY_PLT = 655, KEY_AUTOSTART = 656, KEY_INRUSH = 663, KEY_MINUTES = 664,
    KEY_ZTESTING = 1577, KEY_ZTEST_VAL = 1578, KEY_ZTEST_FREQUENCY = 1579,
    KEY_MEASURE_INSTRUMENT = 1584, KEY_FSIM_FREQUENCY = 1585, KEY_PST_VALUE = 1586,
};

// Lists every key load_harmonics reads, so after a blank write all those fields load as 0 and none
// of the loader's defaults apply.
constexpr std::array<int, 13> kHarmonicsBlankKeys{
    KEY_CLASS, KEY_MODE, KEY_CURRENT_RANGE, KEY_WATTS, KEY_AMPS, KEY_POWER_FACTOR, KEY_REPEATABILITY,
    KEY_LOW_CURRENT, KEY_TIMED, KEY_DURATION, KEY_VERIFY_SOURCE, KEY_RSCE, KEY_VNOM};
// Inrush, IgnorePST and Minutes are left out, so they keep the loader's defaults.
constexpr std::array<int, 9> kFlickerBlankKeys{
    KEY_MEASURE_TYPE, KEY_MEASURE_MODE, KEY_VOLTAGE, KEY_CURRENT, KEY_PST, KEY_PLT, KEY_AUTOSTART,
    KEY_LOW_CURRENT, KEY_IGNORE_PLT};

// Only what fits this buffer is seen when looking for a section.
constexpr DWORD kSectionNamesBuffer = 2047;
constexpr DWORD kMinutesBuffer = 31;
// Also the size of the local buffer in read_text_number, so no caller may pass a larger size.
constexpr DWORD kZtestValueBuffer = 255;
constexpr int kFlickerSimulationPstItems = 3;
constexpr int kFlickerSimulationOutputItems = 2;

// The text itself is the INI key, so changing one of these UI texts makes values saved under the
// old name unreachable, and reads fall back to their defaults.
const char* key(int text) { return g_ui_text[text]; }

// The profile's integer read answers unsigned; most fields take it back as a signed value.
UINT read_uint(const char* section, int key_text, int default_value)
{
    // The default applies when the key is missing; a key that holds non-numeric text reads as 0
    // instead.
    return GetPrivateProfileIntA(section, key(key_text), default_value, g_settings_ini_path);
}

std::int32_t read_int(const char* section, int key_text, int default_value)
{
    // The cast restores negative values: a stored -1 arrives as 4294967295 and becomes -1 again.
    return static_cast<std::int32_t>(read_uint(section, key_text, default_value));
}

// Goes through text so that fractions survive: "2.5" gives 2.5, where the integer read would give
// 2. Text that does not start with a number gives 0.0.
double read_text_number(const char* section, int key_text, const char* default_text, DWORD buffer_size)
{
    char text[kZtestValueBuffer] = {};
    GetPrivateProfileStringA(section, key(key_text), default_text, text, buffer_size, g_settings_ini_path);
    return std::atof(text);
}

void write_int(const char* section, int key_text, int value)
{
    // Holds the longest int, -2147483648, which needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileStringA(section, key(key_text), text, g_settings_ini_path);
}

// Names are joined with commas and searched case-sensitively, so [HarmonicsResults] or a
// saved "HarmonicsCustom0" set-up counts as [Harmonics] being there.
bool section_present(const char* name)
{
    char names[kSectionNamesBuffer] = {};
    const DWORD length = GetPrivateProfileSectionNamesA(names, kSectionNamesBuffer, g_settings_ini_path);
    // Keeps the terminator written below inside the array: a returned length of 2047 becomes 2046,
    // the last index.
    const DWORD end = length < kSectionNamesBuffer ? length : kSectionNamesBuffer - 1;
    // The names arrive separated by null characters, where strstr would stop after the first one.
    // Sections Harmonics and Flicker become "Harmonics,Flicker,".
    for (DWORD i = 0; i < end; ++i) {
        if (names[i] == '\0')
            names[i] = ',';
    }
    names[end] = '\0';
    // A lone [FlickerSimulation] also satisfies the search for Flicker. No zeros are written then,
    // and load_flicker uses its defaults for the missing keys.
    return std::strstr(names, name) != nullptr;
}

void load_harmonics()
{
    const bool three_phase_step = (g_step_flags & STEP_THREE_PHASE) != 0;
    HarmonicsSettings& h = g_harmonics_settings;
    h.Class = read_int(kHarmonicsSection, KEY_CLASS, 1);
    h.Mode = read_int(kHarmonicsSection, KEY_MODE, 1);
    // The range default follows the three-phase flag, while the VNom default below follows the
    // test kind, so both globals must already be current.
    h.CurrentRange = read_int(kHarmonicsSection, KEY_CURRENT_RANGE, three_phase_step ? 7 : 6);
    // Read unsigned, as stored: only whole numbers come through.
    h.Watts = read_uint(kHarmonicsSection, KEY_WATTS, 2300);
    h.Amps = read_uint(kHarmonicsSection, KEY_AMPS, 10);
    h.PowerFactor = read_uint(kHarmonicsSection, KEY_POWER_FACTOR, 1);
    h.Repeatability = read_int(kHarmonicsSection, KEY_REPEATABILITY, 1);
    h.LowCurrent = read_int(kHarmonicsSection, KEY_LOW_CURRENT, 1);
    h.Timed = read_int(kHarmonicsSection, KEY_TIMED, 1);
    h.Duration = static_cast<float>(read_int(kHarmonicsSection, KEY_DURATION, 2));
    h.VerifySource = read_int(kHarmonicsSection, KEY_VERIFY_SOURCE, 1);
    h.Rsce = read_int(kHarmonicsSection, KEY_RSCE, 33);
    h.VNom = read_int(kHarmonicsSection, KEY_VNOM, kind_is_three_phase(g_test_kind) ? 400 : 230);
}

void load_flicker()
{
    const bool three_phase_step = (g_step_flags & STEP_THREE_PHASE) != 0;
    FlickerSettings& f = g_flicker_settings;
    f.MeasureType = read_int(kFlickerSection, KEY_MEASURE_TYPE, 1);
    f.MeasureMode = read_int(kFlickerSection, KEY_MEASURE_MODE, 2);
    f.Voltage = read_int(kFlickerSection, KEY_VOLTAGE, 7);
    f.Current = read_int(kFlickerSection, KEY_CURRENT, three_phase_step ? 7 : 6);
    f.PST = read_int(kFlickerSection, KEY_PST, 10);
    f.PLT = read_int(kFlickerSection, KEY_PLT, 12);
    f.Autostart = read_int(kFlickerSection, KEY_AUTOSTART, 0);
    f.Inrush = read_int(kFlickerSection, KEY_INRUSH, 0);
    f.LowCurrent = read_int(kFlickerSection, KEY_LOW_CURRENT, 1);
    f.IgnorePLT = read_int(kFlickerSection, KEY_IGNORE_PLT, 0);
    f.IgnorePST = read_int(kFlickerSection, KEY_IGNORE_PST, 0);
    f.Minutes = static_cast<float>(read_text_number(kFlickerSection, KEY_MINUTES, "10.00", kMinutesBuffer));
}

// A stored list value of 0 leaves the choice as it was; one past the list falls back to
// the first item so that no reader indexes outside the list.
void read_list_choice(int key_text, std::int32_t& index, int items)
{
    const std::int32_t stored = read_int(kFlickerSimulationSection, key_text, 1);
    if (stored == 0)
        return;
    // With three items, a stored 3 gives index 2, while 4 or -1 gives 0. A missing key reads as 1
    // and so selects the first item.
    index = (stored >= 1 && stored <= items) ? stored - 1 : 0;
}

// The stored layouts: each field with its offset.
template <class Record, class Visit>
void harmonics_fields(Record& h, Visit visit)
{
    // Writing and reading both walk this list, so the two directions cannot drift apart. Changing
    // an offset makes bytes stored earlier load into the wrong fields. The offsets leave 8 bytes
    // each for Watts, Amps and PowerFactor and 4 for the fields between the others.
    visit(0, h.Class);
    visit(4, h.Mode);
    visit(8, h.Watts);
    visit(16, h.Amps);
    visit(24, h.PowerFactor);
    visit(32, h.reserved);
    visit(36, h.CurrentRange);
    visit(40, h.Repeatability);
    visit(44, h.LowCurrent);
    visit(48, h.Timed);
    visit(52, h.Duration);
    visit(56, h.VerifySource);
    visit(60, h.Rsce);
    visit(64, h.VNom);
}

// Record is a template parameter so that one list serves both the const record being written and
// the mutable one being read. The twelve fields lie 4 bytes apart without gaps, in an order that
// differs from the INI keys.
template <class Record, class Visit>
void flicker_fields(Record& f, Visit visit)
{
    visit(0, f.PLT);
    visit(4, f.PST);
    visit(8, f.MeasureType);
    visit(12, f.MeasureMode);
    visit(16, f.Voltage);
    visit(20, f.Current);
    visit(24, f.Autostart);
    visit(28, f.Inrush);
    visit(32, f.LowCurrent);
    visit(36, f.Minutes);
    visit(40, f.IgnorePLT);
    visit(44, f.IgnorePST);
}

} // namespace

// Each field takes 11 characters plus a comma, and the last one has no comma, hence the added 1:
// three fields take 35 characters, and (35 + 1) / 12 gives 3.
static_assert(FLICKER_MAX_PST_PERIODS == (kValuesReplyMax + 1) / 12, "a Pst field: +d.ddddE+dd and a comma");

// Tests the same limits as test_settings_drop_unfit_counts but changes nothing, so a caller can
// refuse a record instead of altering it. A count equal to its limit fits.
bool test_settings_counts_fit(const HarmonicsSettings& h, const FlickerSettings& f)
{
    return h.Repeatability <= HARMONICS_MAX_TESTS && f.PLT <= FLICKER_MAX_PST_PERIODS;
}

void test_settings_drop_unfit_counts(HarmonicsSettings& h, FlickerSettings& f)
{
    // A count above the limit becomes 0 rather than the limit itself; the other fields of the
    // record stay as they are.
    if (h.Repeatability > HARMONICS_MAX_TESTS) h.Repeatability = 0;
    if (f.PLT > FLICKER_MAX_PST_PERIODS) f.PLT = 0;
}

void harmonics_settings_to_bytes(const HarmonicsSettings& h, unsigned char* out)
{
    std::memset(out, 0, HARMONICS_SETTINGS_SIZE); // the reserved tail is written as zeros
    harmonics_fields(h, FieldWriter{out});
}

void harmonics_settings_from_bytes(const unsigned char* in, HarmonicsSettings& h)
{
    harmonics_fields(h, FieldReader{in});
}

void flicker_settings_to_bytes(const FlickerSettings& f, unsigned char* out)
{
    // Nothing is cleared first, unlike in harmonics_settings_to_bytes: bytes of out that no field
    // covers keep what they held.
    flicker_fields(f, FieldWriter{out});
}

void flicker_settings_from_bytes(const unsigned char* in, FlickerSettings& f)
{
    flicker_fields(f, FieldReader{in});
}

void setup_settings_write_blank(bool harmonics)
{
    const char* section = harmonics ? kHarmonicsSection : kFlickerSection;
    const int* keys = harmonics ? kHarmonicsBlankKeys.data() : kFlickerBlankKeys.data();
    const std::size_t count = harmonics ? kHarmonicsBlankKeys.size() : kFlickerBlankKeys.size();
    // Writing a key creates its section, so a later setup_settings_load finds the section and does
    // not overwrite values saved in the meantime.
    for (std::size_t i = 0; i < count; ++i)
        WritePrivateProfileStringA(section, key(keys[i]), "0", g_settings_ini_path);
}

void setup_settings_load(bool harmonics)
{
    // Must come before the loading, because the zeros it writes are then read back. With no
    // section, Class loads as 0; with a section that merely lacks the key, it loads as 1.
    if (!section_present(harmonics ? kHarmonicsSection : kFlickerSection))
        setup_settings_write_blank(harmonics);
    if (harmonics)
        load_harmonics();
    else
        load_flicker();
    // Checks both records although only one was just loaded; the other keeps its values apart from
    // a count above its limit.
    test_settings_drop_unfit_counts(g_harmonics_settings, g_flicker_settings);
    // The measurement kind and the shunts are not read from the INI file. They start afresh at
    // each load, so a new test kind choice discards shunt values entered before it.
    g_current_meas_kind = CURRENT_MEAS_NOT_SET;
    for (int phase = 0; phase < 3; ++phase) {
        g_shunt_scales[phase] = 1.0;
        g_shunt_values[phase] = 1.0;
    }
}

void ztest_settings_read()
{
    // The file holds the flag plus one: 1 means off and any other number means on. A missing key
    // reads as 1, so the default is off.
    g_ztest_enabled = read_int(kZtestSection, KEY_ZTESTING, 1) == 1 ? 0 : 1;
    // With no stored frequency, JIS defaults to 2, which sets g_ztest_60hz to 1; the other sets
    // default to 1, which clears it.
    const int frequency_default = g_standard_set == STANDARD_JIS ? 2 : 1;
    g_ztest_60hz = read_int(kZtestSection, KEY_ZTEST_FREQUENCY, frequency_default) == 1 ? 0 : 1;
    g_ztest_value = read_text_number(kZtestSection, KEY_ZTEST_VAL, "1.0", kZtestValueBuffer);
}

void ztest_settings_write()
{
    write_int(kZtestSection, KEY_ZTESTING, g_ztest_enabled + 1);
    write_int(kZtestSection, KEY_ZTEST_FREQUENCY, g_ztest_60hz + 1);
    char text[64];
    // Six decimals are written, so 1.5 is stored as 1.500000 and finer digits are lost on the next
    // read.
    std::snprintf(text, sizeof text, "%f", g_ztest_value);
    WritePrivateProfileStringA(kZtestSection, key(KEY_ZTEST_VAL), text, g_settings_ini_path);
}

void flicker_simulation_settings_read()
{
    FlickerSimulationSettings& s = g_flicker_simulation_settings;
    const std::int32_t instrument = read_int(kFlickerSimulationSection, KEY_MEASURE_INSTRUMENT, 1);
    // A stored 0 keeps the current unit, 1 selects 0 and anything else selects 1. The list choices
    // below also treat 0 as "leave unchanged".
    if (instrument != 0)
        s.external_unit = instrument == 1 ? 0 : 1;
    read_list_choice(KEY_FSIM_FREQUENCY, s.output_index, kFlickerSimulationOutputItems);
    read_list_choice(KEY_PST_VALUE, s.pst_index, kFlickerSimulationPstItems);
}

void flicker_simulation_settings_write()
{
    const FlickerSimulationSettings& s = g_flicker_simulation_settings;
    // Adding 1 mirrors the subtraction on reading and keeps a first choice, index 0, from being
    // stored as 0, which the reader would ignore.
    write_int(kFlickerSimulationSection, KEY_MEASURE_INSTRUMENT, s.external_unit + 1);
    write_int(kFlickerSimulationSection, KEY_FSIM_FREQUENCY, s.output_index + 1);
    write_int(kFlickerSimulationSection, KEY_PST_VALUE, s.pst_index + 1);
}
