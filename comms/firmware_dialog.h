// The "Out of date firmware" dialog shown when identification finds an old device firmware.
#pragma once

#include <string>

#include "platform/winapi.h"

// The maker's firmware download page behind the dialog's link.
inline constexpr const char* k_firmware_page_url = "https://www.orvanta.com/resources";

// What the dialog procedures take as their creation parameter.
struct FirmwareDialogArgs {
    bool analyser;
    std::string version;
};

INT_PTR CALLBACK firmware_old_analyser_dlgproc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK firmware_old_source_dlgproc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// Shows the dialog modally; analyser picks the analyser's minimum version, else the sources'.
void firmware_old_dialog(HWND owner, bool analyser, const std::string& version);
