// Opens arbitrary test files the way the program does and applies them to the windows' state:
// the loader reads the body, puts it into the live records and cache files, and refreshes what
// the test window shows (graph ranges, verdicts), and the bar chart paints the loaded test. The
// first byte picks the head written before the input's body: a single- or three-phase
// harmonics kind, or a flicker kind with its data version.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/file_services.h"
#include "files/test_file_io.h"
#include "files/test_header.h"
#include "files/vavozo_file.h"
#include "graphs/harm_bars.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"
#include "testrun/harm_run.h"
#include "testrun/harm_verdicts.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

// Leaks are not what this target looks for: the toolkit keeps caches of its own.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

std::string g_folder;

struct Head {
    int kind;
    int minor;
};

constexpr Head kHeads[] = {
    {KIND_HARM_2018, 0},        {KIND_HARM_2018_3PH, 0},    {KIND_FLICKER_2013, 2},
    {KIND_FLICKER_2013_3PH, 2}, {KIND_FLICKER_2013, 1},     {KIND_FLICKER_2013_2PH, 0},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The cache files and the file opened go in the run's own folder.
    g_folder = fuzz_support::path();
    platform::init(*argc, *argv);
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Head head = kHeads[data[0] % (sizeof kHeads / sizeof kHeads[0])];
    g_test_kind = KIND_NONE;
    g_harm_test_count = 0;
    g_harm_current_test_index = 0;
    g_harm_live_test = HarmTestRecord{};
    g_harm_loaded_test = HarmTestRecord{};
    g_current_test = &g_harm_live_test;
    const std::string path = g_folder + "/input.vavozo";
    {
        SafeFileWriter out(path);
        if (!out.is_open()) return 0;
        const TestHeaderRecord header =
            test_header_from_live(head.kind, EutDetails{}, HarmonicsSettings{}, FlickerSettings{}, 0);
        vavozo_write_head(out, header, MultiPartSettings{}, 1, head.minor);
        out.block(data + 1, size - 1);
        if (!out.commit()) return 0;
    }
    if (testfile_load_harmonics_flicker(nullptr, path.c_str()) == 1 && kind_is_harmonics(g_test_kind)) {
        harm_phase_verdicts_update();
        char text[HARM_VERDICT_TEXT_SIZE];
        harm_verdict_text(g_harm_phase_verdicts[0], &g_harm_source_verdicts[0], nullptr, text, 0, false);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 320, 200);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT rect{0, 0, 320, 200};
        harm_bars_paint(dc, &rect);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    harm_cache_finish_writes();
    return 0;
}
