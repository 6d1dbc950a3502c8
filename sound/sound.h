// SPDX-License-Identifier: MIT
// sound.h -- the 18 effects and 5 music tracks by number, with the
// re-trigger guards, fades and loop points.
#pragma once

#include "state/state.h"

const int EffectCount = 18;
const int TrackCount = 5;

// Effect numbers, by what plays them.
const int SoundDeflect = 0;      // a shot bounces or does no harm; SHIELD absorbs a bullet; ICE cancels one
const int SoundPickUp = 1;       // an item taken; an element spell, SHIELD, ABUSOLUTE; a right exit of the secret room
const int SoundJump = 2;         // a jump or the second jump; a direction entered for a spell
const int SoundHit = 3;          // a shot hurts an enemy; ramming the guardian; a block of the paint room marked
const int SoundFall = 4;         // into a chasm; the game over begins; a boss orb's blackout
const int SoundHurt = 5;         // the hero is hurt
const int SoundEnemyFire = 6;    // an enemy or a boss fires
const int SoundFlash = 7;        // FLUSH OUT, JOSHUAEYE, CALLBOSS; WING chosen
const int SoundRefill = 8;       // experience full, health refilled; HEALING, EARTHWIND
const int SoundBreak = 9;        // a block broken; ROCKCRUSH, OPENGATE; the leaping guardian lands
                                 // 10 and 11 are loaded and never played
const int SoundRoomEvent = 12;   // a room's block event: a wall opens, an item appears
const int SoundEnemyDies = 13;   // an enemy dies; "GAMEOVER" is shown
const int SoundShot = 14;        // the hero fires
const int SoundBeam = 15;        // a boss part's beam; a boss jumps to a new place
const int SoundMenu = 16;        // MENU opens the pause menu; a choice or cancel in a menu
const int SoundOrb = 17;         // a boss launches an orb

// Track numbers.
const int NoTrack = -1;          // CurrentTrack when nothing plays
const int TrackWorld = 0;        // the world map
const int TrackLevel = 1;        // inside a level
const int TrackBoss = 2;         // a boss fight
const int TrackGameOver = 3;     // once
const int TrackBossBeaten = 4;   // once, then TrackLevel again
const int MusicVolume = 90;
const int EffectVolume = 90;

extern int EffectHandles[EffectCount];
extern int EffectGuard[EffectCount];
extern int TrackHandles[TrackCount];
extern int TrackVolume[TrackCount];
extern int TrackFadeStep[TrackCount];
extern int CurrentTrack;
extern const int TrackLoopPoint[TrackCount];
extern const StateVar SoundState[];

void LoadSounds();
void PlaySe(int n);
int PlayMusic(int n);
void StopMusicFast();
void SoundTick();
// The kit plays the tracks whose TrackVolume is above 0, at that volume,
// and no other: after the tables have been loaded from a state file.
void RestoreMusic();
