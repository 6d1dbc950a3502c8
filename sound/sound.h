// sound.h -- the 18 effects and 5 music tracks by number, with the
// re-trigger guards, fades and loop points.
#pragma once

const int EffectCount = 18;
const int TrackCount = 5;
const int MusicVolume = 90;
const int EffectVolume = 90;

extern int EffectHandles[EffectCount];
extern int EffectGuard[EffectCount];
extern int TrackHandles[TrackCount];
extern int TrackVolume[TrackCount];
extern int TrackFadeStep[TrackCount];
extern int CurrentTrack;
extern const int TrackLoopPoint[TrackCount];

void LoadSounds();
void PlaySe(int n);
int PlayMusic(int n);
void StopMusicFast();
void SoundTick();
