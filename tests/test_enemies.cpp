// SPDX-License-Identifier: MIT
// Enemy behaviours: the push out of walls, walkers, turrets and chasers,
// the guardians (bullet rain, minions, decoys, the leap that breaks the
// floor), the death hop and the drop, and positions that stay in the room.
#include "combatfixture.h"

namespace {

class Enemies : public CombatTest {
protected:
    // n frames of the room's actors as UpdateActors runs them.
    static void Run(int n)
    {
        for (int f = 0; f < n; f++) {
            for (int s = 1; s <= 6; s++)
                UpdateEnemy(s);
            AdvanceFrameCounter();
        }
    }
    // A probe may step a pixel into a block before it pushes back; the
    // points a pixel inside the probes never enter one.
    static bool InWall(int s)
    {
        for (int j = -1; j <= 1; j += 2)
            for (int k = -1; k <= 1; k += 2) {
                int c = RoomMapCode((ActorX[s] + 15 + 4 * k) >> 4, (ActorY[s] + 12 + 4 * j) >> 4);
                if (c > 14)
                    return true;
            }
        return false;
    }
};

TEST_F(Enemies, WalkerTurnsAtWallsAndChasmsAndNeverEntersThem)
{
    DrawFixtureRoom(0, 1, 0, {
        "################",
        "#..............#",
        "#..~~~.........#",
        "#..~~~...###...#",
        "#........###...#",
        "#..............#",
        "#....~.........#",
        "#..............#",
        "#..........~~..#",
        "#..............#",
        "#..###.........#",
        "#..............#",
        "#.........~....#",
        "#..............#",
        "#..............#",
        "################",
    });
    Enter(0, 1, 0);
    Put(1, 1, 60, 60);
    Put(2, 1, 150, 150);
    Put(3, 1, 20, 200);
    ActorDir[3] = 5;
    int turns = 0;
    for (int f = 0; f < 4000; f++) {
        int dir = ActorDir[1];
        Run(1);
        turns += ActorDir[1] != dir;
        for (int s = 1; s <= 3; s++)
            ASSERT_FALSE(InWall(s)) << "slot " << s << " frame " << f << " at " << ActorX[s] << "," << ActorY[s];
    }
    EXPECT_GT(turns, 4000 / 64);   // more than the turn every 64 frames
}

TEST_F(Enemies, PressedAgainstAWallIsPushedBackAPixelPerProbe)
{
    // Probes at x + 10 and x + 20: with x 100 the right ones lie in a wall
    // at column 7 (x 112-127) and both are pushed.
    for (int r = 0; r < 16; r++)
        RoomMap[r * 16 + 7] = BlockWall;
    Put(1, 9, 100, 100);   // kind 9 stands still between its steps
    AtFrame(5);
    UpdateEnemy(1);
    EXPECT_EQ(ActorX[1], 98);
    EXPECT_EQ(ActorY[1], 100);
    // Hovering over a chasm is free; on the ground it pushes.
    for (int r = 0; r < 16; r++)
        RoomMap[r * 16 + 7] = BlockChasm;
    Put(1, 9, 100, 100);
    ActorZ[1] = -1;
    UpdateEnemy(1);
    EXPECT_EQ(ActorX[1], 100);
    ActorZ[1] = 0;
    UpdateEnemy(1);
    EXPECT_EQ(ActorX[1], 98);
}

TEST_F(Enemies, TurretFiresOncePerSixtyFourFramesAndStands)
{
    Put(1, 5, 60, 60);
    ActorAnim[1] = 30;
    int fired = 0;
    for (int f = 0; f < 256; f++) {
        int before = LiveBullets();
        int anim = ActorAnim[1];
        Run(1);
        if (LiveBullets() > before) {
            fired++;
            EXPECT_EQ((anim + 1) & 63, 8);
            EXPECT_TRUE(Sounds().count(SoundEnemyFire));
            ClearShotsAndBullets();
        }
        ASSERT_EQ(ActorX[1], 60);
        ASSERT_EQ(ActorY[1], 60);
    }
    EXPECT_EQ(fired, 4);
    // It faces the hero: 0 hero left, 1 right, turned round when he is below.
    struct Case {
        int hx, hy, dir;
    } faces[] = { { 10, 10, 0 }, { 100, 10, 1 }, { 10, 100, 3 }, { 100, 100, 2 } };
    for (const Case &c : faces) {
        ActorX[0] = c.hx;
        ActorY[0] = c.hy;
        UpdateEnemy(1);
        EXPECT_EQ(ActorDir[1], c.dir);
    }
}

TEST_F(Enemies, ChaserMovesOnlyInTheFirstHalfOfTheCycleOnEvenFrames)
{
    Put(1, 7, 40, 40);
    ActorVx[1] = 4;
    ActorVy[1] = 4;
    ActorX[0] = 220;
    ActorY[0] = 220;
    AtFrame(0);
    for (int f = 0; f < 512; f++) {
        int x = ActorX[1];
        bool even = FramePhase2 == 0, firstHalf = FrameCounter < 128;
        Run(1);
        if (ActorX[1] != x) {
            ASSERT_TRUE(even && firstHalf) << "frame " << f;
        } else {
            ASSERT_FALSE(even && firstHalf) << "frame " << f;
        }
    }
    EXPECT_EQ(ActorX[1], 40 + 128);   // 64 moves in each of the two cycles
    EXPECT_EQ(ActorY[1], 40 + 128);
    EXPECT_EQ(ActorVx[1], 4);
}

TEST_F(Enemies, ChaserSpeedsTurnTowardTheHeroWithinTheirBounds)
{
    struct Case {
        int kind, period, bound;
    } cases[] = { { 7, 16, 4 }, { 8, 8, 8 } };
    for (const Case &c : cases) {
        Put(1, c.kind, 200, 40);
        ActorX[0] = 20;
        ActorY[0] = 200;
        ActorAnim[1] = 63;
        for (int turn = 1; turn <= 12; turn++) {
            ActorX[1] = 200;
            ActorY[1] = 40;
            Run(c.period);
            int expect = turn < c.bound ? turn : c.bound;
            EXPECT_EQ(ActorVx[1], -expect) << c.kind << " turn " << turn;
            EXPECT_EQ(ActorVy[1], expect) << c.kind << " turn " << turn;
        }
        if (c.kind == 8) {
            EXPECT_LE(ActorZ[1], -6);   // it hovers
            EXPECT_GE(ActorZ[1], -10);
        }
    }
    // A quarter of the speed, truncated toward zero: -3 and 3 stand still.
    Put(1, 8, 100, 100);
    ActorVx[1] = -3;
    ActorVy[1] = 3;
    ActorAnim[1] = 1;
    ActorX[0] = 200;   // right of it and above: no turn for six frames either way
    ActorY[0] = 20;
    Run(6);
    EXPECT_EQ(ActorX[1], 100);
    EXPECT_EQ(ActorY[1], 100);
}

TEST_F(Enemies, PacersAndBouncersAndHoppers)
{
    Put(1, 2, 100, 100);
    ActorDir[1] = 0;
    Run(10);
    EXPECT_EQ(ActorY[1], 90);
    EXPECT_EQ(ActorX[1], 100);
    for (int r = 0; r < 16; r++)
        RoomMap[4 * 16 + r] = BlockWall;   // row 4 (y 64-79): it turns below it
    Run(40);
    EXPECT_EQ(ActorDir[1], 1);
    EXPECT_GT(ActorY[1], 70);
    // Placed with a direction of 0-3: 2 and 3 move down, as 1 does.
    Put(4, 2, 200, 150);
    ActorDir[4] = 3;
    Run(10);
    EXPECT_EQ(ActorY[4], 160);
    EXPECT_EQ(ActorDir[4], 3);

    Put(2, 3, 100, 150);
    ActorDir[2] = 2;   // down-right
    AtFrame(1);
    Run(5);
    EXPECT_EQ(ActorX[2], 105);
    EXPECT_EQ(ActorY[2], 155);

    Put(3, 4, 50, 150);
    int lowest = 0, highest = 0;
    for (int f = 0; f < 64; f++) {
        Run(1);
        lowest = std::max(lowest, ActorZ[3]);
        highest = std::min(highest, ActorZ[3]);
        ASSERT_EQ(ActorX[3], 50);
    }
    EXPECT_EQ(highest, -10);
    EXPECT_EQ(lowest, 0);
}

TEST_F(Enemies, GuardianTenRainsBulletsFromRandomPlaces)
{
    Put(1, 10, 120, 120);
    AtFrame(1);
    Run(16);
    EXPECT_EQ(LiveBullets(), 4);   // one on every fourth frame
    for (int b = 0; b < 4; b++)
        EXPECT_EQ(BulletKind[b], 3);
    EXPECT_GE(ActorX[8], 64);
    EXPECT_LE(ActorX[8], 191);
    EXPECT_GE(ActorZ[1], -10);   // hovers
    EXPECT_LE(ActorZ[1], -6);
}

TEST_F(Enemies, MinionsTakeSlotsTwoToFiveInTurnUncounted)
{
    Put(1, 11, 120, 120);
    Put(3, 36, 30, 30);   // an item is replaced too
    EnemiesLeft = 1;
    for (int round = 0; round < 5; round++) {
        AtFrame(0);
        UpdateEnemy(1);
        int n = 2 + round % 4;
        EXPECT_EQ(ActorKind[n], 14) << round;
        EXPECT_EQ(ActorHp[n], 64);
        EXPECT_EQ(ActorAnim[n], 0);
        EXPECT_GE(ActorX[n], 64);
        EXPECT_LE(ActorY[n], 191);
        EXPECT_EQ(ActorAnim[8], (round + 1) % 4);
    }
    EXPECT_EQ(ActorKind[6], KindEmpty);
    EXPECT_EQ(EnemiesLeft, 1);
    // Killing one lowers the count all the same: the room may count as
    // cleared before its guardian falls.
    ActorHp[2] = 1;
    ActorZ[2] = 0;
    PutShot(0, 1, ActorX[2] + 8, ActorY[2] + 8);
    HitEnemyWithShots(2);
    EXPECT_EQ(EnemiesLeft, 0);
    // Minions fire every eighth frame.
    ClearShotsAndBullets();
    AtFrame(8);
    UpdateEnemy(3);
    EXPECT_EQ(LiveBullets(), 1);
}

TEST_F(Enemies, GuardianTwelveScattersEveryoneIntoDecoys)
{
    Put(1, 12, 120, 120);
    Put(2, 1, 20, 20);
    AtFrame(0);
    UpdateEnemy(1);
    EXPECT_EQ(ActorKind[1], 12);
    for (int s = 2; s <= 6; s++) {
        EXPECT_EQ(ActorKind[s], KindDecoy);
        EXPECT_EQ(ActorHp[s], 64);
    }
    AtFrame(1);
    UpdateEnemy(1);
    EXPECT_EQ(ActorKind[2], KindDecoy);   // only every 256 frames
    // Decoys hover and drift.
    Run(64);
    for (int s = 2; s <= 6; s++) {
        EXPECT_GE(ActorZ[s], -10);
        EXPECT_LE(ActorZ[s], -6);
    }
}

TEST_F(Enemies, GuardianThirteenLandsAndBreaksTheFloor)
{
    DrawFixtureRoom(0, 1, 0, {
        "################",
        "#.FF....###....#",
        "#..............#",
        "#.....~~~~.....#",
        "#..............#",
        "#..............#",
        "#...I..........#",
        "#..............#",
        "#..............#",
        "#.........###..#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "#..............#",
        "###......#######",
    });
    Enter(0, 1, 0);
    Put(1, 13, 120, 120);
    ActorX[0] = 60;
    ActorY[0] = 200;
    PlayerHp = 30;
    AtFrame(0);
    int frames = 0;
    int presented = PresentCounter;
    while (ActorZ[1] < 0 || frames == 0) {
        Run(1);
        frames++;
        ASSERT_LT(frames, 200);
    }
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 60);
    EXPECT_EQ(PresentCounter - presented, 16);   // the shake
    EXPECT_EQ(PlayerHp, 22);
    EXPECT_EQ(ActorHurt[0], 40);
    EXPECT_EQ(ActorZ[0], -16);
    EXPECT_EQ(ActorVz[0], 0);
    EXPECT_EQ(ActorVx[1], 0);
    EXPECT_EQ(ActorVy[1], 0);

    int chasms = 0;
    for (int by = 0; by < 16; by++)
        for (int bx = 0; bx < 16; bx++) {
            int code = Code(bx, by);
            bool ring = bx == 0 || by == 0 || bx == 15 || by == 15;
            if (ring) {
                EXPECT_EQ(code, by == 15 && bx >= 3 && bx <= 8 ? BlockFloor : BlockWall) << bx << "," << by;
                continue;
            }
            ASSERT_TRUE(code == BlockFloor || code == BlockChasm) << bx << "," << by;
            if (code == BlockChasm) {
                chasms++;
                bool above = Code(bx, by - 1) == BlockChasm;
                EXPECT_EQ(Cell(bx, by, 0, 0), above ? 4252 : 4250);
                EXPECT_EQ(Cell(bx, by, 1, 0), above ? 4252 : 4251);
                EXPECT_EQ(Cell(bx, by, 1, 1), 4252);
            } else {
                EXPECT_EQ(Cell(bx, by), 158);
            }
        }
    EXPECT_GT(chasms, 196 / 4 - 20);
    EXPECT_LT(chasms, 196 / 4 + 20);

    // A hero in the air at the landing takes nothing.
    Enter(0, 1, 0);
    Put(1, 13, 120, 120);
    ActorZ[0] = -20;
    PlayerHp = 30;
    AtFrame(0);
    frames = 0;
    while (ActorZ[1] < 0 || frames == 0) {
        Run(1);
        ActorZ[0] = -20;
        frames++;
    }
    EXPECT_EQ(PlayerHp, 30);
}

TEST_F(Enemies, DeathHopThenTheDropOfTheCycle)
{
    Put(2, 3, 80, 90, 1);
    DropCycle = 2;
    PutShot(0, 1, 88, 98);
    HitEnemyWithShots(2);
    ASSERT_EQ(ActorHp[2], -3);
    int frames = 0;
    int highest = 0;
    AtFrame(0);
    while (ActorKind[2] == 3) {
        Run(1);
        frames++;
        highest = std::min(highest, ActorZ[2]);
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(frames, 33);   // 17 steps on every second frame
    EXPECT_EQ(highest, -10);
    EXPECT_EQ(ActorKind[2], 38);
    EXPECT_EQ(ActorHp[2], 240);
    EXPECT_EQ(ActorZ[2], 0);
    EXPECT_EQ(ActorVz[2], 0);
    EXPECT_EQ(ActorX[2], 80);
    EXPECT_EQ(ActorY[2], 90);
    // Picked up, it turns the cycle on.
    ActorX[0] = 80;
    ActorY[0] = 90;
    TouchPlayer(2);
    EXPECT_EQ(DropCycle, 3);
    EXPECT_EQ(MagicPoints[2], 1);   // already at its maximum of 1
}

TEST_F(Enemies, GuardianRoomDropsItsSpellAtTheCentre)
{
    SetFlag(FlagItems, ItemFinalStage);
    SetFixtureRoom(0, 4, 1, 'I');
    SetFixtureActor(0, 4, 1, 1, 10, 120, 120);
    SetFixtureActor(0, 4, 1, 2, 14, 40, 40);
    Enter(0, 4, 1);
    ASSERT_EQ(ActorKind[1], 10);
    for (int s : { 1, 2 }) {
        ActorHp[s] = 0;
        ActorVz[s] = -4;
    }
    SetSprite(SparkSprite, CellPuff, 10, 10);
    Run(40);
    EXPECT_EQ(ActorKind[1], 'I' + 28);
    EXPECT_EQ(ActorKind[2], 'I' + 28);
    EXPECT_EQ(ActorX[2], 120);
    EXPECT_EQ(ActorY[2], 120);
    EXPECT_EQ(Sprites[SparkSprite][SpriteWord], CellBlank);
    // Taken, the guardian stays away.
    TouchPlayer(1);
    Enter(0, 4, 1);
    EXPECT_EQ(ActorKind[1], KindEmpty);
}

TEST_F(Enemies, SlowWalkerLeavesAtTheRightEdge)
{
    Put(1, 9, 230, 100);
    AtFrame(0);
    UpdateEnemy(1);
    EXPECT_EQ(ActorX[1], 231);
    PutShot(0, 3, 238, 108, 3, 0);
    HitEnemyWithShots(1);   // pushed to 234
    EXPECT_EQ(ActorX[1], 234);
    AtFrame(1);
    UpdateEnemy(1);
    EXPECT_EQ(ActorKind[1], KindEmpty);
    EXPECT_TRUE(RoomFlagSet());
    // The slot is empty: a shot flies through where it stood.
    EXPECT_EQ(ActorHp[1], HpUntouchable);
    PutShot(1, 1, ActorX[1] + 8, ActorY[1] + 8, 2, 0);
    HitEnemyWithShots(1);
    EXPECT_EQ(ShotKind[1], 1);
}

TEST_F(Enemies, PositionsStayInTheRoomWhateverTheTablesHold)
{
    // Every kind, and values a state file might hold, for many frames: no
    // table is read outside its range (the sanitizer build checks) and
    // every actor stays within 8..232.
    for (int round = 0; round < 40; round++) {
        Enter(0, 0, 0);
        for (int s = 1; s < ActorSlots; s++) {
            ActorKind[s] = RandomDraw() % 300 - 20;
            ActorX[s] = RandomDraw() % 600 - 300;
            ActorY[s] = RandomDraw() % 600 - 300;
            ActorZ[s] = RandomDraw() % 60 - 30;
            ActorHp[s] = RandomDraw() % 300 - 20;
            ActorDir[s] = RandomDraw() % 40 - 20;
            ActorAnim[s] = RandomDraw() % 300 - 100;
            ActorVz[s] = RandomDraw() % 40 - 20;
        }
        for (int s = 0; s < ShotSlots; s++) {
            PutShot(s, RandomDraw() % 9 - 2, RandomDraw() % 300 - 20, RandomDraw() % 300 - 20,
                    RandomDraw() % 7 - 3, RandomDraw() % 7 - 3, RandomDraw() % 20 - 10);
            ShotTarget[s] = RandomDraw() % 40 - 20;
        }
        for (int b = 0; b < BulletSlots; b++)
            PutBullet(b, RandomDraw() % 9 - 2, RandomDraw() % 300 - 20, RandomDraw() % 300 - 20,
                      RandomDraw() % 9 - 4, RandomDraw() % 9 - 4);
        DropCycle = RandomDraw() % 100 - 50;
        WeaponElement = RandomDraw() % 9 - 2;
        WeaponLevel = RandomDraw() % 9 - 2;
        BossFight = round % 5 == 0;
        FrameCounter = (unsigned char)RandomDraw();
        AdvanceFrameCounter();
        for (int f = 0; f < 300; f++) {
            bool stepped[7];
            for (int s = 1; s <= 6; s++)
                stepped[s] = ActorKind[s] != KindEmpty && ActorHp[s] > 0;
            UpdateActors();
            for (int s = 1; s <= 6; s++)
                if (!BossFight && stepped[s] && ActorKind[s] != KindEmpty) {
                    ASSERT_TRUE(ActorX[s] >= 8 && ActorX[s] <= 232) << s << ": " << ActorX[s];
                    ASSERT_TRUE(ActorY[s] >= 8 && ActorY[s] <= 232) << s << ": " << ActorY[s];
                }
            Contacts();
            ActorHurt[0] = 0;
            PlayerHp = 32;
            AdvanceFrameCounter();
        }
    }
    BossFight = 0;
}

} // namespace
