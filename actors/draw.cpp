// SPDX-License-Identifier: MIT
// draw.cpp -- every actor drawn anew each frame onto the sprites: the hero
// with his blink, the enemies and items, their shadows, and the large
// figures of the bosses.
//
// The sprite numbers each use takes are in actors.h.
#include "actors/actors.h"

#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "magic/magic.h"
#include "sound/sound.h"

// One turn of a circle of radius 12; entries i and i + 8 are a quarter
// turn apart, so they give x and y of one point.
const int SparkTable[32] = {
    0, 3, 6, 8, 10, 11, 12, 12, 12, 12, 11, 10, 8, 6, 3, 0,
    0, -3, -6, -8, -10, -11, -12, -12, -12, -12, -11, -10, -8, -6, -3, 0,
};
static_assert(sizeof SparkTable / sizeof SparkTable[0] == 32);

// The frame of the gate boss: tile 339 + entry, 0 = none.
static const int GateFrame[8][9] = {
    { 1, 2, 2, 2, 2, 2, 2, 2, 3 },
    { 0, 4, 0, 0, 0, 0, 0, 4, 0 },
    { 6, 4, 7, 7, 8, 7, 7, 4, 9 },
    { 0, 4, 0, 0, 0, 0, 0, 4, 0 },
    { 0, 4, 0, 0, 0, 0, 0, 4, 0 },
    { 0, 4, 0, 0, 0, 0, 0, 4, 0 },
    { 0, 4, 0, 0, 0, 0, 0, 4, 0 },
    { 0, 5, 0, 0, 0, 0, 0, 5, 0 },
};

static int Cell16(int word) { return word & 0xFFFF; }

// Floor division, for the chain links that may point left or up.
static int FloorDiv(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        q--;
    return q;
}

static void HideBody(int slot)
{
    for (int k = 0; k < 4; k++)
        HideSprite(SlotBodySprite(slot) + k);
}

static void DrawColumns(int slot, int base, int mirrored)
{
    for (int k = 0; k < 2; k++)
        DrawActorColumn(slot, k, ActorX[slot], ActorY[slot], ActorZ[slot], base, mirrored);
}

static void DrawHero(int x, int y)
{
    int f = (ActorAnim[0] / 8) & 1;
    int b = SpellEffect == SpellEffectShield ? 32 + CellTint : 32;
    if (ActorHurt[0] % 8 >= 4) {
        HideBody(0);
        return;
    }
    int facing = (ActorDir[0] & 7) / 2;
    for (int k = 0; k < 2; k++) {
        SetSprite(BodySprite + k, b + 16 + k + 2 * f, x + 8 + 8 * k, y + ActorZ[0]);
        SetSprite(BodySprite + 2 + k, b + k + 4 * facing + 2 * f, x + 8 + 8 * k, y + ActorZ[0] + 8);
    }
}

static void DrawSparks(int x, int y)
{
    int p = FramePhase32 & 31;
    for (int t = 0; t < 4; t++)
        SetSprite(SparkSprite + t, 79, x + SparkTable[(p + 8 * t) % 32] + 12,
                  y + SparkTable[(p + 8 * t + 8) % 32] + 4);
}

// Kinds 113 and 116: a figure of rows of one or two columns and its mirror
// image beside it.
static void DrawMirroredRows(int firstRows, int rows, int cell, int sprite, int mirrorSprite,
                             int x, int y, int dx, int mirrorX, int dy)
{
    int n = 0;
    for (int r = 0; r < 4; r++) {
        bool single = r < firstRows || r >= rows;
        for (int k = single ? 1 : 0; k < 2; k++, n++) {
            SetSprite(sprite + n, cell + n, x + 8 * k + dx, y + 8 * r + dy);
            SetSprite(mirrorSprite + n, (cell + n) | CellMirrorX, x - 8 * k + mirrorX, y + 8 * r + dy);
        }
    }
}

// Kind 124's beam, fired straight down once per 64 frames. It is drawn
// under the ship's own two columns, where it hurts (HitPlayerWithBeam),
// not a column further left.
static void DrawBeam(int slot)
{
    int x = BeamOriginX(slot) - ScrollX;
    int y = BeamOriginY(slot) - ScrollY;
    if (ActorAnim[slot] == 8 && y > 8) {
        PlaySe(SoundBeam);
        for (int j = 0; j < 16; j++)
            for (int k = 0; k < 2; k++)
                if (y + 8 * j < 144)
                    SetSprite(BeamSprite + j + 16 * k, k ? 367 | CellMirrorX : 367,
                              x + 8 * k + 8, y + 8 * j + 12);
    }
    if (ActorAnim[slot] == 10)
        for (int n = BeamSprite; n <= BeamLastSprite; n++)
            HideSprite(n);
}

// Kinds 123-126, level 6's attackers and flagship; a beaten one flies off
// (FlyOffBeatenPart).
static void DrawBossPart(int slot)
{
    int kind = ActorKind[slot];
    DrawActorCells(slot, 4 * kind - 124, 0);
    if (kind == KindBeamer)
        DrawBeam(slot);
}

static void DrawBossFigure(int slot, int x, int y)
{
    int kind = ActorKind[slot];
    switch (kind) {
    case 113:
        DrawMirroredRows(1, 3, 304, GiantSprite, GiantMirrorSprite, x, y, -16, 8, 0);
        break;
    case 114:
    case 115:
        DrawActorCells(slot, 311, 0);
        for (int j = 1; j <= 6; j++) {
            int jy = RandomDraw() % 3;
            int jx = RandomDraw() % 3;
            SetSprite(ChainSprite + 8 * slot + j, 310,
                      x + FloorDiv((ActorX[1] - 16 - ActorX[slot]) * (j + 1), 8) + 22 * slot - 43 + jx,
                      y + FloorDiv((ActorY[1] - ActorY[slot]) * (j + 1), 8) + jy + 10);
        }
        break;
    case 116:
        DrawMirroredRows(1, 4, 315, GiantSprite, GiantMirrorSprite + 1, x, y, 0, 24, -8);
        break;
    case 117:
        DrawQuad(SlotBodySprite(slot), 322 + FramePhase2, x, y, 1);
        break;
    case 118:
        for (int w = 0; w < 9; w++)
            SetSprite(FigureSprite + w, 324 + w, x + 8 * (w % 3) - 12, y + 8 * (w / 3) - 12);
        for (int j = 0; j < 8; j++)
            DrawQuad(TrailSprite + 4 * j, 333, BulletX[2 * j] - ScrollX, BulletY[2 * j] - ScrollY, 0);
        break;
    case 119:
        DrawQuad(SlotBodySprite(slot), 337 + FramePhase2, x, y, 1);
        break;
    case 120: {
        int sprite = PanelSprite;
        for (int r = 0; r < 8; r++)
            for (int k = 0; k < 9; k++)
                if (GateFrame[r][k])
                    SetSprite(sprite++, 339 + GateFrame[r][k], x + 8 * k - 16, y + 8 * r - 32);
        DrawActorCells(slot, 349, 0);
        break;
    }
    case 121:
        DrawActorCells(slot, 353, 0);
        break;
    case 122:
        for (int j = 1; j <= 8; j++)
            SetSprite(PanelSprite - 1 + j, 291, x + FloorDiv((ActorX[1] + 8 - ActorX[2]) * j, 8),
                      y + FloorDiv((ActorY[1] + 8 - ActorY[2]) * j, 8));
        for (int w = 0; w < 9; w++)
            SetSprite(GuardSprite + w, 357 + w, x + 8 * (w % 3) - 12, y + 8 * (w / 3));
        break;
    case 123:
    case 124:
    case 125:
    case 126:
        DrawBossPart(slot);
        break;
    case 127:
        for (int i = 1; i <= 15; i++)
            SetSprite(PanelSprite - 1 + i, 384 + i, x + 8 * (i & 3) - 8, y + 8 * (i / 4) - 8);
        break;
    case 128:
        SetSprite(SlotBodySprite(slot), 384 + (FramePhase32 & 31) / 8 * CellMirrorX, x, y);
        break;
    case 129: {
        int a = ActorAnim[1];
        int q = FramePhase4 & 3;
        bool hidden = (a > 6 && a < 11 && q < a - 6) || (a > 10 && a < 14 && q < 14 - a);
        for (int i = 0; i < 15; i++)
            for (int j = 0; j < 2; j++) {
                int n = FigureSprite + i + 16 * j;
                if (hidden)
                    HideSprite(n);
                else
                    SetSprite(n, j ? (400 + i) | CellMirrorX : 400 + i,
                              x + (8 * (i % 3) - 20) * (1 - 2 * j), y + 8 * (i / 3) - 20);
            }
        break;
    }
    case 130:
        // A touched orb is put away at the room's corner with health 255
        // until it is launched again; there it would still show.
        if (ActorHp[slot] >= HpUntouchable)
            HideBody(slot);
        else
            DrawQuad(SlotBodySprite(slot), 415, x + 12, y + 8, 1);
        break;
    }
}

static void DrawFigure(int slot, int x, int y)
{
    int kind = ActorKind[slot];
    int dir = ActorDir[slot];
    switch (kind) {
    case KindWalker:
        DrawActorCells(slot, 80 + 4 * ((ActorAnim[slot] & 63) / 32), 0);
        return;
    case KindPacer:
        DrawColumns(slot, dir == 0 ? 92 : 88, ActorAnim[slot] % 16 < 8);
        return;
    case KindBouncer:
    case KindTurret:
    case KindChaser:
    case KindFastChaser:
        DrawColumns(slot, 8 * kind + 72 + (dir < 2 ? 4 : 0), dir == 1 || dir == 2);
        return;
    case KindHopper:
        DrawActorCells(slot, 108, 0);
        return;
    case KindHoverShooter:
        DrawActorCells(slot, dir == 0 ? 124 : 120, 0);
        return;
    case KindSlowWalker:
        DrawActorCells(slot, 104, 0);
        return;
    case KindRainGuardian:
    case KindSummonGuardian:
    case KindScatterGuardian:
    case KindLeapGuardian:
        DrawActorCells(slot, 4 * kind + 168, 0);
        if (kind != KindScatterGuardian)
            DrawSparks(x, y);
        return;
    case KindMinion:
        DrawActorCells(slot, 280, 0);
        return;
    case KindDecoy:
        DrawActorCells(slot, 216, 0);
        return;
    }
    // Items from the magic ones to the abilities draw from one run of
    // tiles; the table starts it six kinds early, at 26, where no kind is.
    if (kind >= KindMagicMaxItem - 6 && kind < KindLevelMapItem)
        DrawActorCells(slot, 208 + 4 * (kind - KindMagicMaxItem), 0);
    else if (kind >= KindLevelMapItem && kind <= KindLastLevelItem)
        DrawActorCells(slot, 272 + 4 * ((kind - KindLevelMapItem) / 8), 0);
    else if (kind >= KindBossCallItem && kind < KindSpellItem)
        DrawActorCells(slot, 176, 0);
    else if (kind >= KindSpellItem && kind <= KindLastItem)
        DrawActorCells(slot, 284, 0);
    else if (kind >= KindFirstBoss && kind <= KindLastBoss)
        DrawBossFigure(slot, x, y);
}

void DrawActorSprites(int slot)
{
    if (slot < 0 || slot > 6)
        return;
    int x = ActorX[slot] - ScrollX;
    int y = ActorY[slot] - ScrollY;

    // The blink's count runs down wherever the slot is shown, the pause
    // menu and the game over included, so it stays with the drawing.
    if (ActorHurt[slot] > 0)
        ActorHurt[slot]--;
    if (ActorKind[slot] == KindEmpty)
        HideBody(slot);
    else if (slot == 0 && ActorKind[0] == KindHero)
        DrawHero(x, y);
    else
        DrawFigure(slot, x, y);

    // The shadow stays on the ground point, whatever the height.
    // Spell items and the bosses cast none.
    int shadow = SlotShadowSprite(slot);
    if (ActorKind[slot] < KindSpellItem) {
        SetSprite(shadow, 61, ActorX[slot] + 8 - ScrollX, ActorY[slot] - ScrollY + 11);
        SetSprite(shadow + 1, 61 | CellMirrorX, ActorX[slot] + 16 - ScrollX, ActorY[slot] - ScrollY + 11);
    } else {
        HideSprite(shadow);
        HideSprite(shadow + 1);
    }
}

void DrawActorCells(int slot, int base, int frame)
{
    for (int k = 0; k < 2; k++)
        DrawActorColumn(slot, k, ActorX[slot], ActorY[slot], ActorZ[slot], Cell16(base + 4 * frame), 0);
}

void DrawActorColumn(int slot, int column, int x, int y, int z, int cell, int mirrored)
{
    if (slot < 0 || slot >= ActorSlots)
        return;
    int top = SlotBodySprite(slot) + column;
    int sy = y - ScrollY + z;
    int c = Cell16(cell + column);
    if (ActorHp[slot] > 0 || BossFight) {
        if (mirrored) {
            int sx = x + 16 - 8 * column - ScrollX;
            SetSprite(top, c | CellMirrorX, sx, sy);
            SetSprite(top + 2, Cell16(c + 2) | CellMirrorX, sx, sy + 8);
        } else {
            int sx = x + 8 + 8 * column - ScrollX;
            SetSprite(top, c, sx, sy);
            SetSprite(top + 2, Cell16(c + 2), sx, sy + 8);
        }
        return;
    }
    // A dying enemy: two puffs flying apart sideways.
    int sx = x + 8 + 8 * column + (2 * column - 1) * ActorAnim[slot] - ScrollX;
    SetSprite(top, 79, sx, sy);
    SetSprite(top + 2, 79, sx, sy + 8);
}

void DrawQuad(int first, int cell, int x, int y, int mirrored)
{
    int n = 0;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++, n++) {
            int word = mirrored ? cell | (j ? CellMirrorX : 0) | (i ? CellMirrorY : 0) : cell + n;
            SetSprite(first + n, Cell16(word), x - 8 + 8 * j, y - 8 + 8 * i);
        }
}
