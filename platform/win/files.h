// Files, folders, the temporary folder and the shell folders.
#pragma once

#include "platform/kernel.h"

// Shell folder ids and path kinds.
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

// The path of a shell folder: local application data is $XDG_DATA_HOME (else ~/.local/share);
// documents and pictures are the user's XDG folders (else ~/Documents, ~/Pictures). The current
// path honours the environment; the default path is the one under the home folder. No trailing '/'.
// E_INVALIDARG for a folder id the layer does not know; E_FAIL when no home folder is known.
HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
HRESULT WINAPI SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// The user's private temporary folder (mode 0700, created on first use), always ending in '/'.
// Returns the length copied, or the size needed (with its NUL) when the buffer is too small; 0 on failure.
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer);

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
BOOL WINAPI DeleteFileA(LPCSTR path);
DWORD WINAPI GetFileAttributesA(LPCSTR path);
