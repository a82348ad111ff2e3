#include "immunity/dcdips_setup.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/settings.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "immunity/dips_config.h"
#include "immunity/ini_sections.h"

double dcdips_number(const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr);
    if (std::isnan(v)) return DBL_MAX;
    if (std::isinf(v)) return v < 0 ? -DBL_MAX : DBL_MAX;
    return v;
}

DcDipRow dcdips_default_row() {
    DcDipRow row;
    row.dip_type = DCDIP_DIP;
    row.dip_level = 0.6;
    row.high_level = 1.2;
    row.duration_ms = 100;
    return row;
}

void dcdips_setup_defaults() {
    g_dcdips_setup.dc_voltage = 12.0;
    g_dcdips_setup.rows.assign(1, dcdips_default_row());
}

void dcdips_clear_results() {
    for (DcDipRow& row : g_dcdips_setup.rows) {
        row.verdict = 0;
        row.notes[0] = '\0';
    }
}

void dcdips_setup_sanitise(DcDipsSetup& setup) {
    if (setup.rows.size() > DCDIPS_MAX_ROWS) setup.rows.resize(DCDIPS_MAX_ROWS);
    if (!std::isfinite(setup.dc_voltage)) setup.dc_voltage = 0.0;
    for (DcDipRow& row : setup.rows) {
        if (row.dip_type < DCDIP_DIP || row.dip_type > DCDIP_VARIATION) row.dip_type = 0;
        if (row.verdict < 0 || row.verdict > 3) row.verdict = 0;
        if (!std::isfinite(row.dip_level)) row.dip_level = 0.0;
        if (!std::isfinite(row.high_level)) row.high_level = 0.0;
        row.notes[sizeof row.notes - 1] = '\0';
    }
}

bool dcdips_check(DcDipsSetup& setup, const std::string& voltage_text, DcDipsRefusal& refusal) {
    for (const DcDipRow& row : setup.rows) {
        if (row.duration_ms != 0) continue;
        refusal = {dips_printf("The duration of a dips cannot be lower than %0.2f", 0.001), "Duration out of range", 0};
        return false;
    }
    // Letters are no voltage: they get the range message, never 0 V.
    const std::optional<double> typed = plain_number(voltage_text);
    const double u = typed.value_or(0.0);
    if (!typed || u < 0.0 || u > DCDIPS_SOURCE_LIMIT_V) {
        refusal = {dips_printf("DC Voltage should be between %0.2fV and %0.2fV", 0.0, DCDIPS_SOURCE_LIMIT_V),
                   "Invalid DC Voltage", 0};
        return false;
    }
    setup.dc_voltage = u;

    std::vector<DcDipRow> ordered;
    for (int type = DCDIP_DIP; type <= DCDIP_VARIATION; ++type)
        for (const DcDipRow& row : setup.rows)
            if (row.dip_type == type && ordered.size() < DCDIPS_MAX_ROWS) ordered.push_back(row);
    while (ordered.size() < std::min<std::size_t>(setup.rows.size(), DCDIPS_MAX_ROWS)) ordered.push_back(DcDipRow{});

    for (std::size_t p = 0; p < ordered.size(); ++p) {
        const DcDipRow& row = ordered[p];
        const bool variation = row.dip_type == DCDIP_VARIATION;
        if (u * row.dip_level <= DCDIPS_SOURCE_LIMIT_V && !(variation && u * row.high_level > DCDIPS_SOURCE_LIMIT_V))
            continue;
        refusal.caption = "Voltage out of range";
        refusal.icon = MB_ICONWARNING;
        refusal.text = variation ? dips_printf("Test %d in the sequence exceeds the limit of the source\nTest voltage: "
                                               "%0.2fV DC to %0.2fV DC\nSource limit: +%0.2fV DC",
                                               static_cast<int>(p + 1), u * row.dip_level, u * row.high_level,
                                               DCDIPS_SOURCE_LIMIT_V)
                                 : dips_printf("Test %d in the sequence exceeds the limit of the source\nTest voltage: "
                                               "%0.2fV DC\nSource limit: +%0.2fV DC",
                                               static_cast<int>(p + 1), u * row.dip_level, DCDIPS_SOURCE_LIMIT_V);
        return false;
    }
    setup.rows = std::move(ordered);
    return true;
}

std::vector<std::string> dcdips_program_lines(double u, const DcDipRow& row) {
    const double seconds = static_cast<double>(row.duration_ms) / 1000.0;
    auto step = [](int n, double volts, double time, const char* shape) {
        return dips_printf("seqdc,%d,%0.3f,%0.3f,%s\n", n, volts, time, shape);
    };
    std::vector<std::string> lines{"seqdc,clear;seqdc,single;\n", step(1, u, 0.030, "step")};
    if (row.dip_type == DCDIP_VARIATION) {
        lines.push_back(step(2, u * row.dip_level, seconds, "linear"));
        lines.push_back(step(3, u * row.high_level, 0.001, "step"));
        lines.push_back(step(4, u, 0.001, "step"));
    } else {
        lines.push_back(step(2, u * row.dip_level, seconds, "step"));
        lines.push_back(step(3, u, 0.001, "step"));
    }
    return lines;
}

std::string dcdips_schedule_line(const DcDipRow& row) {
    const double seconds = static_cast<double>(row.duration_ms) / 1000.0;
    if (row.dip_type == DCDIP_VARIATION)
        return dips_printf("\t%0.2f%% to %0.2f%% over %.3f s", row.dip_level * 100, row.high_level * 100, seconds);
    return dips_printf("\t%0.2f%% during %.3f s", row.dip_level * 100, seconds);
}

std::string dcdips_row_description(const DcDipRow& row) {
    const double seconds = static_cast<double>(row.duration_ms) / 1000.0;
    const int type = std::clamp(row.dip_type, 0, 3);
    const char* name = type > 0 ? g_ui_text[static_cast<std::size_t>(1762 + type)] : "";
    if (type == DCDIP_VARIATION)
        return dips_printf("%s from %0.2f%% to %0.2f%% during %.3f seconds", name, row.dip_level * 100,
                           row.high_level * 100, seconds);
    if (type == DCDIP_INTERRUPTION)
        return dips_printf("%s at %0.2f%% for %.3f seconds", name, row.dip_level * 100, seconds);
    return dips_printf("%s to %0.2f%% for %.3f seconds", name, row.dip_level * 100, seconds);
}

// ---- DCDips.ini

namespace {

constexpr int kVoltageKey = 1806;
constexpr int kRowKeys[4] = {1807, 1808, 1809, 1810};  // type, level, high level, duration
constexpr double kMaxLevel = 1.99;
constexpr double kMaxDurationMs = 60000.0;

std::string key_name(int text, int n) {
    char key[32];
    std::snprintf(key, sizeof key, g_ui_text[static_cast<std::size_t>(text)], n);
    return key;
}

// A field's text as a value: control characters would end the line and start another key.
std::string value_text(const std::string& text) {
    std::string out;
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
    return out;
}

std::string read_value(const std::string& section, const std::string& key, const char* fallback) {
    char value[256] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback, value, sizeof value, dcdips_ini_path().c_str());
    return value;
}

}  // namespace

std::string dcdips_ini_path() { return std::string(g_app_data_dir) + "/DCDips.ini"; }

bool dcdips_setup_name_ok(const std::string& name) {
    return ini_name_check(name, DCDIPS_NOTES_MAX) == IniNameCheck::ok;
}

std::vector<std::string> dcdips_setup_names() { return ini_section_names(dcdips_ini_path()); }

bool dcdips_setup_exists(const std::string& name) { return ini_section_exists(dcdips_ini_path(), name); }

void dcdips_ini_write_named(const std::string& name, const DcDipsSetupTexts& texts) {
    const std::string path = dcdips_ini_path();
    auto put = [&](const std::string& key, const std::string& value) {
        WritePrivateProfileStringA(name.c_str(), key.c_str(), value_text(value).c_str(), path.c_str());
    };
    put(g_ui_text[kVoltageKey], texts.voltage);
    for (int n = 1; n <= DCDIPS_MAX_ROWS; ++n) {
        if (static_cast<std::size_t>(n) > texts.rows.size()) {
            for (int key : kRowKeys) put(key_name(key, n), "-2");
            continue;
        }
        const DcDipsSetupTexts::Row& row = texts.rows[static_cast<std::size_t>(n - 1)];
        put(key_name(kRowKeys[0], n), std::to_string(std::clamp(row.type_index, 0, 2)));
        put(key_name(kRowKeys[1], n), row.dip);
        put(key_name(kRowKeys[2], n), row.high);
        put(key_name(kRowKeys[3], n), row.duration);
    }
}

void dcdips_ini_read_named(const std::string& name, DcDipsSetup& setup) {
    setup.dc_voltage = 12.0;
    setup.rows.clear();
    if (!dcdips_setup_exists(name)) return;
    const double u = dcdips_number(read_value(name, g_ui_text[kVoltageKey], "12.00"));
    setup.dc_voltage = std::clamp(u, 0.0, DCDIPS_SOURCE_LIMIT_V);
    for (int n = 1; n <= DCDIPS_MAX_ROWS; ++n) {
        // An empty slot holds -2; a slot without a known type is passed over.
        const std::string type_text = read_value(name, key_name(kRowKeys[0], n), "-2");
        char* end = nullptr;
        const long index = std::strtol(type_text.c_str(), &end, 10);
        if (end == type_text.c_str() || index < 0 || index > 2) continue;
        DcDipRow row;
        row.dip_type = static_cast<int>(index) + 1;
        row.dip_level = std::clamp(dcdips_number(read_value(name, key_name(kRowKeys[1], n), "60.00")) / 100.0, 0.0, kMaxLevel);
        row.high_level =
            std::clamp(dcdips_number(read_value(name, key_name(kRowKeys[2], n), "120.00")) / 100.0, 0.0, kMaxLevel);
        const double ms = dcdips_number(read_value(name, key_name(kRowKeys[3], n), "0.100")) * 1000.0;
        row.duration_ms = static_cast<std::uint64_t>(std::clamp(ms, 0.0, kMaxDurationMs));
        setup.rows.push_back(row);
    }
}

bool dcdips_ini_delete_named(const std::string& name) {
    return ini_delete_section(dcdips_ini_path(), std::string(g_app_data_dir) + "/~DCDips.ini", name);
}
