// Feeds arbitrary cache files to the harmonics cache reader, both layouts; the first byte picks
// a single- or three-phase kind. The files live in the run's own folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"

namespace {

// Set up on the first input, once every other file's statics are in place.
bool ready() {
    static const bool done = [] {
        fuzz_support::path();  // the program's temporary folder, where the cache files go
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
