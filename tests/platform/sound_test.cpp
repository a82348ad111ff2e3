// PlaySound: the embedded WAVE data, what it refuses, and playing through ALSA's null device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/winapi.h"

namespace {

constexpr int sound_ids[] = {175, 176, 216, 217, 218, 219};

HMODULE sound_module() {
    return GetModuleHandleA(nullptr);
}

DWORD sound_u32_at(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

WORD u16_at(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

void put(std::vector<BYTE>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

void put32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void put16(std::vector<BYTE>& out, WORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

// A RIFF WAVE image; the chunks are written in the order given by data_first.
struct WaveShape {
    WORD format = 1;
    WORD channels = 1;
    DWORD rate = 8000;
    WORD bits = 16;
    DWORD data_bytes = 800;
    DWORD claimed_data_bytes = 0;  // 0: the real size
    bool odd_chunk_first = false;
    bool data_first = false;
};

std::vector<BYTE> make_wave(const WaveShape& s) {
    std::vector<BYTE> fmt, data, body;
    put(fmt, "fmt ");
    put32(fmt, 16);
    put16(fmt, s.format);
    put16(fmt, s.channels);
    put32(fmt, s.rate);
    put32(fmt, s.rate * s.channels * s.bits / 8);
    put16(fmt, static_cast<WORD>(s.channels * s.bits / 8));
    put16(fmt, s.bits);
    put(data, "data");
    put32(data, s.claimed_data_bytes ? s.claimed_data_bytes : s.data_bytes);
    for (DWORD i = 0; i < s.data_bytes; ++i) data.push_back(static_cast<BYTE>(i * 7));
    put(body, "WAVE");
    if (s.odd_chunk_first) {  // a 3-byte chunk, padded to 4
        put(body, "LIST");
        put32(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0});
    }
    const auto& first = s.data_first ? data : fmt;
    const auto& second = s.data_first ? fmt : data;
    body.insert(body.end(), first.begin(), first.end());
    body.insert(body.end(), second.begin(), second.end());
    std::vector<BYTE> out;
    put(out, "RIFF");
    put32(out, static_cast<DWORD>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

class SoundDevice : public testing::Test {
protected:
    void TearDown() override {
        PlaySoundA(nullptr, nullptr, 0);
        unsetenv("CALDRIX_SOUND_DEVICE");
    }

    // ALSA's null device takes samples and plays them nowhere; skip where ALSA is missing.
    void use_null_device() {
        setenv("CALDRIX_SOUND_DEVICE", "null", 1);
        if (!PlaySoundA(MAKEINTRESOURCE(217), sound_module(), SND_RESOURCE | SND_NODEFAULT))
            GTEST_SKIP() << "ALSA's null device is not available here";
    }
};

TEST(WaveResources, AreShortMono16BitPcm) {
    for (int id : sound_ids) {
        SCOPED_TRACE(id);
        const HRSRC found = FindResourceA(sound_module(), MAKEINTRESOURCE(id), "WAVE");
        ASSERT_NE(found, nullptr);
        const auto* w = static_cast<const BYTE*>(LockResource(LoadResource(sound_module(), found)));
        const DWORD size = SizeofResource(sound_module(), found);
        ASSERT_GE(size, 44u);
        EXPECT_EQ(std::memcmp(w, "RIFF", 4), 0);
        EXPECT_EQ(sound_u32_at(w + 4) + 8, size);
        EXPECT_EQ(std::memcmp(w + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(u16_at(w + 20), 1);   // PCM
        EXPECT_EQ(u16_at(w + 22), 1);   // mono
        EXPECT_EQ(u16_at(w + 34), 16);  // bits
        const DWORD rate = sound_u32_at(w + 24);
        EXPECT_EQ(std::memcmp(w + 36, "data", 4), 0);
        const DWORD data = sound_u32_at(w + 40);
        EXPECT_EQ(data + 44, size);
        EXPECT_GT(data, rate / 20);      // longer than 50 ms
        EXPECT_LT(data, rate * 2 * 2);   // shorter than 2 s
    }
}

TEST_F(SoundDevice, WithoutADeviceNothingPlaysAndNothingHangs) {
    setenv("CALDRIX_SOUND_DEVICE", "caldrix_no_such_device", 1);
    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCE(175), sound_module(), SND_RESOURCE | SND_ASYNC | SND_LOOP));
    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCE(216), sound_module(), SND_RESOURCE));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
}

TEST_F(SoundDevice, RefusesWhatItCannotPlay) {
    use_null_device();
    const auto not_riff = std::string("RIFX----WAVE");
    struct Case {
        const char* what;
        LPCSTR sound;
        DWORD flags;
    };
    const Case cases[] = {
        {"loop without async", MAKEINTRESOURCE(175), SND_RESOURCE | SND_LOOP},
        {"unknown id", MAKEINTRESOURCE(174), SND_RESOURCE | SND_ASYNC},
        {"font, not a sound", MAKEINTRESOURCE(203), SND_RESOURCE},
        {"alias", "SystemStart", SND_ALIAS},
        {"missing file", "/nonexistent/caldrix.wav", SND_FILENAME},
        {"not RIFF", not_riff.c_str(), SND_MEMORY},
    };
    for (const auto& c : cases) EXPECT_FALSE(PlaySoundA(c.sound, sound_module(), c.flags)) << c.what;
}

TEST_F(SoundDevice, ReadsWaveImagesAsTheyComeAndRefusesOtherFormats) {
    use_null_device();
    struct Case {
        const char* what;
        WaveShape shape;
        BOOL plays;
    };
    const Case cases[] = {
        {"16-bit mono", {}, TRUE},
        {"8-bit stereo", {.channels = 2, .bits = 8}, TRUE},
        {"odd chunk before fmt", {.odd_chunk_first = true}, TRUE},
        {"data longer than the image", {.claimed_data_bytes = 100000}, TRUE},
        {"no samples", {.data_bytes = 0}, TRUE},
        {"float samples", {.format = 3, .bits = 32}, FALSE},
        {"24-bit", {.bits = 24, .data_bytes = 900}, FALSE},
        {"no channels", {.channels = 0}, FALSE},
        {"rate 0", {.rate = 0}, FALSE},
        {"data before fmt", {.data_first = true}, FALSE},
    };
    for (const auto& c : cases) {
        const auto wave = make_wave(c.shape);
        EXPECT_EQ(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY), c.plays) << c.what;
    }
}

TEST_F(SoundDevice, LoopsUntilStoppedAndHonoursNoStop) {
    use_null_device();
    ASSERT_TRUE(PlaySoundA(MAKEINTRESOURCE(175), sound_module(), SND_RESOURCE | SND_ASYNC | SND_LOOP));
    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCE(176), sound_module(), SND_RESOURCE | SND_ASYNC | SND_NOSTOP));
    // A new sound replaces the loop; a null sound stops it.
    EXPECT_TRUE(PlaySoundA(MAKEINTRESOURCE(176), sound_module(), SND_RESOURCE | SND_ASYNC | SND_LOOP));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    EXPECT_TRUE(PlaySoundA(MAKEINTRESOURCE(219), sound_module(), SND_RESOURCE | SND_ASYNC | SND_NOSTOP));
}

TEST_F(SoundDevice, PlaysAFile) {
    use_null_device();
    const std::string path = testing::TempDir() + "caldrix_sound_" + std::to_string(getpid()) + ".wav";
    const auto wave = make_wave({});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    EXPECT_TRUE(PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_TRUE(PlaySoundA(path.c_str(), nullptr, SND_SYNC));  // no source flag: a file name
    std::remove(path.c_str());
}

} // namespace
