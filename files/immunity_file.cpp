// Immunity test files: the common head, each family's body, the loader and the older layouts.
#include "files/immunity_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/file_utils.h"
#include "app/neighbour_services.h"
#include "app/record_codec.h"
#include "comms/connection_record.h"
#include "files/file_services.h"
#include "files/test_file_io.h"
#include "files/vavozo_file.h"
#include "immunity/immunity_records.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

using namespace record_codec;

namespace {

enum class Family { dips, dc_dips, harmonics_immunity, dc_ripple, voltage_fluctuation, frequency_variation };

struct FamilyRow {
    Family family;
    bool (*has_kind)(int kind);
    FileVersion written;
    FileVersion oldest_read;  // every version from here to the written one has a reader ...
    bool reads_only_ends;     // ... unless only these two are read
    void (*reset)();
    int result;
};

constexpr FamilyRow kFamilies[] = {
    {Family::dips, kind_is_dips, {1, 1}, {1, 0}, false, dips_results_rewind, IMMUNITY_LOADED_DIPS},
    {Family::dc_dips, kind_is_dc_dips, {1, 0}, {1, 0}, false, nullptr, IMMUNITY_LOADED_DC_DIPS},
    {Family::harmonics_immunity, kind_is_harmonics_immunity, {1, 0}, {1, 0}, false, ih_settings_defaults,
     IMMUNITY_LOADED_HARMONICS_IMMUNITY},
    {Family::dc_ripple, kind_is_dc_ripple, {2, 0}, {1, 0}, true, nullptr, IMMUNITY_LOADED_DC_RIPPLE},
    {Family::voltage_fluctuation, kind_is_voltage_fluctuation, {1, 0}, {1, 0}, false, vfluct_settings_defaults,
     IMMUNITY_LOADED_VOLTAGE_FLUCTUATION},
    {Family::frequency_variation, kind_is_frequency_variation, {1, 0}, {1, 0}, false, fvar_settings_defaults,
     IMMUNITY_LOADED_FREQUENCY_VARIATION},
};

const FamilyRow* family_of_kind(int kind) {
    for (const FamilyRow& row : kFamilies)
        if (row.has_kind(kind)) return &row;
    return nullptr;
}

const FamilyRow& row_of(Family family) {
    for (const FamilyRow& row : kFamilies)
        if (row.family == family) return row;
    return kFamilies[0];
}

bool has_reader(const FamilyRow& row, FileVersion v) {
    const bool is_written = v.major == row.written.major && v.minor == row.written.minor;
    const bool is_oldest = v.major == row.oldest_read.major && v.minor == row.oldest_read.minor;
    return is_written || is_oldest;
}

// The older layouts: magic, family and whether the test kind is stored.
struct OlderLayout {
    long long magic;
    Family family;
    bool has_kind;
};
constexpr OlderLayout kOlderLayouts[] = {
    {288420881, Family::dc_dips, true},
    {3768756534, Family::dc_dips, false},
    {2693919294, Family::dips, true},
    {260677809, Family::dips, false},
    {168431617, Family::harmonics_immunity, true},
    {268345345, Family::harmonics_immunity, false},
    {3940675585, Family::dc_ripple, true},
    {4059098530, Family::voltage_fluctuation, true},
    {2739691982, Family::frequency_variation, true},
};

const OlderLayout* older_layout_of(long long magic) {
    for (const OlderLayout& layout : kOlderLayouts)
        if (layout.magic == magic) return &layout;
    return nullptr;
}

constexpr const char* kLoadCaption = "Error loading file";
constexpr const char* kNotATestFile = "That is not a valid test file";

void tell(HWND owner, const char* text, const char* caption) {
    MessageBoxA(owner, text, caption, MB_OK | MB_ICONERROR);
}

// Every family's body as read, before any of it goes live.
struct ImmunityBody {
    std::vector<DipsConfig> dips;
    DcDipsSetup dc_dips;
    ImmunitySettings harmonics_immunity;
    DcRippleSettings dc_ripple;
    std::int32_t dc_ripple_type = 0;
    VoltageFluctuationSettings voltage_fluctuation;
    FrequencyVariationSettings frequency_variation;
};

struct ImmunityHead {
    EutDetails eut{};
    char source_id[kIdReplySize] = {};
    TestDate date = {};
};

// Texts keep to their own line: line feeds go out as carriage returns.
std::string text_line(const char* text) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', '\r');
    return line + "\n";
}

// A whole text line, of which the field keeps what fits, between letters; optionally with line
// feeds restored.
bool read_text(BoundedReader& in, char* field, std::size_t size, bool restore_line_feeds) {
    std::string line;
    // One byte more than the field holds tells a line that was longer.
    if (!in.whole_line(line, size)) return false;
    const bool cut_short = line.size() >= size;
    if (cut_short) line.resize(size - 1);
    if (restore_line_feeds) std::replace(line.begin(), line.end(), '\r', '\n');
    copy_file_text(field, size, line, cut_short);
    return true;
}

// A number line of a body: a line without a number is a damaged file, never a 0 that a check
// might pass. The "%f" of any double fits the characters kept, so a huge value is read as it
// was written and its refusal names it.
constexpr std::size_t kNumberLineChars = 400;

bool read_int_field(BoundedReader& in, long long& value) {
    std::string line;
    return in.whole_line(line, kNumberLineChars) && parse_int64(line, value);
}

bool read_int32_field(BoundedReader& in, std::int32_t& value) {
    long long v = 0;
    if (!read_int_field(in, v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool read_double_field(BoundedReader& in, double& value) {
    std::string line;
    return in.whole_line(line, kNumberLineChars) && parse_double(line, value);
}

// A size line counts by its low 32 bits only.
bool read_size_line_for(BoundedReader& in, std::size_t size) {
    long long stored = 0;
    if (!read_int_field(in, stored)) return false;
    return (static_cast<unsigned long long>(stored) & 0xFFFFFFFFull) == size;
}

void write_description(SafeFileWriter& out, const ImmunityDescription& d, bool dips_order) {
    // The dips body stores the operation mode before the input port.
    out.text(text_line(d.eut_type));
    out.text(text_line(dips_order ? d.operation_mode : d.input_port));
    out.text(text_line(dips_order ? d.input_port : d.operation_mode));
    out.text(text_line(d.connection));
    out.text(text_line(d.cables));
    out.text(text_line(d.peripherals));
    out.text(text_line(d.setup_notes));
    out.text(text_line(d.general_notes));
}

bool read_dips_description(BoundedReader& in, ImmunityDescription& d) {
    return read_text(in, d.eut_type, IMMUNITY_TEXT_SIZE, false) &&
           read_text(in, d.operation_mode, IMMUNITY_TEXT_SIZE, false) &&
           read_text(in, d.input_port, IMMUNITY_TEXT_SIZE, false) &&
           read_text(in, d.connection, IMMUNITY_TEXT_SIZE, false) && read_text(in, d.cables, IMMUNITY_TEXT_SIZE, false) &&
           read_text(in, d.peripherals, IMMUNITY_TEXT_SIZE, false) &&
           read_text(in, d.setup_notes, IMMUNITY_NOTES_SIZE, true) &&
           read_text(in, d.general_notes, IMMUNITY_NOTES_SIZE, true);
}

// A variation's second level and its hold at the first level, after the last configuration. The
// configurations have never stored them, and their readers stop after the last configuration, so
// a reader that does not know this section passes over it. Written only when a row holds one:
//   "variations\n", "%d\n" with the configuration count N, then for each configuration and each
//   of its nine rows the second level "%f\n" and the hold in half cycles "%d\n".
constexpr char kVariationsTag[] = "variations";

bool has_variation_values(const std::vector<DipsConfig>& configs) {
    for (const DipsConfig& c : configs)
        for (const DipsEvent& e : c.events)
            if (e.second_level != 0.0 || e.pause != 0) return true;
    return false;
}

void write_variations_section(SafeFileWriter& out, const std::vector<DipsConfig>& configs) {
    out.text(std::string(kVariationsTag) + "\n");
    out.int_line(static_cast<long long>(configs.size()));
    for (const DipsConfig& c : configs)
        for (const DipsEvent& e : c.events) {
            out.double_line(e.second_level);
            out.int_line(e.pause);
        }
}

// Reads the section when it stands whole after the configurations, for exactly their count;
// anything else there is passed over, as older readers do.
void read_variations_section(BoundedReader& in, std::vector<DipsConfig>& configs) {
    std::string line;
    if (in.remaining() == 0 || !in.line(line) || line != kVariationsTag) return;
    long long count = 0;
    if (!read_int_line(in, count) || count != static_cast<long long>(configs.size())) return;
    std::vector<std::pair<double, std::int32_t>> rows;
    for (std::size_t n = 0; n < configs.size() * DIPS_EVENT_ROWS; ++n) {
        double level = 0.0;
        std::int32_t pause = 0;
        if (!read_double_line(in, level) || !std::isfinite(level) || !read_int32_line(in, pause) || pause < 0) return;
        rows.emplace_back(level, pause);
    }
    for (std::size_t n = 0; n < rows.size(); ++n) {
        DipsEvent& e = configs[n / DIPS_EVENT_ROWS].events[n % DIPS_EVENT_ROWS];
        e.second_level = rows[n].first;
        e.pause = rows[n].second;
    }
}

void write_dips_body(SafeFileWriter& out) {
    out.int_line(static_cast<long long>(g_dips_configs.size()));
    for (const DipsConfig& c : g_dips_configs) {
        out.double_line(c.nominal_voltage);
        out.double_line(c.frequency);
        out.int_line(c.class_index);
        out.int_line(c.event_count);
        out.int_line(c.testing_series);
        write_description(out, c.description, true);
        for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
            const DipsEvent& e = c.events[row];
            out.text(text_line(c.row_label[row]));
            out.int_line(e.type);
            out.double_line(e.level);
            out.int_line(e.half_cycles_50hz);
            out.int_line(e.half_cycles_60hz);
            out.int_line(e.start_angle);
            out.int_line(c.verdict[row]);
            out.text(text_line(c.event_notes[row]));
        }
    }
    if (has_variation_values(g_dips_configs)) write_variations_section(out, g_dips_configs);
}

// The fewest bytes a configuration of version 1.0 takes: one line feed per line.
constexpr std::uint64_t kMinDipsConfigBytes = 12 + DIPS_EVENT_ROWS * 7;

bool read_dips_body(BoundedReader& in, bool v11, std::vector<DipsConfig>& configs) {
    long long count = 0;
    if (!read_int_field(in, count)) return false;
    if (!in.fits(count, kMinDipsConfigBytes)) return false;
    configs.clear();
    for (long long n = 0; n < count; ++n) {
        DipsConfig c;
        if (!read_double_field(in, c.nominal_voltage) || !read_double_field(in, c.frequency) ||
            !read_int32_field(in, c.class_index) || !read_int32_field(in, c.event_count))
            return false;
        if (v11 && !read_int32_field(in, c.testing_series)) return false;
        if (!read_dips_description(in, c.description)) return false;
        for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
            DipsEvent& e = c.events[row];
            if (!read_text(in, c.row_label[row], IMMUNITY_NOTES_SIZE, false) || !read_int32_field(in, e.type) ||
                !read_double_field(in, e.level) || !read_int32_field(in, e.half_cycles_50hz) ||
                !read_int32_field(in, e.half_cycles_60hz))
                return false;
            if (v11 && !read_int32_field(in, e.start_angle)) return false;
            if (!read_int32_field(in, c.verdict[row]) ||
                !read_text(in, c.event_notes[row], IMMUNITY_NOTES_SIZE, false))
                return false;
        }
        configs.push_back(c);
    }
    read_variations_section(in, configs);
    return true;
}

void write_dc_dips_body(SafeFileWriter& out) {
    out.double_line(g_dcdips_setup.dc_voltage);
    out.int_line(static_cast<long long>(g_dcdips_setup.rows.size()));
    for (const DcDipRow& row : g_dcdips_setup.rows) {
        out.int_line(row.dip_type);
        out.double_line(row.dip_level);
        out.double_line(row.high_level);
        out.int_line(static_cast<std::int32_t>(static_cast<std::uint32_t>(row.duration_ms)));
        out.text(text_line(row.notes));
        out.int_line(row.verdict);
    }
}

bool read_dc_dips_body(BoundedReader& in, DcDipsSetup& setup) {
    long long count = 0;
    if (!read_double_field(in, setup.dc_voltage) || !read_int_field(in, count)) return false;
    constexpr std::uint64_t kMinRowBytes = 6;
    if (!in.fits(count, kMinRowBytes)) return false;
    setup.rows.clear();
    for (long long n = 0; n < count; ++n) {
        DcDipRow row;
        std::int32_t duration = 0;
        if (!read_int32_field(in, row.dip_type) || !read_double_field(in, row.dip_level) ||
            !read_double_field(in, row.high_level) || !read_int32_field(in, duration) ||
            !read_text(in, row.notes, IMMUNITY_STAGE_NOTES_SIZE, true) || !read_int32_field(in, row.verdict))
            return false;
        row.duration_ms = static_cast<std::uint64_t>(static_cast<std::int64_t>(duration));
        setup.rows.push_back(row);
    }
    return true;
}

template <typename Record>
bool read_raw_record(BoundedReader& in, bool with_size_line, std::size_t size,
                     void (*decode)(const unsigned char*, Record&), Record& record) {
    if (with_size_line && !read_size_line_for(in, size)) return false;
    std::vector<unsigned char> image(size);
    if (!in.block(image.data(), size)) return false;
    decode(image.data(), record);
    return true;
}

template <typename Record>
void write_raw_record(SafeFileWriter& out, std::size_t size, void (*encode)(const Record&, unsigned char*),
                      const Record& record) {
    std::vector<unsigned char> image(size);
    encode(record, image.data());
    out.int_line(static_cast<long long>(size));
    out.block(image.data(), size);
}

// The body of a family; the text bodies have their own versions, the raw ones a size line
// (the older layouts have none).
bool read_body(BoundedReader& in, Family family, FileVersion version, bool older_layout, ImmunityBody& body) {
    const bool size_lines = !older_layout;
    switch (family) {
    case Family::dips:
        return read_dips_body(in, version.major == 1 && version.minor == 1, body.dips);
    case Family::dc_dips:
        return read_dc_dips_body(in, body.dc_dips);
    case Family::harmonics_immunity:
        return read_raw_record(in, size_lines, IMMUNITY_SETTINGS_SIZE, immunity_settings_from_bytes,
                               body.harmonics_immunity);
    case Family::dc_ripple:
        if (size_lines && !read_int32_field(in, body.dc_ripple_type)) return false;
        // Data version 1.0 stored a type that was never used: those tests were single-phase.
        if (version.major == 1 || older_layout) body.dc_ripple_type = 0;
        return read_raw_record(in, size_lines, DC_RIPPLE_SETTINGS_SIZE, dc_ripple_settings_from_bytes,
                               body.dc_ripple);
    case Family::voltage_fluctuation:
        return read_raw_record(in, size_lines, VFLUCT_SETTINGS_SIZE, vfluct_settings_from_bytes,
                               body.voltage_fluctuation);
    case Family::frequency_variation:
        return read_raw_record(in, size_lines, FVAR_SETTINGS_SIZE, fvar_settings_from_bytes, body.frequency_variation);
    }
    return false;
}

// The family's window checks what was read as it checks what is typed; the kind bounds some values.
std::optional<std::string> body_refusal(Family family, const ImmunityBody& body, int kind) {
    switch (family) {
    case Family::dips: return dips_configs_refusal(body.dips, kind);
    case Family::dc_dips: return dcdips_setup_refusal(body.dc_dips);
    case Family::harmonics_immunity: return ih_settings_refusal(body.harmonics_immunity);
    case Family::dc_ripple: return dcripple_settings_refusal(body.dc_ripple, body.dc_ripple_type);
    case Family::voltage_fluctuation: return vfluct_settings_refusal(body.voltage_fluctuation);
    case Family::frequency_variation: return fvar_settings_refusal(body.frequency_variation);
    }
    return std::string("The test is of no known family");
}

// The damaged-file message, with the value at fault where one was refused.
std::string damaged_text(const std::string& refusal) {
    return refusal.empty() ? std::string(kTestFileDamagedText) : std::string(kTestFileDamagedText) + "\n\n" + refusal;
}

void apply_body(Family family, ImmunityBody& body) {
    switch (family) {
    case Family::dips: g_dips_configs = std::move(body.dips); break;
    case Family::dc_dips: g_dcdips_setup = std::move(body.dc_dips); break;
    case Family::harmonics_immunity: g_immunity_settings = body.harmonics_immunity; break;
    case Family::dc_ripple:
        g_dcripple_type = body.dc_ripple_type;
        g_dcripple_settings = body.dc_ripple;
        break;
    case Family::voltage_fluctuation: g_vfluct_settings = body.voltage_fluctuation; break;
    case Family::frequency_variation: g_fvar_settings = body.frequency_variation; break;
    }
}

// The EUT details, the source's connection block and the test date, with or without size lines.
bool read_head_rest(BoundedReader& in, bool size_lines, ImmunityHead& head) {
    unsigned char eut[EUT_DETAILS_SIZE];
    if (size_lines && !read_size_line_for(in, sizeof eut)) return false;
    if (!in.block(eut, sizeof eut)) return false;
    eut_details_from_bytes(eut, head.eut);
    std::uint8_t link[kConnectionRecordSize];
    if (size_lines && !read_size_line_for(in, sizeof link)) return false;
    if (!in.block(link, sizeof link)) return false;
    ConnectionRecord scratch;
    connection_record_decode(link, scratch);
    std::memcpy(head.source_id, scratch.id_reply, kIdReplySize);
    unsigned char date[TEST_DATE_SIZE];
    if (!in.block(date, sizeof date)) return false;
    test_date_from_bytes(date, head.date);
    return true;
}

void apply_head_rest(const ImmunityHead& head) {
    g_eut_details = head.eut;
    std::memcpy(g_source_link.id_reply, head.source_id, kIdReplySize);
    g_test_date = head.date;
}

bool read_i32_block(BoundedReader& in, std::int32_t& value) {
    unsigned char word[4];
    if (!in.block(word, sizeof word)) return false;
    value = read_i32_le(word);
    return true;
}

bool save(const char* path, Family family, void (*write_body)(SafeFileWriter&)) {
    const FamilyRow& row = row_of(family);
    SafeFileWriter out(path);
    if (!out.is_open()) return false;
    unsigned char word[4];
    out.version_line(1, 1);
    write_i32_le(word, g_test_kind);
    out.block(word, sizeof word);
    write_i32_le(word, g_standard_set);
    out.block(word, sizeof word);
    out.version_line(row.written.major, row.written.minor);
    unsigned char eut[EUT_DETAILS_SIZE];
    eut_details_to_bytes(g_eut_details, eut);
    out.int_line(EUT_DETAILS_SIZE);
    out.block(eut, sizeof eut);
    std::uint8_t link[kConnectionRecordSize];
    connection_record_encode(g_source_link, link);
    out.int_line(kConnectionRecordSize);
    out.block(link, sizeof link);
    unsigned char date[TEST_DATE_SIZE];
    test_date_to_bytes(g_test_date, date);
    out.block(date, sizeof date);
    write_body(out);
    return out.commit();
}

bool report_if_failed(bool saved, const char* path) {
    if (!saved) testfile_report_save_failure(nullptr, path);
    return saved;
}

// What a current-layout file holds, read without changing anything live.
struct CurrentFile {
    std::int32_t kind = 0;
    std::int32_t standard_set = 2;
    bool has_standard_set = false;
    bool kind_read = false;
    const FamilyRow* row = nullptr;
    FileVersion data_version;
    ImmunityHead head;
    ImmunityBody body;
    std::string refusal;  // the value a window would refuse, when one was
};

// A damaged file (a damaged data version line, a body that does not read, or a value its window
// refuses) changes nothing; the other refusals take over the test kind and standard set.
enum class Outcome { loaded, file_version, no_family, damaged_data_version, data_version, no_reader, damaged };

// No family ever wrote a data version below 1.0.
bool data_version_damaged(FileVersion v) { return !version_has_numbers(v) || v.major < 1; }

Outcome read_current(BoundedReader& in, FileVersion file_version, CurrentFile& file) {
    if (version_above(file_version, 1, 1)) return Outcome::file_version;
    if (!read_i32_block(in, file.kind)) return Outcome::damaged;
    file.has_standard_set = !(file_version.major == 1 && file_version.minor == 0);
    if (file.has_standard_set && !read_i32_block(in, file.standard_set)) return Outcome::damaged;
    file.kind_read = true;
    file.row = family_of_kind(file.kind);
    if (!file.row) return Outcome::no_family;
    std::string line;
    in.line(line);
    file.data_version = parse_version_line(line);
    if (data_version_damaged(file.data_version)) return Outcome::damaged_data_version;
    if (version_above(file.data_version, file.row->written.major, file.row->written.minor)) return Outcome::data_version;
    if (!has_reader(*file.row, file.data_version)) return Outcome::no_reader;
    if (!read_head_rest(in, true, file.head)) return Outcome::damaged;
    if (!read_body(in, file.row->family, file.data_version, false, file.body)) return Outcome::damaged;
    if (auto refusal = body_refusal(file.row->family, file.body, file.kind)) {
        file.refusal = *refusal;
        return Outcome::damaged;
    }
    return Outcome::loaded;
}

int load_current(HWND owner, BoundedReader& in, const std::string& first_line) {
    const FileVersion file_version = parse_version_line(first_line);
    CurrentFile file;
    const Outcome outcome = read_current(in, file_version, file);
    char text[128];
    switch (outcome) {
    case Outcome::file_version:
        tell(owner, version_refusal(VersionLine::file, file_version).c_str(), kLoadCaption);
        return IMMUNITY_NOT_LOADED;
    case Outcome::damaged_data_version:
    case Outcome::damaged:
        // Nothing changes for a damaged file, the test kind included: no window opens on it.
        tell(owner, damaged_text(file.refusal).c_str(), kLoadCaption);
        return IMMUNITY_NOT_LOADED;
    default:
        break;
    }
    // The kind and the standard set are taken over as soon as they are read: the callers pick
    // the window by them, also after a refusal of the data version.
    if (file.kind_read) {
        g_test_kind = file.kind;
        g_standard_set = file.has_standard_set ? file.standard_set : 2;
    }
    // A kind or data version that no reader takes is said, as for the other files: started with
    // such a file, the program would otherwise just show its Welcome page.
    switch (outcome) {
    case Outcome::no_family:
        std::snprintf(text, sizeof text, "Error unknown test data. Invalid test type (%d)", file.kind);
        tell(owner, text, kLoadCaption);
        return IMMUNITY_NO_READER;
    case Outcome::data_version:
    case Outcome::no_reader:
        if (outcome == Outcome::no_reader && file.row->reset) file.row->reset();
        tell(owner, version_refusal(VersionLine::data, file.data_version).c_str(), kLoadCaption);
        return outcome == Outcome::no_reader ? IMMUNITY_NO_READER : IMMUNITY_NOT_LOADED;
    default: break;
    }
    if (file.row->reset) file.row->reset();
    apply_head_rest(file.head);
    apply_body(file.row->family, file.body);
    return file.row->result;
}

// An older layout, read again from its start by its path.
int load_older(HWND owner, const char* path, const OlderLayout& layout) {
    if (!file_exists(path)) return IMMUNITY_NOT_LOADED;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        tell(owner, "Error opening file", "Error");
        return IMMUNITY_NOT_LOADED;
    }
    BoundedReader in(f);
    std::string line;
    in.line(line);
    long long magic = 0;
    parse_int64(line, magic);
    if (magic != layout.magic) {
        std::fclose(f);
        tell(owner, kNotATestFile, "Error");
        return IMMUNITY_OLDER_MAGIC_UNKNOWN;
    }
    std::int32_t kind = g_test_kind;
    ImmunityHead head;
    ImmunityBody body;
    const bool read = (!layout.has_kind || read_i32_block(in, kind)) && read_head_rest(in, false, head) &&
                      read_body(in, layout.family, FileVersion{1, 0}, true, body);
    std::fclose(f);
    const std::optional<std::string> refusal = read ? body_refusal(layout.family, body, kind) : std::nullopt;
    if (!read || refusal) {
        tell(owner, damaged_text(refusal.value_or("")).c_str(), kLoadCaption);
        return IMMUNITY_NOT_LOADED;
    }
    const FamilyRow& row = row_of(layout.family);
    if (row.reset) row.reset();
    g_test_kind = kind;
    apply_head_rest(head);
    apply_body(layout.family, body);
    return row.result;
}

} // namespace

bool testfile_save_dips(const char* path) { return report_if_failed(save(path, Family::dips, write_dips_body), path); }

bool testfile_save_dc_dips(const char* path) {
    return report_if_failed(save(path, Family::dc_dips, write_dc_dips_body), path);
}

bool testfile_save_ih(const char* path) {
    return report_if_failed(save(path, Family::harmonics_immunity,
                                 [](SafeFileWriter& out) {
                                     write_raw_record(out, IMMUNITY_SETTINGS_SIZE, immunity_settings_to_bytes,
                                                      g_immunity_settings);
                                 }),
                            path);
}

bool testfile_save_dc_ripple(const char* path) {
    return report_if_failed(save(path, Family::dc_ripple,
                                 [](SafeFileWriter& out) {
                                     out.int_line(g_dcripple_type);
                                     write_raw_record(out, DC_RIPPLE_SETTINGS_SIZE, dc_ripple_settings_to_bytes,
                                                      g_dcripple_settings);
                                 }),
                            path);
}

bool testfile_save_vfluct(const char* path) {
    return report_if_failed(save(path, Family::voltage_fluctuation,
                                 [](SafeFileWriter& out) {
                                     write_raw_record(out, VFLUCT_SETTINGS_SIZE, vfluct_settings_to_bytes,
                                                      g_vfluct_settings);
                                 }),
                            path);
}

bool testfile_save_fvar(const char* path) {
    return report_if_failed(save(path, Family::frequency_variation,
                                 [](SafeFileWriter& out) {
                                     write_raw_record(out, FVAR_SETTINGS_SIZE, fvar_settings_to_bytes, g_fvar_settings);
                                 }),
                            path);
}

int testfile_load_immunity(HWND owner, const char* path) {
    if (!path || !file_exists(path)) return IMMUNITY_NOT_LOADED;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        tell(owner, "Error opening file", "Error");
        return IMMUNITY_NOT_LOADED;
    }
    BoundedReader in(f);
    std::string first_line;
    in.line(first_line);
    if (first_line.find('.') == std::string::npos) {
        long long magic = 0;
        parse_int64(first_line, magic);
        return testfile_load_immunity_legacy(owner, path, magic, f);
    }
    const int result = load_current(owner, in, first_line);
    std::fclose(f);
    return result;
}

int testfile_load_immunity_legacy(HWND owner, const char* path, long long magic, std::FILE* file) {
    std::fclose(file);
    const OlderLayout* layout = older_layout_of(magic);
    if (!layout) {
        tell(owner, kNotATestFile, "Error");
        return IMMUNITY_OLDER_MAGIC_UNKNOWN;
    }
    return load_older(owner, path, *layout);
}

int immunity_file_check(std::FILE* stream) {
    BoundedReader in(stream);
    std::string first_line;
    in.line(first_line);
    if (first_line.find('.') == std::string::npos) {
        long long magic = 0;
        parse_int64(first_line, magic);
        const OlderLayout* layout = older_layout_of(magic);
        if (!layout) return IMMUNITY_OLDER_MAGIC_UNKNOWN;
        std::int32_t kind = 0;
        ImmunityHead head;
        ImmunityBody body;
        const bool read = (!layout->has_kind || read_i32_block(in, kind)) && read_head_rest(in, false, head) &&
                          read_body(in, layout->family, FileVersion{1, 0}, true, body);
        return read && !body_refusal(layout->family, body, kind) ? row_of(layout->family).result : IMMUNITY_NOT_LOADED;
    }
    CurrentFile current;
    const Outcome outcome = read_current(in, parse_version_line(first_line), current);
    if (outcome == Outcome::loaded) return current.row->result;
    return outcome == Outcome::no_family || outcome == Outcome::no_reader ? IMMUNITY_NO_READER : IMMUNITY_NOT_LOADED;
}
