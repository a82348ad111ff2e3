// Files and folders: existence checks, shell folders and creating the folders of a path.
#pragma once

#include <cstdio>
#include <string>

#include "platform/winapi.h"

// True for an existing file or folder.
bool file_exists(const char* path);
bool file_exists_w(const WCHAR* path);
// True for an existing file that is not a folder.
bool is_existing_file(const char* path);

// The current path of a shell folder (CSIDL_*) into a buffer of MAX_PATH characters.
bool get_folder_path_w(int folder, WCHAR* buffer);
// The folder's default path into a buffer of MAX_PATH characters; true whenever the query could be asked.
bool get_folder_path_shfolder(int folder, char* buffer);

// Creates every folder named by the text before each '/' of path; the last part is a file name.
void make_dirs_for(const char* path);
// Opens path with an fopen mode after creating its folders; null when it cannot be opened.
std::FILE* open_file_creating_dirs(const char* path, const char* mode);
