// Layer services of the spreadsheet automation server with no Win32 counterpart: where its log lines
// go, and a test seam for what the registry and the class registration answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Receives the server's log lines (the saved path of a workbook shown unsaved). The program hands
// them to its communications log; without a sink they go to the debugger output only.
void set_automation_log_sink(std::function<void(const std::string&)> sink);

// What the machine answers about the spreadsheet application. The default is an installed,
// startable application whose CurVer value is "Excel.Application.15".
struct SpreadsheetInstall {
    bool registered = true;      // CLSIDFromProgID finds the class
    bool startable = true;       // CoCreateInstance creates it
    bool progid_key = true;      // HKEY_CLASSES_ROOT\Excel.Application opens
    bool curver_key = true;      // ...\CurVer opens
    bool curver_readable = true; // its default value can be read
    std::string curver = "Excel.Application.15";
    // File names of the workbook writer library to load; empty: the usual names.
    std::vector<std::string> workbook_library_names;
};

// Test seam: replaces the answers until reset_spreadsheet_install.
void set_spreadsheet_install(const SpreadsheetInstall& install);
void reset_spreadsheet_install();
SpreadsheetInstall spreadsheet_install();

} // namespace platform
