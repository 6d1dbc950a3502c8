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

// "UUR" -> 0x11200000.
static consteval uint32_t Seq(const char *letters)
{
    uint32_t v = 0;
    int n = 0;
    for (; letters[n]; n++) {
        uint32_t d = letters[n] == 'U' ? 1 : letters[n] == 'R' ? 2 : letters[n] == 'D' ? 3 : 4;
        v |= d << (28 - 4 * n);
    }
    return v;
}

static_assert(Seq("UUR") == 0x11200000u);
static_assert(Seq("LDRLDRLR") == 0x43243242u);

// Entries 0-15 are also the weapon names of the status bar:
// (level - 1) * 4 + (element - 1).
constexpr const char *const SpellNames[SpellCount] = {
    "FIRE  LV1",   //  0
    "ICE   LV1",   //  1
    "WIND  LV1",   //  2
    "STONE LV1",   //  3
    "FIRE  LV2",   //  4
    "ICE   LV2",   //  5
    "WIND  LV2",   //  6
    "STONE LV2",   //  7
    "FIRE  LV3",   //  8
    "ICE   LV3",   //  9
    "WIND  LV3",   // 10
    "STONE LV3",   // 11
    "FIRE  LV4",   // 12
    "ICE   LV4",   // 13
    "WIND  LV4",   // 14
    "STONE LV4",   // 15
    "ROCKCRUSH",   // 16
    "TIME STOP",   // 17
    "HEALING",     // 18
    "FLUSH OUT",   // 19
    "EARTHWIND",   // 20
    "SHIELD",      // 21
    "JOSHUAEYE",   // 22
    "ABUSOLUTE",   // 23
    "OPENGATE1",   // 24
    "OPENGATE2",   // 25
    "OPENGATE3",   // 26
    "OPENGATE4",   // 27
    "OPENGATE5",   // 28
    "OPENGATE6",   // 29
    "OPENGATE7",   // 30
    "OPENGATE8",   // 31
    "CALLBOSS1",   // 32
    "CALLBOSS2",   // 33
    "CALLBOSS3",   // 34
    "CALLBOSS4",   // 35
    "CALLBOSS5",   // 36
    "CALLBOSS6",   // 37
    "CALLBOSS7",   // 38
    "CALLBOSS8",   // 39
};

constexpr const uint32_t SpellSequences[SpellCount] = {
    Seq("U"),          //  0 FIRE  LV1
    Seq("R"),          //  1 ICE   LV1
    Seq("D"),          //  2 WIND  LV1
    Seq("L"),          //  3 STONE LV1
    Seq("UU"),         //  4 FIRE  LV2
    Seq("RR"),         //  5 ICE   LV2
    Seq("DD"),         //  6 WIND  LV2
    Seq("LL"),         //  7 STONE LV2
    Seq("UUUU"),       //  8 FIRE  LV3
    Seq("RRRR"),       //  9 ICE   LV3
    Seq("DDDD"),       // 10 WIND  LV3
    Seq("LLLL"),       // 11 STONE LV3
    Seq("UUUUUU"),     // 12 FIRE  LV4
    Seq("RRRRRR"),     // 13 ICE   LV4
    Seq("DDDDDD"),     // 14 WIND  LV4
    Seq("LLLLLL"),     // 15 STONE LV4
    Seq("URDL"),       // 16 ROCKCRUSH
    Seq("DDLL"),       // 17 TIME STOP
    Seq("DRRD"),       // 18 HEALING
    Seq("UURR"),       // 19 FLUSH OUT
    Seq("LURLUR"),     // 20 EARTHWIND
    Seq("URLURL"),     // 21 SHIELD
    Seq("ULRDURDL"),   // 22 JOSHUAEYE
    Seq("UUDDLRLR"),   // 23 ABUSOLUTE
    Seq("UR"),         // 24 OPENGATE1
    Seq("DUDU"),       // 25 OPENGATE2
    Seq("UUR"),        // 26 OPENGATE3
    Seq("ULDL"),       // 27 OPENGATE4
    Seq("RRRU"),       // 28 OPENGATE5
    Seq("RRDDLLUU"),   // 29 OPENGATE6
    Seq("LRURL"),      // 30 OPENGATE7
    Seq("DRLUDRLD"),   // 31 OPENGATE8
    Seq("DRU"),        // 32 CALLBOSS1
    Seq("LLRR"),       // 33 CALLBOSS2
    Seq("LDRU"),       // 34 CALLBOSS3
    Seq("DDDDU"),      // 35 CALLBOSS4
    Seq("LRUD"),       // 36 CALLBOSS5
    Seq("UULLDDRR"),   // 37 CALLBOSS6
    Seq("UURDLU"),     // 38 CALLBOSS7
    Seq("LDRLDRLR"),   // 39 CALLBOSS8
};

// A row left out would be zero-filled silently; the last rows must be there.
static_assert(SpellNames[SpellCount - 1] != nullptr && SpellSequences[SpellCount - 1] != 0);

static consteval bool NamesFitTheBox()
{
    for (const char *name : SpellNames) {
        int n = 0;
        while (name[n])
            n++;
        if (n > 9)
            return false;
    }
    return true;
}
static_assert(NamesFitTheBox(), "the weapon-name box holds nine cells");

int SpellEntry[8];
int SpellEntryCount;
int MagicPoints[4];
int MagicPointsMax[4];
int WeaponElement = 1;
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

// Marks the blocks that look like something else: false walls (254) and
// hidden holes (12), until the room is built again.
static void MarkDisguisedBlocks()
{
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            int code = RoomMap[(y / 2) * 16 + x / 2];
            if (code == 254 || code == 12)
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
    case SpellRockCrush:   // the element blocks, codes 32-35, go
        PlaySe(SoundBreak);
        ShakeScreen();
        for (int b = 0; b < 256; b++)
            if (RoomMap[b] >= 32 && RoomMap[b] <= 35)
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
        if (SpellSequences[i] == sequence)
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
