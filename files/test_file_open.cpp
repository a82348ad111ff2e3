// Opening test files: the open dialog, the ".vavozo" loader with its version checks, and the
// refreshes of the wizard test window after a loaded test.
#include <cctype>
#include <cstring>
#include <string>

#include "app/file_utils.h"
#include "app/neighbour_services.h"
#include "testrun/harm_run.h"
#include "app/record_codec.h"
#include "app/window_records.h"
#include "files/file_services.h"
#include "files/flicker_file.h"
#include "files/harmonics_file.h"
#include "files/test_file_open.h"
#include "files/vavozo_file.h"
#include "graphs/harm_graph_state.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"

using namespace record_codec;

bool g_test_from_file = false;

namespace {

// The wizard test window's controls that a loaded test refreshes.
enum TestWindowControl : int {
    TW_EXPORT_BUTTON = 17620,
    TW_ICON_BUTTON = 17622,
    TW_STATUS_TEXT = 17627,
    TW_START_BUTTON = 17634,
    TW_RECORD_SCROLL = 17713,
    TW_PST_LIST = 17716,
    TW_PST_LIST_SECOND = 17717,
};
// The flicker pane's command to redraw from the run's records.
constexpr WPARAM FLICKER_PANE_REFRESH = 1043;
constexpr int FLICKER_RUN_FINISHED = 2;

constexpr const char* kLoadCaption = "Error loading file";

bool contains_ignoring_case(const std::string& text, const char* part) {
    std::string lowered = text;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered.find(part) != std::string::npos;
}

void tell_error(HWND owner, const std::string& text, const char* caption = kLoadCaption) {
    MessageBoxA(owner, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

// A size line no larger than the record, then that many bytes over a zero image.
bool read_head_block(BoundedReader& in, unsigned char* image, std::size_t size) {
    long long stored = 0;
    if (!read_int_line(in, stored) || stored < 0 || stored > static_cast<long long>(size)) return false;
    std::memset(image, 0, size);
    return in.block(image, static_cast<std::size_t>(stored));
}

// Sends a list box or a combo box the same list.
void fill_pst_list(HWND list, int items, int selected) {
    if (!list) return;
    char class_name[32] = {};
    GetClassNameA(list, class_name, sizeof class_name);
    const bool combo = std::strcmp(class_name, "ComboBox") == 0;
    SendMessageA(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "PST%d", i + 1);
        SendMessageA(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

struct LoadedFile {
    TestHeaderRecord header;
    MultiPartSettings multi_part{};
    bool harmonics = false;
    bool has_body = false;
    HarmonicsBody harmonics_body;
    FlickerBody flicker_body;
};

// Reads everything after the first line; 1 when read, otherwise 0 after telling the owner why.
int read_current_file(HWND owner, BoundedReader& in, const std::string& first_line, LoadedFile& loaded) {
    const FileVersion file_version = parse_version_line(first_line);
    if (version_above(file_version, 1, 0)) {
        tell_error(owner, version_refusal(VersionLine::file, file_version));
        return 0;
    }
    std::string line;
    in.line(line);
    const FileVersion config_version = parse_version_line(line);
    if (version_above(config_version, 1, 1)) {
        tell_error(owner, version_refusal(VersionLine::configuration, config_version));
        return 0;
    }
    unsigned char header_image[TEST_HEADER_SIZE];
    unsigned char multi_part_image[MULTIPART_SETTINGS_SIZE];
    if (!read_head_block(in, header_image, sizeof header_image) ||
        !read_head_block(in, multi_part_image, sizeof multi_part_image)) {
        tell_error(owner, kTestFileDamagedText);
        return 0;
    }
    test_header_from_bytes(header_image, loaded.header);
    multipart_settings_from_bytes(multi_part_image, loaded.multi_part);
    // Files of configuration version 1.0 were written before the Pst could be ignored.
    if (config_version.major == 1 && config_version.minor == 0) loaded.header.flicker.IgnorePST = 1;
    const int kind = loaded.header.test_kind;
    loaded.harmonics = kind_is_harmonics(kind);
    if (!loaded.harmonics && !kind_is_flicker(kind)) {
        char text[96];
        std::snprintf(text, sizeof text, "Error unknown test data. Invalid test type (%d)", kind);
        tell_error(owner, text);
        return 0;
    }
    // A count past what a test can hold would have the next run ask for memory without end.
    if (!test_settings_counts_fit(loaded.header.harmonics, loaded.header.flicker)) {
        tell_error(owner, kTestFileDamagedText);
        return 0;
    }
    // A file that ends after its head holds no test: loading it would show the test opened
    // before under this file's head.
    const bool data_line = in.line(line);
    const FileVersion data_version = parse_version_line(line);
    if (!data_line || !version_has_numbers(data_version)) {
        tell_error(owner, kTestFileDamagedText);
        return 0;
    }
    // A data version below 1.0 has no body this program reads: refused for the same reason.
    if (version_above(data_version, 1, loaded.harmonics ? 0 : 2) || data_version.major < 1) {
        tell_error(owner, version_refusal(VersionLine::data, data_version));
        return 0;
    }
    bool read = false;
    if (loaded.harmonics) {
        read = harmonics_body_read(in, kind, loaded.harmonics_body);
    } else {
        const FlickerBodyVersion version = data_version.minor == 2   ? FlickerBodyVersion::v1_2
                                           : data_version.minor == 1 ? FlickerBodyVersion::v1_1
                                                                     : FlickerBodyVersion::v1_0;
        read = flicker_body_read(in, kind, version, loaded.flicker_body);
    }
    if (!read) {
        tell_error(owner, kTestFileDamagedText);
        return 0;
    }
    loaded.has_body = true;
    return 1;
}

void apply_loaded_file(LoadedFile& loaded) {
    test_header_apply_to_live(loaded.header);
    g_multi_part_settings = loaded.multi_part;
    if (loaded.harmonics) {
        if (loaded.has_body) harmonics_body_apply(loaded.harmonics_body);
        testfile_refresh_after_harmonics();
    } else {
        g_flicker_cancelled = false;  // older bodies hold no cancel mark
        if (loaded.has_body) flicker_body_apply(loaded.flicker_body);
        testfile_refresh_after_flicker();
    }
}

} // namespace

void testfile_refresh_after_harmonics() {
    g_analyser_link.connected = 0;
    g_harm_current_test_index = 1;
    char status[64];
    std::snprintf(status, sizeof status, "[%d] %d/%d", g_harm_current_test_index, g_harm_test_count,
                  g_harmonics_settings.Repeatability);
    SetWindowTextA(ui_find_control(TW_STATUS_TEXT), status);
    g_current_test = &g_harm_loaded_test;
    if (HWND scroll = ui_find_control(TW_RECORD_SCROLL)) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE;
        GetScrollInfo(scroll, SB_CTL, &info);
        info.fMask = SIF_RANGE | SIF_POS;
        info.nMax = g_current_test->record_count - 1;
        info.nPos = 0;
        SetScrollInfo(scroll, SB_CTL, &info, FALSE);
    }
    harm_graph_set_x_range();
    harm_graph_scale_y();
    EnableWindow(ui_find_control(TW_EXPORT_BUTTON), TRUE);
    EnableWindow(ui_find_control(TW_ICON_BUTTON), TRUE);
    EnableWindow(ui_find_control(TW_RECORD_SCROLL), TRUE);
    ui_show_test_harmonics_view(true);
}

void testfile_refresh_after_flicker() {
    g_flicker_run_state = FLICKER_RUN_FINISHED;
    SetWindowTextA(ui_find_control(TW_START_BUTTON), "Clear");
    g_flicker_shown_period = 0;
    if (!g_flicker_phase_data[0].pst_list.empty()) {
        for (int p = 0; p < flicker_phase_count(g_test_kind); ++p) {
            const FlickerPhaseData& phase = g_flicker_phase_data[p];
            const int completed = phase.current_period;
            if (completed <= 0 || completed > static_cast<int>(phase.pst_list.size())) continue;
            const PstEntry& last = phase.pst_list[static_cast<std::size_t>(completed - 1)];
            if (!last.samples.empty()) g_flicker_latest[p] = last.samples.back();
        }
    } else {
        for (FlickerResultRecord& reading : g_flicker_latest) reading = FlickerResultRecord{};
    }
    const std::vector<PstEntry>& entries = g_flicker_phase_data[0].pst_list;
    int periods = 0;
    int looked_at = 0;
    for (int i = 0; i < g_flicker_settings.PLT && i < static_cast<int>(entries.size()); ++i) {
        ++looked_at;
        if (entries[static_cast<std::size_t>(i)].sample_count == 0) break;
        ++periods;
    }
    fill_pst_list(ui_find_control(TW_PST_LIST), periods, 0);
    fill_pst_list(ui_find_control(TW_PST_LIST_SECOND), periods, looked_at > 1 ? 1 : 0);
    if (HWND pane = ui_test_flicker_pane()) SendMessageA(pane, WM_COMMAND, FLICKER_PANE_REFRESH, 0);
}

int testfile_open_dialog(HWND owner) {
    char path[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "All files\0*.vavozo;*.vovava\0VAVOZO Test file\0*.vavozo\0RUVUZUR Test file\0*.vovava\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = "Choose file location";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return 0;
    return testfile_open_path(owner, path);
}

int testfile_open_path(HWND owner, const char* path) {
    const std::string name = path;
    if (contains_ignoring_case(name, ".vovava")) return testfile_load_immunity(owner, path);
    if (contains_ignoring_case(name, ".vavozo")) return testfile_load_harmonics_flicker(owner, path);
    return 0;
}

int testfile_load_harmonics_flicker(HWND owner, const char* path) {
    if (!path || !file_exists(path)) return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        tell_error(owner, "Error opening file", "Error");
        return 0;
    }
    BoundedReader in(file);
    std::string first_line;
    in.line(first_line);
    if (first_line.find('.') == std::string::npos) {
        long long magic = 0;
        parse_int64(first_line, magic);
        return testfile_load_legacy(owner, path, magic, file);
    }
    LoadedFile loaded;
    const int result = read_current_file(owner, in, first_line, loaded);
    std::fclose(file);
    if (result == 1) apply_loaded_file(loaded);
    return result;
}
