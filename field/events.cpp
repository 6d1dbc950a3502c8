// SPDX-License-Identifier: MIT
// events.cpp -- what changes a room while the hero is in it: passages and
// gates opened by cleared rooms, walls that close, reward items, blocks
// broken by shots, and the two spell effects that open an entrance or
// call a boss.
#include "field/field.h"

#include "actors/actors.h"
#include "display/display.h"
#include "driver/frame.h"
#include "magic/magic.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

const int CellClearedBlock = 158;
const int CellWallBlock = 4245;

static void PutBlockCells(int x, int y, int word)
{
    FillCells(0, 2 * x, 2 * y, 2, 2, word);
}

// Blocks outside the room are left alone: a square or area that reaches
// past the edge opens only its part inside.
void ClearBlock(int x, int y)
{
    if (x < 0 || x > 15 || y < 0 || y > 15)
        return;
    PutBlockCells(x, y, CellClearedBlock);
    RoomMap[y * 16 + x] = BlockFloor;
}

void SetWallBlock(int x, int y)
{
    if (x < 0 || x > 15 || y < 0 || y > 15)
        return;
    PutBlockCells(x, y, CellWallBlock);
    RoomMap[y * 16 + x] = BlockWall;
}

void OpenBlockSquare()
{
    for (int y = EventY; y <= EventY + 1; y++)
        for (int x = EventX; x <= EventX + 1; x++)
            ClearBlock(x, y);
}

static void PutRoomItem(int kind)
{
    ActorKind[6] = kind;
    ActorX[6] = EventX;
    ActorY[6] = EventY;
    ActorHp[6] = HpShotProof;
}

// The item a cleared item room offers; 0 for none.
static int RoomItemKind()
{
    switch (RoomCode) {
    case '0': case '1': case '2': case '3': case '4': case '5': case '8': case '9':
        return RoomCode - 11;
    case ':':
        return ClearedOnce == 1 ? KindAbilityItem + ItemAllSpells : KindMagicMaxItem + 1;
    case '6':
        return KindBossCallItem + 4;
    case '7':   // JOSHUAEYE's scroll, once
        return TestSpellFlag(22) ? 0 : SpellItemKind(22);
    case ';': case '<': case '=': case '>':
        return RoomCode - 27;
    case '?':
        return KindMaxHpItem;
    case '@':   // EARTHWIND's scroll, once
        return TestSpellFlag(20) ? 0 : SpellItemKind(20);
    case RoomPaint:
        return KindAbilityItem + ItemWorldMap;
    }
    return 0;
}

static void OpenOwnEvent()
{
    switch (RoomCode) {
    case ' ':
    case '!':
        for (int y = 10; y <= 13; y++)
            for (int x = 7; x <= 8; x++)
                ClearBlock(x, y);
        break;
    case '$':
    case '(':
        OpenBlockSquare();
        for (int i = 0; i < 256; i++)
            if (RoomMap[i] >= BlockStillConveyor && RoomMap[i] <= BlockConveyorLeft) {
                EventX = i % 16;
                EventY = i / 16;
                OpenBlockSquare();
            }
        break;
    case '%':
        for (int y = EventY; y <= EventY + 3; y++)
            for (int x = EventX; x <= EventX + 1; x++)
                ClearBlock(x, y);
        break;
    default:
        if ((RoomCode >= '0' && RoomCode <= '@') || RoomCode == RoomPaint) {
            int kind = RoomItemKind();
            if (kind)
                PutRoomItem(kind);
        }
        break;
    }
}

// A gate of another room's flag: the 2 x 2 square at (x, y) opens.
static bool OpenGateIf(bool flag, int x, int y)
{
    if (!flag)
        return false;
    EventX = x;
    EventY = y;
    OpenBlockSquare();
    return true;
}

void RunBlockEvents()
{
    HideAllSprites();
    bool fired = false;

    if (RoomFlagSet()) {
        fired = true;
        OpenOwnEvent();
    }
    // The secret room, world (1, 7): ABUSOLUTE's scroll after the eighth exit.
    if (RoomCode == RoomSecret && SecretSteps > 7 && !TestWorldRoomFlag(1, 7)) {
        SetWorldRoomFlag(1, 7);
        PutRoomItem(SpellItemKind(23));
        fired = true;
    }
    if (RoomCode == ')') {
        fired |= OpenGateIf(TestLevelRoomFlag(7, 4), 5, 13);
        fired |= OpenGateIf(TestLevelRoomFlag(7, 5), 9, 13);
        fired |= OpenGateIf(TestLevelRoomFlag(5, 4), 7, 8);
    }
    if (RoomCode == '*') {
        fired |= OpenGateIf(TestLevelRoomFlag(5, 3), 4, 7);
        fired |= OpenGateIf(TestLevelRoomFlag(7, 4), 7, 7);
        fired |= OpenGateIf(TestLevelRoomFlag(7, 5), 10, 7);
    }
    if (RoomCode == '+')
        fired |= OpenGateIf(TestLevelRoomFlag(5, 4), 1, 1);
    if (RoomCode == ',' && !TestLevelRoomFlag(1, 0)) {
        for (int x = 4; x <= 11; x++)
            SetWallBlock(x, 12);
        fired = true;
    }
    if (RoomCode == '-')
        fired |= OpenGateIf(TestLevelRoomFlag(1, 3), 8, 13);

    if (fired)
        PlaySe(SoundRoomEvent);
    // The hide above took the status bar's maximum-health mark too; a room
    // cleared while shown would lose it until the next room.
    DrawStatusBar();
}

void BreakBlock(int x, int y)
{
    PlaySe(SoundBreak);
    ClearBlock(x, y);
    BurstStep = 1;
    BurstX = 16 * x + 4;
    BurstY = 16 * y + 4;
    BreakableLeft--;
    // Every further break repeats this: the count only goes down.
    if (BreakableLeft < 1 && RoomCode == '@') {
        SetLevelRoomFlag(RoomX, RoomY);
        RunBlockEvents();
    }
}

void OpenRoomGate()
{
    FlashScreen(30);
    SetWorldRoomFlag(RoomX, RoomY);
    LoadRoom();
}

void StartBossFight()
{
    FlashScreen(30);
    BossFight = 1;
    if (TestFlag(FlagBossRefills, LevelIndex)) {
        PlayerHp = PlayerMaxHp;
        for (int k = 0; k < 4; k++)
            MagicPoints[k] = MagicPointsMax[k];
    }
    LoadRoom();
    BossSetup();
}
