// SPDX-License-Identifier: MIT
// hits.cpp -- the contacts of every frame, after everything has moved:
// shots on the room actors (damage, pushes, bounces, kills and cleared
// rooms), the hero touching actors (hurt, ramming, item pick-ups) and
// bullets on the hero (hurt, SHIELD, ICE shots that cancel bullets).
// Also the hero's health maximum and experience.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "magic/magic.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

int PlayerMaxHp = 32;
int PlayerExp;
int TotalExp;
int EnemiesLeft;   // counted enemies of the room still alive
int DropCycle;     // 0-3: the element of the next magic point left behind

// What the save record copies (save.h).
void *RecordedTotalExp() { return &TotalExp; }
void *RecordedMaxHp() { return &PlayerMaxHp; }

// The drop cycle runs on from one game into the next.
constinit const StateVar HitState[] = {
    StateRow("PlayerMaxHp", PlayerMaxHp, StatePosition, 32),
    StateRow("PlayerExp", PlayerExp, {0, 127}),
    StateRow("TotalExp", TotalExp, {0, 999999999}),   // as a save can hold it
    StateRow("EnemiesLeft", EnemiesLeft, {-256, 256}),
    StateRow("DropCycle", DropCycle, {0, 3}, 0, LifeRun),
    {},
};

static int Abs(int v) { return v < 0 ? -v : v; }

// A shot's damage: in boss fights by the weapon's level (a quarter of it
// against level 8's boss), elsewhere by the enemy table.
static int ShotDamage(int kind, int element)
{
    if (BossFight) {
        static const int ByLevel[4] = { 1, 2, 4, 8 };
        if (WeaponLevel < 1 || WeaponLevel > 4)
            return 0;
        int d = ByLevel[WeaponLevel - 1];
        return LevelIndex == 7 ? d / 4 : d;
    }
    if (kind < KindFirstEnemy || kind > KindLastEnemy || element < ElementFire || element > ElementStone)
        return 0;
    return EnemyKindTable[kind][element];
}

// The decoy answers a shot by scattering the room and sixteen bullets
// from around the hero.
static void SpringDecoy()
{
    ScatterActors();
    for (int i = 0; i < 16; i++) {
        ActorX[8] = ActorX[0] + RandomDraw() % 64 - 32;
        ActorY[8] = ActorY[0] + RandomDraw() % 64 - 32;
        SpawnBullet(8);
    }
}

static void BounceShot(int s)
{
    PlaySe(SoundDeflect);
    if (ShotDx[s] == 0) {
        ShotDy[s] = -ShotDy[s];
        ShotDx[s] = ShotDy[s];
    } else {
        ShotDy[s] = ShotDx[s];
        ShotDx[s] = -ShotDx[s];
    }
    ShotBounces[s]++;
    if (ShotBounces[s] > 8)
        ClearShot(s);
}

static bool RoomClearedByKills()
{
    return EnemiesLeft < 1 && RoomCode >= 32 && RoomCode <= 79 && RoomCode != RoomSecret && RoomCode != '(' &&
           !RoomFlagSet();
}

static void Kill(int slot)
{
    PlaySe(SoundEnemyDies);
    ActorVz[slot] = -4;
    ActorAnim[slot] = 4;
    if (!BossFight) {
        if (ActorKind[slot] != KindTurret)
            EnemiesLeft--;
        GainExp(ActorKind[slot]);
    }
    if (RoomClearedByKills()) {
        SetRoomFlag();
        RunBlockEvents();
    }
}

void HitEnemyWithShots(int slot)
{
    if (slot < 1 || slot >= ActorSlots)
        return;
    int r = BossFight && slot == 1 ? 16 : 10;
    // A part a boss sends away becomes kind 255 with its health left over;
    // an empty slot is not there to be hit.
    if (ActorKind[slot] <= 0 || ActorKind[slot] >= KindEmpty || ActorHp[slot] <= 0 ||
        ActorHp[slot] >= HpUntouchable)
        return;
    for (int s = 0; s < ShotSlots; s++) {
        if (ShotKind[s] <= 0 || Abs(ActorX[slot] + 8 - ShotX[s]) >= r ||
            Abs(ActorY[slot] + 8 - ShotY[s]) >= r || Abs(ActorZ[slot] - ShotZ[s]) >= r)
            continue;
        if (ActorKind[slot] == KindDecoy) {
            SpringDecoy();   // no damage; the shot flies on
            continue;
        }
        ActorX[slot] += ShotDx[s];
        ActorY[slot] += ShotDy[s];
        if (ActorHp[slot] >= HpShotProof) {
            BounceShot(s);
            continue;
        }
        int d = ShotDamage(ActorKind[slot], ShotKind[s]);
        PlaySe(d > 0 ? SoundHit : SoundDeflect);
        ActorHp[slot] -= d;
        ClearShot(s);

        // Room '(': two turrets pushed up to y 32 open it.
        if (RoomCode == '(' && !RoomFlagSet() && Abs(ActorY[1] - 32) < 4 && Abs(ActorY[2] - 32) < 4) {
            SetRoomFlag();
            RunBlockEvents();
        }
        if (ActorHp[slot] < 1) {
            Kill(slot);
            return;
        }
    }
}

// The item's own gift; every pick-up also turns the drop cycle, sounds
// and gives 4 experience.
static void PickUp(int kind)
{
    if (kind < KindMagicPointItem) {
        int e = kind - KindMagicMaxItem;
        if (MagicPointsMax[e] < 9)
            MagicPointsMax[e]++;
        MagicPoints[e] = MagicPointsMax[e];
        SetRoomFlag();
    } else if (kind < KindMaxHpItem) {
        int e = kind - KindMagicPointItem;
        if (MagicPoints[e] < MagicPointsMax[e])
            MagicPoints[e]++;
    } else if (kind == KindMaxHpItem) {
        if (PlayerMaxHp < 128)
            PlayerMaxHp += 6;
        GainExp(200);
        SetRoomFlag();
    } else if (kind < KindLevelMapItem) {
        SetFlag(FlagItems, kind - KindAbilityItem);
    } else if (kind <= KindLastLevelItem) {
        SetFlag(FlagLevelMaps + (kind - KindLevelMapItem) / 8, kind % 8);
    } else if (kind < KindBossCallItem) {
        // The data has no kinds 72-79; they give only what every item gives.
    } else if (kind < KindSpellItem) {
        PlayerMaxHp += 2;
        PlayerHp += 2;
        TotalExp += 100;
        SetFlag(FlagBossCalls - (kind - KindBossCallItem) / 8, kind % 8);
    } else {
        SetRoomFlag();
        SetSpellFlag(kind - KindSpellItem + 8);
    }
}

void TouchPlayer(int slot)
{
    if (slot < 1 || slot >= ActorSlots)
        return;
    int k = ActorKind[slot];
    if (k <= 0 || k >= KindEmpty || ActorHp[slot] <= 0 || Abs(ActorX[0] - ActorX[slot]) >= 14 ||
        Abs(ActorY[0] - ActorY[slot]) >= 8 || Abs(ActorZ[0] - ActorZ[slot]) >= 8 || ActorHurt[0] != 0)
        return;

    if (k == KindSummonGuardian) {
        // This guardian is hurt only by ramming, and thrown back.
        PlaySe(SoundHit);
        ActorHp[slot] -= WeaponLevel;
        if (ActorX[slot] < ActorX[0])
            ActorVx[slot] -= 8;
        else if (ActorX[slot] > ActorX[0])
            ActorVx[slot] += 8;
        if (ActorY[slot] < ActorY[0])
            ActorVy[slot] -= 8;
        else if (ActorY[slot] > ActorY[0])
            ActorVy[slot] += 8;
        ActorX[slot] += ActorVx[slot];
        ActorY[slot] += ActorVy[slot];
    } else if (k < KindMagicMaxItem || k > KindLastItem) {
        if (k == KindOrb) {
            if (ActorAnim[8] == 0) {
                PlaySe(SoundFall);
                SetDisplayFlags(DisplayBlank);   // the blackout of level 8's fight
                ActorAnim[8] = 100;
            }
            ActorHp[slot] = HpUntouchable;
            ActorX[slot] = 0;
            ActorY[slot] = 0;
        } else {
            PlaySe(SoundHurt);
            PlayerHp -= TestFlag(FlagItems, ItemArmour) ? 1 : 4;
            ActorHurt[0] = 100;
        }
    } else {
        DropCycle = (DropCycle + 1) & 3;
        PlaySe(SoundPickUp);
        GainExp(4);
        PickUp(k);
        ActorHp[slot] = HpUntouchable;
        ActorKind[slot] = KindEmpty;
    }
    DrawStatusBar();
}

void HitPlayerWithBullet(int b)
{
    if (b < 0 || b >= BulletSlots || BulletKind[b] == 0)
        return;
    int px = BulletX[b] >> 2;   // floor of the quarter pixels
    int py = BulletY[b] >> 2;

    if (Abs(ActorX[0] + 8 - px) < 8 && Abs(ActorY[0] + 8 - py) < 8 && ActorZ[0] > -8 && ActorHurt[0] == 0) {
        if (SpellEffect == SpellEffectShield) {
            PlaySe(SoundDeflect);   // SHIELD takes it
            GainExp(1);
        } else {
            PlayerHp -= TestFlag(FlagItems, ItemArmour) ? 3 : 5;
            PlaySe(SoundHurt);
            ActorHurt[0] = 50;
            if (ActorZ[0] >= 0)
                SaveReturnPoint();
            ActorX[0] += BulletDx[b];
            ActorY[0] += BulletDy[b];
        }
        ClearBullet(b);
        DrawStatusBar();
        return;
    }

    // Any shot in flight cancels bullets while the weapon is ICE; at
    // level 1 the shot is used up doing it.
    if (WeaponElement != ElementIce || FramePhase2 != 0)
        return;
    for (int s = 0; s < ShotSlots; s++)
        if (ShotKind[s] > 0 && Abs(ShotX[s] - px) < 12 && Abs(ShotY[s] - py) < 12 && ShotZ[s] > -8) {
            PlaySe(SoundDeflect);
            ClearBullet(b);
            if (WeaponLevel < 2)
                ClearShot(s);
            return;
        }
}

// Level 6's beam, while it shows below the ship (count 8): a hero on the
// ground within 8 pixels of the ship's x is hurt, less with the armour. It
// is tested where the ship is drawn, each frame, in TIME STOP too.
void HitPlayerWithBeam(int slot)
{
    if (slot < 0 || slot >= ActorSlots || ActorKind[slot] != KindBeamer || ActorAnim[slot] != 8 ||
        BeamOriginY(slot) - ScrollY <= 8)
        return;
    if (Abs(ActorX[0] - ActorX[slot]) < 8 && ActorHurt[0] < 1 && ActorZ[0] >= 0) {
        PlayerHp -= TestFlag(FlagItems, ItemArmour) ? 2 : 3;
        ActorHurt[0] = 100;
    }
}

// A full gauge refills health; what went past it is lost.
void GainExp(int n)
{
    if (TestFlag(FlagItems, ItemDoubleExp))
        n *= 2;
    PlayerExp += n;
    TotalExp += n;
    if (PlayerExp > 127) {
        PlaySe(SoundRefill);
        PlayerHp = PlayerMaxHp;
        PlayerExp = 0;
    }
}
