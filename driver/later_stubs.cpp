// later_stubs.cpp -- weak stand-ins for procedures and tables that other
// files of the game define; a real definition overrides each one.
// Temporary: this file goes once every subsystem has its own.
#include "actors/actors.h"
#include "field/field.h"
#include "magic/magic.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

// Gives each procedure and table named here a weak definition, so that the program links even
// where no other file defines it. The linker prefers a strong definition name by name, not file by
// file, so a subsystem can be partly real and partly stubbed. Many procedures do nothing, and
// those that RunGame and FieldFrame ask for a result answer so that play goes on. Variables hold
// their starting values until other code changes them.
#define WEAK __attribute__((weak))

// sound
WEAK int EffectHandles[EffectCount];
WEAK int EffectGuard[EffectCount];
WEAK int TrackHandles[TrackCount];
WEAK int TrackVolume[TrackCount];
WEAK int TrackFadeStep[TrackCount];
// Starts at -1 because 0 is a valid index into the track tables.
WEAK int CurrentTrack = -1;
// A const at namespace scope is private to its file unless declared extern, and a private symbol
// can be neither weak nor overridden; the same holds for the other const tables here.
WEAK extern const int TrackLoopPoint[TrackCount] = {7534, 4400, 1200, 0, 0};
WEAK void LoadSounds() {}
WEAK void PlaySe(int) {}
WEAK int PlayMusic(int n) { return n; }
WEAK void StopMusicFast() {}
WEAK void SoundTick() {}

// save
WEAK unsigned char ProgressFlags[25];
// The shift binds tighter than the &, so b = 2, n = 3 reads bit 3 of byte 2. The range tests come
// first and stop the array from being read with a bad index; such a flag counts as not set.
WEAK bool TestFlag(int b, int n) { return b >= 0 && b < 25 && n >= 0 && n < 8 && (ProgressFlags[b] >> n & 1); }
// An index out of range is ignored, in step with TestFlag, which reports it as not set.
WEAK void SetFlag(int b, int n) { if (b >= 0 && b < 25 && n >= 0 && n < 8) ProgressFlags[b] |= 1 << n; }
// The attribute stands before the type, so it applies to each variable in the list, not just the
// first.
WEAK int SavedTotalExp, SavedPlayHours, SavedPlayMinutes, SavedPlaySeconds, SavedPlayFrames, SavedMaxHp;
WEAK int SavedMagicPointsMax[4];
WEAK unsigned char SavedClearedOnce;
WEAK unsigned char SavedProgressFlags[25];
WEAK unsigned char SavedReserved[2];
WEAK int SavedFormatMark;
// Each button is a single bit of its own, because FieldFrame tests the held buttons with a bitwise
// and; values that shared a bit would trigger together.
WEAK int KeyShot = 16, KeyJump = 32, KeyMagic = 64, KeyMenu = 128;
WEAK const char *SaveFileName = "qdww.sav";
WEAK unsigned char ClearedOnce;
WEAK int PlayFrames, PlaySeconds, PlayMinutes, PlayHours;
WEAK void LoadSave() {}
WEAK void WriteSave() {}
WEAK void CountPlayTime() {}

// field
WEAK extern const uint32_t RoomBlockData[4096] = {};
// A const object needs an initialiser, and the empty braces set each entry to zero.
WEAK extern const unsigned char RoomDescriptors[128][21] = {};
WEAK extern const unsigned char BlockCodeTable[16] = {};
WEAK extern const unsigned char HolePattern[16] = {};
WEAK int CurrentMap, LevelIndex = -1, RoomX, RoomY, WorldRoomX, WorldRoomY;
WEAK unsigned char RoomCode, EventX, EventY;
WEAK unsigned char RoomMap[256];
WEAK int BreakableLeft;
WEAK int PaintMap[256];
WEAK int PaintLeft;
WEAK unsigned char BossFight;
WEAK int ScrollX, ScrollY;
WEAK int RoomBlockType(int, int, int, int, int) { return 0; }
WEAK bool RoomFlagSet() { return false; }
WEAK void LoadRoom() {}
WEAK void PlaceRoomActors(int) {}
WEAK void ClearShotsAndBullets() {}
WEAK void ClearBlock(int, int) {}
WEAK void SetWallBlock(int, int) {}
WEAK void OpenBlockSquare() {}
WEAK void RunBlockEvents() {}
WEAK void BreakBlock(int, int) {}
WEAK void OpenRoomGate() {}
WEAK void StartBossFight() {}
WEAK int PrevButtons;
WEAK unsigned char AirJumpReady;
WEAK int ReturnX, ReturnY, ReturnRoomX, ReturnRoomY;
WEAK int SecretSteps;
WEAK void UpdatePlayer(int) {}
WEAK void SaveReturnPoint() {}
WEAK void StartBurst() {}
WEAK void AdvanceSecretSteps() {}
WEAK void FallIntoChasm() {}

// actors
WEAK int ActorKind[ActorSlots], ActorX[ActorSlots], ActorY[ActorSlots], ActorZ[ActorSlots];
WEAK int ActorVx[ActorSlots], ActorVy[ActorSlots], ActorVz[ActorSlots], ActorHp[ActorSlots];
WEAK int ActorDir[ActorSlots], ActorAnim[ActorSlots], ActorHurt[ActorSlots];
WEAK extern const int EnemyKindTable[16][6] = {};
WEAK unsigned RandomState = 1;
// Multiplies and adds in unsigned arithmetic, where overflow wraps by definition, then returns 15
// bits from the upper half, 0 to 32767. From state 1 the next state is 2745024, and shifting that
// right by 16 gives 41.
WEAK int RandomDraw() { RandomState = RandomState * 214013u + 2531011u; return (RandomState >> 16) & 32767; }
WEAK void ClearRoomActors() {}
WEAK void UpdateActors() {}
WEAK void FollowCamera() {}
WEAK void ShakeScreen() {}
WEAK extern const int SparkTable[32] = {};
WEAK void DrawActorSprites(int) {}
WEAK void DrawActorCells(int, int, int) {}
WEAK void DrawActorColumn(int, int, int, int, int, int, int) {}
WEAK void DrawQuad(int, int, int, int, int) {}
WEAK int ShotKind[ShotSlots], ShotX[ShotSlots], ShotY[ShotSlots], ShotZ[ShotSlots];
WEAK int ShotDx[ShotSlots], ShotDy[ShotSlots], ShotFall[ShotSlots], ShotBounces[ShotSlots], ShotTarget[ShotSlots];
WEAK void FireShot(int) {}
WEAK void UpdateShot(int) {}
WEAK void ClearShot(int) {}
WEAK void UpdateEnemy(int) {}
WEAK void ScatterActors() {}
WEAK int BulletKind[BulletSlots], BulletX[BulletSlots], BulletY[BulletSlots];
WEAK int BulletDx[BulletSlots], BulletDy[BulletSlots];
// 8 is also what StartGame puts into BurstStep for each new game.
WEAK int BurstStep = 8, BurstX, BurstY;
WEAK void SpawnBullet(int) {}
WEAK void UpdateBullet(int) {}
WEAK void ClearBullet(int) {}
WEAK void UpdateBurst() {}
WEAK int PlayerMaxHp = 32, PlayerExp, TotalExp, EnemiesLeft, DropCycle;
WEAK void HitEnemyWithShots(int) {}
WEAK void TouchPlayer(int) {}
WEAK void HitPlayerWithBullet(int) {}
WEAK void GainExp(int) {}
WEAK void BossSetup() {}
WEAK void BossUpdate() {}
WEAK void BossDefeated() {}

// magic
WEAK extern const char *const SpellNames[SpellCount] = {};
WEAK extern const uint32_t SpellSequences[SpellCount] = {};
WEAK int SpellEntry[8], SpellEntryCount, MagicPoints[4], MagicPointsMax[4];
WEAK int WeaponElement = 1, WeaponLevel = 1, SpellEffect, SpellEffectTimer;
WEAK void AddSpellEntry(int) {}
WEAK void ClearSpellEntry() {}
WEAK void CastSpell() {}

// screens
WEAK int ShownHp, ShownExp;
WEAK void DrawStatusBar() {}
WEAK void UpdateStatusBar() {}
WEAK void DrawSpellEntry() {}
// RunGame leaves its title loop on 0 while QuitRequest is not set, so the game starts at once.
WEAK int TitleMenu() { return 0; }
WEAK int KeyConfigScreen() { return 1; }
WEAK void PrepareMenuScreen() {}
WEAK extern const int LevelMapRecords[8][12] = {};
WEAK int PauseMenu() { return 0; }
WEAK void DrawPauseMenu() {}
WEAK int PauseFrame() { return 0; }
// FieldFrame ends the run only on -1, so with 0 the field loop goes on, and asks again on each
// pass while PlayerHp stays below 1.
WEAK int GameOver() { return 0; }
WEAK int SaveQuitPrompt() { return 0; }
WEAK int RunEnding() { return 0; }
WEAK extern const int LevelEntryTable[9][7] = {};
WEAK void EnterOrLeaveLevel() {}

// platform sound
#include "platform/platform.h"
WEAK int SetSoundLoadMode(int) { return 0; }
// -1 stands for no handle here, as for a sound that failed to load.
WEAK int LoadSound(const char *, int, int) { return -1; }
WEAK int StartSound(int, int, int) { return -1; }
WEAK int HaltSound(int) { return -1; }
WEAK int IsSoundPlaying(int) { return -1; }
WEAK int SetSoundVolume(int, int) { return -1; }
WEAK int SetSoundLoopPoint(int, int) { return -1; }
WEAK void InitAudio(bool) {}
WEAK void EndAudio() {}
WEAK int MixerRate() { return 48000; }
// Writes two samples per frame, so 3 frames clear 6 values. The buffer has to be filled even for
// silence, or whatever it held before would remain in it.
WEAK void MixAudio(int16_t *out, int frames) { for (int i = 0; i < frames * 2; i++) out[i] = 0; }
