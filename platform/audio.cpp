// SPDX-License-Identifier: MIT
// audio.cpp -- the kit's sound: one SDL audio device with our own mixer in
// its callback. Sounds live in a fixed table of slots. A sound loaded in
// mode 0 (or any WAV) is decoded whole, converted to the mix format once,
// and plays on up to MaxBuffers buffers in turn. An Ogg loaded in mode 3
// streams: it is decoded ahead into a ring buffer (by a decoder thread when
// a device is open, by MixAudio itself when not) and the mixer reads the
// ring without waiting for anyone.
//
// Locks: MixLock guards what the mixer reads (play flags, positions,
// gains); it is held only for a handful of assignments by the game thread
// and for one mix chunk by the mixer. A stream's DecodeLock guards its
// decoder; the ring between decoder and mixer is single-producer,
// single-consumer and lock-free. The order is DecodeLock, then MixLock.
#include "platform/platform.h"
#include "platform/testhooks.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <mutex>
#include <thread>

const int MaxSounds = 64;
const int MaxBuffers = 8;
const int MixChunk = 512;             // frames mixed per pass under MixLock
const int DeviceFrames = 512;         // ~11 ms at 48 kHz: start-to-sound delay
const uint64_t RingFrames = 1 << 15;  // ~0.68 s at 48 kHz of decoded music
const int DecodeFrames = 4096;        // frames produced per step of a refill
const int PrimeFrames = 8192;         // decoded by StartSound before it returns

enum SlotKind { SlotFree, SlotMemory, SlotStream };

struct SoundSlot {
    std::atomic<int> kind{SlotFree};

    // Mixer side, under MixLock.
    float gain = 1.0f;                // target from SetSoundVolume
    float gainNow = 1.0f;             // where the per-chunk ramp stands
    bool snapGain = false;            // a fresh start takes the target at once
    int buffers = 1;
    int nextBuffer = 0;
    bool playing[MaxBuffers] = {};
    bool looping[MaxBuffers] = {};
    int64_t position[MaxBuffers] = {};

    // Memory sounds: stereo frames at the mix rate.
    std::vector<int16_t> pcm;
    int64_t frames = 0;
    int64_t loopFrame = 0;
    int fileRate = 0;

    // Streams.
    std::vector<unsigned char> file;  // the whole Ogg, read through KitReadFile
    size_t filePos = 0;
    OggVorbis_File vf;
    bool vfOpen = false;
    int channels = 0;
    int64_t totalSamples = 0;
    SDL_AudioStream *convert = nullptr;  // null when the file is already the mix format
    std::mutex decodeLock;
    int64_t loopSample = 0;           // at the file's rate; under decodeLock
    bool decodeLoop = false;          // under decodeLock
    std::atomic<bool> decoding{false};
    std::atomic<bool> finished{false};   // the last frame is in the ring
    std::vector<int16_t> ring;
    std::atomic<uint64_t> written{0}, read{0};
    bool streamPlaying = false;       // under MixLock
};

static SoundSlot Slots[MaxSounds];
static std::mutex MixLock;
static int LoadMode = 0;
static int Rate = 48000;
static bool AudioReady = false;
static SDL_AudioDeviceID Device = 0;
static std::thread Decoder;
static std::mutex DecoderWake;
static std::condition_variable DecoderCv;
static bool DecoderStop = false;

// Why the last LoadSound gave -1; "" when the file was simply not there.
static char LoadError[200];

static bool Refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
static bool Refuse(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(LoadError, sizeof LoadError, format, args);
    va_end(args);
    return false;
}

const char *SoundLoadError() { return LoadError; }

static SoundSlot *FindSlot(int handle)
{
    if (handle < 1 || handle > MaxSounds)
        return nullptr;
    SoundSlot *s = &Slots[handle - 1];
    return s->kind.load(std::memory_order_acquire) == SlotFree ? nullptr : s;
}

// ---------------------------------------------------------------------------
// Decoding.

static size_t MemRead(void *ptr, size_t size, size_t count, void *source)
{
    SoundSlot *s = (SoundSlot *)source;
    if (size == 0)
        return 0;
    size_t left = s->file.size() - s->filePos;
    size_t n = std::min(count, left / size);
    std::memcpy(ptr, s->file.data() + s->filePos, n * size);
    s->filePos += n * size;
    return n;
}

static int MemSeek(void *source, ogg_int64_t offset, int whence)
{
    SoundSlot *s = (SoundSlot *)source;
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t)s->filePos
                                                                   : (ogg_int64_t)s->file.size();
    ogg_int64_t to = base + offset;
    if (to < 0 || to > (ogg_int64_t)s->file.size())
        return -1;
    s->filePos = (size_t)to;
    return 0;
}

static long MemTell(void *source)
{
    return (long)((SoundSlot *)source)->filePos;
}

static const ov_callbacks MemCallbacks = {MemRead, MemSeek, nullptr, MemTell};

// The length is the file's own word (its last page's), known before a
// sample is decoded; a sound longer than `seconds` is refused.
static bool OpenVorbis(SoundSlot *s, int seconds, const char *kind)
{
    s->filePos = 0;
    if (ov_open_callbacks(s, &s->vf, nullptr, 0, MemCallbacks) != 0)
        return Refuse("not an Ogg Vorbis sound that can be read");
    s->vfOpen = true;
    vorbis_info *info = ov_info(&s->vf, -1);
    s->totalSamples = ov_pcm_total(&s->vf, -1);
    if (!info || info->rate < 1000 || info->rate > 384000 || info->channels < 1 || info->channels > 8)
        return Refuse("an Ogg Vorbis sound of a rate or a number of channels that is not played");
    if (s->totalSamples <= 0)
        return Refuse("an Ogg Vorbis sound with no length");
    if (s->totalSamples > (ogg_int64_t)seconds * info->rate)
        return Refuse("an Ogg Vorbis sound of %lld s, where %s may last %d s",
                      (long long)(s->totalSamples / info->rate), kind, seconds);
    s->fileRate = (int)info->rate;
    s->channels = info->channels;
    return true;
}

// Interleaved 16-bit host-order PCM of the file; 0 at the end. A looping
// stream goes back to its loop point at the end of the file.
static long DecodeSome(SoundSlot *s, int16_t *out, int maxBytes, bool loop)
{
    const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
    for (int tries = 0; tries < 8; tries++) {
        int bitstream = 0;
        long got = ov_read(&s->vf, (char *)out, maxBytes, bigEndian, 2, 1, &bitstream);
        if (got > 0)
            return got;
        if (got == OV_HOLE)
            continue;
        if (got < 0 || !loop)
            return 0;
        if (ov_pcm_seek(&s->vf, s->loopSample) != 0)
            return 0;
    }
    return 0;
}

// Converts whole PCM to stereo 16-bit at the mix rate.
static bool ConvertWhole(const void *data, int bytes, SDL_AudioFormat format, int channels,
                         int rate, std::vector<int16_t> &out)
{
    if (format == AUDIO_S16SYS && channels == 2 && rate == Rate) {
        out.assign((const int16_t *)data, (const int16_t *)data + bytes / 4 * 2);
        return true;
    }
    SDL_AudioStream *cv = SDL_NewAudioStream(format, (Uint8)channels, rate, AUDIO_S16SYS, 2, Rate);
    if (!cv)
        return false;
    bool ok = SDL_AudioStreamPut(cv, data, bytes) == 0 && SDL_AudioStreamFlush(cv) == 0;
    out.assign((size_t)std::max(SDL_AudioStreamAvailable(cv), 0) / 2, 0);
    int got = ok ? SDL_AudioStreamGet(cv, out.data(), (int)out.size() * 2) : -1;
    SDL_FreeAudioStream(cv);
    if (got < 0)
        return false;
    out.resize((size_t)got / 4 * 2);
    return true;
}

// SDL takes a chunk's length as the file gives it and allocates that much
// before reading: three hundred bytes that declare a data chunk of 4 GB
// would cost 4 GB. Every length is held to what the file holds after it.
static void HoldChunkLengths(std::vector<unsigned char> &b)
{
    auto get = [&](size_t at) {
        return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
    };
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (unsigned char)(v >> (8 * i));
    };
    if (b.size() < 12)
        return;
    if (get(4) > b.size() - 8)
        put(4, (uint32_t)(b.size() - 8));
    for (size_t at = 12; b.size() - at >= 8;) {
        uint32_t length = get(at + 4);
        size_t left = b.size() - at - 8;
        if (length > left) {
            length = (uint32_t)left;
            put(at + 4, length);
        }
        at += 8 + (size_t)length + (length & 1);
        if (at > b.size())
            break;
    }
}

static bool LoadWav(SoundSlot *s, std::vector<unsigned char> &bytes)
{
    HoldChunkLengths(bytes);
    SDL_RWops *rw = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
    if (!rw)
        return false;
    SDL_AudioSpec wav;
    Uint8 *buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len))
        return Refuse("not a WAV sound that can be read (%s)", SDL_GetError());
    int frameBytes = SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels;
    // The rates and channels an Ogg may have (OpenVorbis): SDL's converter
    // miscounts its buffers for rates far outside them.
    bool ok = false;
    if (frameBytes <= 0 || wav.freq < 1000 || wav.freq > 384000 || wav.channels > 8)
        Refuse("a WAV sound of a rate or a number of channels that is not played");
    else if (len / frameBytes > (Uint32)EffectSecondsLimit * (Uint32)wav.freq)
        Refuse("a WAV sound of %u s, where a sound decoded whole may last %d s",
               (unsigned)(len / frameBytes / wav.freq), EffectSecondsLimit);
    else if (!(ok = ConvertWhole(buf, (int)(len / frameBytes * frameBytes), wav.format, wav.channels,
                                 wav.freq, s->pcm)))
        Refuse("a WAV sound that cannot be converted (%s)", SDL_GetError());
    s->fileRate = wav.freq;
    SDL_FreeWAV(buf);
    return ok;
}

// An Ogg decoded whole (an effect given as Ogg).
static bool LoadOggWhole(SoundSlot *s)
{
    if (!OpenVorbis(s, EffectSecondsLimit, "a sound decoded whole"))
        return false;
    // The stated length may lie: the decode stops at the limit all the same.
    const size_t most = (size_t)EffectSecondsLimit * s->fileRate * s->channels;
    std::vector<int16_t> raw;
    int16_t buf[4096];
    long got;
    while (raw.size() <= most && (got = DecodeSome(s, buf, sizeof buf, false)) > 0)
        raw.insert(raw.end(), buf, buf + got / 2);
    bool ok = false;
    if (raw.size() > most)
        Refuse("an Ogg Vorbis sound longer than it says, where a sound decoded whole may last %d s",
               EffectSecondsLimit);
    else if (raw.empty())
        Refuse("an Ogg Vorbis sound that decodes to nothing");
    else if (!(ok = ConvertWhole(raw.data(), (int)(raw.size() * 2), AUDIO_S16SYS, s->channels,
                                 s->fileRate, s->pcm)))
        Refuse("an Ogg Vorbis sound that cannot be converted (%s)", SDL_GetError());
    ov_clear(&s->vf);
    s->vfOpen = false;
    s->file.clear();
    s->file.shrink_to_fit();
    return ok;
}

static bool OpenStream(SoundSlot *s)
{
    if (!OpenVorbis(s, TrackSecondsLimit, "a track"))
        return false;
    if (s->channels != 2 || s->fileRate != Rate) {
        s->convert = SDL_NewAudioStream(AUDIO_S16SYS, (Uint8)s->channels, s->fileRate,
                                        AUDIO_S16SYS, 2, Rate);
        if (!s->convert)
            return Refuse("an Ogg Vorbis sound that cannot be converted (%s)", SDL_GetError());
    }
    s->ring.assign(RingFrames * 2, 0);
    return true;
}

static void RingWrite(SoundSlot *s, const int16_t *src, uint64_t frames)
{
    uint64_t w = s->written.load(std::memory_order_relaxed);
    for (uint64_t i = 0; i < frames;) {
        uint64_t at = (w + i) % RingFrames;
        uint64_t n = std::min(frames - i, RingFrames - at);
        std::memcpy(&s->ring[at * 2], src + i * 2, n * 4);
        i += n;
    }
    s->written.store(w + frames, std::memory_order_release);
}

// Tops the ring up by at most `limit` frames. Caller holds decodeLock.
static void Refill(SoundSlot *s, uint64_t limit)
{
    int16_t buf[DecodeFrames * 2];
    while (s->decoding.load() && !s->finished.load() && limit > 0) {
        uint64_t used = s->written.load(std::memory_order_relaxed) -
                        s->read.load(std::memory_order_acquire);
        uint64_t room = std::min(RingFrames - used, limit);
        if (room < 256)
            return;
        int want = (int)std::min<uint64_t>(room, DecodeFrames);
        if (!s->convert) {
            long got = DecodeSome(s, buf, want * 4, s->decodeLoop);
            if (got <= 0) {
                s->finished.store(true, std::memory_order_release);
                return;
            }
            RingWrite(s, buf, (uint64_t)got / 4);
            limit -= std::min<uint64_t>(limit, (uint64_t)got / 4);
            continue;
        }
        int got = SDL_AudioStreamGet(s->convert, buf, want * 4);
        if (got > 0) {
            RingWrite(s, buf, (uint64_t)got / 4);
            limit -= std::min<uint64_t>(limit, (uint64_t)got / 4);
            continue;
        }
        if (got < 0) {
            s->finished.store(true);
            return;
        }
        // The converter is empty: feed it from the file.
        int frameBytes = 2 * s->channels;
        long in = DecodeSome(s, buf, 4096 / frameBytes * frameBytes, s->decodeLoop);
        if (in > 0) {
            // Fed without a break across the loop join, the converter
            // joins the loop as smoothly as the file does.
            SDL_AudioStreamPut(s->convert, buf, (int)in);
        } else {
            SDL_AudioStreamFlush(s->convert);
            if (SDL_AudioStreamAvailable(s->convert) <= 0) {
                s->finished.store(true, std::memory_order_release);
                return;
            }
        }
    }
}

static void RefillStreams()
{
    for (SoundSlot &s : Slots) {
        if (s.kind.load(std::memory_order_acquire) != SlotStream || !s.decoding.load())
            continue;
        std::lock_guard<std::mutex> hold(s.decodeLock);
        Refill(&s, RingFrames);
    }
}

#if !defined(__EMSCRIPTEN__)
static void DecoderLoop()
{
    std::unique_lock<std::mutex> wake(DecoderWake);
    while (!DecoderStop) {
        wake.unlock();
        RefillStreams();
        wake.lock();
        DecoderCv.wait_for(wake, std::chrono::milliseconds(10));
    }
}
#endif

// ---------------------------------------------------------------------------
// Mixing. Caller holds MixLock.

static void AddFrames(float *acc, const int16_t *src, int frames, float gain, float step)
{
    if (step == 0.0f) {
        for (int i = 0; i < frames * 2; i++)
            acc[i] += src[i] * gain;
        return;
    }
    for (int i = 0; i < frames; i++) {
        float g = gain + step * i;
        acc[2 * i] += src[2 * i] * g;
        acc[2 * i + 1] += src[2 * i + 1] * g;
    }
}

static void MixMemory(SoundSlot *s, float *acc, int frames, float g0, float step)
{
    for (int b = 0; b < s->buffers; b++) {
        int done = 0;
        while (s->playing[b] && done < frames) {
            int64_t left = s->frames - s->position[b];
            int n = (int)std::min<int64_t>(frames - done, left);
            if (n > 0)
                AddFrames(acc + 2 * done, &s->pcm[s->position[b] * 2], n, g0 + step * done, step);
            done += n;
            s->position[b] += n;
            if (s->position[b] >= s->frames) {
                if (s->looping[b] && s->loopFrame < s->frames)
                    s->position[b] = s->loopFrame;
                else
                    s->playing[b] = false;
            }
        }
    }
}

static void MixStream(SoundSlot *s, float *acc, int frames, float g0, float step)
{
    if (!s->streamPlaying)
        return;
    bool finished = s->finished.load(std::memory_order_acquire);
    uint64_t r = s->read.load(std::memory_order_relaxed);
    uint64_t avail = s->written.load(std::memory_order_acquire) - r;
    int n = (int)std::min<uint64_t>(avail, (uint64_t)frames);
    for (int done = 0; done < n;) {
        uint64_t at = (r + done) % RingFrames;
        int piece = (int)std::min<uint64_t>(n - done, RingFrames - at);
        AddFrames(acc + 2 * done, &s->ring[at * 2], piece, g0 + step * done, step);
        done += piece;
    }
    s->read.store(r + n, std::memory_order_release);
    // Short of data: the end when the decoder is done, else an underrun
    // that plays silence and goes on.
    if (n < frames && finished)
        s->streamPlaying = false;
}

static void MixInto(int16_t *out, int frames)
{
    float acc[MixChunk * 2];
    while (frames > 0) {
        int n = std::min(frames, MixChunk);
        std::fill(acc, acc + n * 2, 0.0f);
        {
            std::lock_guard<std::mutex> hold(MixLock);
            for (SoundSlot &s : Slots) {
                int kind = s.kind.load(std::memory_order_acquire);
                if (kind == SlotFree)
                    continue;
                if (s.snapGain) {
                    s.gainNow = s.gain;
                    s.snapGain = false;
                }
                // The player's volumes over the game's own: streams are
                // the music, sounds in memory the effects.
                float part = (kind == SlotMemory ? Platform.effectsVolume : Platform.musicVolume) / 100.0f;
                float g0 = s.gainNow * part, step = (s.gain - s.gainNow) / n * part;
                if (kind == SlotMemory)
                    MixMemory(&s, acc, n, g0, step);
                else
                    MixStream(&s, acc, n, g0, step);
                s.gainNow = s.gain;
            }
        }
        for (int i = 0; i < n * 2; i++) {
            float v = std::clamp(acc[i], -32768.0f, 32767.0f);
            out[i] = (int16_t)std::lrintf(v);
        }
        out += n * 2;
        frames -= n;
    }
}

static void DeviceCallback(void *, Uint8 *stream, int len)
{
#if defined(__EMSCRIPTEN__)
    // A build without threads (the browser's): the callback, on the page's
    // main thread, decodes the streams ahead itself, at most twice what it
    // takes each time, so that no call does much more than the one before.
    for (SoundSlot &s : Slots) {
        if (s.kind.load(std::memory_order_acquire) != SlotStream || !s.decoding.load())
            continue;
        std::lock_guard<std::mutex> hold(s.decodeLock);
        Refill(&s, (uint64_t)len / 2);
    }
#endif
    MixInto((int16_t *)stream, len / 4);
}

void MixAudio(int16_t *out, int frames)
{
    // Without a device nobody decodes ahead: do it here, a chunk at a time,
    // so a long pull never outruns the ring.
    while (frames > 0) {
        int n = std::min(frames, 1024);
        if (!Device)
            RefillStreams();
        MixInto(out, n);
        out += n * 2;
        frames -= n;
    }
}

int MixerRate()
{
    return Rate;
}

// ---------------------------------------------------------------------------
// Start-up and shutdown.

static void FreeSlot(SoundSlot *s)
{
    s->kind.store(SlotFree, std::memory_order_release);
    if (s->vfOpen)
        ov_clear(&s->vf);
    s->vfOpen = false;
    if (s->convert)
        SDL_FreeAudioStream(s->convert);
    s->convert = nullptr;
    s->pcm.clear();
    s->pcm.shrink_to_fit();
    s->file.clear();
    s->file.shrink_to_fit();
    s->ring.clear();
    s->ring.shrink_to_fit();
    s->filePos = 0;
    s->frames = s->loopFrame = s->totalSamples = s->loopSample = 0;
    s->fileRate = s->channels = 0;
    s->gain = s->gainNow = 1.0f;
    s->snapGain = false;
    s->buffers = 1;
    s->nextBuffer = 0;
    for (int b = 0; b < MaxBuffers; b++) {
        s->playing[b] = s->looping[b] = false;
        s->position[b] = 0;
    }
    s->decodeLoop = false;
    s->decoding.store(false);
    s->finished.store(false);
    s->written.store(0);
    s->read.store(0);
    s->streamPlaying = false;
}

void EndAudio()
{
    if (Decoder.joinable()) {
        {
            std::lock_guard<std::mutex> hold(DecoderWake);
            DecoderStop = true;
        }
        DecoderCv.notify_all();
        Decoder.join();
    }
    if (Device) {
        SDL_CloseAudioDevice(Device);
        SDL_AudioQuit();
    }
    Device = 0;
    for (SoundSlot &s : Slots)
        FreeSlot(&s);
    LoadMode = 0;
    AudioReady = false;
}

void InitAudio(bool openDevice)
{
    if (AudioReady)
        EndAudio();
    AudioReady = true;
    Rate = 48000;
    if (!openDevice)
        return;
    // The driver is started by hand, not as a subsystem, so that the kit's
    // end, which stops the subsystems it started, leaves it alone: where
    // no device opens it stays up, idle, to the end of the program. Stopping it would wait on its threads (ALSA's
    // hot-plug watcher sleeps a tenth of a second at a time, then looks
    // once more), and a start or an end of the game should not.
    if (!SDL_GetCurrentAudioDriver() && SDL_AudioInit(nullptr) != 0)
        return;
    SDL_AudioSpec want, have, native;
    SDL_zero(want);
    if (SDL_GetDefaultAudioInfo(nullptr, &native, 0) == 0 && native.freq >= 8000 && native.freq <= 192000)
        want.freq = native.freq;
    else
        want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = DeviceFrames;
    want.callback = DeviceCallback;
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!Device) {
        // No sound card: the game runs silent on the same voices.
        return;
    }
    Rate = have.freq;
#if !defined(__EMSCRIPTEN__)
    DecoderStop = false;
    Decoder = std::thread(DecoderLoop);
#endif
    SDL_PauseAudioDevice(Device, 0);
}

void InitAudioAtRate(int rate)
{
    InitAudio(false);
    Rate = std::clamp(rate, 8000, 192000);
}

// ---------------------------------------------------------------------------
// The kit's sound operations.

int SetSoundLoadMode(int mode)
{
    LoadMode = mode;
    return 0;
}

static bool Decode(SoundSlot *s, std::vector<unsigned char> &bytes, int *kind)
{
    bool isOgg = bytes.size() >= 12 && std::memcmp(bytes.data(), "OggS", 4) == 0;
    bool isWav = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
    *kind = SlotMemory;
    if (isWav)
        return LoadWav(s, bytes);
    if (!isOgg)
        return Refuse("neither a WAV nor an Ogg Vorbis sound");
    s->file = std::move(bytes);
    if (LoadMode == 2 || LoadMode == 3) {
        *kind = SlotStream;
        return OpenStream(s);
    }
    return LoadOggWhole(s);
}

int LoadSound(const char *file, int buffers, int)
{
    LoadError[0] = 0;
    if (!AudioReady || !file)
        return -1;
    int index = -1;
    for (int i = 0; i < MaxSounds && index < 0; i++)
        if (Slots[i].kind.load() == SlotFree)
            index = i;
    if (index < 0) {
        Refuse("every one of the %d sounds' places is taken", MaxSounds);
        return -1;
    }
    std::vector<unsigned char> bytes;
    bool stream = LoadMode == 2 || LoadMode == 3;
    if (!KitReadFile(file, bytes, stream ? TrackFileLimit : EffectFileLimit)) {
        if (std::strcmp(FileReadError(), "not found") != 0)
            Refuse("%s", FileReadError());
        return -1;
    }
    SoundSlot *s = &Slots[index];
    int kind = SlotMemory;
    bool ok = false;
    try {
        ok = Decode(s, bytes, &kind);
    } catch (const std::bad_alloc &) {
        Refuse("not enough memory to decode it");
    }
    if (ok && kind == SlotMemory) {
        s->frames = (int64_t)s->pcm.size() / 2;
        ok = s->frames > 0 || Refuse("a sound that decodes to nothing");
    }
    if (!ok) {
        FreeSlot(s);
        return -1;
    }
    s->buffers = kind == SlotStream ? 1 : std::clamp(buffers, 1, MaxBuffers);
    s->kind.store(kind, std::memory_order_release);
    return index + 1;
}

int StartSound(int handle, int mode, int fromStart)
{
    SoundSlot *s = FindSlot(handle);
    if (!s)
        return -1;
    bool loop = mode == 3;
    if (s->kind.load() == SlotMemory) {
        std::lock_guard<std::mutex> hold(MixLock);
        int b = s->nextBuffer;
        s->nextBuffer = (b + 1) % s->buffers;
        s->playing[b] = true;
        s->looping[b] = loop;
        s->position[b] = 0;
        s->snapGain = true;
        return 0;
    }
    std::lock_guard<std::mutex> decode(s->decodeLock);
    if (!fromStart) {
        // Resume where a halt left it, unless it had ended.
        std::lock_guard<std::mutex> hold(MixLock);
        bool ended = s->finished.load() && s->written.load() == s->read.load();
        if (!ended && (s->written.load() > 0 || s->decoding.load())) {
            s->decodeLoop = loop;
            s->decoding.store(true);
            s->streamPlaying = true;
            return 0;
        }
    }
    {
        std::lock_guard<std::mutex> hold(MixLock);
        s->streamPlaying = false;
        s->written.store(0);
        s->read.store(0);
        s->finished.store(false);
    }
    if (s->convert)
        SDL_AudioStreamClear(s->convert);
    if (ov_pcm_seek(&s->vf, 0) != 0)
        return -1;
    s->decodeLoop = loop;
    s->decoding.store(true);
    Refill(s, PrimeFrames);
    {
        std::lock_guard<std::mutex> hold(MixLock);
        s->streamPlaying = true;
        s->snapGain = true;
    }
    DecoderCv.notify_all();
    return 0;
}

int HaltSound(int handle)
{
    SoundSlot *s = FindSlot(handle);
    if (!s)
        return -1;
    std::lock_guard<std::mutex> hold(MixLock);
    for (int b = 0; b < MaxBuffers; b++)
        s->playing[b] = false;
    s->streamPlaying = false;
    s->decoding.store(false);
    return 0;
}

int IsSoundPlaying(int handle)
{
    SoundSlot *s = FindSlot(handle);
    if (!s)
        return -1;
    std::lock_guard<std::mutex> hold(MixLock);
    if (s->streamPlaying)
        return 1;
    for (int b = 0; b < s->buffers; b++)
        if (s->playing[b])
            return 1;
    return 0;
}

int SetSoundVolume(int level, int handle)
{
    SoundSlot *s = FindSlot(handle);
    if (!s)
        return -1;
    level = std::clamp(level, 0, 10000);
    float gain = (float)std::pow(10.0, (level - 10000) / 2000.0);
    std::lock_guard<std::mutex> hold(MixLock);
    s->gain = gain;
    return 0;
}

int SetSoundLoopPoint(int milliseconds, int handle)
{
    SoundSlot *s = FindSlot(handle);
    if (!s)
        return -1;
    int64_t sample = (int64_t)std::max(milliseconds, 0) * s->fileRate / 1000;
    if (s->kind.load() == SlotStream) {
        std::lock_guard<std::mutex> decode(s->decodeLock);
        s->loopSample = sample < s->totalSamples ? sample : 0;
        return 0;
    }
    std::lock_guard<std::mutex> hold(MixLock);
    int64_t frame = s->fileRate > 0 ? sample * Rate / s->fileRate : 0;
    s->loopFrame = frame < s->frames ? frame : 0;
    return 0;
}
