// The per-user settings file Caldrix.ini and the globals start-up fills from it.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr int SETTINGS_PATH_SIZE = 260;

// The program's folder (local application data, then Orvanta/Caldrix), no trailing '/'.
extern char g_app_data_dir[SETTINGS_PATH_SIZE];
extern char g_settings_ini_path[SETTINGS_PATH_SIZE];
extern char g_flicker_results_path[SETTINGS_PATH_SIZE];
extern char g_harm_results_path[SETTINGS_PATH_SIZE];
extern bool g_show_test_complete;
// Export number format: 0 the user's locale, 1 UK, 2 French, 3 German, 999 custom.
extern std::atomic<std::int32_t> g_num_format_type;
// Separators of the custom number format, read by export threads while the dialog may change them.
extern std::atomic<char> g_decimal_char;
extern std::atomic<char> g_thousands_char;
extern std::int32_t g_page_format;

// Fixes the program's folder, creates it and the file on first start, reads the stored settings
// and deletes the results files the last run left. User-interface thread, once, at start-up.
void settings_load();

void set_decimal_char(char c);
void set_thousands_char(char c);
