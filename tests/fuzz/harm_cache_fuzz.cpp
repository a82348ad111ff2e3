// Feeds arbitrary cache files to the harmonics cache reader, both layouts; the first byte picks
// a single- or three-phase kind. The files live in a folder of this run's own.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"

namespace {

// Set up on the first input, once every other file's statics are in place.
bool ready() {
    static const bool done = [] {
        static std::string folder = (std::filesystem::temp_directory_path() / "caldrix_cache_fuzz_XXXXXX").string();
        if (!mkdtemp(folder.data())) return false;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return IDOK; });
        return true;
    }();
    return done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || !ready()) return 0;
    g_test_kind = data[0] & 1 ? KIND_HARM_2018_3PH : KIND_HARM_2018;
    std::FILE* file = std::fopen(harm_cache_path(1).c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    g_harm_loaded_test = HarmTestRecord{};
    harm_cache_load_test(1);
    return 0;
}
