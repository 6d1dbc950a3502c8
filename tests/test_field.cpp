// SPDX-License-Identifier: MIT
// Rooms: decoding the block table, building and drawing a room, placing
// its actors, and every class of block event.
#include "fieldfixture.h"

#include "screens/screens.h"

// Builds rooms from small drawings and compares the resulting globals with worked-out values. A
// typical test writes blocks, a room record, actors and progress flags into the fixture tables,
// then calls Enter, which turns them into block codes in RoomMap, cells in Layers and actor slots.
// Because those inputs are read during the build, they must be in place before Enter; a later flag
// change shows up after another Enter, RunBlockEvents or a direct call such as BreakBlock. Code
// and Cell take the column before the row, while Layers is indexed by row first and has two cells
// per block each way.
TEST_F(FieldTest, BlockTypesDecodeLeftmostNibbleFirst)
{
    // World room (3, 3) starts with the words F0F00FFF and F00FFFFF.
    FixtureBlocks[(3 * 2048 + 3 * 256) / 8] = 0xF0F00FFFu;
    // One block takes 4 bits, so a 32-bit word holds 8 and a 16-block row needs two words. A room
    // is 256 blocks and a row of 8 rooms is 2048, which puts room (3, 3) at word (6144 + 768) / 8
    // = 864.
    FixtureBlocks[(3 * 2048 + 3 * 256) / 8 + 1] = 0xF00FFFFFu;
    const int row0[16] = { 15, 0, 15, 0, 0, 15, 15, 15, 15, 0, 0, 15, 15, 15, 15, 15 };
    for (int c = 0; c < 16; c++)
        EXPECT_EQ(RoomBlockType(0, 3, 3, c, 0), row0[c]) << c;
    // This is the last block of the last room of the second map. Two maps of 64 rooms with 256
    // blocks fill 4096 words, so it must land in the lowest nibble of word 4095, giving exactly 9.
    SetFixtureType(1, 7, 7, 15, 15, 9);
    EXPECT_EQ(RoomBlockType(1, 7, 7, 15, 15), 9);
    EXPECT_EQ(FixtureBlocks[4095], 9u);
    // One step outside on either axis must read as type 0 and not as a block of a neighbouring row
    // or room.
    for (int edge : { -1, 16 }) {
        EXPECT_EQ(RoomBlockType(1, 7, 7, edge, 15), 0);
        EXPECT_EQ(RoomBlockType(1, 7, 7, 15, edge), 0);
    }
}

TEST_F(FieldTest, RoomMapCodesFromTypesAndBreakableCount)
{
    // One block of each kind stands in row 0, so column c pairs the c-th character with codes[c]:
    // 'F' in column 1 becomes 32, '#' in column 14 becomes 255.
    DrawFixtureRoom(0, 0, 0, { ".FIWSch^>v<xf~#" });
    Enter(0, 0, 0);
    const int codes[15] = { 0, 32, 33, 34, 35, 38, 37, 8, 9, 10, 11, 12, 254, 15, 255 };
    for (int c = 0; c < 15; c++)
        EXPECT_EQ(Code(c, 0), codes[c]) << c;
    // Six matches the blocks with codes 32 to 38 in the drawing: F, I, W, S, c and h.
    EXPECT_EQ(BreakableLeft, 6);
    EXPECT_EQ(DisplayFlags, DisplayUnblanked);
    EXPECT_EQ(ScrollPairs[0][0], 16);
    EXPECT_EQ(ScrollPairs[0][1], 108);
}

TEST_F(FieldTest, WallsAreFramedWithWrappingNeighbours)
{
    // A lone wall, a 3-wide run, and a wall in row 0 under one in row 15.
    DrawFixtureRoom(0, 0, 0, {
        "....#...........",
        "................",
        "..#.............",
        "................",
        "......###.......",
        "", "", "", "", "", "", "", "", "", "",
        "....#...........",
    });
    // Frame tiles form a 3 x 3 set: 145-147 for the top, 148-150 for the middle, 151-153 for the
    // bottom. Each quarter of a wall picks its tile from its neighbours, so a side touching
    // another wall loses its edge.
    Enter(0, 0, 0);
    auto tile = [](int c, int r, int x, int y) { return Cell(c, r, x, y) & CellTileMask; };
    // Lone wall: the four corners.
    EXPECT_EQ(tile(2, 2, 0, 0), 145);
    EXPECT_EQ(tile(2, 2, 1, 0), 147);
    EXPECT_EQ(tile(2, 2, 0, 1), 151);
    EXPECT_EQ(tile(2, 2, 1, 1), 153);
    // The full cell is 1169, which is tile 145 plus 1024 from the bits above the tile number; the
    // masked comparisons leave those bits out.
    EXPECT_EQ(Cell(2, 2), 1169);
    // Run: the middle block shows the top and bottom edges only.
    EXPECT_EQ(tile(6, 4, 0, 0), 145);
    EXPECT_EQ(tile(6, 4, 1, 0), 146);
    EXPECT_EQ(tile(7, 4, 0, 0), 146);
    EXPECT_EQ(tile(7, 4, 1, 1), 152);
    EXPECT_EQ(tile(8, 4, 1, 0), 147);
    // Row 0 sees row 15 above it, and row 15 sees row 0 below.
    EXPECT_EQ(tile(4, 0, 0, 0), 148);
    // The two walls in column 4 join across the room's edge. The lower left quarter of row 15
    // therefore shows the plain left edge 148, as does the upper left quarter of row 0.
    EXPECT_EQ(tile(4, 15, 0, 1), 148);
    // Row 1 holds no wall, so the lower side of the row 0 wall still ends in corner 151.
    EXPECT_EQ(tile(4, 0, 0, 1), 151);
}

TEST_F(FieldTest, BigHoleMirroredPiecesAndOpenedHole)
{
    DrawFixtureRoom(0, 2, 2, { "", "", "", "", "", "", "", "........o" });
    SetFixtureRoom(0, 2, 2, RoomEntrance + 1);
    Enter(0, 2, 2);
    // The 'o' at (8, 7) marks the bottom right block of a 4 x 4 hole covering columns 5-8 and rows
    // 4-7. Codes start at 16: the low two bits choose the piece, 4 more mirrors it sideways and 8
    // more mirrors it vertically, so the marker itself is 28.
    const int area[4][4] = { { 16, 17, 21, 20 }, { 18, 19, 23, 22 }, { 26, 27, 31, 30 }, { 24, 25, 29, 28 } };
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(Code(5 + c, 4 + r), area[r][c]) << r << "," << c;
    // Top-left piece straight; bottom-right turned by 180 degrees.
    EXPECT_EQ(Cell(5, 4, 0, 0), 0);
    EXPECT_EQ(Cell(5, 4, 1, 0), 1);
    EXPECT_EQ(Cell(5, 4, 0, 1), 2);
    EXPECT_EQ(Cell(5, 4, 1, 1), 3);
    // Mirroring swaps the quarters as well as flipping each tile. Code 28 is piece 0 turned both
    // ways, so tile 0 moves from the top left quarter to the bottom right.
    EXPECT_EQ(Cell(8, 7, 1, 1), 0 + CellMirrorX + CellMirrorY);
    EXPECT_EQ(Cell(8, 7, 0, 0), 3 + CellMirrorX + CellMirrorY);
    EXPECT_EQ(Cell(8, 4, 1, 0), 0 + CellMirrorX);   // code 20
    EXPECT_EQ(Cell(6, 4, 0, 0), 4);                 // code 17
    EXPECT_EQ(Layers[2][8][10], CellFloor);         // closed: floor beneath
    SetWorldRoomFlag(2, 2);
    Enter(0, 2, 2);
    EXPECT_EQ(Layers[2][8][10], 293);
    // The opened area is 8 x 8 cells, rows 8-15 and columns 10-17. This is its last cell, and row
    // 16 just below must stay floor.
    EXPECT_EQ(Layers[2][15][17], 293);
    EXPECT_EQ(Layers[2][16][10], CellFloor);
}

TEST_F(FieldTest, HoleOfRoomThreeThreeWaitsForFinalStage)
{
    for (int map = 0; map < 2; map++)
        DrawFixtureRoom(map, 3, 3, { "", "", "", "", "", "", "", "........o" });
    // The final stage flag is not set yet, so the marker leaves plain floor in both the map and
    // the picture.
    Enter(0, 3, 3);
    EXPECT_EQ(Code(8, 7), 0);
    EXPECT_EQ(Cell(8, 7), CellFloor);
    SetFlag(FlagItems, ItemFinalStage);
    // The second entry uses the other map, so the hole is checked there once the flag is set.
    Enter(1, 3, 3);
    EXPECT_EQ(Code(8, 7), 28);
}

TEST_F(FieldTest, HoleCutByTheRoomEdgeStaysInside)
{
    // Corners in row 0 and column 0: the pieces above and to the left
    // would lie outside the room.
    DrawFixtureRoom(0, 0, 0, { ".o.............o", "", "", "", "", "o" });
    // The three markers are the bottom right corners of holes that do not fit. The one at (1, 0)
    // keeps just its bottom row, the one at (15, 0) fits sideways but loses its upper rows, and
    // the one at (0, 5) keeps its right column.
    Enter(0, 0, 0);
    EXPECT_EQ(Code(1, 0), 28);
    EXPECT_EQ(Code(0, 0), 29);
    EXPECT_EQ(Code(15, 0), 28);
    EXPECT_EQ(Code(12, 0), 24);
    EXPECT_EQ(Code(0, 5), 28);
    EXPECT_EQ(Code(0, 4), 30);
    // Three rows above the corner at (0, 5) is the top right piece, code 20. Its neighbour (1, 2)
    // lies right of the hole and stays floor.
    EXPECT_EQ(Code(0, 2), 20);
    EXPECT_EQ(Code(1, 2), 0);
}

TEST_F(FieldTest, ChasmEdgesConveyorsAndBlocks)
{
    DrawFixtureRoom(0, 0, 0, { "~^>v<", "~FIWS", "ch" });
    Enter(0, 0, 0);
    // With no chasm above, the upper quarters use the edge tiles 4250 and 4251. The lower ones use
    // the plain tiles from 4252 on.
    EXPECT_EQ(Cell(0, 0, 0, 0), 4250);
    EXPECT_EQ(Cell(0, 0, 1, 0), 4251);
    EXPECT_EQ(Cell(0, 0, 0, 1), 4252);
    EXPECT_EQ(Cell(0, 1, 0, 0), 4252);   // the chasm above continues
    EXPECT_EQ(Cell(1, 0), 192);
    // Conveyors take four tiles per direction from 192, in the order ^ > v <. The last quarter of
    // '<' is 192 + 3 * 4 + 3 = 207.
    EXPECT_EQ(Cell(4, 0, 1, 1), 207);
    EXPECT_EQ(Cell(1, 1), 4256);
    EXPECT_EQ(Cell(4, 1, 1, 1), 4256 + 15);
    // Breakable blocks take four tiles per code, counted from code 32 at 4256. Code 38 for 'c'
    // gives 6 * 4 = 24, and 37 for 'h' gives 20.
    EXPECT_EQ(Cell(0, 2), 4256 + 24);
    EXPECT_EQ(Cell(1, 2), 4256 + 20);
}

TEST_F(FieldTest, SummoningFloorAndBossFightRing)
{
    DrawFixtureRoom(1, 5, 6, { "", "", "x" });
    SetFixtureRoom(1, 5, 6, RoomSummoning + 6);
    LevelIndex = 2;
    Enter(1, 5, 6);
    EXPECT_EQ(Cell(3, 3), 4390);
    EXPECT_EQ(Cell(0, 2), 4390);   // hidden holes too
    // The level's own floor, 298, already lies on layer 2 beneath the summoning tiles, and is what
    // the front layer shows once they are gone.
    EXPECT_EQ(Layers[2][0][0], 298);
    BossFight = 1;
    Enter(1, 5, 6);
    EXPECT_EQ(Cell(3, 3), 298);
    // A boss fight closes the room with a ring of walls along all four sides; (1, 1) just inside
    // stays floor.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(Code(i, 0), 255);
        EXPECT_EQ(Code(0, i), 255);
        EXPECT_EQ(Code(15, i), 255);
        EXPECT_EQ(Code(i, 15), 255);
    }
    EXPECT_EQ(Code(1, 1), 0);
    // The corner's neighbours past the edge are the opposite sides of the ring, which are walls
    // too, so no border is drawn.
    EXPECT_EQ(Cell(0, 0) & CellTileMask, 149);   // wrapped ring: all middle
    EXPECT_EQ(Cell(1, 1, 0, 0) & CellTileMask, 298 & CellTileMask);
    BossFight = 0;
    // With the fight over, the room flag alone must keep the summoning floor from coming back.
    SetLevelRoomFlag(5, 6);   // its boss beaten
    Enter(1, 5, 6);
    EXPECT_EQ(Cell(3, 3), 298);
}

TEST_F(FieldTest, LevelSixBossFightRollsOnePattern)
{
    DrawFixtureRoom(1, 5, 6, { "#~^" });
    LevelIndex = 5;
    BossFight = 1;
    Enter(1, 5, 6);
    // Indexes 0-2 are the squares where the drawing has a wall, a chasm and a conveyor; 100 is (4,
    // 6) and 255 is the last corner. All must show tile 301, mirrored per quarter, whatever block
    // is there.
    for (int i : { 0, 1, 2, 100, 255 }) {
        EXPECT_EQ(Cell(i % 16, i / 16, 0, 0), 301);
        EXPECT_EQ(Cell(i % 16, i / 16, 1, 0), 301 + CellMirrorX);
        EXPECT_EQ(Cell(i % 16, i / 16, 0, 1), 301 + CellMirrorY);
        EXPECT_EQ(Cell(i % 16, i / 16, 1, 1), 301 + CellMirrorX + CellMirrorY);
    }
    EXPECT_EQ(Layers[2][5][5], 301);
}

TEST_F(FieldTest, PlaceRoomActorsLeavesOutWhatWasTaken)
{
    struct Case {
        int kind, flagByte, flagBit;   // flag that leaves the actor out; -1 none
        int code;                      // room code
    };
    // Spell flags are packed eight to a byte: spell 8 is byte 1 bit 0, and spell 23 is byte 2 bit
    // 7. For the guardian, 'H' is 72, so its bit is 72 - 68 = 4.
    const Case cases[] = {
        { KindMagicMaxItem, FlagWorldRooms, 4, 0 },   // item of the room: the room flag (room (4, 0))
        { KindMaxHpItem, FlagWorldRooms, 4, 0 },
        { KindAbilityItem, FlagItems, ItemWing, 0 },
        { KindAbilityItem + ItemAllSpells, FlagItems, ItemAllSpells, 0 },
        { KindLevelMapItem + 2, FlagLevelMaps, 2, 0 },
        { KindBossRefillItem + 7, FlagBossRefills, 7, 0 },
        { KindBossCallItem, FlagBossCalls, 0, 0 },
        { KindGateItem + 7, FlagGates, 7, 0 },
        { SpellItemKind(8), FlagSpells + 1, 0, 0 },
        { SpellItemKind(23), FlagSpells + 2, 7, 0 },
        { KindRainGuardian, FlagGuardianItems, 4, 'H' },  // guardians: own flag 21.(code - 68)
    };
    for (const Case &c : cases) {
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
        SetFlag(FlagItems, ItemFinalStage);   // guardians need the final stage
        std::memset(FixtureRooms, 0, sizeof FixtureRooms);
        SetFixtureRoom(0, 4, 0, c.code);
        SetFixtureActor(0, 4, 0, 2, c.kind, 40, 50);
        // Each case enters twice, first with its flag clear to prove the actor does come, then
        // with the flag set. Without the first entry, an actor that never appeared would pass.
        Enter(0, 4, 0);
        EXPECT_EQ(ActorKind[2], c.kind) << c.kind;
        SetFlag(c.flagByte, c.flagBit);
        Enter(0, 4, 0);
        EXPECT_EQ(ActorKind[2], KindEmpty) << c.kind;
    }
    // Guardians stay away before the final stage; 72-79 always come.
    std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    // Flags were just wiped, so the guardian in slot 1 must be left out while kind 75 in slot 3 is
    // placed.
    SetFixtureRoom(0, 4, 0, 'I');
    SetFixtureActor(0, 4, 0, 1, KindSummonGuardian, 120, 120);
    SetFixtureActor(0, 4, 0, 3, 75, 10, 10);
    SetFixtureActor(0, 4, 0, 2, 0, 0, 0);
    Enter(0, 4, 0);
    EXPECT_EQ(ActorKind[1], KindEmpty);
    EXPECT_EQ(ActorKind[3], 75);
    // Room code 0 would give bit -68, outside any byte. It must not keep the guardian away.
    SetFixtureRoom(0, 4, 0, 0);   // bit 21.(-68) counts as clear
    SetFlag(FlagItems, ItemFinalStage);
    Enter(0, 4, 0);
    EXPECT_EQ(ActorKind[1], KindSummonGuardian);
}

TEST_F(FieldTest, PlacedActorsAndEnemyCount)
{
    SetFixtureRoom(0, 1, 7, 0, 120, 128);
    SetFixtureActor(0, 1, 7, 1, KindChaser, 56, 56);
    SetFixtureActor(0, 1, 7, 2, KindTurret, 184, 184);
    SetFixtureActor(0, 1, 7, 3, KindLeapGuardian, 56, 184);
    SetFixtureActor(0, 1, 7, 6, KindMagicPointItem, 184, 56);
    SetFlag(FlagItems, ItemFinalStage);
    Enter(0, 1, 7);
    EXPECT_EQ(EventX, 120);
    EXPECT_EQ(EventY, 128);
    // The chaser in slot 1 and the guardian in slot 3 make up the two.
    EXPECT_EQ(EnemiesLeft, 2);   // the turret does not count, items neither
    EXPECT_EQ(ActorHp[1], 3);
    EXPECT_EQ(ActorHp[2], 8);
    EXPECT_EQ(ActorHp[6], HpShotProof);
    EXPECT_EQ(ActorVz[3], -24);
    EXPECT_EQ(ActorX[2], 184);
    EXPECT_EQ(ActorY[2], 184);
    // Direction and animation start are checked by range alone, in the empty slots 4 and 5 as
    // well.
    for (int s = 1; s <= 6; s++) {
        EXPECT_LT(ActorDir[s], 4);
        EXPECT_LT(ActorAnim[s], 64);
    }
    EXPECT_EQ(ActorKind[4], KindEmpty);
    EXPECT_EQ(ActorKind[7], KindEmpty);
    EXPECT_EQ(ActorHp[8], HpUntouchable);
    // Placed actors are drawn at once: body and shadow.
    EXPECT_NE(Sprites[SlotBodySprite(1)][SpriteWord], CellBlank);
    EXPECT_EQ(Sprites[SlotShadowSprite(1)][SpriteWord], 61);
}

// --- block events -------------------------------------------------------

TEST_F(FieldTest, ClearedGateRoomsOpenTheirPassages)
{
    // ' ' and '!': 2 x 4 passage at columns 7-8, rows 10-13.
    for (int code : { ' ', '!' }) {
        DrawFixtureRoom(0, 5, 1, { "", "", "", "", "", "", "", "", "", "",
                                   "################", "################",
                                   "################", "################" });
        SetFixtureRoom(0, 5, 1, code);
        Enter(0, 5, 1);
        // The flag is still clear, so the passage must be solid; this shows that the flag, and not
        // the drawing, opens it.
        EXPECT_EQ(Code(7, 10), 255);
        SetWorldRoomFlag(5, 1);
        Enter(0, 5, 1);
        for (int r = 10; r <= 13; r++) {
            EXPECT_EQ(Code(6, r), 255);
            EXPECT_EQ(Code(7, r), 0);
            EXPECT_EQ(Code(8, r), 0);
            EXPECT_EQ(Code(9, r), 255);
        }
        EXPECT_EQ(Cell(7, 10), CellFloor);   // built open: drawn as floor
        // The passage is already open in RoomMap, but running the events on a shown room draws the
        // cleared-block tile 158 over the plain floor.
        RunBlockEvents();
        EXPECT_EQ(Cell(7, 10), 158);   // opened while shown: the cleared block
        EXPECT_EQ(Sprites[MaxHpSprite][SpriteWord], 8254);   // the status bar keeps its mark
        // Both codes use room (5, 1), so the flag has to go before '!' can be seen closed.
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    }
}

TEST_F(FieldTest, DollarRoomOpensSquareAndRemovesConveyors)
{
    DrawFixtureRoom(1, 0, 3, { "", "##", "##", "", "...>>", "....<", "", "", "", "", "", "", "", "", "^" });
    // For this code the event position counts blocks, not pixels: (0, 1) opens the square of
    // columns 0-1 and rows 1-2.
    SetFixtureRoom(1, 0, 3, '$', 0, 1);
    Enter(1, 0, 3);
    EXPECT_EQ(Code(0, 1), 255);
    EXPECT_EQ(Code(3, 4), 9);
    SetLevelRoomFlag(0, 3);
    Enter(1, 0, 3);
    EXPECT_EQ(Code(0, 1), 0);
    EXPECT_EQ(Code(1, 2), 0);
    for (int i = 0; i < 256; i++)
        EXPECT_FALSE(RoomMap[i] >= BlockStillConveyor && RoomMap[i] <= BlockConveyorLeft) << i;
    // Removing conveyors moves the event position along, so it no longer holds the room's (0, 1)
    // afterwards. The '^' in row 14 is the last one found.
    EXPECT_EQ(EventX, 0);    // the last conveyor's square
    EXPECT_EQ(EventY, 14);
}

TEST_F(FieldTest, PercentRoomOpensTwoByFour)
{
    DrawFixtureRoom(1, 0, 2, { "################", "################", "################",
                               "################", "################", "################" });
    SetFixtureRoom(1, 0, 2, '%', 14, 1);
    SetLevelRoomFlag(0, 2);
    Enter(1, 0, 2);
    // The event at (14, 1) opens columns 14-15 and rows 1-4. Column 13 and rows 0 and 5 are
    // included to catch an opening that is too large.
    for (int r = 0; r < 6; r++)
        for (int c = 13; c < 16; c++)
            EXPECT_EQ(Code(c, r), (c >= 14 && r >= 1 && r <= 4) ? 0 : 255) << c << "," << r;
}

TEST_F(FieldTest, ItemRoomsPutTheirItemWhenCleared)
{
    struct Case {
        int code, item;
        int blockSpell;   // the spell whose flag withholds the item, or -1
    };
    const Case cases[] = {
        { '0', KindMagicPointItem + 1, -1 }, { '9', KindAbilityItem + ItemArmour, -1 },
        { '6', KindBossCallItem + 4, -1 }, { '7', SpellItemKind(22), 22 },
        { ';', KindMagicMaxItem, -1 }, { '>', KindMagicMaxItem + 3, -1 }, { '?', KindMaxHpItem, -1 },
        { '@', SpellItemKind(20), 20 }, { RoomPaint, KindAbilityItem + ItemWorldMap, -1 },
        { ':', KindMagicMaxItem + 1, -1 },
    };
    for (const Case &c : cases) {
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
        // Here the event position is in pixels and becomes the position of the item in actor slot
        // 6.
        SetFixtureRoom(0, 2, 0, c.code, 60, 70);
        Enter(0, 2, 0);
        EXPECT_EQ(ActorKind[6], KindEmpty) << c.code;   // not evaluated on entry
        SetWorldRoomFlag(2, 0);
        RunBlockEvents();
        EXPECT_EQ(ActorKind[6], c.item) << c.code;
        EXPECT_EQ(ActorX[6], 60);
        EXPECT_EQ(ActorY[6], 70);
        EXPECT_EQ(ActorHp[6], HpShotProof);
        if (c.blockSpell >= 0) {
            // Entering again empties slot 6 of the item just placed. The room stays cleared, so
            // the spell flag is what withholds the item this time.
            Enter(0, 2, 0);
            SetSpellFlag(c.blockSpell);
            RunBlockEvents();
            EXPECT_EQ(ActorKind[6], KindEmpty) << c.code;
        }
    }
    // The room flag for (2, 0) is still set from the loop's last case, which also used ':'. That
    // case gave a magic maximum item; with ClearedOnce set, the same code gives the all-spells
    // item.
    ClearedOnce = 1;
    SetFixtureRoom(0, 2, 0, ':', 60, 70);
    Enter(0, 2, 0);
    RunBlockEvents();
    EXPECT_EQ(ActorKind[6], KindAbilityItem + ItemAllSpells);
}

TEST_F(FieldTest, GatesFollowOtherRoomsFlags)
{
    struct Gate {
        int code, roomX, roomY, x, y;   // the level room whose flag opens the square at (x, y)
    };
    // One code can have several gates, each tied to its own room: ')' opens three different
    // squares for rooms (7, 4), (7, 5) and (5, 4).
    const Gate gates[] = {
        { ')', 7, 4, 5, 13 }, { ')', 7, 5, 9, 13 }, { ')', 5, 4, 7, 8 },
        { '*', 5, 3, 4, 7 },  { '*', 7, 4, 7, 7 },  { '*', 7, 5, 10, 7 },
        { '+', 5, 4, 1, 1 },  { '-', 1, 3, 8, 13 },
    };
    DrawFixtureRoom(1, 6, 3, { "################", "################", "################",
                               "################", "################", "################",
                               "################", "################", "################",
                               "################", "################", "################",
                               "################", "################", "################",
                               "################" });
    for (const Gate &g : gates) {
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
        SetFixtureRoom(1, 6, 3, g.code);
        Enter(1, 6, 3);
        int open = 0;
        // The room is drawn solid, so any floor found before the flag is set would be a gate
        // opened too early.
        for (int i = 0; i < 256; i++)
            open += RoomMap[i] == BlockFloor;
        EXPECT_EQ(open, 0) << (char)g.code;
        SetLevelRoomFlag(g.roomX, g.roomY);
        Enter(1, 6, 3);
        // Checking all 256 blocks also proves that the other gates sharing this code stay shut.
        for (int i = 0; i < 256; i++) {
            int c = i % 16, r = i / 16;
            bool inside = c >= g.x && c <= g.x + 1 && r >= g.y && r <= g.y + 1;
            EXPECT_EQ(RoomMap[i], inside ? 0 : 255) << (char)g.code << " " << c << "," << r;
        }
    }
}

TEST_F(FieldTest, CommaRoomWallClosesUntilFlag)
{
    SetFixtureRoom(1, 4, 3, ',');
    // This event works the other way round from the gates: nothing is drawn here, and a clear flag
    // adds the wall in row 12, columns 4-11. Setting the flag of level room (1, 0) leaves it out.
    Enter(1, 4, 3);
    for (int c = 0; c < 16; c++)
        EXPECT_EQ(Code(c, 12), (c >= 4 && c <= 11) ? 255 : 0) << c;
    EXPECT_EQ(Cell(4, 12), 1168 + 1);   // built closed: framed like any wall
    EXPECT_EQ(Cell(5, 12), 1168 + 2);
    SetLevelRoomFlag(1, 0);
    Enter(1, 4, 3);
    EXPECT_EQ(Code(4, 12), 0);
}

TEST_F(FieldTest, BreakingBlocksCountsAndRewardsRoomAt)
{
    DrawFixtureRoom(1, 0, 0, { "", "..cc" });
    SetFixtureRoom(1, 0, 0, '@', 100, 90);
    Enter(1, 0, 0);
    ASSERT_EQ(BreakableLeft, 2);
    BreakBlock(2, 1);
    EXPECT_EQ(Code(2, 1), 0);
    EXPECT_EQ(Cell(2, 1, 1, 1), 158);
    EXPECT_EQ(BurstStep, 1);
    // The burst starts 4 pixels inside the block at (2, 1): 2 * 16 + 4 = 36 and 1 * 16 + 4 = 20.
    EXPECT_EQ(BurstX, 36);
    EXPECT_EQ(BurstY, 20);
    EXPECT_EQ(ActorKind[6], KindEmpty);
    // Breaking the last block brings the count to zero, which sets the room's flag and puts the
    // item down at once, without RunBlockEvents.
    BreakBlock(3, 1);
    EXPECT_EQ(BreakableLeft, 0);
    EXPECT_TRUE(TestLevelRoomFlag(0, 0));
    EXPECT_EQ(ActorKind[6], SpellItemKind(20));
    EXPECT_EQ(ActorX[6], 100);
    // Item taken: breaking again gives none.
    SetSpellFlag(20);
    Enter(1, 0, 0);
    BreakBlock(2, 1);
    BreakBlock(3, 1);
    EXPECT_EQ(ActorKind[6], KindEmpty);
}

TEST_F(FieldTest, BlockOperationsStayInsideTheRoom)
{
    Enter(0, 0, 0);
    // A zeroed layer makes any stray write visible, since neither a cleared block nor a wall draws
    // cell 0.
    std::memset(Layers[0], 0, sizeof Layers[0]);
    // -1 and 16 are the nearest misses: in a flat 16-wide map, column 16 of row 3 would be column
    // 0 of row 4. The larger values reach far outside the arrays.
    for (int v : { -1, 16, 1000, -1000 }) {
        ClearBlock(v, 3);
        ClearBlock(3, v);
        SetWallBlock(v, 3);
        SetWallBlock(3, v);
    }
    for (int r = 0; r < 32; r++)
        for (int c = 0; c < 32; c++)
            EXPECT_EQ(Layers[0][r][c], 0);
    // The 2 x 2 square at (15, 15) has one block inside the room. The other three must not wrap
    // round to the top or left.
    EventX = 15;
    EventY = 15;
    OpenBlockSquare();
    EXPECT_EQ(Cell(15, 15), 158);
    EXPECT_EQ(Layers[0][0][0], 0);
    // A gate room with its event at the edge: the part inside opens, and
    // nothing outside it wraps into another row or column.
    DrawFixtureRoom(0, 1, 0, { "################", "################", "################",
                               "################", "################", "################",
                               "################", "################", "################",
                               "################", "################", "################",
                               "################", "################", "################",
                               "################" });
    // The opening would span columns 15-16 and rows 14-17, so just (15, 14) and (15, 15) may
    // become floor.
    SetFixtureRoom(0, 1, 0, '%', 15, 14);
    SetWorldRoomFlag(1, 0);
    Enter(0, 1, 0);
    for (int i = 0; i < 256; i++) {
        int c = i % 16, r = i / 16;
        EXPECT_EQ(RoomMap[i], c == 15 && r >= 14 ? 0 : 255) << c << "," << r;
    }
}

TEST_F(FieldTest, OpenRoomGateAndStartBossFight)
{
    DrawFixtureRoom(0, 4, 2, { "", "", "", "", "", "", "", "........o" });
    SetFixtureRoom(0, 4, 2, RoomEntrance + 1);
    Enter(0, 4, 2);
    int before = PresentCounter;
    OpenRoomGate();
    // OpenRoomGate does not return until 60 frames have been presented, so callers are held up for
    // that long.
    EXPECT_EQ(PresentCounter - before, 60);
    EXPECT_TRUE(TestWorldRoomFlag(4, 2));
    // This cell belongs to block (8, 7) of the hole. It changes without another Enter, so the gate
    // opens in the room as shown.
    EXPECT_EQ(Layers[2][14][16], 293);

    SetFixtureRoom(1, 1, 6, RoomSummoning + 1);
    LevelIndex = 0;
    Enter(1, 1, 6);
    PlayerHp = 5;
    MagicPoints[2] = 0;
    MagicPointsMax[2] = 3;
    // The refill flag for level 0 is clear, so health must stay at 5 while the fight starts and
    // the walls close.
    StartBossFight();
    EXPECT_EQ(BossFight, 1);
    EXPECT_EQ(PlayerHp, 5);
    EXPECT_EQ(Code(0, 0), 255);
    EXPECT_EQ(Cell(5, 5), CellFloor + 1);   // level 1's floor
    BossFight = 0;
    // The bit is the level's index. With it set, starting the fight fills health to 32 and raises
    // each checked magic value from 0 to its maximum of 3.
    SetFlag(FlagBossRefills, 0);
    StartBossFight();
    EXPECT_EQ(PlayerHp, 32);
    EXPECT_EQ(MagicPoints[2], 3);
    BossFight = 0;
}
