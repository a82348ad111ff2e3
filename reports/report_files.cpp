// Temporary graph pictures of the reports.
#include "reports/report_files.h"

#include <algorithm>

#include "export/text16.h"
#include "platform/winapi.h"

// Builds a graph picture's path from the pictures folder, stem, test date and time, and phase,
// creating no folder or file. Slashes and colons are replaced because Windows file names cannot
// hold them; phase 0 ends in "_ph1.bmp".
std::string report_graph_bitmap_path(const char* stem, const TestDate& date, int phase) {
    WCHAR wide[MAX_PATH] = {};
    const std::string folder = SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, 0, wide))
                                   ? text16_to_ansi(wide)
                                   : std::string();
    char day[64] = {}, time[64] = {};
    format_tm_date_time(day, time, date, false);
    std::string d = day, t = time;
    std::replace(d.begin(), d.end(), '/', '-');
    std::replace(t.begin(), t.end(), ':', '-');
    return folder + "/ZOR/Caldrix/" + stem + "_@" + d + "_#" + t + "_ph" + std::to_string(phase + 1) + ".bmp";
}
