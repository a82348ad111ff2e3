// Stand-ins until older test files and immunity files can be read: each says so and loads nothing.
#include <cstdio>

#include "app/file_utils.h"
#include "app/neighbour_services.h"
#include "files/file_services.h"
#include "files/test_file_open.h"

int testfile_load_legacy(HWND owner, const char*, long long, std::FILE* file) {
    std::fclose(file);
    report_missing_service("testfile_load_legacy", "the readers of older test files");
    MessageBoxA(owner, "Test files of this older layout cannot be opened in this version.", "Caldrix",
                MB_OK | MB_ICONINFORMATION);
    return 0;
}

int testfile_load_immunity(HWND owner, const char* path) {
    if (!path || !file_exists(path)) return 0;
    report_missing_service("testfile_load_immunity", "the immunity test files");
    MessageBoxA(owner, "Immunity test files cannot be opened in this version.", "Caldrix", MB_OK | MB_ICONINFORMATION);
    return 0;
}
