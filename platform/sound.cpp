// PlaySound over ALSA, loaded at run time so that a machine without the library or without a
// sound device simply plays nothing.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/resources.h"
#include "platform/win/resources_internal.h"
#include "platform/win/sound.h"

namespace {

// ---- WAVE data ---------------------------------------------------------------------------------

constexpr WORD wave_format_pcm = 1;
constexpr size_t riff_header_bytes = 12;
constexpr size_t chunk_header_bytes = 8;

struct Wave {
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bits = 0;
    std::span<const BYTE> pcm;
    std::shared_ptr<std::vector<BYTE>> owned;  // the file's bytes when the sound came from a file

    size_t frame_bytes() const { return channels * bits / 8; }
};

DWORD read_u32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

WORD read_u16(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// Reads a RIFF WAVE image: 8- or 16-bit PCM, one to eight channels. A data chunk longer than
// the image is cut to what is there.
std::optional<Wave> parse_wave(std::span<const BYTE> bytes) {
    if (bytes.size() < riff_header_bytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Wave wave;
    bool have_format = false;
    size_t at = riff_header_bytes;
    while (at + chunk_header_bytes <= bytes.size()) {
        const BYTE* chunk = bytes.data() + at;
        const size_t size = read_u32(chunk + 4);
        const size_t body = at + chunk_header_bytes;
        const size_t available = std::min(size, bytes.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16) return std::nullopt;
            const BYTE* f = bytes.data() + body;
            if (read_u16(f) != wave_format_pcm) return std::nullopt;
            wave.channels = read_u16(f + 2);
            wave.rate = read_u32(f + 4);
            wave.bits = read_u16(f + 14);
            if (wave.channels < 1 || wave.channels > 8 || wave.rate == 0 || (wave.bits != 8 && wave.bits != 16))
                return std::nullopt;
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) return std::nullopt;
            const size_t whole = available - available % wave.frame_bytes();
            wave.pcm = bytes.subspan(body, whole);
            return wave;
        }
        if (size > bytes.size() - body) break;
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

// The sound named by PlaySound's arguments, or nothing.
std::optional<Wave> find_sound(LPCSTR sound, HMODULE module, DWORD flags) {
    if ((flags & SND_RESOURCE) == SND_RESOURCE) {
        const HRSRC found = FindResourceA(module, sound, "WAVE");
        const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        return data ? parse_wave({data, SizeofResource(module, found)}) : std::nullopt;
    }
    if (flags & SND_MEMORY) {
        // The image says how long it is: the RIFF size plus its own header.
        const auto* data = reinterpret_cast<const BYTE*>(sound);
        if (std::memcmp(data, "RIFF", 4) != 0) return std::nullopt;
        return parse_wave({data, size_t(read_u32(data + 4)) + chunk_header_bytes});
    }
    if (flags & SND_ALIAS) return std::nullopt;  // no registry of system sounds here
    std::ifstream file(sound, std::ios::binary);
    if (!file) return std::nullopt;
    auto bytes = std::make_shared<std::vector<BYTE>>(std::istreambuf_iterator<char>(file),
                                                     std::istreambuf_iterator<char>());
    auto wave = parse_wave(*bytes);
    if (wave) wave->owned = std::move(bytes);
    return wave;
}

// ---- ALSA --------------------------------------------------------------------------------------

void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

struct Alsa {
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_set_params) set_params = nullptr;
    decltype(&snd_pcm_nonblock) nonblock = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_pcm_drain) drain = nullptr;
    decltype(&snd_pcm_drop) drop = nullptr;
    decltype(&snd_pcm_close) close = nullptr;

    bool usable() const { return open && set_params && nonblock && writei && recover && drain && drop && close; }
};

template <typename F>
void resolve(void* library, F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
}

const Alsa& alsa() {
    static const Alsa loaded = [] {
        Alsa a;
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return a;
        resolve(library, a.open, "snd_pcm_open");
        resolve(library, a.set_params, "snd_pcm_set_params");
        resolve(library, a.nonblock, "snd_pcm_nonblock");
        resolve(library, a.writei, "snd_pcm_writei");
        resolve(library, a.recover, "snd_pcm_recover");
        resolve(library, a.drain, "snd_pcm_drain");
        resolve(library, a.drop, "snd_pcm_drop");
        resolve(library, a.close, "snd_pcm_close");
        // ALSA prints its own complaints (no card, unknown device) to stderr; our result says it.
        decltype(&snd_lib_error_set_handler) set_handler = nullptr;
        resolve(library, set_handler, "snd_lib_error_set_handler");
        if (set_handler) set_handler(quiet_alsa);
        return a;
    }();
    return loaded;
}

constexpr unsigned latency_us = 100000;
constexpr unsigned chunks_per_second = 50;  // how often a playing sound looks for a stop

// An open playback stream set for the wave's format, or null when there is no device.
snd_pcm_t* open_device(const Wave& wave) {
    const Alsa& a = alsa();
    if (!a.usable()) return nullptr;
    const char* name = std::getenv("CALDRIX_SOUND_DEVICE");
    if (name == nullptr || *name == '\0') name = "default";
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so a busy device fails at once instead of hanging the caller.
    if (a.open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    const auto format = wave.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (a.set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, wave.channels, wave.rate, 1, latency_us) < 0 ||
        a.nonblock(pcm, 0) < 0) {
        a.close(pcm);
        return nullptr;
    }
    return pcm;
}

struct Playback {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
};

// Writes the sound (over and over when looping) until it ends or is stopped; closes the stream.
void play_stream(snd_pcm_t* pcm, const Wave& wave, bool loop, Playback& playback) {
    const Alsa& a = alsa();
    const size_t frame = wave.frame_bytes();
    const size_t frames = wave.pcm.size() / frame;
    const size_t chunk = std::max<size_t>(1, wave.rate / chunks_per_second);
    bool failed = false;
    do {
        for (size_t at = 0; at < frames && !playback.stop && !failed;) {
            const size_t n = std::min(chunk, frames - at);
            snd_pcm_sframes_t written = a.writei(pcm, wave.pcm.data() + at * frame, n);
            if (written < 0) written = a.recover(pcm, static_cast<int>(written), 1);
            if (written < 0)
                failed = true;
            else
                at += static_cast<size_t>(written);
        }
    } while (loop && frames > 0 && !playback.stop && !failed);
    if (playback.stop || failed)
        a.drop(pcm);
    else
        a.drain(pcm);
    a.close(pcm);
    playback.finished = true;
}

// The one sound playing at a time, as Windows keeps it per process.
class Player {
public:
    ~Player() { stop(); }

    bool busy() {
        std::lock_guard guard(lock_);
        return current_ && !current_->finished;
    }

    void stop() {
        std::shared_ptr<Playback> playing;
        std::thread worker;
        {
            std::lock_guard guard(lock_);
            playing = std::move(current_);
            worker = std::move(worker_);
        }
        if (playing) playing->stop = true;
        if (worker.joinable()) worker.join();
    }

    // Starts the sound; a sound that another thread started meanwhile is stopped first.
    void play(snd_pcm_t* pcm, Wave wave, bool async, bool loop) {
        auto playback = std::make_shared<Playback>();
        std::shared_ptr<Playback> previous;
        std::thread previous_worker;
        {
            std::lock_guard guard(lock_);
            previous = std::exchange(current_, playback);
            previous_worker = std::move(worker_);
            if (async)
                worker_ = std::thread([pcm, wave, loop, playback] { play_stream(pcm, wave, loop, *playback); });
        }
        if (previous) previous->stop = true;
        if (previous_worker.joinable()) previous_worker.join();
        if (!async) play_stream(pcm, wave, false, *playback);
    }

private:
    std::mutex lock_;
    std::shared_ptr<Playback> current_;
    std::thread worker_;
};

Player& player() {
    static Player the_player;
    return the_player;
}

} // namespace

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
    if (sound == nullptr) {
        player().stop();
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && player().busy()) return FALSE;
    // Looping needs an asynchronous sound: a synchronous loop would never return.
    const bool async = (flags & SND_ASYNC) != 0;
    const bool loop = (flags & SND_LOOP) != 0;
    if (loop && !async) return FALSE;

    auto wave = find_sound(sound, module, flags);
    player().stop();
    if (!wave) return FALSE;
    snd_pcm_t* pcm = open_device(*wave);
    if (pcm == nullptr) return FALSE;
    player().play(pcm, std::move(*wave), async, loop);
    return TRUE;
}
