// Stand-ins until test and configuration files land: each says so and loads or saves nothing.
#include "files/file_services.h"

#include "app/neighbour_services.h"

bool g_test_from_file = false;

namespace {

void tell_missing(HWND owner, const char* what) {
    report_missing_service(what, "test and configuration files");
    MessageBoxA(owner, "Test and configuration files cannot be loaded or saved in this version.", "Caldrix",
                MB_OK | MB_ICONINFORMATION);
}

} // namespace

void testfile_config_save(int, EutDetails*, HarmonicsSettings*, FlickerSettings*, int) {
    tell_missing(nullptr, "testfile_config_save");
}
int testfile_config_open_dialog(TestHeaderRecord*, MultiPartSettings*) {
    tell_missing(nullptr, "testfile_config_open_dialog");
    return 0;
}
int testfile_config_load(TestHeaderRecord*, MultiPartSettings*, const char*) {
    tell_missing(nullptr, "testfile_config_load");
    return 0;
}
int testfile_open_dialog(HWND owner) {
    tell_missing(owner, "testfile_open_dialog");
    return 0;
}
int testfile_load_harmonics_flicker(HWND owner, const char*) {
    tell_missing(owner, "testfile_load_harmonics_flicker");
    return 0;
}
int testfile_load_immunity(HWND owner, const char*) {
    tell_missing(owner, "testfile_load_immunity");
    return 0;
}
