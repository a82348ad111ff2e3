// What the fuzz targets share: a folder of the run's own, removed when the run ends, where the
// files a target writes, the program's settings folder and its temporary folder are; a check
// that stops the run on a broken property; and the walk over a settings file's entries. The folder is made under $TMPDIR
// when that is set, else in memory (/dev/shm) where there is such a place: the targets write and sync
// files for every input, and a disk's syncs would take most of their time.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"

namespace fuzz_support {

// Made on first use, with the program's temporary folder inside it.
inline const std::string& path() {
    // Never destroyed: the removal at exit runs after the statics are gone.
    static const std::string& folder = *[] {
        std::error_code error;
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path parent =
            !std::getenv("TMPDIR") && std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0
                ? memory
                : std::filesystem::temp_directory_path();
        auto* made = new std::string((parent / "caldrix-fuzz-XXXXXX").string());
        if (!mkdtemp(made->data())) std::abort();
        setenv("XDG_RUNTIME_DIR", made->c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path(), ignored);
        });
        return made;
    }();
    return folder;
}

// The program's settings folder in the run's folder.
inline void use_as_settings_folder() { std::snprintf(g_app_data_dir, sizeof g_app_data_dir, "%s", path().c_str()); }

// A file of the run's folder holding exactly these bytes.
inline std::string write_file(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string file = path() + "/" + name;
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return file;
}

// Stops the run when a property does not hold: the fuzzer keeps the input that broke it.
inline void check(bool ok) {
    if (!ok) std::abort();
}

// The input as the settings folder's file of that name; each(name) for the first few entries
// the file lists (more only repeat the work) and for one it does not hold.
template <typename List, typename Each>
void each_entry(const char* file, const std::uint8_t* data, std::size_t size, List list, Each each) {
    constexpr std::size_t kEntriesRead = 3;
    use_as_settings_folder();
    write_file(file, data, size);
    const std::vector<std::string> names = list();
    for (std::size_t i = 0; i < names.size() && i < kEntriesRead; ++i) each(names[i]);
    each("Not in the file");
}

}  // namespace fuzz_support
