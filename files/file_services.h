// Loading and saving test and configuration files.
#pragma once

#include "files/test_header.h"
#include "platform/winapi.h"
#include "wizard/multipart_settings.h"

// The current test was loaded from a test file (the test windows ask to reconnect the devices).
extern bool g_test_from_file;

// Save dialog, then the head built from the arguments and the current settings, then the
// multi-part settings.
void testfile_config_save(int test_kind, EutDetails* eut, HarmonicsSettings* harmonics, FlickerSettings* flicker,
                          int standard_set);
// 1 when a chosen configuration file was read into the two buffers; the globals are not touched.
int testfile_config_open_dialog(TestHeaderRecord* header, MultiPartSettings* multi_part);
// The same for a path: 0 when the file does not exist, -1 when it is not a configuration file, 1 loaded.
int testfile_config_load(TestHeaderRecord* header, MultiPartSettings* multi_part, const char* path);
// Open dialog for a test file; the loader's result (positive when a test was loaded), 0 when cancelled.
int testfile_open_dialog(HWND owner);
// 1 when loaded, 0 when missing or unreadable, other values for refused files.
int testfile_load_harmonics_flicker(HWND owner, const char* path);
// Positive (the test family's code) when loaded, 0 when missing or unreadable, negative when refused.
int testfile_load_immunity(HWND owner, const char* path);
