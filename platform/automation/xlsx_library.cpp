// The workbook writer library at run time: it pulls a zip and a crypto library with it, which
// no start of the program should pay for before a workbook is saved.
#include "platform/automation/xlsx_library.h"

#include <mutex>
#include <optional>

#include "platform/automation/automation.h"
#include "platform/automation/server.h"
#include "platform/dynlib.h"

namespace automation {
namespace {

template <class F>
bool bind(HMODULE module, F& slot, const char* name) {
    // Through void (*)(), the generic function pointer, as the platform hands symbols out untyped.
    slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return slot != nullptr;
}

#define XLSX_BIND(name) bind(module, f.name, #name)

bool bind_all(HMODULE module, XlsxFunctions& f) {
    return XLSX_BIND(workbook_new) && XLSX_BIND(workbook_add_worksheet) && XLSX_BIND(workbook_add_format) &&
           XLSX_BIND(workbook_set_custom_property_boolean) && XLSX_BIND(workbook_set_properties) &&
           XLSX_BIND(workbook_close) && XLSX_BIND(format_set_num_format) && XLSX_BIND(format_set_bold) && XLSX_BIND(format_set_font_size) &&
           XLSX_BIND(format_set_font_color) && XLSX_BIND(format_set_pattern) && XLSX_BIND(format_set_bg_color) &&
           XLSX_BIND(format_set_align) && XLSX_BIND(format_set_text_wrap) && XLSX_BIND(format_set_shrink) &&
           XLSX_BIND(format_set_left) && XLSX_BIND(format_set_top) && XLSX_BIND(format_set_bottom) &&
           XLSX_BIND(format_set_right) &&
           XLSX_BIND(worksheet_write_number) && XLSX_BIND(worksheet_write_string) &&
           XLSX_BIND(worksheet_write_blank) && XLSX_BIND(worksheet_set_column_opt) && XLSX_BIND(worksheet_set_row) &&
           XLSX_BIND(worksheet_merge_range) && XLSX_BIND(worksheet_insert_image_buffer_opt) &&
           XLSX_BIND(worksheet_set_page_view) && XLSX_BIND(worksheet_set_paper) &&
           XLSX_BIND(worksheet_set_print_scale) && XLSX_BIND(worksheet_fit_to_pages) &&
           XLSX_BIND(worksheet_set_h_pagebreaks) && XLSX_BIND(worksheet_set_v_pagebreaks) && XLSX_BIND(worksheet_protect) && XLSX_BIND(worksheet_activate);
}

#undef XLSX_BIND

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

std::vector<std::string> default_xlsx_library_names() {
    return {std::string("libxlsxwriter.so.") + LXW_SOVERSION, "libxlsxwriter.so"};
}

bool load_xlsx_library(const std::vector<std::string>& names, XlsxFunctions& out) {
    for (const std::string& name : names) {
        HMODULE module = LoadLibraryA(name.c_str());
        if (!module) continue;
        XlsxFunctions bound = {};
        if (bind_all(module, bound)) {
            out = bound;
            return true;
        }
        FreeLibrary(module);
    }
    log_line("Excel: workbooks cannot be saved, the workbook library is missing (tried " + joined(names) + ")\n");
    return false;
}

bool xlsx_library(XlsxFunctions& out) {
    std::vector<std::string> names = platform::spreadsheet_install().workbook_library_names;
    if (names.empty()) names = default_xlsx_library_names();
    static std::mutex mutex;
    static std::vector<std::string> loaded_names;
    static std::optional<XlsxFunctions> loaded;
    std::lock_guard lock(mutex);
    if (names != loaded_names) {
        XlsxFunctions bound = {};
        loaded = load_xlsx_library(names, bound) ? std::optional(bound) : std::nullopt;
        loaded_names = std::move(names);
    }
    if (loaded) out = *loaded;
    return loaded.has_value();
}

} // namespace automation
