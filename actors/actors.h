// SPDX-License-Identifier: MIT
// actors.h -- the actor table, the hero's shots, the enemies, enemy
// bullets and the burst, hits and experience, sprite drawing, and the
// boss fights.
#pragma once

#include "state/state.h"

const int ActorSlots = 9;

extern int ActorKind[ActorSlots];
extern int ActorX[ActorSlots];
extern int ActorY[ActorSlots];
extern int ActorZ[ActorSlots];
extern int ActorVx[ActorSlots];
extern int ActorVy[ActorSlots];
extern int ActorVz[ActorSlots];
extern int ActorHp[ActorSlots];
extern int ActorDir[ActorSlots];
extern int ActorAnim[ActorSlots];
extern int ActorHurt[ActorSlots];

inline int &PlayerHp = ActorHp[0];
extern const StateVar ActorState[];

// Kind codes (ActorKind).
const int KindHero = 0;           // slot 0 only
// 1-15: the enemies, one row each of EnemyKindTable.
const int KindWalker = 1;         // eight directions, turns at walls
const int KindPacer = 2;          // up and down
const int KindBouncer = 3;        // diagonals
const int KindHopper = 4;         // hops on the spot
const int KindTurret = 5;         // fires, never moves; not counted in EnemiesLeft
const int KindHoverShooter = 6;
const int KindChaser = 7;
const int KindFastChaser = 8;     // hovers, never fires
const int KindSlowWalker = 9;     // a step right every 256 frames; leaves at the edge
const int KindRainGuardian = 10;  // 10-13: the guardians of the world rooms 'H'-'K'
const int KindSummonGuardian = 11;    // calls minions
const int KindScatterGuardian = 12;   // scatters the room into decoys
const int KindLeapGuardian = 13;
const int KindMinion = 14;        // KindSummonGuardian's
const int KindDecoy = 15;         // KindScatterGuardian's
const int KindFirstEnemy = KindWalker;
const int KindLastEnemy = KindDecoy;
const int KindFirstGuardian = KindRainGuardian;
const int KindLastGuardian = KindLeapGuardian;
// 32-111: items on the floor. A range is named by its first kind.
const int KindMagicMaxItem = 32;      // 32-35: maximum magic points of element 1-4
const int KindMagicPointItem = 36;    // 36-39: one magic point of element 1-4, what enemies leave
const int KindMaxHpItem = 40;         // maximum health
const int KindAbilityItem = 41;       // 41-47: flag FlagItems.(kind - 41), from WING to all spells
const int KindLevelMapItem = 48;      // 48-55: the map of level kind - 47 (FlagLevelMaps)
const int KindBossMarkerItem = 56;    // 56-63: FlagBossMarkers
const int KindBossRefillItem = 64;    // 64-71: FlagBossRefills
const int KindLastLevelItem = 71;
const int KindBossCallItem = 80;      // 80-87: the CALLBOSS spells (FlagBossCalls)
const int KindGateItem = 88;          // 88-95: the OPENGATE spells, the entrances (FlagGates)
const int KindSpellItem = 96;         // 96-111: spells 8-23 (FlagSpells + 1, + 2)
const int KindLastItem = 111;
inline int SpellItemKind(int spell) { return KindSpellItem + spell - 8; }   // spells 8-23
// 113-130: the bodies and parts of the bosses, level by level.
const int KindFirstBoss = 113;
const int KindSwayBody = 113;     // level 1: the body, and its two hands on chains
const int KindLeftHand = 114;
const int KindRightHand = 115;
const int KindCore = 116;         // level 2: the core, and its four shot-proof orbiters
const int KindOrbiter = 117;
const int KindSnakeHead = 118;    // level 3: the head (its body is the trail), and what it spits
const int KindFireball = 119;
const int KindGate = 120;         // level 4
const int KindWarden = 121;       // level 5: shot-proof until its guard on the chain falls
const int KindGuard = 122;
const int KindDiver = 123;        // level 6: the attackers and the flagship
const int KindBeamer = 124;
const int KindStrafer = 125;
const int KindFlagship = 126;
const int KindBroodMother = 127;  // level 7, and the minions it keeps
const int KindBrood = 128;
const int KindSorcerer = 129;     // level 8
const int KindOrb = 130;          // level 8's orbs: touching one darkens the room
const int KindLastBoss = 130;
const int KindEmpty = 255;

// Health, damage by element 1-4, bullet look; one row per kind 0-15.
const int EnemyKinds = 16;
const int KindHealth = 0;
const int KindBulletLook = 5;
extern const int EnemyKindTable[EnemyKinds][6];

// ActorHp bands.
const int HpUntouchable = 255;    // empty slots, taken items: shots pass
const int HpShotProof = 240;      // 240-254: shots bounce; items are placed with 240

// Sprite numbers of the actors, shots, bullets and effects (a lower
// number lies in front).
const int ShotSprite = 0;         // 0-4: + shot slot
const int BulletSprite = 6;       // 6-21: + bullet slot
const int BodySprite = 28;        // 28-55: + 4 x slot, the top row's two columns, then the bottom row's
const int ShadowSprite = 56;      // 56-69: + 2 x slot, left and right half
const int BurstSprite = 70;       // 70-73: up-left, up-right, down-left, down-right
const int SparkSprite = 96;       // 96-99: the guardians' four sparks
// 80-125: the boss figures; a fight shows one set at a time.
const int FigureSprite = 80;      // kind 118's head, kind 129's halves (80-94, 96-110)
const int ChainSprite = 80;       // kinds 114, 115: + 8 x slot + link 1-6
const int BeamSprite = 92;        // kind 124's beam: 92-107 left column, 108-123 right
const int BeamLastSprite = 123;
const int TrailSprite = 94;       // kind 118's body: + 4 x segment 0-7
const int PanelSprite = 96;       // kinds 120, 122, 127: from 96 up
const int GuardSprite = 104;      // kind 122: its nine tiles, 104-112
const int GiantSprite = 112;      // kinds 113, 116: the left half from 112
const int GiantMirrorSprite = 118;   // kind 113's right half; kind 116's from 119
const int FigureLastSprite = 125;
inline int SlotBodySprite(int slot) { return BodySprite + 4 * slot; }
inline int SlotShadowSprite(int slot) { return ShadowSprite + 2 * slot; }

extern unsigned RandomState;
int RandomDraw();

void ClearRoomActors();
void UpdateActors();
void FollowCamera();
void ShakeScreen();

// Drawing.
extern const int SparkTable[32];
void DrawActorSprites(int slot);
void DrawActorCells(int slot, int base, int frame);
void DrawActorColumn(int slot, int column, int x, int y, int z, int cell, int mirrored);
void DrawQuad(int firstSprite, int cell, int x, int y, int mirrored);
// Level 6's beam falls from where its ship stood before this frame's
// flight (FlyOffBeatenPart moves a beaten ship first): room pixels.
inline int BeamOriginX(int slot) { return ActorHp[slot] < 1 ? ActorX[slot] - 2 : ActorX[slot]; }
inline int BeamOriginY(int slot) { return ActorHp[slot] < 1 ? ActorY[slot] + 2 : ActorY[slot]; }

// Cells of shots, bullets and effects.
const int CellShot = 51;        // + element: 52 FIRE .. 55 STONE
const int CellBurst = 52;
const int CellPuff = 79;
const int CellBullet = 287;     // + look 1-3

// Player shots.
const int ShotSlots = 5;
extern int ShotKind[ShotSlots];
extern int ShotX[ShotSlots], ShotY[ShotSlots], ShotZ[ShotSlots];
extern int ShotDx[ShotSlots], ShotDy[ShotSlots];
extern int ShotFall[ShotSlots], ShotBounces[ShotSlots], ShotTarget[ShotSlots];
extern const StateVar ShotState[];
void FireShot(int s);
void UpdateShot(int s);
void ClearShot(int s);

// Enemies.
void UpdateEnemy(int slot);
void ScatterActors();

// Enemy bullets (quarter pixels) and the burst.
const int BulletSlots = 16;
extern int BulletKind[BulletSlots];
extern int BulletX[BulletSlots], BulletY[BulletSlots];
extern int BulletDx[BulletSlots], BulletDy[BulletSlots];
extern int BurstStep, BurstX, BurstY;
extern const StateVar BulletState[];
void SpawnBullet(int slot);
void UpdateBullet(int b);
void ClearBullet(int b);
void UpdateBurst();

// Hits, damage and experience.
extern int PlayerMaxHp;
extern int PlayerExp;
extern int TotalExp;
extern int EnemiesLeft;
extern int DropCycle;
extern const StateVar HitState[];
void HitEnemyWithShots(int slot);
void TouchPlayer(int slot);
void HitPlayerWithBullet(int b);
void HitPlayerWithBeam(int slot);
void GainExp(int n);

// Boss fights. Slot 1 is the boss's core: the fight is won when its
// health is gone. Other slots are parts, or bare points (kind 255) used as
// targets, bullet origins and fine positions (1/16 or 1/32 pixel).
void BossSetup();
void BossUpdate();
void BossDefeated();
void FlyOffBeatenPart(int slot);
void SteerToward(int slot, int target, int limit);
void MoveFine(int fine, int slot, int shift);
void MoveClamped(int slot);
