// Opening test files, by name or from the open dialog, and the test window's refreshes.
#pragma once

#include <cstdio>
#include <string>

#include "platform/winapi.h"

// The loader that the name's extension asks for; 0 for a name with neither extension.
int testfile_open_path(HWND owner, const char* path);

// Older ".vavozo" layouts, told by the magic on their first line; closes the file.
int testfile_load_legacy(HWND owner, const char* path, long long magic, std::FILE* file);

// The wizard test window after a harmonics or a flicker test was loaded.
void testfile_refresh_after_harmonics();
void testfile_refresh_after_flicker();

// The older-layout file remembered in demo mode; the demo's on-demand readers serve from it.
extern std::string g_sim_test_path;

// Reads an older-layout file into locals without changing anything live: 1 when all of it
// was read, 0 when not, -1 for a magic that is no test file's. For the fuzz target.
int legacy_test_file_check(std::FILE* file);
