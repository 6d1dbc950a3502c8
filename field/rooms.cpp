// SPDX-License-Identifier: MIT
// rooms.cpp -- the current room: its block codes built from the room
// tables, its cells in the playfield layers, its actors and the events
// that run when it is entered.
#include "field/field.h"
#include "field/testhooks.h"

#include "actors/actors.h"
#include "display/display.h"
#include "save/save.h"
#include "screens/screens.h"

// LoadRoom reaches both tables through these pointers, by way of RoomBlockType and
// RoomDescriptorAt, so pointing them elsewhere takes effect at the next room load.
const uint32_t *RoomBlockSource = RoomBlockData;
const RoomDescriptor *RoomDescriptorSource = RoomDescriptors;

// Two maps of 64 rooms make 128 descriptors; the mask keeps an index beyond them inside the table.
const RoomDescriptor &RoomDescriptorAt(int d) { return RoomDescriptorSource[d & 127]; }

// Block type -> RoomMap code. Type 7 is the corner of a big hole and is
// always overwritten by HolePattern.
const unsigned char BlockCodeTable[16] = {
    BlockFloor,           // 0
    BlockFire,            // 1
    BlockIce,             // 2
    BlockWind,            // 3
    BlockStone,           // 4
    BlockCracked,         // 5
    BlockHard,            // 6
    BlockHoleFirst,       // 7 big hole, bottom-right corner
    BlockConveyorUp,      // 8
    BlockConveyorRight,   // 9
    BlockConveyorDown,    // 10
    BlockConveyorLeft,    // 11
    BlockHiddenHole,      // 12
    BlockFalseWall,       // 13
    BlockChasm,           // 14
    BlockWall,            // 15
};
static_assert(sizeof BlockCodeTable == 16);

// Entry 4k + l goes l columns left of and k rows above the type-7 block.
const unsigned char HolePattern[16] = {
    28, 29, 25, 24,
    30, 31, 27, 26,
    22, 23, 19, 18,
    20, 21, 17, 16,
};
static_assert(sizeof HolePattern == 16);

int CurrentMap;
// Matters to the floor tile only while CurrentMap is 1; the -1 it starts with then adds nothing.
int LevelIndex = -1;
int RoomX, RoomY;
int WorldRoomX, WorldRoomY;
unsigned char RoomCode;
unsigned char EventX, EventY;
unsigned char RoomMap[256];
int BreakableLeft;
// One entry per block: DrawBlock clears it when it draws a floor block of the paint room, and
// MarkPaint raises it on the first step, so a block is counted off once.
int PaintMap[256];
int PaintLeft;
unsigned char BossFight;
int ScrollX, ScrollY;

constexpr StateRange RoomIndex{0, 7};

constinit const StateVar RoomState[] = {
    StateRow("CurrentMap", CurrentMap, {0, 1}),
    StateRow("LevelIndex", LevelIndex, {-1, 7}, -1),
    StateRow("RoomX", RoomX, RoomIndex),
    StateRow("RoomY", RoomY, RoomIndex),
    StateRow("WorldRoomX", WorldRoomX, RoomIndex),
    StateRow("WorldRoomY", WorldRoomY, RoomIndex),
    StateRow("RoomCode", RoomCode, StateByteValue),
    StateRow("EventX", EventX, StateByteValue),
    StateRow("EventY", EventY, StateByteValue),
    StateRow("RoomMap", RoomMap, StateByteValue),
    StateRow("BreakableLeft", BreakableLeft, {-256, 256}),
    StateRow("PaintMap", PaintMap, StateFlag, 0, LifeRun),
    StateRow("PaintLeft", PaintLeft, {-256, 256}),
    StateRow("BossFight", BossFight, StateFlag),
    StateRow("ScrollX", ScrollX, StateByteValue),
    StateRow("ScrollY", ScrollY, StateByteValue),
    {},
};

const int CellSummoningFloor = 4390;
const int CellOpenHole = 293;

// Eight four-bit types share a word, the leftmost column in the top bits. Map 1, room (2, 3),
// column 5, row 4 gives n = 16384 + 6144 + 512 + 64 + 5 = 23109: word 2888, shifted right by 4 *
// (7 - 5) = 8.
int RoomBlockType(int map, int roomX, int roomY, int column, int row)
{
    if (column < 0 || column > 15 || row < 0 || row > 15)
        return 0;
    int n = (map & 1) * 16384 + (roomY & 7) * 2048 + (roomX & 7) * 256 + row * 16 + column;
    return (RoomBlockSource[n / 8] >> (4 * (7 - column % 8))) & 15;
}

// Each row of rooms has its own flag group and the column is the flag in it: groups 0-7 for map 0,
// 8-15 for map 1. Room (5, 2) of map 1 is flag 5 of group 10.
bool RoomFlagSet()
{
    return TestFlag((CurrentMap & 1) * 8 + (RoomY & 7), RoomX & 7);
}

void SetRoomFlag()
{
    SetFlag((CurrentMap & 1) * 8 + (RoomY & 7), RoomX & 7);
}

// Shots and bullets near an edge look one block past it; there is none,
// and floor changes nothing inside the room.
int RoomMapCode(int column, int row)
{
    if (column < 0 || column > 15 || row < 0 || row > 15)
        return 0;
    return RoomMap[row * 16 + column];
}

void ClearShotsAndBullets()
{
    for (int s = 0; s < ShotSlots; s++)
        ClearShot(s);
    for (int b = 0; b < BulletSlots; b++)
        ClearBullet(b);
}

// Adds to BreakableLeft without resetting it, so the caller must zero it first. The walk runs down
// and to the right because a big hole is laid back from its bottom-right corner: in another order,
// later blocks would overwrite its pieces.
static void BuildRoomMap()
{
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            int t = RoomBlockType(CurrentMap, RoomX, RoomY, c, r);
            int code = BlockCodeTable[t];
            RoomMap[r * 16 + c] = code;
            if (code >= BlockFire && code <= BlockCracked)
                BreakableLeft++;
            // During a boss fight the outer ring becomes wall, whatever the table holds there.
            if (BossFight == 1 && (r == 0 || r == 15 || c == 0 || c == 15))
                RoomMap[r * 16 + c] = BlockWall;
            // Type 7 at row 10, column 9 lays 16 codes over rows 7-10 and columns 6-9; k = 1, l =
            // 2 puts code 27 at row 9, column 7.
            if (t != 7)
                continue;
            // The hole of room (3, 3) is there only in the final stage.
            if (RoomX == 3 && RoomY == 3 && !TestFlag(FlagItems, ItemFinalStage)) {
                RoomMap[r * 16 + c] = BlockFloor;
                continue;
            }
            // A hole cut by the top or left edge keeps only its pieces
            // inside the room.
            for (int k = 0; k < 4; k++)
                for (int l = 0; l < 4; l++)
                    if (r - k >= 0 && c - l >= 0)
                        RoomMap[(r - k) * 16 + c - l] = HolePattern[k * 4 + l];
        }
}

// RoomCode and the room position must be set before the call, since the checks for taken items and
// guardians read them. A skipped actor leaves its slot empty; the others keep their table slots.
// Slot 0 is the hero's and is not touched by the loop.
void PlaceRoomActors(int d)
{
    EnemiesLeft = 0;
    ClearRoomActors();
    const RoomDescriptor &room = RoomDescriptorAt(d);
    for (int s = 1; s <= 6; s++) {
        const RoomActor &a = room.actors[s - 1];
        int kind = a.kind;
        if (kind == 0)
            continue;
        // An item whose flag is set has been taken already.
        if (kind >= KindMagicMaxItem && kind <= KindMaxHpItem && RoomFlagSet())
            continue;
        if (kind >= KindAbilityItem && kind < KindLevelMapItem && TestFlag(FlagItems, kind - KindAbilityItem))
            continue;
        // The group comes from the offset within the range but the flag from the kind itself, so
        // code that sets these flags has to split the kind the same way.
        if (kind >= KindLevelMapItem && kind <= KindLastLevelItem &&
            TestFlag(FlagLevelMaps + (kind - KindLevelMapItem) / 8, kind % 8))
            continue;
        // These groups count downwards from FlagBossCalls, unlike the level maps and spells.
        if (kind >= KindBossCallItem && kind < KindSpellItem &&
            TestFlag(FlagBossCalls - (kind - KindBossCallItem) / 8, kind % 8))
            continue;
        if (kind >= KindSpellItem && kind <= KindLastItem &&
            TestFlag(FlagSpells + 1 + (kind - KindSpellItem) / 8, kind % 8))
            continue;
        // The guardians and their company come in the final stage, until
        // the guardian's item has been taken.
        if (kind >= KindFirstGuardian && kind <= KindDecoy &&
            (TestFlag(FlagGuardianItems, RoomCode - 68) || !TestFlag(FlagItems, ItemFinalStage)))
            continue;
        ActorKind[s] = kind;
        ActorX[s] = a.x;
        ActorY[s] = a.y;
        ActorZ[s] = 0;
        // This and the facing below take two random draws per placed actor, so adding or removing
        // one shifts every later draw.
        ActorAnim[s] = RandomDraw() % 64;
        ActorVx[s] = 0;
        ActorVy[s] = 0;
        ActorVz[s] = kind == KindLeapGuardian ? -24 : 0;
        ActorDir[s] = RandomDraw() % 4;
        // Only enemy kinds have a row in EnemyKindTable; the test keeps items and other kinds from
        // indexing past it.
        ActorHp[s] = kind < EnemyKinds ? EnemyKindTable[kind][KindHealth] : HpShotProof;
        // Turrets are left out of the count, so EnemiesLeft can be zero with one still standing.
        if (kind < EnemyKinds && kind != KindTurret)
            EnemiesLeft++;
        DrawActorSprites(s);
    }
}

static bool IsWallCode(int code) { return code >= BlockWallsFrom; }

// The four cells of block i (0-255) of layer 0; cell (x, y) of the block.
static void PutBlockCell(int i, int x, int y, int word)
{
    // The room is 32 by 32 cells, two each way per block: block 37 is column 5, row 2, and starts
    // at cell (10, 4).
    PutCell(0, 2 * (i % 16) + x, 2 * (i / 16) + y, word);
}

static void DrawBlock(int i, int floor, bool summoning)
{
    int code = RoomMap[i];
    // The masks keep neighbours within the 256 blocks by wrapping: above the top row lies the
    // bottom row, and left of block 32 lies block 31, the end of the row before.
    int above = RoomMap[(i + 240) & 255];
    int below = RoomMap[(i + 16) & 255];
    int left = RoomMap[(i + 255) & 255];
    int right = RoomMap[(i + 1) & 255];

    // A hidden hole gets the same cells as floor, so nothing on screen gives it away.
    if (code == BlockFloor || code == BlockHiddenHole) {
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 2; x++)
                PutBlockCell(i, x, y, summoning ? CellSummoningFloor : floor);
        // Relies on LoadRoom having zeroed PaintLeft and set RoomCode before drawing.
        if (RoomCode == RoomPaint) {
            PaintMap[i] = 0;
            PaintLeft++;
        }
    } else if (code >= BlockHoleFirst && code <= BlockHoleLast) {
        if (RoomFlagSet())
            FillCells(2, 2 * (i % 16), 2 * (i / 16), 2, 2, CellOpenHole);
        // The tiles are drawn for the hole's top-left quarter. h marks the right half and v the
        // lower one; there the tiles are mirrored and their cells swapped to match. The corner
        // code 28 has m = 0, h = 1, v = 1, so tile 0 lands mirrored both ways in the bottom-right
        // cell.
        int m = code % 4;
        int h = (code - BlockHoleFirst) % 8 >= 4 ? 1 : 0;
        int v = code >= BlockHoleFirst + 8 ? 1 : 0;
        int mirror = (h ? CellMirrorX : 0) + (v ? CellMirrorY : 0);
        PutBlockCell(i, h, v, 4 * m + mirror);
        PutBlockCell(i, 1 - h, v, 4 * m + 1 + mirror);
        PutBlockCell(i, h, 1 - v, 4 * m + 2 + mirror);
        PutBlockCell(i, 1 - h, 1 - v, 4 * m + 3 + mirror);
    } else if (code == BlockChasm) {
        // The edge tiles appear only where the chasm begins, under a block that is not chasm
        // itself.
        PutBlockCell(i, 0, 0, above != BlockChasm ? CellChasmTop : CellChasm);
        PutBlockCell(i, 1, 0, above != BlockChasm ? CellChasmTop + 1 : CellChasm);
        PutBlockCell(i, 0, 1, CellChasm);
        PutBlockCell(i, 1, 1, CellChasm);
    } else if (code >= BlockStillConveyor && code <= BlockConveyorLeft) {
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 2; x++)
                PutBlockCell(i, x, y, 160 + 4 * code + 2 * y + x);
    } else if (code >= BlockFire && code <= BlockSolidLast) {
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 2; x++)
                PutBlockCell(i, x, y, 4256 + 4 * (code - BlockFire) + 2 * y + x);
    } else if (code == BlockFalseWall || code == BlockWall) {
        // A run of walls is drawn as one framed shape: each quarter picks
        // its corner, edge or middle tile from its two outer neighbours.
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 2; x++) {
                // Tiles 1-9 form a 3 by 3 frame, and a starts at the quarter's corner: 1, 3, 7 or
                // 9. A wall beside it moves a one column inwards, a wall above or below one row.
                // The top-left quarter with walls left and above gets 1 + 1 + 3 = 5, the middle.
                int a = 1 + 6 * y + 2 * x;
                if (x == 0 && IsWallCode(left))
                    a += 1;
                if (x == 1 && IsWallCode(right))
                    a -= 1;
                if (y == 0 && IsWallCode(above))
                    a += 3;
                if (y == 1 && IsWallCode(below))
                    a -= 3;
                PutBlockCell(i, x, y, 1168 + a);
            }
    }
}

// The caller sets the map, room position, scroll and BossFight first. The order inside matters:
// codes and counters come before the actors, and the actors and events before the cells are drawn.
void LoadRoom()
{
    int d = (CurrentMap & 1) * 64 + (RoomY & 7) * 8 + (RoomX & 7);

    // Blanked until the last line, so the half-built room is not shown.
    SetDisplayFlags(DisplayBlank);
    FillCells(0, 0, 0, 32, 32, CellBlank);
    FillCells(1, 0, 0, 32, 32, CellBlank);
    HideAllSprites();
    ClearShotsAndBullets();
    BreakableLeft = 0;

    BuildRoomMap();

    PaintLeft = 0;
    const RoomDescriptor &room = RoomDescriptorAt(d);
    RoomCode = room.code;
    EventX = room.eventX;
    EventY = room.eventY;

    PlaceRoomActors(d);

    // Runs before the drawing below, so DrawBlock sees RoomMap as the events leave it.
    if ((RoomCode >= 32 && RoomCode <= 47) || (RoomCode >= 72 && RoomCode <= 75))
        RunBlockEvents();

    // CurrentMap 0 cancels the level term and gives plain CellFloor; on map 1, LevelIndex 2 gives
    // CellFloor + 3.
    int floor = (LevelIndex + 1) * CurrentMap + CellFloor;
    FillCells(2, 0, 0, 32, 32, floor);

    // This fight's room is one tile mirrored into four quarters on every block. RoomMap keeps its
    // codes, so the outer walls still push the hero though they are not drawn.
    if (LevelIndex == 5 && BossFight == 1) {
        for (int i = 0; i < 256; i++) {
            PutBlockCell(i, 0, 0, 301);
            PutBlockCell(i, 1, 0, 301 + CellMirrorX);
            PutBlockCell(i, 0, 1, 301 + CellMirrorY);
            PutBlockCell(i, 1, 1, 301 + CellMirrorX + CellMirrorY);
        }
    } else {
        bool summoning = RoomCode >= RoomSummoning && !TestLevelRoomFlag(RoomX, RoomY) && BossFight == 0;
        for (int i = 0; i < 256; i++)
            DrawBlock(i, floor, summoning);
    }

    SetScroll(0, ScrollX, ScrollY);
    DrawStatusBar();
    SetDisplayFlags(DisplayUnblanked);
}
