// Shared pieces of the text and CSV exports.
#include "export/text_export_common.h"

#include <cstdio>

#include "app/dates.h"
#include "export/report_file.h"
#include "platform/winapi.h"

std::string text_time_of_day(std::uint64_t ms) {
    // Stamps may carry their date; the exports show the time of day, as the tables do.
    const std::uint64_t time_of_day = ms % MS_PER_DAY;
    DateTime t{};
    ms_to_datetime(&t, &time_of_day, false);
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%03u", t.hour, t.minute, t.second, t.millisecond);
    return text;
}

std::string text_padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void text_export_failed(const std::string& path) {
    const std::string text = "Export Failed: the report could not be saved at " + path;
    MessageBoxA(nullptr, text.c_str(), "Export Error", MB_OK | MB_ICONERROR);
}

bool text_export_commit(ReportFile& out, const std::string& path) {
    if (out.commit()) return true;
    text_export_failed(path);
    return false;
}
