// actors.h -- the actor table, the hero's shots, the enemies, enemy
// bullets and the burst, hits and experience, sprite drawing, and the
// boss fights.
#pragma once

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

const int KindHero = 0;
const int KindEmpty = 255;

// Health, damage by element 1-4, bullet look; one row per kind 0-15.
const int KindHealth = 0;
const int KindBulletLook = 5;
extern const int EnemyKindTable[16][6];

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

// Player shots.
const int ShotSlots = 5;
extern int ShotKind[ShotSlots];
extern int ShotX[ShotSlots], ShotY[ShotSlots], ShotZ[ShotSlots];
extern int ShotDx[ShotSlots], ShotDy[ShotSlots];
extern int ShotFall[ShotSlots], ShotBounces[ShotSlots], ShotTarget[ShotSlots];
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
void HitEnemyWithShots(int slot);
void TouchPlayer(int slot);
void HitPlayerWithBullet(int b);
void GainExp(int n);

// Boss fights.
void BossSetup();
void BossUpdate();
void BossDefeated();
