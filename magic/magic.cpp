// SPDX-License-Identifier: MIT
// magic.cpp -- the spell table, the entered direction sequence, magic
// points, the weapon's element and level, and casting.
//
// A spell's sequence is up to eight direction codes (1 up, 2 right,
// 3 down, 4 left), four bits each, the first in the top nibble. The table
// writes them as letters U R D L so that it reads like the spell list.
#include "magic/magic.h"

#include "actors/actors.h"
#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

#include <cstring>

// A row from the spell's name and its directions as letters U R D L:
// "UUR" is the sequence 0x11200000 and costs two up and one right. A
// letter that is none of these, or a ninth, leaves the sequence 0, which
// the check below refuses.
static consteval Spell SpellRow(const char *name, const char *letters)
{
    Spell s{name, 0, {}};
    for (int n = 0; letters[n]; n++) {
        char c = letters[n];
        int d = c == 'U' ? 1 : c == 'R' ? 2 : c == 'D' ? 3 : c == 'L' ? 4 : 0;
        if (d == 0 || n >= 8)
            return Spell{name, 0, {}};
        s.sequence |= (uint32_t)d << (28 - 4 * n);
        s.cost[d - 1]++;
    }
    return s;
}

static_assert(SpellRow("", "UUR").sequence == 0x11200000u);
static_assert(SpellRow("", "LDRLDRLR").sequence == 0x43243242u);

// Rows 0-15 are also the weapon names of the status bar:
// (level - 1) * 4 + (element - 1).
constexpr Spell SpellTable[SpellCount] = {
    SpellRow("FIRE  LV1", "U"),           //  0
    SpellRow("ICE   LV1", "R"),           //  1
    SpellRow("WIND  LV1", "D"),           //  2
    SpellRow("STONE LV1", "L"),           //  3
    SpellRow("FIRE  LV2", "UU"),          //  4
    SpellRow("ICE   LV2", "RR"),          //  5
    SpellRow("WIND  LV2", "DD"),          //  6
    SpellRow("STONE LV2", "LL"),          //  7
    SpellRow("FIRE  LV3", "UUUU"),        //  8
    SpellRow("ICE   LV3", "RRRR"),        //  9
    SpellRow("WIND  LV3", "DDDD"),        // 10
    SpellRow("STONE LV3", "LLLL"),        // 11
    SpellRow("FIRE  LV4", "UUUUUU"),      // 12
    SpellRow("ICE   LV4", "RRRRRR"),      // 13
    SpellRow("WIND  LV4", "DDDDDD"),      // 14
    SpellRow("STONE LV4", "LLLLLL"),      // 15
    SpellRow("ROCKCRUSH", "URDL"),        // 16
    SpellRow("TIME STOP", "DDLL"),        // 17
    SpellRow("HEALING",   "DRRD"),        // 18
    SpellRow("FLUSH OUT", "UURR"),        // 19
    SpellRow("EARTHWIND", "LURLUR"),      // 20
    SpellRow("SHIELD",    "URLURL"),      // 21
    SpellRow("JOSHUAEYE", "ULRDURDL"),    // 22
    SpellRow("ABUSOLUTE", "UUDDLRLR"),    // 23
    SpellRow("OPENGATE1", "UR"),          // 24
    SpellRow("OPENGATE2", "DUDU"),        // 25
    SpellRow("OPENGATE3", "UUR"),         // 26
    SpellRow("OPENGATE4", "ULDL"),        // 27
    SpellRow("OPENGATE5", "RRRU"),        // 28
    SpellRow("OPENGATE6", "RRDDLLUU"),    // 29
    SpellRow("OPENGATE7", "LRURL"),       // 30
    SpellRow("OPENGATE8", "DRLUDRLD"),    // 31
    SpellRow("CALLBOSS1", "DRU"),         // 32
    SpellRow("CALLBOSS2", "LLRR"),        // 33
    SpellRow("CALLBOSS3", "LDRU"),        // 34
    SpellRow("CALLBOSS4", "DDDDU"),       // 35
    SpellRow("CALLBOSS5", "LRUD"),        // 36
    SpellRow("CALLBOSS6", "UULLDDRR"),    // 37
    SpellRow("CALLBOSS7", "UURDLU"),      // 38
    SpellRow("CALLBOSS8", "LDRLDRLR"),    // 39
};

// A row left out would be zero-filled silently, and the look-up takes the
// first of two equal sequences.
static consteval bool EveryRowIsWhole()
{
    for (int i = 0; i < SpellCount; i++) {
        const Spell &s = SpellTable[i];
        if (!s.name || s.sequence == 0)
            return false;
        int n = 0;
        while (s.name[n])
            n++;
        if (n > 9)   // the weapon-name box holds nine cells
            return false;
        for (int j = 0; j < i; j++)
            if (SpellTable[j].sequence == s.sequence)
                return false;
    }
    return true;
}
static_assert(EveryRowIsWhole(), "every spell has a name of at most nine cells and a sequence of its own");

int SpellEntry[8];
int SpellEntryCount;
int MagicPoints[4];
int MagicPointsMax[4];
void *RecordedMagicPointsMax() { return MagicPointsMax; }   // for the save record (save.h)
int WeaponElement = ElementFire;
int WeaponLevel = 1;
int SpellEffect;
int SpellEffectTimer;

// A SHIELD or TIME STOP still running when a game ends runs on in the next.
constinit const StateVar MagicState[] = {
    StateRow("SpellEntry", SpellEntry, {0, 4}),
    StateRow("SpellEntryCount", SpellEntryCount, {0, 8}),
    StateRow("MagicPoints", MagicPoints, {0, 9}),
    StateRow("MagicPointsMax", MagicPointsMax, {0, 9}),
    StateRow("WeaponElement", WeaponElement, {1, 4}, 1),
    StateRow("WeaponLevel", WeaponLevel, {1, 4}, 1),
    StateRow("SpellEffect", SpellEffect, {0, 2}, 0, LifeRun),
    StateRow("SpellEffectTimer", SpellEffectTimer, {0, 1500}, 0, LifeRun),
    {},
};

void AddSpellEntry(int direction)
{
    PlaySe(SoundJump);
    if (SpellEntryCount >= 8) {
        // The oldest direction makes room for the new one.
        std::memmove(SpellEntry, SpellEntry + 1, 7 * sizeof SpellEntry[0]);
        SpellEntryCount = 7;
    }
    if (SpellEntryCount < 0)
        SpellEntryCount = 0;
    SpellEntry[SpellEntryCount] = direction;
    DrawSpellEntry();
    SpellEntryCount++;
}

void ClearSpellEntry()
{
    for (int i = 0; i < 8; i++)
        SpellEntry[i] = 0;
    SpellEntryCount = 0;
    DrawSpellEntry();
}

// The all-spells item makes every spell count as learned.
static bool Learned(int i)
{
    return TestSpellFlag(i) || TestFlag(FlagItems, ItemAllSpells);
}

// Level n's gate spell works in world room RoomEntrance + n while its gate
// is closed. The CALLBOSS spells fall back on this test with n 9-16, rooms
// 233-239, which no room carries.
static bool CastGateSpell(int i)
{
    int n = i - SpellFirstGate + 1;
    if (RoomCode - RoomEntrance != n || RoomCode < RoomEntrance || RoomCode >= RoomSummoning ||
        TestWorldRoomFlag(RoomX, RoomY))
        return false;
    PlaySe(SoundBreak);
    FlashScreen(4);
    OpenRoomGate();
    return true;
}

// Level n's boss is called in its summoning room until it is beaten.
static bool CastBossSpell(int i)
{
    int n = i - SpellFirstBossCall + 1;
    if (RoomCode - RoomSummoning != n || RoomCode < RoomSummoning || TestLevelRoomFlag(RoomX, RoomY))
        return CastGateSpell(i);
    PlaySe(SoundFlash);
    FlashScreen(4);
    StartBossFight();
    return true;
}

// Marks the blocks that look like something else: false walls and hidden
// holes, until the room is built again.
static void MarkDisguisedBlocks()
{
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            int code = RoomMap[(y / 2) * 16 + x / 2];
            if (code == BlockFalseWall || code == BlockHiddenHole)
                PutCell(0, x, y, ReadCell(0, x, y) | CellTint);
        }
}

// Only the gate and boss spells can still refuse here.
static bool CastEffect(int i)
{
    if (i < SpellRockCrush) {
        PlaySe(SoundPickUp);
        WeaponElement = i % 4 + 1;
        WeaponLevel = i / 4 + 1;
        return true;
    }
    switch (i) {
    case SpellRockCrush:   // the element blocks go
        PlaySe(SoundBreak);
        ShakeScreen();
        for (int b = 0; b < 256; b++)
            if (RoomMap[b] >= BlockFire && RoomMap[b] <= BlockStone)
                ClearBlock(b % 16, b / 16);
        return true;
    case SpellTimeStop:   // the music stays away until a track is next started
        StopMusicFast();
        SpellEffectTimer = 375;
        SpellEffect = SpellEffectTimeStop;
        return true;
    case SpellHealing:
        PlaySe(SoundRefill);
        PlayerHp += 20;
        if (PlayerHp > PlayerMaxHp)
            PlayerHp = PlayerMaxHp;
        return true;
    case SpellFlushOut:
        PlaySe(SoundFlash);
        FlashScreen(4);
        for (int b = 0; b < BulletSlots; b++)
            ClearBullet(b);
        return true;
    case SpellEarthWind:
        PlaySe(SoundRefill);
        PlayerHp = PlayerMaxHp;
        return true;
    case SpellShield:
        PlaySe(SoundPickUp);
        SpellEffectTimer = 1500;
        SpellEffect = SpellEffectShield;
        return true;
    case SpellJoshuaEye:
        PlaySe(SoundFlash);
        FlashScreen(4);
        MarkDisguisedBlocks();
        return true;
    case SpellAbsolute:
        PlaySe(SoundPickUp);
        ActorHurt[0] = 1500;
        return true;
    }
    if (i < SpellFirstBossCall)
        return CastGateSpell(i);
    return CastBossSpell(i);
}

// Points are tested before the look-up and spent only after the effect
// worked; every refusal is silent and costs nothing.
void CastSpell()
{
    uint32_t sequence = 0;
    int count[4] = {};
    for (int n = 0; n < 8; n++) {
        sequence <<= 4;
        if (SpellEntry[n] > 0) {
            sequence += SpellEntry[n];
            count[(SpellEntry[n] - 1) & 3]++;
        }
    }
    bool covered = true;
    for (int k = 0; k < 4; k++)
        if (count[k] > MagicPoints[k])
            covered = false;
    int spell = -1;
    for (int i = 0; covered && i < SpellCount && spell < 0; i++)
        if (SpellTable[i].sequence == sequence)
            spell = i;
    // A fight that the level's restore item refills starts with full
    // points: the call is not paid out of the refill.
    if (spell >= 0 && Learned(spell) && CastEffect(spell) &&
        !(spell >= SpellFirstBossCall && BossFight && TestFlag(FlagBossRefills, LevelIndex)))
        for (int n = 0; n < 8 && SpellEntry[n] > 0; n++)
            MagicPoints[(SpellEntry[n] - 1) & 3]--;
    ClearSpellEntry();
    DrawStatusBar();
}
