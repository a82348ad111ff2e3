// Custom dip sequences in Sequences.ini: one section per sequence, six keys per row.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/ui_text.h"
#include "immunity/dips_config.h"
#include "immunity/dips_sequences.h"
#include "immunity/dips_window.h"
#include "immunity/immunity_frame.h"

namespace {

std::string read_key(const std::string& section, const char* key_format, int n, const char* fallback,
                     const std::string& path) {
    char key[32];
    std::snprintf(key, sizeof key, key_format, n);
    char value[1023] = {};
    GetPrivateProfileStringA(section.c_str(), key, fallback, value, sizeof value, path.c_str());
    return value;
}

}  // namespace

std::string sequences_ini_path() { return std::string(g_app_data_dir) + "/Sequences.ini"; }

std::vector<std::string> sequences_ini_names() { return ini_section_names(sequences_ini_path()); }

bool sequence_name_taken(const std::string& name) { return ini_section_exists(sequences_ini_path(), name); }

void sequences_ini_write(const std::string& name, const SequenceRow* rows, int row_count) {
    const std::string path = sequences_ini_path();
    auto put = [&](int key, int n, const std::string& value) {
        char key_name[32];
        std::snprintf(key_name, sizeof key_name, g_ui_text[static_cast<std::size_t>(key)], n);
        WritePrivateProfileStringA(name.c_str(), key_name, value.c_str(), path.c_str());
    };
    auto number = [](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%0.2f", value);
        return std::string(text);
    };
    for (int n = 1; n <= DIPS_EVENT_ROWS; ++n) {
        if (n > row_count) {
            for (int key = 1800; key <= 1805; ++key) put(key, n, "0");
            continue;
        }
        const SequenceRow& r = rows[n - 1];
        put(1800, n, std::to_string(r.type));
        put(1801, n, dips_is_variation(r.type) ? number(r.level1) + "_" + number(r.level2) : number(r.level1));
        put(1802, n, number(r.cycles_50));
        put(1803, n, number(r.cycles_60));
        put(1804, n, number(r.pause));
        put(1805, n, number(r.angle));
    }
}

void sequences_ini_list(HWND list) {
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : sequences_ini_names())
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(list, CB_SETCURSEL, 0, 0);
}

bool sequence_read_into(const std::string& name, DipsConfig& c) {
    const std::string path = sequences_ini_path();
    c.event_count = 0;
    for (int row = 0; row < DIPS_EVENT_ROWS; ++row) {
        c.events[row] = DipsEvent{};
        std::snprintf(c.row_label[row], IMMUNITY_NOTES_SIZE, "%s", name.c_str());
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (int n = 1; n <= DIPS_EVENT_ROWS && c.event_count < DIPS_EVENT_ROWS; ++n) {
            const int type = std::atoi(read_key(name, g_ui_text[1800], n, "0", path).c_str());
            if (type < 1 || type > 6 || dips_group_of(type) != pass) continue;
            DipsEvent e;
            e.type = type;
            e.second_level = 1.0;
            if (pass == 2) {
                const std::string value = read_key(name, g_ui_text[1801], n, "50.0_100.0", path);
                const std::size_t split = value.find('_');
                if (split == std::string::npos || value.find('_', split + 1) != std::string::npos) continue;
                e.level = std::strtod(value.substr(0, split).c_str(), nullptr) / 100.0;
                e.second_level = std::strtod(value.substr(split + 1).c_str(), nullptr) / 100.0;
            } else {
                e.level = std::strtod(read_key(name, g_ui_text[1801], n, pass == 0 ? "50.0" : "0.0", path).c_str(),
                                      nullptr) / 100.0;
            }
            auto half_cycles = [&](int key, const char* fallback) {
                return static_cast<int>(std::strtod(read_key(name, g_ui_text[key], n, fallback, path).c_str(), nullptr) * 2);
            };
            e.half_cycles_50hz = half_cycles(1802, "10.0");
            e.half_cycles_60hz = half_cycles(1803, "12.0");
            e.pause = half_cycles(1804, pass == 2 ? "1.0" : "0.0");
            e.start_angle = static_cast<int>(std::strtod(read_key(name, g_ui_text[1805], n, "0.0", path).c_str(), nullptr));
            c.events[c.event_count++] = e;
        }
    }
    return c.event_count > 0;
}

bool sequences_ini_read(HWND list, std::vector<DipsConfig>& configs) {
    if (configs.empty()) return false;
    const std::size_t index = static_cast<std::size_t>(std::clamp(g_dips_config_index, 0, static_cast<int>(configs.size()) - 1));
    return sequence_read_into(immunity_list_text(list), configs[index]);
}

bool sequences_ini_delete_named(const std::string& name) {
    return ini_delete_section(sequences_ini_path(), std::string(g_app_data_dir) + "/~TempSequences.ini", name);
}

void sequences_ini_delete(HWND list) {
    const std::string name = immunity_list_text(list);
    if (!name.empty()) sequences_ini_delete_named(name);
    sequences_ini_list(list);
}
