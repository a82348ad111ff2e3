// Texts the reports take from the devices.
#include "reports/report_texts.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "comms/comms.h"

// Turns a device's identification and calibration records into report text, with a standard
// exception from conn_info ending as an empty string. The calibration text is read no further than
// its array, even without a terminator.
std::string conn_item(int item, const ConnectionRecord& link) {
    char out[512] = {};
    try {
        conn_info(out, item, &link);
    } catch (const std::exception&) {
        out[0] = '\0';
    }
    return out;
}

CalibrationRow calibration_row(const ConnectionRecord& link) {
    const std::string cal = device_text_line(std::string_view(link.cal_text, strnlen(link.cal_text, sizeof link.cal_text)));
    if (cal.empty()) return {"Last Calibrated", "N/A", false};
    // A leading \x01 marks laboratory text: "\x01North_Lab" becomes "North Lab".
    if (cal[0] == '\x01') {
        std::string lab = cal.substr(1);
        std::replace(lab.begin(), lab.end(), '_', ' ');
        return {"Last Calibrated", lab, true};
    }
    char out[256] = {};
    format_date_code(cal.c_str(), out);
    return {"ZOR Calibration Date", out, true};
}
