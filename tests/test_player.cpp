// SPDX-License-Identifier: MIT
// The hero's step: walking and facing, the pushes of blocks, jumps, the
// chasm fall, room edges, the secret room, the paint room, room '/', and
// the holes into and out of levels.
#include "fieldfixture.h"

#include "screens/screens.h"
#include "testutil.h"

// One UpdatePlayer call per row, in a plain room. Facing counts clockwise in eighths from 0 for
// up, so 2 is right, 4 is down and 6 is left.
TEST_F(FieldTest, WalkingAndFacing)
{
    struct Case {
        int buttons, dx, dy, facing;
    };
    // Facing is not derived from the movement. With up, left and right held he moves up and right
    // (1, -1) yet faces up-left (7), and with down, left and right he moves down and right but
    // faces straight down (4).
    const Case cases[] = {
        { ButtonRight, 1, 0, 2 },
        { ButtonLeft, -1, 0, 6 },
        { ButtonRight | ButtonLeft, 1, 0, 2 },             // right beats left
        { ButtonUp, 0, -1, 0 },
        { ButtonDown, 0, 1, 4 },
        { ButtonUp | ButtonRight, 1, -1, 1 },
        { ButtonUp | ButtonLeft, -1, -1, 7 },
        { ButtonDown | ButtonRight, 1, 1, 3 },
        { ButtonDown | ButtonLeft, -1, 1, 5 },
        { ButtonUp | ButtonLeft | ButtonRight, 1, -1, 7 },
        { ButtonDown | ButtonLeft | ButtonRight, 1, 1, 4 },
        { ButtonUp | ButtonDown, 0, -1, 0 },
        { 0, 0, 0, 5 },                                     // facing stays
        { ButtonRight | 64, 0, 0, 5 },                      // MAGIC: no walk, no turn
    };
    Enter(0, 0, 0);
    for (const Case &c : cases) {
        ActorX[0] = 112;
        ActorY[0] = 120;
        // Each row starts from 5, so a row that expects another facing proves a turn, and the last
        // two rows prove that none took place.
        ActorDir[0] = 5;
        PrevButtons = 0;
        UpdatePlayer(c.buttons);
        EXPECT_EQ(ActorX[0], 112 + c.dx) << c.buttons;
        EXPECT_EQ(ActorY[0], 120 + c.dy) << c.buttons;
        EXPECT_EQ(ActorDir[0], c.facing) << c.buttons;
    }
    // The walk counter runs while any button is held.
    ActorAnim[0] = 15;
    // 16 is none of the four directions, yet it runs the counter, which wraps from 15 to 0. The
    // call without buttons then has to leave it at 0, where a running counter would show 1.
    UpdatePlayer(16);
    EXPECT_EQ(ActorAnim[0], 0);
    UpdatePlayer(0);
    EXPECT_EQ(ActorAnim[0], 0);
}

TEST_F(FieldTest, MagicHeldStillRidesConveyors)
{
    // The belt fills rows 7 and 8, y 112 to 143, which is where Enter puts the hero (112, 120).
    DrawFixtureRoom(0, 0, 0, { "", "", "", "", "", "", "", ">>>>>>>>>>>>>>>>", ">>>>>>>>>>>>>>>>" });
    Enter(0, 0, 0);
    // Three frames at two pixels each carry him from 112 to 118. The held left button neither
    // slows him nor turns him, because MAGIC is held with it.
    Step(64 | ButtonLeft, 3);
    EXPECT_EQ(ActorX[0], 118);
    EXPECT_EQ(ActorDir[0], 2);
}

TEST_F(FieldTest, ConveyorsMoveTwoPixelsAtMost)
{
    struct Case {
        char ch;
        int dx, dy;
    };
    for (Case c : { Case{ '>', 2, 0 }, Case{ '<', -2, 0 }, Case{ '^', 0, -2 }, Case{ 'v', 0, 2 } }) {
        // Wipes the belt of the previous direction, so each case starts from blank blocks.
        std::memset(FixtureBlocks, 0, sizeof FixtureBlocks);
        std::string row(16, c.ch);
        // Four rows of belt, y 96 to 159, keep the hero on it when it carries him up or down.
        DrawFixtureRoom(0, 0, 0, { "", "", "", "", "", "", row.c_str(), row.c_str(), row.c_str(), row.c_str() });
        Enter(0, 0, 0);
        ActorX[0] = 112;
        ActorY[0] = 120;
        Step(0);
        EXPECT_EQ(ActorX[0], 112 + c.dx) << c.ch;
        EXPECT_EQ(ActorY[0], 120 + c.dy) << c.ch;
        Step(ButtonRight | ButtonDown);   // walking adds but the limit holds
        // Counted from the position after the first step. On the right-hand belt, walking would
        // make it three pixels, but 114 may become 116 at most.
        EXPECT_LE(ActorX[0] - 112 - c.dx, 2);
    }
}

TEST_F(FieldTest, WallTrembleOverThreeFrames)
{
    // Wall in column 10 (x 160-175); the body's right edge is x + 20.
    DrawFixtureRoom(0, 0, 0, { "..........#", "..........#", "..........#", "..........#",
                               "..........#", "..........#", "..........#", "..........#",
                               "..........#", "..........#", "..........#", "..........#" });
    Enter(0, 0, 0);
    // 139 + 20 = 159, the last pixel before the wall.
    ActorX[0] = 139;
    int seen[9];
    for (int i = 0; i < 9; i++) {
        Step(ButtonRight);
        seen[i] = ActorX[0];
    }
    // The first step puts his edge on pixel 160, inside the wall. The next one ends two pixels
    // back at 138 although right is still held, and two free steps bring him to 140 again, so the
    // pattern repeats every three frames.
    const int expect[9] = { 140, 138, 139, 140, 138, 139, 140, 138, 139 };
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(seen[i], expect[i]) << i;
    // The false wall lets him through.
    std::memset(FixtureBlocks, 0, sizeof FixtureBlocks);
    DrawFixtureRoom(0, 0, 0, { "", "", "", "", "", "", "", "..........f", "..........f" });
    Enter(0, 0, 0);
    ActorX[0] = 139;
    // Ten steps of one pixel, 139 to 149, with no push back even though his right edge is now well
    // past 160.
    Step(ButtonRight, 10);
    EXPECT_EQ(ActorX[0], 149);
}

TEST_F(FieldTest, ChasmPushesOutOnTheGround)
{
    // Chasm in column 10; the two right probe points are in it.
    DrawFixtureRoom(0, 0, 0, { "", "", "", "", "", "", "", "..........~", "..........~" });
    Enter(0, 0, 0);
    ActorX[0] = 141;
    // Each probe point in the chasm pushes one pixel, so the two of them take him from 141 to 139
    // without any button.
    Step(0);
    EXPECT_EQ(ActorX[0], 139);
    Step(ButtonRight);
    EXPECT_EQ(ActorX[0], 140);
    Step(ButtonRight);   // walking back in: +1, and -1 for each point in it
    EXPECT_EQ(ActorX[0], 139);
    // On the ground the chasm only pushes. The damage belongs to landing in it from a jump.
    EXPECT_EQ(PlayerHp, 32);
}

// Follows one whole jump. Height changes by the vertical speed, and the speed grows by one, on
// every second frame only: -1 - 7 = -8, then -8 - 6 = -14, up to the top at -29 and down again to
// the ground at 0.
TEST_F(FieldTest, JumpArcAndLanding)
{
    Enter(0, 0, 0);
    Step(32);   // take-off on an odd frame: no gravity yet
    EXPECT_EQ(ActorZ[0], -1);
    EXPECT_EQ(ActorVz[0], -7);
    // Take-off stores the position that a fall into a chasm later brings him back to.
    EXPECT_EQ(ReturnX, 112);
    EXPECT_EQ(ReturnY, 120);
    const int heights[16] = { -8, -14, -19, -23, -26, -28, -29, -29, -28, -26, -23, -19, -14, -8, -1, 0 };
    int frames = 1, n = 0;
    while (ActorZ[0] < 0 && frames < 100) {
        // Read before Step, since the phase that decides about gravity is the one the frame starts
        // with.
        bool gravity = FramePhase2 == 0;
        Step(32);   // held, not newly pressed: no new jump
        frames++;
        if (gravity) {
            // An ASSERT, so that a jump that lasts too long ends the test before heights is read
            // past its end.
            ASSERT_LT(n, 16);
            EXPECT_EQ(ActorZ[0], heights[n]) << n;
            n++;
        }
    }
    EXPECT_EQ(n, 16);
    // The take-off frame has no gravity, then every second frame does: 16 gravity frames end on
    // frame 32.
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(AirJumpReady, 1);
}

TEST_F(FieldTest, SecondJumpNeedsItsItemAFallAndOneUse)
{
    // Negative values of pressAfter stand for a condition to wait for, as a real frame count is
    // never negative.
    const int FirstAtTwo = -1, FrameBefore = -2;
    struct Case {
        bool item;
        int pressAfter;   // frames after take-off, or the frame the fall speed first is 2, or the one before
        bool works;
    };
    const Case cases[] = {
        { false, 20, false },   // no item
        { true, 6, false },     // still rising
        { true, 20, true },
        { true, FirstAtTwo, true },
        { true, FrameBefore, false },   // a fall speed of 1: gravity makes it 2 only after the test
    };
    for (const Case &c : cases) {
        // Clears the item that an earlier row may have given.
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
        if (c.item)
            SetFlag(FlagItems, ItemSecondJump);
        Enter(0, 0, 0);
        ActorZ[0] = 0;
        Step(0);
        Step(32);
        if (c.pressAfter >= 0)
            Step(0, c.pressAfter);
        else
            while (c.pressAfter == FirstAtTwo ? ActorVz[0] < 2 : !(ActorVz[0] == 1 && FramePhase2 == 0))
                Step(0);
        // Kept from before the press, because a second jump overwrites the speed.
        int vz = ActorVz[0];
        // A marker value: a second jump restarts the burst at 1, while a refused one has to leave
        // the 8 alone.
        BurstStep = 8;
        UpdatePlayer(32);
        PrevButtons = 0;
        if (c.works) {
            EXPECT_GE(vz, 2);
            // The second jump turns the fall round. A fall speed of 2 must become -1 or less,
            // which leaves room for one unit of gravity in the same call.
            EXPECT_LE(ActorVz[0], -vz + 1);
            EXPECT_EQ(AirJumpReady, 0);
            EXPECT_EQ(BurstStep, 1);
            EXPECT_EQ(BurstX, ActorX[0] + 12);
            // No second use before landing.
            Step(0, 14);
            // He must still be in the air, or the next press would be an ordinary jump from the
            // ground and prove nothing.
            ASSERT_LT(ActorZ[0], 0);
            int v = ActorVz[0];
            Step(32);
            // A third jump would throw the speed back to a negative value. Without one it can only
            // stay or grow.
            EXPECT_GE(ActorVz[0], v);
        } else {
            EXPECT_EQ(BurstStep, 8);
            EXPECT_EQ(AirJumpReady, 1);
        }
        AdvanceFrameCounter();
        Step(0, 80);
        EXPECT_EQ(ActorZ[0], 0);
    }
}

TEST_F(FieldTest, FallIntoChasmReturnsToTakeOff)
{
    // A 4 x 4 chasm right of the take-off point.
    DrawFixtureRoom(0, 0, 0, { "", "", "", "", "", "", "", "........~~~~", "........~~~~", "........~~~~",
                               "........~~~~" });
    Enter(0, 0, 0);
    // His right edge is at 110, clear of the chasm that starts at x 128.
    ActorX[0] = 90;
    ActorY[0] = 116;
    Step(32);
    ActorX[0] = 130;   // carried over the chasm in the air
    int before = PresentCounter;
    // The bound of 40 exceeds the 32 frames of a full jump and stops the loop if he never lands.
    for (int i = 0; i < 40 && ActorZ[0] < 0; i++)
        Step(0);
    // Steps in the air add nothing to this counter. The 20 presented frames come from the fall
    // itself.
    EXPECT_EQ(PresentCounter - before, 20);
    EXPECT_EQ(PlayerHp, 28);
    EXPECT_EQ(ActorHurt[0], 150);
    EXPECT_EQ(ActorX[0], 90);
    EXPECT_EQ(ActorY[0], 116);

    // Landing with a point still on floor is no fall.
    Step(32);
    // The right probe points are over the chasm at x 128 and beyond, the left ones still over
    // floor. A fall needs all of them over the chasm.
    ActorX[0] = 114;
    for (int i = 0; i < 40 && ActorZ[0] < 0; i++)
        Step(0);
    EXPECT_EQ(PlayerHp, 28);
}

TEST_F(FieldTest, FallReturnsToTheTakeOffRoom)
{
    DrawFixtureRoom(0, 5, 2, { "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~",
                               "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~",
                               "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~" });
    Enter(0, 4, 2);
    ActorX[0] = 100;
    ActorY[0] = 100;
    Step(32);
    // Some other step (a knock-back, a spell) changed the room meanwhile.
    RoomX = 5;
    // Brings in the blocks of room 5, all chasm, so the landing has no floor under it.
    LoadRoom();
    for (int i = 0; i < 40 && ActorZ[0] < 0; i++)
        Step(0);
    EXPECT_EQ(RoomX, 4);
    EXPECT_EQ(ActorX[0], 100);
    // The take-off room's blocks must be loaded again too, not just its number: (5, 5) was chasm
    // in the room he fell in.
    EXPECT_EQ(Code(5, 5), 0);
}

TEST_F(FieldTest, EdgesCrossIntoNeighboursAndWrap)
{
    struct Case {
        int x, y, buttons;
        int roomX, roomY;     // start room
        int endX, endY, newRoomX, newRoomY, scrollX, scrollY;
    };
    // He crosses once the step takes him to x 223, x 1, y 231 or y -1. The map is 8 by 8 rooms and
    // wraps, so right from room 7 is room 0. The scroll jumps only on the axis crossed, and the
    // other keeps its 10 or 50.
    const Case cases[] = {
        { 222, 100, ButtonRight, 2, 3, 4, 100, 3, 3, 4, 50 },
        { 222, 100, ButtonRight, 7, 3, 4, 100, 0, 3, 4, 50 },
        { 2, 100, ButtonLeft, 2, 3, 220, 100, 1, 3, 28, 50 },
        { 2, 100, ButtonLeft, 0, 3, 220, 100, 7, 3, 28, 50 },
        { 100, 230, ButtonDown, 2, 7, 100, 6, 2, 0, 10, 4 },
        { 100, 0, ButtonUp, 2, 0, 100, 226, 2, 7, 10, 108 },
        { 100, 0, ButtonUp, 2, 5, 100, 226, 2, 4, 10, 108 },
    };
    for (const Case &c : cases) {
        CurrentMap = 1;
        Enter(1, c.roomX, c.roomY);
        ScrollX = 10;
        ScrollY = 50;
        ActorX[0] = c.x;
        ActorY[0] = c.y;
        PrevButtons = 0;
        UpdatePlayer(c.buttons);
        EXPECT_EQ(ActorX[0], c.endX) << c.x << "," << c.y;
        EXPECT_EQ(ActorY[0], c.endY) << c.x << "," << c.y;
        EXPECT_EQ(RoomX, c.newRoomX) << c.x << "," << c.y;
        EXPECT_EQ(RoomY, c.newRoomY) << c.x << "," << c.y;
        EXPECT_EQ(CurrentMap, 1);
        EXPECT_EQ(ScrollX, c.scrollX) << c.x;
        EXPECT_EQ(ScrollY, c.scrollY) << c.y;
    }
}

TEST_F(FieldTest, EdgesHoldTheHeroInTheAir)
{
    struct Case {
        int x, y, buttons, endX, endY;
    };
    // The same positions and buttons that change the room on the ground. In the air the step is
    // refused instead, so he stays at 222 and not at 223.
    const Case cases[] = {
        { 222, 100, ButtonRight, 222, 100 },
        { 2, 100, ButtonLeft, 2, 100 },
        { 100, 230, ButtonDown, 100, 230 },
        { 100, 0, ButtonUp, 100, 0 },
    };
    for (const Case &c : cases) {
        Enter(0, 2, 2);
        ActorX[0] = c.x;
        ActorY[0] = c.y;
        ActorZ[0] = -10;
        ActorVz[0] = -3;
        UpdatePlayer(c.buttons);
        EXPECT_EQ(ActorX[0], c.endX);
        EXPECT_EQ(ActorY[0], c.endY);
        EXPECT_EQ(RoomX, 2);
        EXPECT_EQ(RoomY, 2);
    }
}

TEST_F(FieldTest, SecretRoomExitSequence)
{
    SetFixtureRoom(0, 1, 7, '"', 120, 128);
    Enter(0, 1, 7);
    // Each helper puts him just past one edge and updates without buttons, so the exit alone is
    // tested.
    auto exitRight = [] { ActorX[0] = 223; ActorY[0] = 100; UpdatePlayer(0); };
    auto exitDown = [] { ActorX[0] = 100; ActorY[0] = 231; UpdatePlayer(0); };
    auto exitUp = [] { ActorX[0] = 100; ActorY[0] = -1; UpdatePlayer(0); };
    // A wrong order starts again.
    exitRight();
    exitDown();
    EXPECT_EQ(SecretSteps, 0);
    exitRight();
    exitRight();
    exitRight();
    // The order is two right, three down, three up. A third right is wrong and sets the count to
    // 0; it does not count as a new first step.
    EXPECT_EQ(SecretSteps, 0);
    exitRight();
    exitRight();
    for (int i = 0; i < 3; i++)
        exitDown();
    for (int i = 0; i < 2; i++)
        exitUp();
    EXPECT_EQ(SecretSteps, 7);
    // Seven correct exits give nothing yet; the reward comes with the eighth.
    EXPECT_EQ(ActorKind[6], KindEmpty);
    exitUp();
    EXPECT_EQ(SecretSteps, 8);
    // Exits that belong to the sequence keep him in the same room.
    EXPECT_EQ(RoomX, 1);
    EXPECT_EQ(RoomY, 7);
    EXPECT_TRUE(TestWorldRoomFlag(1, 7));
    EXPECT_EQ(ActorKind[6], SpellItemKind(23));
    EXPECT_EQ(ActorX[6], 120);
    EXPECT_EQ(ActorY[6], 128);
    // Left leaves the room, also from elsewhere it resets the count.
    ActorX[0] = 1;
    UpdatePlayer(0);
    EXPECT_EQ(RoomX, 0);
    EXPECT_EQ(SecretSteps, 0);
}

TEST_F(FieldTest, PaintRoomCompletes)
{
    // Three floor blocks in a walled room.
    std::vector<const char *> rows(16, "################");
    rows[5] = "#####...########";
    DrawFixtureRoom(0, 5, 4, { rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7],
                               rows[8], rows[9], rows[10], rows[11], rows[12], rows[13], rows[14], rows[15] });
    SetFixtureRoom(0, 5, 4, RoomPaint, 88, 72);
    Enter(0, 5, 4);
    EXPECT_EQ(PaintLeft, 3);
    // Column 6 is entered twice. A marked stone is not counted again, so four visits still bring
    // PaintLeft from 3 to exactly 0.
    for (int c : { 5, 6, 6, 7 }) {
        EXPECT_EQ(Cell(7, 5, 1, 1), 295) << "a stone not yet walked over looks like floor";
        ActorX[0] = c * 16 + 3;
        ActorY[0] = 5 * 16 + 2;
        ActorZ[0] = 0;
        UpdatePlayer(0);
        // Goes through the four cells of the block, two across and two down.
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(Cell(c, 5, k % 2, k / 2), 158) << "a marked stone shows it";
    }
    EXPECT_EQ(PaintLeft, 0);
    EXPECT_TRUE(TestWorldRoomFlag(5, 4));
    EXPECT_EQ(ActorKind[6], KindAbilityItem + ItemWorldMap);
    EXPECT_EQ(ActorX[6], 88);
    // Entering again marks the floor anew; the flag keeps the reward given.
    Enter(0, 5, 4);
    EXPECT_EQ(PaintLeft, 3);
    // PaintMap is indexed by row * 16 + column, here 85 for the first stone. The marks are per
    // visit, while the room flag lasts.
    EXPECT_EQ(PaintMap[5 * 16 + 5], 0);
    EXPECT_EQ(Cell(5, 5), 295);
}

TEST_F(FieldTest, RoomSlashWallsOffItsBlockAtEveryJump)
{
    SetFixtureRoom(1, 4, 4, '/', 3, 9);
    Enter(1, 4, 4);
    // The block at column 3, row 9 is open on entry and is closed by the take-off, not by loading
    // the room.
    EXPECT_EQ(Code(3, 9), 0);
    Step(32);
    EXPECT_EQ(Code(3, 9), 255);
    EXPECT_EQ(Cell(3, 9, 1, 1), 4245);
}

TEST_F(FieldTest, ClosedEntranceIsWalkedOver)
{
    DrawFixtureRoom(0, 4, 2, { "", "", "", "", "", "", "", "", "", "", "........o" });
    // SetWorldRoomFlag is not called for this room, so the entrance counts as closed.
    SetFixtureRoom(0, 4, 2, RoomEntrance + 1);
    Enter(0, 4, 2);
    ActorX[0] = 100;
    ActorY[0] = 120;
    Step(0, 3);
    EXPECT_EQ(CurrentMap, 0);
    EXPECT_EQ(ActorX[0], 100);
    EXPECT_EQ(ActorY[0], 120);
}

// Where each entrance leads is LevelEntry's, over the real rooms.
TEST_F(FieldTest, OpenHoleIsJumpedOverAndLandedIn)
{
    DrawFixtureRoom(0, 4, 2, { "", "", "", "", "", "", "", "", "", "", "........o" });
    SetFixtureRoom(0, 4, 2, RoomEntrance + 1);
    SetWorldRoomFlag(4, 2);
    Enter(0, 4, 2);
    // In the air over the hole nothing happens; the landing takes him in.
    ActorX[0] = 100;
    ActorY[0] = 140;
    // The button stays down for all ten frames but starts only one jump, which is still under way
    // then.
    Step(32, 10);
    ASSERT_LT(ActorZ[0], 0);
    EXPECT_EQ(CurrentMap, MapWorld);
    for (int i = 0; i < 40 && CurrentMap == MapWorld; i++)
        Step(0);
    EXPECT_EQ(CurrentMap, MapLevel);
    EXPECT_EQ(LevelIndex, 0);
}

TEST_F(FieldTest, NoHoleLeadsOutOfABossFight)
{
    DrawFixtureRoom(1, 5, 6, { "", "", "", "", "", "", "", "........o" });
    SetFixtureRoom(1, 5, 6, RoomSummoning + 6);
    LevelIndex = 5;
    // Set before Enter, and it has to survive both the room load and the three steps.
    BossFight = 1;
    Enter(1, 5, 6);
    ActorX[0] = 100;
    ActorY[0] = 100;
    Step(0, 3);
    EXPECT_EQ(CurrentMap, MapLevel);
    EXPECT_EQ(BossFight, 1);
    BossFight = 0;   // once it is won, the same hole leads out
    Step(0);
    EXPECT_EQ(CurrentMap, MapWorld);
}

TEST_F(FieldTest, OpenHoleOutsideAnEntranceLeadsNowhere)
{
    DrawFixtureRoom(0, 2, 2, { "", "", "", "", "", "", "", "........o" });
    // The hole and the room flag are both there, but the room's value 0 is no entrance, so he has
    // nowhere to go.
    SetFixtureRoom(0, 2, 2, 0);
    SetWorldRoomFlag(2, 2);
    Enter(0, 2, 2);
    ActorX[0] = 100;
    ActorY[0] = 100;
    Step(0);
    EXPECT_EQ(CurrentMap, 0);
    EXPECT_EQ(LevelIndex, -1);
}

// Positions and flags from anywhere never read or write outside a table.
TEST_F(FieldTest, AnyPositionStaysInRange)
{
    // Puts many block kinds in the first rows and chasm, belt and hole in the last, so that random
    // positions meet them at the room's borders.
    DrawFixtureRoom(0, 0, 0, { "#~^>v<x.FIWSchf#", "o~~~", "", "....o", "", "", "", "", "", "", "", "", "", "", "",
                               "~>>>>>>>>>>>>>>o" });
    SetFixtureRoom(0, 0, 0, 192, 255, 255);
    for (int i = 0; i < 400; i++) {
        Enter(0, 0, 0);
        // Gives -20 to 279, which reaches past both sides of the room.
        ActorX[0] = RandomDraw() % 300 - 20;
        ActorY[0] = RandomDraw() % 300 - 20;
        ActorZ[0] = -(RandomDraw() % 3);
        ActorVz[0] = RandomDraw() % 9 - 4;
        ProgressFlags[FlagWorldRooms] = RandomDraw() & 255;
        ProgressFlags[FlagItems] = RandomDraw() & 255;
        // The mask leaves out 64, so MAGIC is not held and walking and jumping stay possible.
        Step(RandomDraw() & 63);
        // The sanitizer build is the real check here.
        EXPECT_TRUE(RoomX >= 0 && RoomX < 8 && RoomY >= 0 && RoomY < 8);
    }
}

// --- the real program, headless ------------------------------------------

namespace {

// Each line of a replay is a number of frames and the keys held during them.
const char *const StartGame = "70 NONE\n1 Z\n";   // title, then START

TEST(PlayerRun, FacingFollowsTheHeldDirections)
{
    struct Case {
        const char *keys;
        int facing;
    };
    const Case cases[] = {
        { "UP+RIGHT", 1 }, { "UP+LEFT", 7 }, { "DOWN+RIGHT", 3 }, { "DOWN+LEFT", 5 },
        { "LEFT+RIGHT", 2 }, { "LEFT", 6 }, { "UP", 0 },
    };
    std::string dir = MakeWorkDir("facing");
    for (const Case &c : cases) {
        // Each case replays from the title, so its facing does not depend on the one before.
        JsonValue s = RunReplay(dir, std::string(StartGame) + "4 " + c.keys + "\n");
        EXPECT_EQ(s["ActorDir"][0].num(), c.facing) << c.keys;
        EXPECT_EQ(s["RoomX"].num(), 3);
        EXPECT_EQ(s["RoomY"].num(), 3);
    }
}

TEST(PlayerRun, MagicHeldStopsWalking)
{
    std::string dir = MakeWorkDir("magicwalk");
    JsonValue s = RunReplay(dir, std::string(StartGame) + "10 C+LEFT\n");
    EXPECT_EQ(s["ActorX"][0].num(), 112);
    EXPECT_EQ(s["ActorY"][0].num(), 200);
    EXPECT_EQ(s["ActorDir"][0].num(), 2);
    // The control run: the same frames without C do move him left, so the first run stood still
    // because of MAGIC and not because the game had not begun.
    JsonValue w = RunReplay(dir, std::string(StartGame) + "10 LEFT\n");
    EXPECT_LT(w["ActorX"][0].num(), 112);
}

TEST(PlayerRun, JumpRisesAndLands)
{
    std::string dir = MakeWorkDir("jump");
    JsonValue up = RunReplay(dir, std::string(StartGame) + "3 NONE\n1 X\n12 X\n");
    // A range, since the height after the 12 further frames depends on which frames have gravity.
    // -29 is the top of the arc.
    EXPECT_LE(up["ActorZ"][0].num(), -19);
    EXPECT_GE(up["ActorZ"][0].num(), -29);
    EXPECT_EQ(up["ReturnX"].num(), 112);
    EXPECT_EQ(up["ReturnY"].num(), 200);
    // The hero's shadow stays on the ground while his body rises.
    EXPECT_LE(up["Sprites"][BodySprite][SpriteY].num(), up["Sprites"][ShadowSprite][SpriteY].num() - 11 - 19);
    // 40 frames outlast the 32 of a jump, so he is back on the ground with the second jump ready.
    JsonValue down = RunReplay(dir, std::string(StartGame) + "3 NONE\n1 X\n40 NONE\n");
    EXPECT_EQ(down["ActorZ"][0].num(), 0);
    EXPECT_EQ(down["AirJumpReady"].num(), 1);
}

} // namespace
