// Immunity test files (".vovava"): the common head, the six families' bodies, the loader and
// the older layouts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/winapi.h"

// The loader's results: the family's code when loaded, or one of these.
enum ImmunityLoadResult : int {
    IMMUNITY_NOT_LOADED = 0,
    IMMUNITY_OLDER_MAGIC_UNKNOWN = -1,
    IMMUNITY_NO_READER = -2,
    IMMUNITY_LOADED_DIPS = 2,
    IMMUNITY_LOADED_DC_DIPS = 3,
    IMMUNITY_LOADED_HARMONICS_IMMUNITY = 4,
    IMMUNITY_LOADED_DC_RIPPLE = 5,
    IMMUNITY_LOADED_VOLTAGE_FLUCTUATION = 6,
    IMMUNITY_LOADED_FREQUENCY_VARIATION = 7,
};

// Writers: the head with the family's data version, then the body. False when the file could
// not be written (the target is then as it was).
bool testfile_save_dips(const char* path);
bool testfile_save_dc_dips(const char* path);
bool testfile_save_ih(const char* path);
bool testfile_save_dc_ripple(const char* path);
bool testfile_save_vfluct(const char* path);
bool testfile_save_fvar(const char* path);

// Closes the file, then reads the older layout of the magic again by its path.
int testfile_load_immunity_legacy(HWND owner, const char* path, long long magic, std::FILE* file);

// Reads a whole file into locals without changing anything live: the result code the load
// would give, or 0 for a file that is damaged or refused (no messages). For the fuzz target.
int immunity_file_check(std::FILE* file);
