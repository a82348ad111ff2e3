// Configuration files (".iecfg"): the test head and the multi-part settings, raw.
#pragma once

#include <cstdio>
#include <string>

#include "files/test_header.h"
#include "wizard/multipart_settings.h"

inline constexpr std::size_t CONFIG_FILE_SIZE = TEST_HEADER_SIZE + MULTIPART_SETTINGS_SIZE;

// Writes a configuration file safely; false when it could not be written.
bool config_file_write(const std::string& path, const TestHeaderRecord& header, const MultiPartSettings& multi_part);

// Reads an open configuration file of the current or an older layout. 1 when read (the
// arguments filled), -1 when the magic is not one of a configuration file (arguments untouched).
int config_file_read(std::FILE* file, TestHeaderRecord& header, MultiPartSettings& multi_part);

// The name a configuration is saved under: ".iecfg" appended unless the name holds it.
std::string config_file_name(const std::string& chosen);
