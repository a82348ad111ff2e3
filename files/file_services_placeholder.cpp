// Stand-in until older harmonics and flicker test files can be read: it says so and loads nothing.
#include <cstdio>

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
