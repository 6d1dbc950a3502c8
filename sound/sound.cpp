// SPDX-License-Identifier: MIT
// sound.cpp -- the effects and music tracks by number: loading, the
// re-trigger guards, the track switch with its fade-outs, and the loop
// points. Volumes are the game's 0-90 scale; the kit takes volume x 100,
// so 90 plays at -10 dB and every step is one decibel.
#include "sound/sound.h"

#include "platform/platform.h"

#include <cstdio>

int EffectHandles[EffectCount];
int EffectGuard[EffectCount];
int TrackHandles[TrackCount];
int TrackVolume[TrackCount];
int TrackFadeStep[TrackCount];
int CurrentTrack = NoTrack;

// Milliseconds from the start where a track continues after its end;
// 0 plays the track once.
const int TrackLoopPoint[TrackCount] = {
    7534,   // 0 the world
    4400,   // 1 inside a level
    1200,   // 2 a boss fight
    0,      // 3 game over
    0,      // 4 a boss beaten
};
static_assert(sizeof TrackLoopPoint / sizeof TrackLoopPoint[0] == TrackCount);

// The level each track's handle was last given, so that a track held at
// full volume asks nothing of the kit frame after frame: every question
// takes the mixer's lock. Not game state: the kit's side of it.
static int KitLevel[TrackCount];

static void SetTrackLevel(int t)
{
    KitLevel[t] = TrackVolume[t] * 100;
    SetSoundVolume(KitLevel[t], TrackHandles[t]);
}

const int GuardFrames = 4;
const int SlowFade = -1;     // 90 frames from full volume to silence
const int FastFade = -5;     // 18 frames
const int HoldVolume = 1;

// Music fades on from one game into the title and the next game.
constinit const StateVar SoundState[] = {
    StateRow("EffectHandles", EffectHandles, StateAnyInt, 0, LifeReport),
    StateRow("EffectGuard", EffectGuard, {0, GuardFrames}, 0, LifeRun),
    StateRow("TrackHandles", TrackHandles, StateAnyInt, 0, LifeReport),
    StateRow("TrackVolume", TrackVolume, {0, MusicVolume}, 0, LifeRun),
    StateRow("TrackFadeStep", TrackFadeStep, {FastFade, HoldVolume}, 0, LifeRun),
    StateRow("CurrentTrack", CurrentTrack, {-1, TrackCount - 1}, -1, LifeRun),
    {},
};

// A missing file is the usual way to a silent sound and goes unsaid; a
// file that is there and refused is said, so that whoever put it there
// learns why nothing plays.
static void SayRefused(const char *name, const char *why, int handle)
{
    if (why[0])
        std::fprintf(stderr, "quarrowind: cannot use the sound %s: %s; %s\n", name, why,
                     handle == -1 ? "it stays silent" : "the Ogg file plays instead");
}

void LoadSounds()
{
    char name[32], why[200];
    SetSoundLoadMode(0);
    for (int n = 0; n < EffectCount; n++) {
        std::snprintf(name, sizeof name, "qddat\\se%02d.wav", n);
        EffectHandles[n] = LoadSound(name, 3, -1);
        if (EffectHandles[n] == -1) {
            std::snprintf(why, sizeof why, "%s", SoundLoadError());
            std::snprintf(name, sizeof name, "qddat\\se%02d.ogg", n);
            EffectHandles[n] = LoadSound(name, 3, -1);
            if (EffectHandles[n] == -1)
                SayRefused(name, SoundLoadError(), -1);
            std::snprintf(name, sizeof name, "qddat\\se%02d.wav", n);
            SayRefused(name, why, EffectHandles[n]);
        }
    }
    SetSoundLoadMode(3);
    for (int n = 0; n < TrackCount; n++) {
        std::snprintf(name, sizeof name, "qddat\\qdbgm%02d.ogg", n);
        TrackHandles[n] = LoadSound(name, 3, -1);
        if (TrackHandles[n] == -1)
            SayRefused(name, SoundLoadError(), -1);
        if (TrackLoopPoint[n] > 0)
            SetSoundLoopPoint(TrackLoopPoint[n], TrackHandles[n]);
    }
    for (int n = 0; n < EffectCount; n++) {
        SetSoundVolume(EffectVolume * 100, EffectHandles[n]);
        EffectGuard[n] = 0;
    }
    for (int n = 0; n < TrackCount; n++) {
        SetSoundVolume(MusicVolume * 100, TrackHandles[n]);
        KitLevel[n] = MusicVolume * 100;
        TrackVolume[n] = 0;
        TrackFadeStep[n] = 0;
    }
    CurrentTrack = NoTrack;
}

void PlaySe(int n)
{
    if (n < 0 || n >= EffectCount || EffectGuard[n] >= 1)
        return;
    StartSound(EffectHandles[n], 1, 1);
    EffectGuard[n] = GuardFrames;
}

int PlayMusic(int n)
{
    if (n == CurrentTrack)
        return 0;
    if (n >= TrackCount)
        return 0;
    if (CurrentTrack >= 0)
        TrackFadeStep[CurrentTrack] = SlowFade;
    if (n >= 0) {
        StartSound(TrackHandles[n], TrackLoopPoint[n] > 0 ? 3 : 1, 1);
        TrackVolume[n] = MusicVolume;
        TrackFadeStep[n] = HoldVolume;
    }
    CurrentTrack = n < 0 ? NoTrack : n;
    return n;
}

void StopMusicFast()
{
    if (CurrentTrack >= 0)
        TrackFadeStep[CurrentTrack] = FastFade;
    CurrentTrack = NoTrack;
}

void RestoreMusic()
{
    for (int t = 0; t < TrackCount; t++) {
        if (TrackVolume[t] < 1) {
            HaltSound(TrackHandles[t]);
            continue;
        }
        if (IsSoundPlaying(TrackHandles[t]) <= 0)
            StartSound(TrackHandles[t], TrackLoopPoint[t] > 0 ? 3 : 1, 1);
        SetTrackLevel(t);
    }
}

void SoundTick()
{
    for (int t = 0; t < TrackCount; t++) {
        // A fade-out counts down whether or not the kit still plays the
        // track: a track played once ends by the sound card's clock, and a
        // missing file never plays, so the tables would otherwise depend on
        // more than the frames run, and a replay recorded with sound would
        // not play back without it. The kit hears only of tracks that play.
        if (TrackFadeStep[t] == 0)
            continue;
        // Held at full volume, and the kit has it so: nothing changes,
        // whether it plays or not.
        if (TrackFadeStep[t] > 0 && TrackVolume[t] >= MusicVolume && KitLevel[t] == MusicVolume * 100)
            continue;
        bool playing = IsSoundPlaying(TrackHandles[t]) > 0;
        if (TrackFadeStep[t] > 0 && !playing)
            continue;
        TrackVolume[t] += TrackFadeStep[t];
        if (TrackVolume[t] < 1) {
            TrackVolume[t] = 0;
            if (playing)
                HaltSound(TrackHandles[t]);
        }
        if (TrackVolume[t] > MusicVolume)
            TrackVolume[t] = MusicVolume;
        if (playing)
            SetTrackLevel(t);
    }
    for (int n = 0; n < EffectCount; n++)
        if (EffectGuard[n] > 0)
            EffectGuard[n]--;
}
