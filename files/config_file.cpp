// Configuration files: the writer with its save dialog, the two loaders and the older layouts.
#include "files/config_file.h"

#include <cstring>

#include "app/file_types.h"
#include "app/file_utils.h"
#include "app/record_codec.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "files/file_services.h"
#include "files/test_file_io.h"

namespace {

// How a layout is read: its byte count over the start of a zero record, then fixed values for
// the fields it lacks.
enum class Missing { nothing, calibration_and_settling, calibration };

struct ConfigLayout {
    std::uint64_t magic;
    std::size_t header_bytes;
    bool has_multi_part;
    Missing missing;
};

constexpr ConfigLayout kLayouts[] = {
    {TEST_HEADER_MAGIC, TEST_HEADER_SIZE, true, Missing::nothing},
    {0x0000000031033DC6ull, 677, false, Missing::calibration_and_settling},
    {0x0000000AFF56654Eull, TEST_HEADER_SIZE, false, Missing::calibration},
    {0x0000000031FA0B0Dull, 1200, false, Missing::nothing},
    {0x00000000DEAD9007ull, 1200, false, Missing::nothing},
};

constexpr double kOlderSettlingMs = 10000.0;

const ConfigLayout* layout_of(std::uint64_t magic) {
    for (const ConfigLayout& layout : kLayouts)
        if (layout.magic == magic) return &layout;
    return nullptr;
}

void set_missing_fields(Missing missing, TestHeaderRecord& header) {
    if (missing == Missing::nothing) return;
    if (missing == Missing::calibration_and_settling) header.settling_ms = kOlderSettlingMs;
    header.current_meas_kind = CURRENT_MEAS_INTERNAL;
    for (int phase = 0; phase < 3; ++phase) {
        header.shunt_scales[phase] = 1.0;
        header.shunt_values[phase] = 0.0;
    }
}

// Up to size bytes from the start of the file over a zero image; a short file leaves zeros.
void read_image_from_start(std::FILE* file, unsigned char* image, std::size_t image_size, std::size_t size) {
    std::memset(image, 0, image_size);
    std::rewind(file);
    record_codec::BoundedReader in(file);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, in.remaining()));
    in.block(image, n);
}

int load_from_path(TestHeaderRecord* header, MultiPartSettings* multi_part, const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        MessageBoxA(nullptr, "Error opening file", "Error", MB_OK | MB_ICONERROR);
        return 0;
    }
    TestHeaderRecord read_header;
    MultiPartSettings read_multi_part{};
    const int result = config_file_read(file, read_header, read_multi_part);
    std::fclose(file);
    if (result != 1) {
        MessageBoxA(nullptr, "The file selected is not a valid configuration file", g_ui_text[0],
                    MB_OK | MB_ICONWARNING);
        return -1;
    }
    *header = read_header;
    *multi_part = read_multi_part;
    return 1;
}

} // namespace

std::string config_file_name(const std::string& chosen) {
    // Case-sensitive on purpose: "setup.IECFG" gains the extension as the loaders expect it.
    if (chosen.find(EXT_CONFIG_FILE) != std::string::npos) return chosen;
    return chosen + EXT_CONFIG_FILE;
}

bool config_file_write(const std::string& path, const TestHeaderRecord& header, const MultiPartSettings& multi_part) {
    unsigned char image[CONFIG_FILE_SIZE];
    test_header_to_bytes(header, *reinterpret_cast<unsigned char(*)[TEST_HEADER_SIZE]>(image));
    multipart_settings_to_bytes(multi_part, image + TEST_HEADER_SIZE);
    SafeFileWriter out(path);
    out.block(image, sizeof image);
    return out.commit();
}

int config_file_read(std::FILE* file, TestHeaderRecord& header, MultiPartSettings& multi_part) {
    unsigned char image[TEST_HEADER_SIZE];
    read_image_from_start(file, image, sizeof image, TEST_HEADER_SIZE);
    const ConfigLayout* layout = layout_of(record_codec::read_u64_le(image));
    if (!layout) return -1;
    MultiPartSettings read_multi_part{};
    if (layout->has_multi_part) {
        unsigned char block[MULTIPART_SETTINGS_SIZE] = {};
        record_codec::BoundedReader in(file);
        in.block(block, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, in.remaining())));
        multipart_settings_from_bytes(block, read_multi_part);
    } else {
        read_image_from_start(file, image, sizeof image, layout->header_bytes);
    }
    test_header_from_bytes(image, header);
    set_missing_fields(layout->missing, header);
    test_settings_drop_unfit_counts(header.harmonics, header.flicker);
    multi_part = read_multi_part;
    return 1;
}

void testfile_config_save(int test_kind, EutDetails* eut, HarmonicsSettings* harmonics, FlickerSettings* flicker,
                          int standard_set) {
    const TestHeaderRecord header = test_header_from_live(test_kind, *eut, *harmonics, *flicker, standard_set);
    char path[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "IEC Config\0*.iecfg\0";
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = "Choose file location";
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&ofn)) return;
    const std::string name = config_file_name(path);
    if (!config_file_write(name, header, g_multi_part_settings)) testfile_report_save_failure(nullptr, name);
}

int testfile_config_open_dialog(TestHeaderRecord* header, MultiPartSettings* multi_part) {
    char path[MAX_PATH] = {};
    std::strncpy(path, EXT_CONFIG_FILE, sizeof path - 1);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ui_wizard_status_pane();
    ofn.lpstrFilter = "All files\0*.iecfg\0VAVOZO configuration file\0*.iecfg\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = "Choose file location";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return 0;
    return load_from_path(header, multi_part, path);
}

int testfile_config_load(TestHeaderRecord* header, MultiPartSettings* multi_part, const char* path) {
    if (!path || !file_exists(path)) return 0;
    return load_from_path(header, multi_part, path);
}
