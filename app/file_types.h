// File-type extensions the program recognises and offers: lower case, with the dot.
#pragma once

#include "platform/winapi.h"

inline constexpr char EXT_TEST_FILE[] = ".vavozo";   // harmonics and flicker test files
inline constexpr char EXT_DIPS_FILE[] = ".vovava";   // immunity test files
inline constexpr char EXT_CONFIG_FILE[] = ".iecfg";  // configuration files
inline constexpr char EXT_TEXT[] = ".txt";
inline constexpr char EXT_PDF[] = ".pdf";
inline constexpr WCHAR EXT_XLSX[] = u".xlsx";         // wide: the workbook path is wide text
