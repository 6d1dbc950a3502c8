// SPDX-License-Identifier: MIT
// status.cpp -- the status bar over the playfield, on layer 1: the cross
// of magic points, the gauge box with its maximum-health mark, the
// weapon's name and the row of entered directions. The two gauges ease
// toward the hero's values by one point per frame.
#include "screens/screens.h"

#include "actors/actors.h"
#include "display/display.h"
#include "driver/frame.h"
#include "magic/magic.h"

int ShownHp;
int ShownExp;

constinit const StateVar StatusState[] = {
    StateRow("ShownHp", ShownHp, StatePosition),
    StateRow("ShownExp", ShownExp, {0, 127}),
    {},
};

static const int CellIconUp = 56;         // 56/57 blink; 56 + direction code
static const int CellIconRight = 4154;    // tile 58
static const int CellIconDown = 59;
static const int CellIconLeft = 60;
static const int CellGaugeGround = 4511;  // + column 1..8: tiles 416-423
static const int CellMaxHpMark = 8254;    // tile 62, in front of the bar

void DrawStatusBar()
{
    if (PlayerMaxHp < 128)
        SetSprite(MaxHpSprite, CellMaxHpMark, PlayerMaxHp / 2 + 8, 128);

    PutCell(1, 4, 1, CellDigit0 + MagicPoints[0]);
    PutCell(1, 5, 2, CellIconRight);
    PutCell(1, 6, 2, CellDigit0 + MagicPoints[1]);
    PutCell(1, 3, 3, CellIconDown);
    PutCell(1, 4, 3, CellDigit0 + MagicPoints[2]);
    PutCell(1, 1, 2, CellIconLeft);
    PutCell(1, 2, 2, CellDigit0 + MagicPoints[3]);

    DrawFrame(1, 16, 8, 1);
    DrawFrame(18, 16, 9, 1);
    int weapon = ((WeaponLevel - 1) & 3) * 4 + ((WeaponElement - 1) & 3);
    PutNameInBox(SpellTable[weapon].name);

    for (int x = 1; x <= 8; x++)
        PutCell(1, x, 16, CellGaugeGround + x);
}

// The weapon-name box is solid: its blank places get the window ground,
// drawn on layer 1 where it is not see-through and matches the font's own
// ground, so the room never shows between the words.
void PutNameInBox(const char *name)
{
    FillCells(1, 18, 16, 9, 1, CellWindow);
    PutText(18, 16, name);
    for (int x = 18; x < 27; x++)
        if (ReadCell(1, x, 16) == CellBlank)
            PutCell(1, x, 16, CellWindow);
}

void UpdateStatusBar()
{
    int h = PlayerHp;
    if (h < ShownHp)
        ShownHp--;
    if (h > ShownHp)
        ShownHp++;
    if (PlayerExp > ShownExp)
        ShownExp++;
    if (PlayerExp == 0)
        ShownExp = 0;
    SetGauges(ShownHp / 2, ShownExp / 2);
    PutCell(1, 3, 1, CellIconUp + ((FrameCounter >> 2) & 1));
}

void DrawSpellEntry()
{
    for (int i = 0; i < 8; i++) {
        if (SpellEntry[i] <= 0) {
            FillCells(1, 9 + i, 0, 8 - i, 1, CellBlank);
            return;
        }
        PutCell(1, 9 + i, 0, CellIconUp + SpellEntry[i]);
    }
}
