// Texts the reports take from the devices.
#pragma once

#include <string>

#include "comms/connection_record.h"

// Identification item `item` of a device; empty when the device has no stored identification.
std::string conn_item(int item, const ConnectionRecord& link);

// The analyser's calibration as the workbooks show it: "ZOR Calibration Date" and the date of a
// date code, "Last Calibrated" and the laboratory's text, or "Last Calibrated" and "N/A" (not
// stated) when nothing is stored. A line end a link left on the stored text shows nowhere.
struct CalibrationRow {
    std::string label;
    std::string value;
    bool stated = false;
};
CalibrationRow calibration_row(const ConnectionRecord& link);
