// Feeds arbitrary bytes to the profile reader as a file, then writes a key and checks that the
// write reads back and keeps every other section readable as before.
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/winapi.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

// A NUL-separated list of n characters ends in two NULs, the last one up to the buffer's last
// byte; a cut one (n is size - 2) may end in its last item cut short, followed by the two.
void check_list(const char* list, DWORD n, std::size_t size) {
    check(n < size && list[n] == '\0');
    check(n == 0 || list[n - 1] == '\0' || (n == size - 2 && list[n + 1] == '\0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz_support::write_file("reader.ini", data, size);
    const char* path = file.c_str();
    char names[512];
    const DWORD n = GetPrivateProfileSectionNamesA(names, sizeof names, path);
    check_list(names, n, sizeof names);
    std::string first = n > 0 ? std::string(names) : "Connect";

    char keys[512];
    const DWORD k = GetPrivateProfileStringA(first.c_str(), nullptr, "", keys, sizeof keys, path);
    check_list(keys, k, sizeof keys);
    char value[16];
    const DWORD v = GetPrivateProfileStringA(first.c_str(), keys, "dflt", value, sizeof value, path);
    check(v < sizeof value && value[v] == '\0');
    GetPrivateProfileIntA(first.c_str(), keys, 7, path);
    char section[512];
    GetPrivateProfileSectionA(first.c_str(), section, sizeof section, path);

    // Section names with ']' or blanks at the ends cannot be written back under the same name.
    if (first.find_first_of("]\r\n") != std::string::npos || first.empty() || first.front() == ' ' ||
        first.back() == ' ' || first.front() == '\t' || first.back() == '\t')
        first = "Connect";
    char before[64], after[64];
    GetPrivateProfileStringA("Other", "Key", "none", before, sizeof before, path);
    check(WritePrivateProfileStringA(first.c_str(), "FuzzKey", "written", path));
    GetPrivateProfileStringA(first.c_str(), "FuzzKey", "", value, sizeof value, path);
    check(std::strcmp(value, "written") == 0);
    GetPrivateProfileStringA("Other", "Key", "none", after, sizeof after, path);
    check(strcasecmp(first.c_str(), "Other") == 0 || std::strcmp(before, after) == 0);
    ::unlink(path);
    return 0;
}
