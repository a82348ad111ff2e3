// Feeds arbitrary RIFF images to PlaySound's WAVE reader. No sound device is named, so every
// image is read and checked but nothing plays.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/winapi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("CALDRIX_SOUND_DEVICE", "caldrix_fuzz_no_device", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader trusts only the RIFF size in the header, as PlaySound does with SND_MEMORY.
    std::vector<BYTE> image(8 + size);
    std::memcpy(image.data(), "RIFF", 4);
    const auto body = static_cast<DWORD>(size);
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<BYTE>(body >> (8 * i));
    if (size) std::memcpy(image.data() + 8, data, size);
    PlaySoundA(reinterpret_cast<LPCSTR>(image.data()), nullptr, SND_MEMORY | SND_NODEFAULT);
    return 0;
}
