// SPDX-License-Identifier: MIT
// fuzz_sound.h -- the sounds: any bytes as an effect (decoded whole, three
// buffers) and as a music track (streamed, looping from a loop point),
// started, halted, resumed and mixed as the game does. Included by the WAV
// and the Ogg target, which differ only in their seeds and file names.
#pragma once

#include "fuzz.h"

// libvorbisfile 1.3.7 loses the 16 bytes of its first offset tables when
// the stream's links cannot be laid out (its _bisect_forward_serialno
// allocates over them): once per damaged file the game loads, not ours to
// mend. Leaks that begin inside it are not reported.
extern "C" const char *__lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

static int16_t Mix[4096 * 2];

static void PlayAsTheGameDoes(const char *file, size_t size, uint8_t last)
{
    // The mix rate of a device the file's own rate may differ from.
    InitAudioAtRate(last & 1 ? 22050 : 48000);
    SetSoundLoadMode(0);
    int effect = LoadSound(file, 3, -1);
    if (effect != -1) {
        FUZZ_CHECK(effect >= 1);
        SetSoundVolume(9000, effect);
        for (int i = 0; i < 4; i++)
            StartSound(effect, 1, 1);
        FUZZ_CHECK(IsSoundPlaying(effect) == 1);
        MixAudio(Mix, 1024);
    }
    SetSoundLoadMode(3);
    int track = LoadSound(file, 3, -1);
    if (track != -1) {
        FUZZ_CHECK(track >= 1 && track != effect);
        SetSoundLoopPoint((int)(size * 7 % 3000), track);
        SetSoundVolume(9000, track);
        StartSound(track, 3, 1);
        MixAudio(Mix, 4096);
        HaltSound(track);
        StartSound(track, 3, 0);   // resumed where it stopped
        MixAudio(Mix, 2048);
        StartSound(track, 1, 1);
        MixAudio(Mix, 4096);
    }
    InitAudio(false);   // every sound released
}
