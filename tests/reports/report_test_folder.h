// A folder of its own for each report test, emptied before it starts, and the equipment and
// source identification the immunity report tests start from.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "comms/connection_record.h"
#include "wizard/eut_details.h"

namespace report_test {

inline std::filesystem::path fresh_folder(const std::string& prefix) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      (prefix + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Brand, model and serial, a rated voltage typed as a number and a current as "n/a", and a
// source identified as a TQA02.
inline void identify_equipment_and_source() {
    g_eut_details = {};
    std::strcpy(g_eut_details.brand, "Lumen");
    std::strcpy(g_eut_details.model, "PSU-9");
    std::strcpy(g_eut_details.serial, "S-1");
    std::strcpy(g_eut_details.rated_voltage, "230");
    std::strcpy(g_eut_details.rated_current, "n/a");
    g_source_link = ConnectionRecord{};
    std::strcpy(g_source_link.id_reply, "ORVANTA,TQA02,S9876,1.20");
}

} // namespace report_test
