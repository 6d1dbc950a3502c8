// SPDX-License-Identifier: MIT
// magic.h -- spell entry by direction sequences, the table of 40 spells,
// magic points, the weapon's element and level, and the running effect.
#pragma once

#include "state/state.h"

#include <cstdint>

// A row of the spell table. The sequence holds up to eight direction
// codes (1 up, 2 right, 3 down, 4 left), four bits each, the first in the
// top nibble, 0 after the last; cost[d - 1] is how often direction d
// occurs in it, the points a cast takes from MagicPoints[d - 1].
struct Spell {
    const char *name;
    uint32_t sequence;
    int cost[4];
};

const int SpellCount = 40;
extern const Spell SpellTable[SpellCount];

extern int SpellEntry[8];
extern int SpellEntryCount;
extern int MagicPoints[4];
extern int MagicPointsMax[4];
// The weapon's elements, also the shots' kinds and the element blocks'.
const int ElementFire = 1;
const int ElementIce = 2;
const int ElementWind = 3;
const int ElementStone = 4;

extern int WeaponElement;
extern int WeaponLevel;
extern int SpellEffect;          // one of the three below
extern int SpellEffectTimer;     // frames left of SpellEffect
extern const StateVar MagicState[];

const int SpellEffectNone = 0;
const int SpellEffectShield = 1;     // bullets are absorbed, the hero is drawn red
const int SpellEffectTimeStop = 2;   // enemies, the boss and bullets stand still

// Spells by index: 0-15 the weapons, (level - 1) * 4 + (element - 1).
const int SpellRockCrush = 16;
const int SpellTimeStop = 17;
const int SpellHealing = 18;
const int SpellFlushOut = 19;
const int SpellEarthWind = 20;
const int SpellShield = 21;
const int SpellJoshuaEye = 22;
const int SpellAbsolute = 23;
const int SpellFirstGate = 24;       // 24-31: OPENGATE1-8
const int SpellFirstBossCall = 32;   // 32-39: CALLBOSS1-8

void AddSpellEntry(int direction);
void ClearSpellEntry();
void CastSpell();
