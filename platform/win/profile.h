// Private-profile (INI) functions.
//
// Section and key names compare without case; blanks around names and values are dropped and a
// value wholly in matching quotes loses them. Lists come back NUL-separated with a final extra NUL.
// A write rewrites the whole file atomically (a crash leaves the old file or the new one), creates
// a missing file (mode 0600) but not its folder, and keeps every line it does not change. Each
// write is one read-modify-write under a lock on "<file>.lock" beside the file, which other
// processes take too, so programs writing one file at once keep each other's changes.
#pragma once

#include "platform/win/types.h"

// A null section lists the section names; a null key lists the section's key names.
// Returns the characters copied without the final NUL; a cut value gives size - 1, a cut list size - 2.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                                      LPCSTR file);

// The leading integer of the value (optional sign, digits; none gives 0) as an unsigned number;
// the default when the key is missing or its value is empty.
UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file);

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file);

// Every "key=value" line of the section.
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);

// A null value deletes the key; a null key deletes the section. A value is written up to its
// first line break, so it can never add lines of its own to the file.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// Replaces the section's lines with the NUL-separated "key=value" list; a null list deletes it.
BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR file);
