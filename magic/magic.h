// magic.h -- spell entry by direction sequences, the table of 40 spells,
// magic points, the weapon's element and level, and the running effect.
#pragma once

#include "state/state.h"

#include <cstdint>

const int SpellCount = 40;
extern const char *const SpellNames[SpellCount];
extern const uint32_t SpellSequences[SpellCount];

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
extern int SpellEffect;          // 0 none, 1 SHIELD, 2 TIME STOP
extern int SpellEffectTimer;
extern const StateVar MagicState[];

void AddSpellEntry(int direction);
void ClearSpellEntry();
void CastSpell();
