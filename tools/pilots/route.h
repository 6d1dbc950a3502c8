// SPDX-License-Identifier: MIT
// route.h -- the way through the game that mkplaythrough plays through
// the real program from the title, and that the progression test walks
// over its model of the rooms, step by step, so that the two follow one
// route: what each step takes, opens, casts and beats, from START through
// the eight bosses and the ending to CONTINUE into the second playthrough.
#pragma once

#include "actors/actors.h"
#include "field/field.h"
#include "magic/magic.h"
#include "save/save.h"

enum StepKind {
    StepTitle,     // START (or CONTINUE, with a save)
    StepGo,        // to room (x, y) of map
    StepTake,      // to room (x, y), then the item of kind `arg` in it
    StepClear,     // to room (x, y), then kill until its flag is set
    StepKill,      // to room (x, y), then kill what the weapon hurts
    StepBreak,     // to room (x, y), then shoot block (bx, by) away
    StepCast,      // cast `spell`
    StepSink,      // into the hole of the current room
    StepPoints,    // shoot enemies and take their drops until the points pay for `spell`
    StepBoss,      // `spell` (the level's CALLBOSS), then the weapon spell `weapon`, the fight
    StepWait,      // stand still for `arg` polls
    StepPerish,    // walk into the walkers of the room until the game is over
    StepSaveEnd,   // through the game over and the prompt, by SAVEEND
    StepLevelEnd,  // level `arg` is done: what it gave must now be held (the
                   // last one as the ending begins, before it resets the game)
    StepPush,      // to room (x, y), then shoot its two turrets up into their sockets,
                   // or its slow walker out of the east door
};

struct RouteStep {
    StepKind kind;
    int map, rx, ry;
    int arg;
    int bx, by;
    int spell, weapon;   // spell table indices, as the pause menu's browser shows them
};

const int SpellWindLevel1 = (1 - 1) * 4 + (ElementWind - 1);
const int SpellWindLevel2 = (2 - 1) * 4 + (ElementWind - 1);
const int SpellStoneLevel2 = (2 - 1) * 4 + (ElementStone - 1);
const int SpellFireLevel3 = (3 - 1) * 4 + (ElementFire - 1);
const int SpellFireLevel1 = (1 - 1) * 4 + (ElementFire - 1);
const int SpellFireLevel2 = (2 - 1) * 4 + (ElementFire - 1);
const int SpellWindLevel3 = (3 - 1) * 4 + (ElementWind - 1);
const int SpellIceLevel2 = (2 - 1) * 4 + (ElementIce - 1);

const RouteStep Route[] = {
    { StepTitle, 0, 0, 0, 0, 0, 0, 0, 0 },
    // The north road: the SPELL list, so that the pause menu shows each
    // learned spell's directions.
    { StepTake, MapWorld, 3, 2, KindAbilityItem + ItemSpellList, 0, 0, 0, 0 },
    // The standing stones: a hover shooter and a hopper, for their drops.
    { StepKill, MapWorld, 2, 2, 0, 0, 0, 0, 0 },
    // The watch house: its guards beaten, the cellar opens on the scroll.
    { StepClear, MapWorld, 4, 4, 0, 0, 0, 0, 0 },
    { StepTake, MapWorld, 4, 4, KindGateItem, 0, 0, 0, 0 },
    // The graveyard: OPENGATE1 opens the entrance of level 1.
    { StepGo, MapWorld, 4, 2, 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFirstGate, 0 },
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    // Level 1: its map and an ICE maximum by the stairs; the FIRE maximum
    // behind cracked stone; the WIND maximum and the boss marker past the pits; the
    // CALLBOSS1 scroll, the refill and a health maximum in the gallery.
    { StepTake, MapLevel, 1, 7, KindLevelMapItem, 0, 0, 0, 0 },
    { StepTake, MapLevel, 1, 7, KindMagicMaxItem + 1, 0, 0, 0, 0 },
    { StepBreak, MapLevel, 2, 7, 0, 2, 3, 0, 0 },
    { StepTake, MapLevel, 2, 7, KindMagicMaxItem + 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 3, 7, KindMagicMaxItem + 2, 0, 0, 0, 0 },
    { StepTake, MapLevel, 3, 7, KindBossMarkerItem, 0, 0, 0, 0 },
    { StepTake, MapLevel, 2, 6, KindBossCallItem, 0, 0, 0, 0 },
    { StepTake, MapLevel, 2, 6, KindBossRefillItem, 0, 0, 0, 0 },
    { StepTake, MapLevel, 2, 6, KindMaxHpItem, 0, 0, 0, 0 },
    { StepPoints, 0, 0, 0, 0, 0, 0, SpellFirstBossCall, 0 },
    { StepGo, MapLevel, 1, 6, 0, 0, 0, 0, 0 },
    // CALLBOSS1; the refill fills the points up again, and WIND LV2 (two
    // points a hit, four shots at once) fights the boss.
    { StepBoss, 0, 0, 0, 0, 0, 0, SpellFirstBossCall, SpellWindLevel2 },
    // Its reward in the middle of the opened hall.
    { StepTake, MapLevel, 1, 6, KindGateItem + 1, 0, 0, 0, 0 },
    { StepLevelEnd, 0, 0, 0, 1, 0, 0, 0, 0 },
    // Out by the hall's hole to the graveyard, and east to the ruined
    // chapel, where OPENGATE2 opens level 2.
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepPoints, 0, 0, 0, 0, 0, 0, SpellFirstGate + 1, 0 },
    { StepGo, MapWorld, 6, 3, 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFirstGate + 1, 0 },
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    // Level 2: the STONE maximum in a ring of ice, broken by ICE LV2.
    { StepCast, 0, 0, 0, 0, 0, 0, SpellIceLevel2, 0 },
    { StepBreak, MapLevel, 5, 1, 0, 3, 5, 0, 0 },
    { StepTake, MapLevel, 5, 1, KindMagicMaxItem + 3, 0, 0, 0, 0 },
    { StepTake, MapLevel, 5, 2, KindBossCallItem + 1, 0, 0, 0, 0 },
    { StepTake, MapLevel, 5, 2, KindBossRefillItem + 1, 0, 0, 0, 0 },
    // A maximum fills its element's points: the ICE one pays for CALLBOSS2.
    { StepTake, MapLevel, 3, 0, KindMagicMaxItem + 1, 0, 0, 0, 0 },
    // The hall's guards beaten, its floor opens on the way to the boss.
    { StepClear, MapLevel, 4, 0, 0, 0, 0, 0, 0 },
    { StepGo, MapLevel, 4, 1, 0, 0, 0, 0, 0 },
    { StepBoss, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 1, SpellWindLevel2 },
    { StepTake, MapLevel, 4, 1, KindGateItem + 2, 0, 0, 0, 0 },
    { StepLevelEnd, 0, 0, 0, 2, 0, 0, 0, 0 },
    // Out to the chapel, and west to the crossroads: OPENGATE3, paid by
    // what the fight left.
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepGo, MapWorld, 1, 3, 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFirstGate + 2, 0 },
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    // Level 3: the bridge's keepers beaten, the headwind stops and the way
    // down opens; the second jump, then across the gap the CALLBOSS3
    // scroll; the refill past two wide gaps; the loading floor's WIND
    // maximum, and drops for the FIRE point of the call.
    { StepClear, MapLevel, 7, 0, 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 7, 1, KindAbilityItem + ItemSecondJump, 0, 0, 0, 0 },
    { StepTake, MapLevel, 7, 1, KindBossCallItem + 2, 0, 0, 0, 0 },
    { StepTake, MapLevel, 6, 0, KindBossRefillItem + 2, 0, 0, 0, 0 },
    { StepClear, MapLevel, 7, 7, 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 7, 7, KindMagicMaxItem + 2, 0, 0, 0, 0 },
    { StepPoints, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 2, 0 },
    { StepGo, MapLevel, 6, 1, 0, 0, 0, 0, 0 },
    { StepBoss, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 2, SpellWindLevel2 },
    { StepTake, MapLevel, 6, 1, KindGateItem + 3, 0, 0, 0, 0 },
    { StepLevelEnd, 0, 0, 0, 3, 0, 0, 0, 0 },
    // Out by the terrace's hole; with the second jump the armour on the
    // canyon's pillar (a touch then costs one health, not four); south to
    // the ferry: OPENGATE4.
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepTake, MapWorld, 2, 6, KindAbilityItem + ItemArmour, 0, 0, 0, 0 },
    { StepGo, MapWorld, 4, 7, 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFirstGate + 3, 0 },
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    // Level 4, the maze: the WIND maximum (it fills the four WIND points
    // CALLBOSS4 wants) and the refill among the pits; the CALLBOSS4 scroll
    // in the leaping room, out again on its belt; the turrets shot up into
    // their sockets open the way to the hall.
    { StepTake, MapLevel, 3, 6, KindMagicMaxItem + 2, 0, 0, 0, 0 },
    { StepTake, MapLevel, 3, 6, KindBossRefillItem + 3, 0, 0, 0, 0 },
    { StepTake, MapLevel, 4, 4, KindBossCallItem + 3, 0, 0, 0, 0 },
    { StepPush, MapLevel, 3, 4, 0, 0, 0, 0, 0 },
    { StepGo, MapLevel, 3, 3, 0, 0, 0, 0, 0 },
    { StepBoss, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 3, SpellWindLevel2 },
    { StepTake, MapLevel, 3, 3, KindGateItem + 4, 0, 0, 0, 0 },
    { StepLevelEnd, 0, 0, 0, 4, 0, 0, 0, 0 },
    // Out, and to the quarry: OPENGATE5.
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepGo, MapWorld, 5, 5, 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFirstGate + 4, 0 },
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    // Level 5, the furnace: the FIRE maximum across the lava channels fills
    // the FIRE points for FIRE LV2, which breaks into the fire-walled core
    // for the CALLBOSS5 scroll; the refill in the anvil hall; drops for the
    // ICE point of the call.
    { StepTake, MapLevel, 4, 6, KindMagicMaxItem + 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFireLevel2, 0 },
    { StepBreak, MapLevel, 5, 5, 0, 7, 12, 0, 0 },
    { StepTake, MapLevel, 5, 5, KindBossCallItem + 4, 0, 0, 0, 0 },
    { StepTake, MapLevel, 4, 7, KindBossRefillItem + 4, 0, 0, 0, 0 },
    // the FIRE LV3 scroll past the crucible's wide rim: level 6's fight
    // wants more than a second-level weapon
    { StepTake, MapLevel, 6, 6, SpellItemKind(SpellFireLevel3), 0, 0, 0, 0 },
    { StepPoints, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 4, 0 },
    { StepGo, MapLevel, 5, 7, 0, 0, 0, 0, 0 },
    { StepBoss, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 4, SpellWindLevel2 },
    { StepTake, MapLevel, 5, 7, KindGateItem + 5, 0, 0, 0, 0 },
    { StepLevelEnd, 0, 0, 0, 5, 0, 0, 0, 0 },
    // Out, OPENGATE6 on the king's road; then the world's maxima, each of
    // which fills its element's points for the spells ahead: the barn's
    // WIND one (the WIND weapon opens it), the frozen pond's ICE one (its
    // wardens beaten), and with ICE LV2 the river's STONE one and the
    // east field's FIRE one, with STONE LV2 the orchard's STONE one.
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepGo, MapWorld, 3, 5, 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFirstGate + 5, 0 },
    // the HEALING scroll on the cliffs' ledge, for the fight
    { StepTake, MapWorld, 3, 0, SpellItemKind(SpellHealing), 0, 0, 0, 0 },
    { StepBreak, MapWorld, 1, 2, 0, 7, 11, 0, 0 },
    { StepTake, MapWorld, 1, 2, KindMagicMaxItem + 2, 0, 0, 0, 0 },
    { StepClear, MapWorld, 0, 2, 0, 0, 0, 0, 0 },
    { StepTake, MapWorld, 0, 2, KindMagicMaxItem + 1, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellIceLevel2, 0 },
    { StepBreak, MapWorld, 3, 6, 0, 7, 6, 0, 0 },
    { StepTake, MapWorld, 3, 6, KindMagicMaxItem + 3, 0, 0, 0, 0 },
    { StepBreak, MapWorld, 4, 3, 0, 5, 4, 0, 0 },
    { StepTake, MapWorld, 4, 3, KindMagicMaxItem + 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellStoneLevel2, 0 },
    { StepBreak, MapWorld, 5, 0, 0, 11, 11, 0, 0 },
    { StepTake, MapWorld, 5, 0, KindMagicMaxItem + 3, 0, 0, 0, 0 },
    { StepGo, MapWorld, 3, 5, 0, 0, 0, 0, 0 },
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    // Level 6, the throne: STONE LV2 opens the chamber of the CALLBOSS6
    // scroll, FIRE LV2 that of the refill; the call in the hall itself, and
    // FIRE LV3's homing shots, which fly up in this fight; HEALING when
    // health runs low.
    { StepBreak, MapLevel, 5, 6, 0, 13, 11, 0, 0 },
    { StepTake, MapLevel, 5, 6, KindBossCallItem + 5, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFireLevel2, 0 },
    { StepBreak, MapLevel, 5, 6, 0, 2, 11, 0, 0 },
    { StepTake, MapLevel, 5, 6, KindBossRefillItem + 5, 0, 0, 0, 0 },
    { StepBoss, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 5, SpellFireLevel3 },
    { StepTake, MapLevel, 5, 6, KindGateItem + 6, 0, 0, 0, 0 },
    { StepLevelEnd, 0, 0, 0, 6, 0, 0, 0, 0 },
    // Out, and to the mill: OPENGATE7.
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepPoints, 0, 0, 0, 0, 0, 0, SpellFirstGate + 6, 0 },
    { StepGo, MapWorld, 6, 4, 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFirstGate + 6, 0 },
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    // Level 7, the factory: a file of rooms, each shut until its workers
    // are beaten, up the west side and back by the foreman's office: the
    // map, the marker, the refill and the CALLBOSS7 scroll on the way.
    { StepClear, MapLevel, 0, 7, 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 0, 7, KindLevelMapItem + 6, 0, 0, 0, 0 },
    { StepClear, MapLevel, 0, 6, 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 0, 6, KindBossMarkerItem + 6, 0, 0, 0, 0 },
    { StepClear, MapLevel, 0, 5, 0, 0, 0, 0, 0 },
    // the chasers of the rooms ahead take only WIND
    { StepCast, 0, 0, 0, 0, 0, 0, SpellWindLevel1, 0 },
    { StepClear, MapLevel, 1, 5, 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 1, 5, KindBossRefillItem + 6, 0, 0, 0, 0 },
    { StepClear, MapLevel, 1, 4, 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 1, 4, KindBossCallItem + 6, 0, 0, 0, 0 },
    { StepClear, MapLevel, 0, 4, 0, 0, 0, 0, 0 },
    { StepClear, MapLevel, 0, 3, 0, 0, 0, 0, 0 },
    { StepClear, MapLevel, 0, 2, 0, 0, 0, 0, 0 },
    { StepPoints, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 6, 0 },
    { StepGo, MapLevel, 0, 1, 0, 0, 0, 0, 0 },
    { StepBoss, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 6, SpellWindLevel2 },
    { StepTake, MapLevel, 0, 1, KindGateItem + 7, 0, 0, 0, 0 },
    { StepLevelEnd, 0, 0, 0, 7, 0, 0, 0, 0 },
    // Out by the furnace stair's hole; the final stage has begun. Home to
    // the meadow: OPENGATE8 opens its hole.
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepPoints, 0, 0, 0, 0, 0, 0, SpellFirstGate + 7, 0 },
    { StepGo, MapWorld, 3, 3, 0, 0, 0, 0, 0 },
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFirstGate + 7, 0 },
    { StepSink, 0, 0, 0, 0, 0, 0, 0, 0 },
    // Level 8, the citadel, from its gatehouse: FIRE for its guards; the
    // gatehouse's ICE maximum, the barbican's FIRE one, the guard walk's
    // WIND one.
    { StepCast, 0, 0, 0, 0, 0, 0, SpellFireLevel1, 0 },
    { StepClear, MapLevel, 7, 2, 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 7, 2, KindMagicMaxItem + 1, 0, 0, 0, 0 },
    { StepTake, MapLevel, 6, 2, KindMagicMaxItem + 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 7, 3, KindMagicMaxItem + 2, 0, 0, 0, 0 },
    // The key rooms: the armoury and the cells open the great gate's two
    // chambers and the three doors' middle one; the barracks the gate's
    // upper half and the postern; the postern's hall the doors' west one.
    { StepClear, MapLevel, 7, 4, 0, 0, 0, 0, 0 },
    { StepClear, MapLevel, 7, 5, 0, 0, 0, 0, 0 },
    { StepClear, MapLevel, 5, 4, 0, 0, 0, 0, 0 },
    { StepClear, MapLevel, 5, 3, 0, 0, 0, 0, 0 },
    { StepTake, MapLevel, 6, 3, KindBossRefillItem + 7, 0, 0, 0, 0 },
    { StepTake, MapLevel, 6, 3, KindBossMarkerItem + 7, 0, 0, 0, 0 },
    { StepTake, MapLevel, 6, 4, KindLevelMapItem + 7, 0, 0, 0, 0 },
    // West through the postern, up the winding stair and the library to
    // the courtyard's WIND LV3 scroll, the weapon for the last boss; then
    // the slow walker shot out of its hall, which lets the falling wall
    // down.
    { StepTake, MapLevel, 2, 0, SpellItemKind(SpellWindLevel3), 0, 0, 0, 0 },
    // into the slow walker's hall from the cloister below, west of it: a
    // shot from the east door's side would push it into the corner
    { StepGo, MapLevel, 1, 1, 0, 0, 0, 0, 0 },
    { StepPush, MapLevel, 1, 0, 0, 0, 0, 0, 0 },
    // The crypt of the key opens the nave's door; its chasers take WIND.
    { StepCast, 0, 0, 0, 0, 0, 0, SpellWindLevel1, 0 },
    { StepClear, MapLevel, 1, 3, 0, 0, 0, 0, 0 },
    // The CALLBOSS8 scroll behind the fallen wall.
    { StepTake, MapLevel, 4, 3, KindBossCallItem + 7, 0, 0, 0, 0 },
    { StepPoints, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 7, 0 },
    { StepGo, MapLevel, 2, 2, 0, 0, 0, 0, 0 },
    // CALLBOSS8; the refill, and WIND LV3, a third-level weapon, which
    // alone hurts this boss.
    { StepBoss, 0, 0, 0, 0, 0, 0, SpellFirstBossCall + 7, SpellWindLevel3 },
    { StepLevelEnd, 0, 0, 0, 8, 0, 0, 0, 0 },
    // "CONGRATULATIONS!", SAVEEND; CONTINUE into the second playthrough.
    { StepSaveEnd, 0, 0, 0, 0, 0, 0, 0, 0 },
    { StepTitle, 0, 0, 0, 0, 0, 0, 0, 0 },
};

const int RouteSteps = sizeof Route / sizeof Route[0];
