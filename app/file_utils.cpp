// File and folder helpers over the platform's file calls.
#include "app/file_utils.h"

#include <cstring>

#include "app/text_utils.h"

namespace {

// The path must not be null and must end in a zero character; file_exists_w() tests for null
// first.
std::string narrow_path(const WCHAR* path) {
    std::u16string wide;
    for (const WCHAR* p = path; *p; ++p) wide += *p;
    std::string out;
    return wide_to_narrow(out, wide);
}

} // namespace

bool file_exists(const char* path) {
    return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool file_exists_w(const WCHAR* path) {
    return path && file_exists(narrow_path(path).c_str());
}

bool is_existing_file(const char* path) {
    // A null path counts as a missing file.
    const DWORD attributes = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool get_folder_path_w(int folder, WCHAR* buffer) {
    return buffer && SUCCEEDED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, buffer));
}

bool get_folder_path_shfolder(int folder, char* buffer) {
    if (!buffer) return false;
    SHGetFolderPathA(nullptr, folder, nullptr, SHGFP_TYPE_DEFAULT, buffer);
    return true;
}

void make_dirs_for(const char* path) {
    if (!path) return;
    const std::string text = path;
    // Goes from left to right because CreateDirectoryA makes only one level at a time:
    // "/a/b/c.txt" creates "/a", then "/a/b". The slash at position 0 has no folder name before
    // it. Results are ignored, as a folder that already exists also makes the call fail.
    for (std::size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', slash + 1))
        if (slash > 0) CreateDirectoryA(text.substr(0, slash).c_str(), nullptr);
}

std::FILE* open_file_creating_dirs(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    // The folders are made for every mode, reading included; if one could not be created, fopen
    // returns null.
    make_dirs_for(path);
    return std::fopen(path, mode);
}
