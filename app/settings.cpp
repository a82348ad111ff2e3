// Start-up reading of the settings file.
#include "app/settings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/file_utils.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "platform/winapi.h"

// Locates the per-user settings file at start-up, creates it when absent, and copies its values
// into globals for the rest of the program. settings_load drives the work: it fixes the two base
// paths first, because the reading helpers take the file's path from g_settings_ini_path and the
// deletion check compares against g_app_data_dir. Small helpers then turn a section and key into a
// number, a character, a link record or a results path, supplying a default where a key is absent.
// The results files found at the resulting paths are deleted only after a check of their real
// location.
char g_app_data_dir[SETTINGS_PATH_SIZE];
char g_settings_ini_path[SETTINGS_PATH_SIZE];
char g_flicker_results_path[SETTINGS_PATH_SIZE];
char g_harm_results_path[SETTINGS_PATH_SIZE];
bool g_show_test_complete = true;
std::atomic<std::int32_t> g_num_format_type{0};
std::atomic<char> g_decimal_char{'.'};
std::atomic<char> g_thousands_char{','};
std::int32_t g_page_format = 0;

namespace {

// Key names and default file names shared with the writers, by text number.
constexpr int k_key_interface = 570;
constexpr int k_key_comport = 571;
constexpr int k_key_ip_address = 572;
constexpr int k_key_baudrate = 573;
constexpr int k_key_results_path = 574;
constexpr int k_key_results_filename = 575;
constexpr int k_default_flicker_results = 576;
constexpr int k_key_harm_results_path = 577;
constexpr int k_key_harm_results_filename = 578;
constexpr int k_default_harm_results = 579;
constexpr int k_key_test_complete = 1560;
constexpr int k_key_using_source = 1660;

// Includes the terminating NUL, so a results file name keeps at most 127 characters.
constexpr int k_results_name_size = 128;

// Taking the array by reference keeps its size known to sizeof: text over 259 characters is cut
// and the result always ends in a NUL.
void copy_path(char (&out)[SETTINGS_PATH_SIZE], const std::string& text) {
    std::snprintf(out, sizeof out, "%s", text.c_str());
}

// The local application data folder; the private temporary folder where no home folder is known.
std::string local_app_data() {
    WCHAR wide[MAX_PATH];
    if (get_folder_path_w(CSIDL_LOCAL_APPDATA, wide)) {
        std::string narrow;
        return wide_to_narrow(narrow, std::u16string(wide));
    }
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    std::string base = temp;
    // settings_load appends a path that starts with '/', so one trailing '/' is dropped here to
    // avoid a doubled separator.
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

void create_settings_file() {
    make_dirs_for(g_settings_ini_path); // every level, the data folder itself included
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char created[64];
    // The time is zero-padded and the date is not, day first: 9:05:07 on 3 November 2024 gives
    // "09:05:07 3/11/2024".
    std::snprintf(created, sizeof created, "%02d:%02d:%02d %d/%d/%d", now.wHour, now.wMinute, now.wSecond, now.wDay,
                  now.wMonth, now.wYear);
    WritePrivateProfileStringA("Init", "Created", created, g_settings_ini_path);
}

int read_int(const char* section, int key_text, int default_value) {
    return static_cast<int>(GetPrivateProfileIntA(section, g_ui_text[key_text], default_value, g_settings_ini_path));
}

// Both links use the same key names; only the section tells them apart. Absent numbers become 0
// and absent texts become empty.
void read_link(const char* section, ConnectionRecord& link) {
    link.interface = static_cast<LinkInterface>(read_int(section, k_key_interface, 0));
    GetPrivateProfileStringA(section, g_ui_text[k_key_comport], "", link.com_port, sizeof link.com_port,
                             g_settings_ini_path);
    link.baud_rate = read_int(section, k_key_baudrate, 0);
    GetPrivateProfileStringA(section, g_ui_text[k_key_ip_address], "", link.ip_address, sizeof link.ip_address,
                             g_settings_ini_path);
}

// Folder text and file name appended with no separator; an empty folder is the temporary folder.
void read_results_path(const char* section, int path_key, int name_key, int default_name,
                       char (&out)[SETTINGS_PATH_SIZE]) {
    char folder[SETTINGS_PATH_SIZE] = "";
    GetPrivateProfileStringA(section, g_ui_text[path_key], "", folder, sizeof folder, g_settings_ini_path);
    // GetTempPathA ends its result with a separator, so the file name can follow directly. A
    // stored folder must bring its own: "/data/" and "r.txt" give "/data/r.txt".
    if (folder[0] == '\0') GetTempPathA(sizeof folder, folder);
    char name[k_results_name_size] = "";
    GetPrivateProfileStringA(section, g_ui_text[name_key], g_ui_text[default_name], name, sizeof name,
                             g_settings_ini_path);
    copy_path(out, std::string(folder) + name);
}

// Expects path already resolved by the caller, since only folder is made canonical here. Comparing
// whole components keeps siblings apart: against root /a/b, /a/b/c/x gives c/x and passes, while
// /a/bc/x gives ../bc/x and fails.
bool inside(const std::filesystem::path& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != ".." && rel.is_relative();
}

// The results file is deleted only when it is a plain file inside the program's folder or the
// program's temporary folder, so an edited settings file cannot make start-up delete other files.
void delete_results_file(const char* path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a symbolic link, a directory or a missing file
    // ends the function here.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return;
    // Resolves links and ".." in the parent folders, so the location test sees where the file
    // really lies.
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec) return;
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    if (inside(real, g_app_data_dir) || inside(real, temp)) DeleteFileA(path);
}

// The default applies when the key is absent; a key stored with an empty value yields NUL.
char first_char_of(const char* section, const char* key, const char* default_value) {
    char text[16] = "";
    GetPrivateProfileStringA(section, key, default_value, text, sizeof text, g_settings_ini_path);
    return text[0];
}

} // namespace

// Each separator is stored atomically on its own, so a concurrent reader can see a new decimal
// character beside the old thousands character.
void set_decimal_char(char c) {
    g_decimal_char = c;
}

void set_thousands_char(char c) {
    g_thousands_char = c;
}

void settings_load() {
    copy_path(g_app_data_dir, local_app_data() + "/Orvanta/Caldrix");
    copy_path(g_settings_ini_path, std::string(g_app_data_dir) + "/Caldrix.ini");
    if (!file_exists(g_settings_ini_path)) create_settings_file();

    // Only a stored 1 turns this off; an absent key reads as 2 and leaves it on.
    g_show_test_complete = read_int("Init", k_key_test_complete, 2) != 1;

    read_link("Connect", g_analyser_link);
    // Any nonzero stored number is reduced to 1.
    g_source_settings.using_source = read_int("SourceConnect", k_key_using_source, 0) != 0 ? 1 : 0;
    read_link("SourceConnect", g_source_link);

    read_results_path("FlickerResults", k_key_results_path, k_key_results_filename, k_default_flicker_results,
                      g_flicker_results_path);
    delete_results_file(g_flicker_results_path);
    read_results_path("HarmonicsResults", k_key_harm_results_path, k_key_harm_results_filename,
                      k_default_harm_results, g_harm_results_path);

    g_num_format_type = static_cast<std::int32_t>(GetPrivateProfileIntA("ExportSettings", "NumFormatType", 0,
                                                                        g_settings_ini_path));
    set_decimal_char(first_char_of("ExportSettings", "NumFormatDecimal", "."));
    set_thousands_char(first_char_of("ExportSettings", "NumFormatThousand", ","));
    g_page_format = static_cast<std::int32_t>(GetPrivateProfileIntA("ExportSettings", "PageFormat", 0,
                                                                    g_settings_ini_path));

    delete_results_file(g_harm_results_path);
}
