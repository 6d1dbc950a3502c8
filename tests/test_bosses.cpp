// SPDX-License-Identifier: MIT
// Boss fights, in-process: each boss's set-up, the three moves, every
// boss's timed actions on the frames they are timed to, the defeat with
// its reward and the ending, TIME STOP, and counters from a state file
// that must not reach past a table.
#include "combatfixture.h"

#include "screens/screens.h"
#include "testutil.h"
#include "tools/pictures/contrast.h"

#include <functional>
#include <vector>

namespace {

const int S[32] = { 0, 3, 6, 8, 10, 11, 12, 12, 12, 12, 11, 10, 8, 6, 3, 0,
                    0, -3, -6, -8, -10, -11, -12, -12, -12, -12, -11, -10, -8, -6, -3, 0 };

// The generator's next draws, without taking them.
struct Draws {
    unsigned state = RandomState;
    int next()
    {
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 32767);
    }
};

class Bosses : public CombatTest {
protected:
    // The summoning room of the level, built for its fight as CALLBOSS
    // builds it, with the boss set up; the hero below the middle.
    void Fight(int level)
    {
        SetFixtureRoom(MapLevel, 2, 3, RoomSummoning + 1 + level);
        LevelIndex = level;
        ScrollX = 16;
        ScrollY = 60;
        BossFight = 1;
        Enter(MapLevel, 2, 3);
        BossSetup();
        ActorX[0] = 120;
        ActorY[0] = 200;
        ForgetSounds();
    }
    // One boss step on a frame whose counter reads f.
    static void At(int f)
    {
        AtFrame(f);
        BossUpdate();
    }
    // The actor step and the contacts of a field frame, then the counter.
    static void Frame()
    {
        UpdateActors();
        Contacts();
        AdvanceFrameCounter();
    }
    static int BulletsFrom(int x, int y)
    {
        int n = 0;
        for (int b = 0; b < BulletSlots; b++)
            n += BulletKind[b] == 3 && BulletX[b] == 4 * x + 48 && BulletY[b] == 4 * y + 32;
        return n;
    }
};

// ---------------------------------------------------------------------------

TEST_F(Bosses, SetUpOfEveryBoss)
{
    struct Value {
        const int *table;
        int slot, value;
        const char *name;
    };
#define V(table, slot, value) Value{ table, slot, value, #table }
    const std::vector<Value> levels[8] = {
        { V(ActorKind, 1, 113), V(ActorKind, 2, 114), V(ActorKind, 3, 115), V(ActorHp, 1, 40),
          V(ActorHp, 2, 240), V(ActorHp, 3, 240), V(ActorAnim, 1, 100), V(ActorAnim, 2, 100),
          V(ActorAnim, 3, 100), V(ActorX, 4, 2048), V(ActorY, 4, 2048), V(ActorX, 2, 96),
          V(ActorY, 2, 60), V(ActorX, 3, 116), V(ActorY, 3, 60), V(ActorKind, 4, 255) },
        { V(ActorKind, 1, 116), V(ActorHp, 1, 60), V(ActorKind, 2, 117), V(ActorKind, 5, 117),
          V(ActorHp, 2, 240), V(ActorHp, 5, 240), V(ActorX, 6, 4096), V(ActorY, 6, 4096),
          V(ActorKind, 6, 255) },
        { V(ActorKind, 1, 118), V(ActorHp, 1, 40), V(ActorX, 6, 2048), V(ActorY, 6, 2048),
          V(ActorX, 7, 64), V(ActorY, 7, 64), V(ActorKind, 2, 255) },
        { V(ActorKind, 1, 120), V(ActorHp, 1, 80), V(ActorX, 6, 2048), V(ActorY, 6, 2048),
          V(ActorX, 7, 80), V(ActorY, 7, 40) },
        { V(ActorKind, 1, 121), V(ActorHp, 1, 240), V(ActorKind, 2, 122), V(ActorHp, 2, 40),
          V(ActorX, 2, 128), V(ActorY, 2, 128), V(ActorX, 3, 128), V(ActorY, 3, 40),
          V(ActorKind, 3, 255) },
        { V(ActorKind, 1, 126), V(ActorHp, 1, 240), V(ActorVy, 1, 4), V(ActorKind, 2, 123),
          V(ActorKind, 5, 123), V(ActorHp, 2, 40), V(ActorHp, 5, 40), V(ActorX, 2, 80),
          V(ActorX, 3, 144), V(ActorX, 4, 208), V(ActorX, 5, 272), V(ActorY, 5, 128),
          V(ActorVy, 5, 4), V(ActorX, 8, 120), V(ActorY, 8, 0) },
        { V(ActorKind, 1, 127), V(ActorHp, 1, 80), V(ActorX, 8, 80), V(ActorY, 8, 60),
          V(ActorKind, 2, 255) },
        { V(ActorKind, 1, 129), V(ActorHp, 1, 200), V(ActorKind, 2, 130), V(ActorKind, 5, 130),
          V(ActorAnim, 2, 999), V(ActorAnim, 5, 999), V(ActorHp, 2, 255), V(ActorHp, 5, 255),
          V(ActorAnim, 8, 0) },
    };
#undef V
    for (int level = 0; level < 8; level++) {
        ActorAnim[8] = 77;
        Fight(level);
        for (const Value &v : levels[level])
            EXPECT_EQ(v.table[v.slot], v.value) << "level " << level + 1 << ": " << v.name << "[" << v.slot << "]";
        EXPECT_EQ(ActorX[1], 120) << level;
        EXPECT_EQ(ActorY[1], 120) << level;
        EXPECT_EQ(CurrentTrack, TrackBoss);
        EXPECT_EQ(Code(0, 5), 255);    // the border is closed
        EXPECT_EQ(Code(15, 9), 255);
        EXPECT_EQ(Code(7, 15), 255);
        EXPECT_EQ(Code(7, 7), 0);
        if (level == 5) {
            EXPECT_EQ(EnemiesLeft, 5);
        }
        if (level == 2)
            for (int k = 0; k < BulletSlots; k++) {
                // the trail starts where the head was before it was placed
                EXPECT_EQ(BulletX[k], 255);
                EXPECT_EQ(BulletY[k], 255);
                EXPECT_EQ(BulletKind[k], 0);
            }
    }
}

TEST_F(Bosses, SteerMoveFineAndMoveClamped)
{
    ActorX[1] = 100, ActorY[1] = 100, ActorX[2] = 90, ActorY[2] = 100;
    ActorVx[1] = ActorVy[1] = 0;
    SteerToward(1, 2, 2);
    EXPECT_EQ(ActorVx[1], -1);
    EXPECT_EQ(ActorVy[1], 0);   // level: left alone
    SteerToward(1, 2, 2);
    SteerToward(1, 2, 2);
    EXPECT_EQ(ActorVx[1], -2);  // at the limit
    ActorVx[1] = -5;            // past the limit on the far side: still turns
    ActorX[2] = 110;
    SteerToward(1, 2, 2);
    EXPECT_EQ(ActorVx[1], -4);

    // The fine position floors when it is negative: an arithmetic shift.
    ActorX[4] = 5, ActorY[4] = 40, ActorVx[1] = -6, ActorVy[1] = 3;
    MoveFine(4, 1, 4);
    EXPECT_EQ(ActorX[4], -1);
    EXPECT_EQ(ActorX[1], -1);
    EXPECT_EQ(ActorY[1], 2);
    ActorX[3] = 10, ActorVx[3] = 7, ActorY[3] = 0, ActorVy[3] = -300;
    MoveFine(3, 3, 0);
    EXPECT_EQ(ActorX[3], 17);
    EXPECT_EQ(ActorY[3], -300);  // no limits

    ActorX[3] = 10, ActorVx[3] = -5, ActorY[3] = 245, ActorVy[3] = 4;
    MoveClamped(3);
    EXPECT_EQ(ActorX[3], 8);
    EXPECT_EQ(ActorVx[3], 0);
    EXPECT_EQ(ActorY[3], 248);
    EXPECT_EQ(ActorVy[3], 0);
    ActorX[3] = 240, ActorVx[3] = 8, ActorY[3] = 9, ActorVy[3] = -1;
    MoveClamped(3);
    EXPECT_EQ(ActorX[3], 248);
    EXPECT_EQ(ActorVx[3], 8);    // exactly at the edge keeps its speed
    EXPECT_EQ(ActorY[3], 8);
    EXPECT_EQ(ActorVy[3], -1);
}

// ---------------------------------------------------------------------------
// Level 1: the swaying body and its hands.

TEST_F(Bosses, Level1HandsShootAtAFarHeroAndFlyAtANearOne)
{
    // Attached hands sway with the counter, a quarter turn apart.
    for (int f : { 1, 4, 101, 226 }) {
        Fight(0);
        ActorX[0] = ActorY[0] = 230;
        At(f);
        int p = f / 4;
        EXPECT_EQ(ActorX[1], 2048 >> 4) << f;
        EXPECT_EQ(ActorX[2], ActorX[1] + S[p % 32] - 24) << f;
        EXPECT_EQ(ActorX[3], ActorX[1] + S[(p + 16) % 32] + 8) << f;
        EXPECT_EQ(ActorY[2], ActorY[1] + S[(p + 16) % 32] + 20) << f;
        EXPECT_EQ(ActorY[3], ActorY[1] + S[(p + 24) % 32] + 20) << f;
        EXPECT_EQ(ActorVx[1], 0) << f;   // the body steers only on 32nd frames
    }
    Fight(0);
    ActorX[0] = ActorY[0] = 230;
    At(32);
    EXPECT_EQ(ActorVx[1], 1);
    EXPECT_EQ(ActorVy[1], 1);

    struct Row {
        int frame, heroX, heroY;
        int bulletHand;     // the hand that fired, or 0
        int launchedHand;   // the hand sent flying, or 0
    } rows[] = {
        { 149, 230, 230, 0, 0 }, { 150, 230, 230, 2, 0 }, { 151, 230, 230, 0, 0 },
        { 200, 230, 230, 3, 0 }, { 150, 120, 150, 0, 2 }, { 200, 120, 150, 0, 3 },
        { 150, 230, 130, 0, 2 },   // far across but not along: it flies
    };
    for (const Row &r : rows) {
        Fight(0);
        ActorX[0] = r.heroX;
        ActorY[0] = r.heroY;
        At(r.frame);
        if (r.bulletHand) {
            EXPECT_EQ(BulletsFrom(ActorX[r.bulletHand], ActorY[r.bulletHand]), 1) << r.frame;
            EXPECT_TRUE(Sounds().count(SoundEnemyFire)) << r.frame;
        } else {
            EXPECT_EQ(LiveBullets(), 0) << r.frame;
        }
        for (int h = 2; h <= 3; h++) {
            bool launched = h == r.launchedHand;
            EXPECT_EQ(ActorAnim[h], launched ? 1 : 100) << r.frame << " hand " << h;
            if (launched) {
                EXPECT_EQ(ActorX[h + 3], r.heroX);
                EXPECT_EQ(ActorY[h + 3], r.heroY);
            }
        }
    }

    // A launched hand flies 40 steps toward the hero, is sent home at 40
    // and hangs again at 80.
    Fight(0);
    ActorX[0] = 120;
    ActorY[0] = 150;
    At(150);
    int x0 = ActorX[2];
    for (int f = 151; f <= 188; f++)
        At(f);
    EXPECT_EQ(ActorAnim[2], 39);
    EXPECT_NE(ActorX[2], x0);
    At(189);
    EXPECT_EQ(ActorAnim[2], 40);
    EXPECT_EQ(ActorX[5], ActorX[1] - 24);
    EXPECT_EQ(ActorY[5], ActorY[1] + 20);
    for (int f = 190; f <= 228; f++)
        At(f);
    EXPECT_EQ(ActorAnim[2], 79);
    At(229);
    EXPECT_EQ(ActorAnim[2], 80);
    At(230);   // attached again
    EXPECT_EQ(ActorX[2], ActorX[1] + S[(230 / 4) % 32] - 24);
}

// ---------------------------------------------------------------------------
// Level 2: the core and its orbiters.

TEST_F(Bosses, Level2RestsOnOddFramesAndAnOrbiterFires)
{
    Fight(1);
    for (int f : { 1, 33, 255 }) {
        int kind[ActorSlots], x[ActorSlots], vx[ActorSlots];
        for (int s = 0; s < ActorSlots; s++)
            kind[s] = ActorKind[s], x[s] = ActorX[s], vx[s] = ActorVx[s];
        unsigned random = RandomState;
        At(f);
        for (int s = 0; s < ActorSlots; s++) {
            EXPECT_EQ(ActorKind[s], kind[s]) << f;
            EXPECT_EQ(ActorX[s], x[s]) << f;
            EXPECT_EQ(ActorVx[s], vx[s]) << f;
        }
        EXPECT_EQ(RandomState, random);
        EXPECT_EQ(LiveBullets(), 0);
    }
    // Even frames: the core moves by a 32nd of its speed; the orbiters
    // stand on a circle of radius 36 around it, a quarter turn apart.
    At(2);
    EXPECT_EQ(ActorVx[1], 0);   // steers on 8th frames only
    EXPECT_EQ(ActorX[1], 4096 >> 5);
    for (int i = 2; i <= 5; i++) {
        int p = 2 / 4 + 8 * i;
        EXPECT_EQ(ActorX[i], ActorX[1] + 3 * S[p % 32] + 16) << i;
        EXPECT_EQ(ActorY[i], ActorY[1] + 3 * S[(p + 8) % 32] + 8) << i;
    }
    At(8);
    EXPECT_EQ(ActorVx[1], -1);   // toward the hero at 120
    EXPECT_EQ(ActorVy[1], 1);
    EXPECT_EQ(LiveBullets(), 0);
    // Every 32nd frame one of them fires, from where it stood.
    int x[ActorSlots], y[ActorSlots];
    for (int i = 2; i <= 5; i++)
        x[i] = ActorX[i], y[i] = ActorY[i];
    Draws d;
    int from = 2 + d.next() % 4;
    At(32);
    EXPECT_EQ(LiveBullets(), 1);
    EXPECT_EQ(BulletsFrom(x[from], y[from]), 1) << from;
    EXPECT_TRUE(Sounds().count(SoundEnemyFire));
}

// ---------------------------------------------------------------------------
// Level 3: the snake, its trail and its fireballs.

TEST_F(Bosses, Level3TrailSpitsAndNewTargets)
{
    Fight(2);
    At(0);   // the head jumps from its set-up place to the fine position
    EXPECT_EQ(ActorX[1], 127);    // 2048 less a step toward (64, 64), in 16ths
    EXPECT_EQ(BulletX[0], 120);   // the first trail point: where it stood
    EXPECT_EQ(BulletX[1], 255);
    // The trail takes a point only once the head is more than 4 away.
    ActorX[6] = 16 * 123, ActorY[6] = 16 * 120;
    BulletX[0] = 120, BulletY[0] = 120;
    ActorX[1] = 124, ActorY[1] = 120;
    ActorVx[1] = ActorVy[1] = 0;
    At(1);
    EXPECT_EQ(BulletX[0], 120);
    EXPECT_EQ(ActorX[1], 123);   // it moves on its fine position all the same
    ActorX[1] = 125;
    At(3);
    EXPECT_EQ(BulletX[0], 125);
    EXPECT_EQ(BulletX[1], 120);
    EXPECT_EQ(BulletKind[0], 0);   // the bullet logic leaves the trail alone

    // The head stands still from frame 244 and spits at 244, 248, 252.
    Fight(2);
    At(0);
    ActorX[0] = 200, ActorY[0] = 30;
    int headX = ActorX[1], headY = ActorY[1];
    ASSERT_EQ(headX, 127);
    ASSERT_EQ(headY, 127);
    struct Row {
        int frame, slot, vx, vy;
    } spits[] = {
        // to the hero, (73, -97), halved while vx² + vy² > 12, toward
        // zero: (36, -48) ... (4, -6), (2, -3), (1, -1)
        { 244, 3, 1, -1 }, { 248, 4, 1, -1 }, { 252, 5, 1, -1 },
    };
    for (int f = 244; f <= 254; f++) {
        At(f);
        EXPECT_EQ(ActorX[1], headX) << f;
        EXPECT_EQ(ActorY[1], headY) << f;
    }
    for (const Row &r : spits) {
        EXPECT_EQ(ActorKind[r.slot], KindFireball) << r.frame;
        EXPECT_EQ(ActorHp[r.slot], 240) << r.frame;
        EXPECT_EQ(ActorVx[r.slot], r.vx) << r.frame;
        EXPECT_EQ(ActorVy[r.slot], r.vy) << r.frame;
    }
    EXPECT_EQ(ActorAnim[2], 3);
    EXPECT_EQ(ActorKind[2], KindEmpty);   // slot 2 counts; the fourth spit would use it
    // the first fireball has flown from 244 to 254, the frame it was spat included
    EXPECT_EQ(ActorX[3], headX + 11);
    EXPECT_EQ(ActorY[3], headY - 11);
    // The hero straight left: the speed halves toward zero on both axes.
    ActorX[0] = headX - 7, ActorY[0] = headY - 1;
    At(244);
    EXPECT_EQ(ActorVx[2], -3);
    EXPECT_EQ(ActorVy[2], 0);

    // Frame 255: a new target on an ellipse around the middle of the view.
    Draws d;
    int r = d.next() & 31;
    At(255);
    EXPECT_EQ(ActorX[7], 8 * S[r] + 128);
    EXPECT_EQ(ActorY[7], ScrollY + 6 * S[(r + 8) % 32] + 72);

    // A fireball leaves the arena at 16 and 224.
    Fight(2);
    ActorKind[4] = KindFireball, ActorHp[4] = 240;
    ActorX[4] = 222, ActorY[4] = 100, ActorVx[4] = 2, ActorVy[4] = 0;
    At(1);
    EXPECT_EQ(ActorKind[4], KindFireball);
    EXPECT_EQ(ActorX[4], 224);
    At(3);
    EXPECT_EQ(ActorKind[4], KindEmpty);
    // ...and, gone, does not stop shots where it was.
    PutShot(0, 1, ActorX[4] + 8, ActorY[4] + 8);
    HitEnemyWithShots(4);
    EXPECT_EQ(ShotKind[0], 1);
    EXPECT_EQ(ShotBounces[0], 0);

    // The head's quadrant toward the hero.
    const struct { int hx, hy, dir; } quadrants[] = { { 0, 0, 0 }, { 250, 0, 1 }, { 0, 250, 2 }, { 250, 250, 3 } };
    for (auto q : quadrants) {
        ActorX[0] = q.hx, ActorY[0] = q.hy;
        At(5);
        EXPECT_EQ(ActorDir[1], q.dir);
    }
}

// ---------------------------------------------------------------------------
// Level 4: the gate.

TEST_F(Bosses, Level4FiresEverySecondFrameFromACirclingPoint)
{
    Fight(3);
    At(1);
    EXPECT_EQ(LiveBullets(), 0);
    EXPECT_EQ(ActorAnim[1], 0);
    EXPECT_EQ(ActorX[7], 160);   // the hero at 120: the far side
    int x = ActorX[1], y = ActorY[1];
    At(2);
    EXPECT_EQ(ActorAnim[1], 1);
    EXPECT_EQ(ActorX[3], x + 4 * S[1]);   // around the gate as it stood
    EXPECT_EQ(ActorY[3], y + 4 * S[9]);
    EXPECT_EQ(LiveBullets(), 1);
    EXPECT_EQ(Sounds().count(SoundEnemyFire), 0u);
    At(32);
    EXPECT_TRUE(Sounds().count(SoundEnemyFire));
    ActorX[0] = 129;
    At(3);
    EXPECT_EQ(ActorX[7], 96);
    // Frame 0: a new height for the target.
    Draws d;
    int y7 = d.next() % 100 + 40;
    At(0);
    EXPECT_EQ(ActorY[7], y7);
    // The count wraps at 32; bullets stop at sixteen.
    ActorAnim[1] = 31;
    At(4);
    EXPECT_EQ(ActorAnim[1], 0);
    for (int f = 6; LiveBullets() < 16; f += 2)
        At(f);
    At(40);
    EXPECT_EQ(LiveBullets(), 16);
}

// ---------------------------------------------------------------------------
// Level 5: the warden and its guard.

TEST_F(Bosses, Level5GuardLeadsUntilItFalls)
{
    Fight(4);
    ActorVx[2] = 3;
    At(7);
    EXPECT_EQ(ActorX[2], 128);   // the guard moves on 8th frames
    At(8);
    EXPECT_EQ(ActorX[2], 131);
    EXPECT_EQ(ActorVy[2], -1);   // toward point 3 at (128, 40)
    EXPECT_EQ(ActorVx[1], 1);    // the warden toward the guard, at frames up to 200
    EXPECT_EQ(ActorVy[1], 1);
    EXPECT_EQ(ActorX[1], 121);   // every second frame it moves
    ActorVx[1] = ActorVy[1] = 0;
    ActorX[0] = ActorX[1];
    At(208);
    EXPECT_EQ(ActorVx[1], 0);    // ...and after 200 toward the hero at 120
    EXPECT_EQ(ActorVy[1], 1);
    EXPECT_EQ(LiveBullets(), 0);

    // Frame 0: the wandering point moves.
    Draws d;
    int x = d.next() % 215 + 20;
    int y = d.next() % 215 + 20;
    At(0);
    EXPECT_EQ(ActorX[3], x);
    EXPECT_EQ(ActorY[3], y);

    // The guard falls: the warden can be hurt, the chain goes, bullets
    // come from the wandering point.
    for (int n = 96; n <= 113; n++)
        SetSprite(n, 300, 10, 10);
    ActorHp[2] = 0;
    At(9);
    EXPECT_EQ(ActorHp[1], 240);
    ForgetSounds();
    At(16);
    EXPECT_EQ(ActorHp[1], 60);
    EXPECT_EQ(ActorKind[2], KindEmpty);
    for (int n = 96; n <= 113; n++)
        EXPECT_EQ(Sprites[n][SpriteWord], CellBlank) << n;
    EXPECT_EQ(BulletsFrom(ActorX[3], ActorY[3]), 1);
    EXPECT_EQ(Sounds().count(SoundEnemyFire), 0u);
    At(32);
    EXPECT_TRUE(Sounds().count(SoundEnemyFire));
    ActorHp[1] = 30;
    At(40);
    EXPECT_EQ(ActorHp[1], 30);   // no second time
}

// ---------------------------------------------------------------------------
// Level 6: the waves.

TEST_F(Bosses, Level6WavesComeInOrderAndTheFlagshipLast)
{
    Fight(5);
    ActorX[0] = 120, ActorY[0] = 220;
    FrameCounter = 0;
    // The opening formation flies off the top within a few steps.
    int frames = 0;
    while (ActorAnim[1] == 0 && frames < 400) {
        Frame();
        frames++;
    }
    ASSERT_EQ(ActorAnim[1], 1) << "the opening formation never left";
    for (int i = 2; i <= 5; i++)
        EXPECT_EQ(ActorKind[i], KindStrafer) << i;
    EXPECT_EQ(ActorKind[1], KindEmpty);
    EXPECT_EQ(EnemiesLeft, 4);
    EXPECT_EQ(ActorAnim[8], 0);
    for (int i = 2; i <= 5; i++) {
        EXPECT_EQ(ActorX[i], 32 * i);
        EXPECT_EQ(ActorY[i], 20);
        EXPECT_EQ(ActorHp[i], 20);
        EXPECT_EQ(ActorAnim[i], 16 * i);
    }

    // Beaten attackers fly off to the upper right and count when they go;
    // then the next wave: 124s, 123s, then two waves of any, the last
    // with the flagship.
    const int waveKind[] = { 0, KindStrafer, KindBeamer, KindDiver, 0, 0 };
    for (int wave = 1; wave <= 4; wave++) {
        for (int i = 2; i <= 5; i++) {
            if (waveKind[wave]) {
                EXPECT_EQ(ActorKind[i], waveKind[wave]) << wave;
            }
            EXPECT_GE(ActorKind[i], KindDiver);
            EXPECT_LE(ActorKind[i], KindStrafer);
            ActorHp[i] = 0;
        }
        frames = 0;
        while (ActorAnim[1] == wave && frames < 400) {
            Frame();
            frames++;
        }
        ASSERT_EQ(ActorAnim[1], wave + 1) << "wave " << wave << " never ended";
    }
    EXPECT_EQ(ActorKind[1], KindFlagship);
    EXPECT_EQ(ActorHp[1], 120);
    EXPECT_EQ(ActorX[1], 120);
    EXPECT_EQ(ActorY[1], 20);
    EXPECT_EQ(EnemiesLeft, 255);
    // From now on an empty slot is refilled on the next 4th frame.
    ActorKind[6] = KindEmpty;
    AtFrame(4);
    BossUpdate();
    EXPECT_GE(ActorKind[6], KindDiver);
    EXPECT_LE(ActorKind[6], KindStrafer);
    EXPECT_EQ(ActorHp[6], 20);
    EXPECT_EQ(ActorX[6], 192);
    EXPECT_EQ(ActorY[6], 20);
}

TEST_F(Bosses, Level6AWaveNotClearedIn500StepsLosesItsAttackers)
{
    Fight(5);
    ActorAnim[1] = 2;
    for (int i = 2; i <= 5; i++) {
        ActorKind[i] = KindBeamer;
        ActorHp[i] = 20;
    }
    ActorAnim[8] = 499;
    At(4);
    EXPECT_EQ(ActorAnim[8], 500);
    EXPECT_EQ(ActorHp[2], 20);
    At(5);   // only every 4th frame counts
    EXPECT_EQ(ActorAnim[8], 500);
    At(8);
    for (int i = 2; i <= 5; i++)
        EXPECT_EQ(ActorHp[i], 0) << i;
    EXPECT_EQ(ActorHp[1], 240);

    // In this fight shots fly straight up, whatever the hero's facing.
    ActorDir[0] = 4;
    FireShot(0);
    EXPECT_EQ(ShotDx[0], 0);
    EXPECT_EQ(ShotDy[0], -3);
}

// ---------------------------------------------------------------------------
// Level 7: the brood mother.

TEST_F(Bosses, Level7KeepsItsMinionsAndWanders)
{
    Fight(6);
    Draws d;
    int x = d.next() % 72 + 84;
    int y = d.next() % 72 + 84;
    At(0);
    EXPECT_EQ(ActorX[8], x);
    EXPECT_EQ(ActorY[8], y);
    // Frame 0 is also a 32nd frame: every empty slot spawns a minion at
    // the boss.
    for (int i = 2; i <= 6; i++) {
        EXPECT_EQ(ActorKind[i], KindBrood) << i;
        EXPECT_EQ(ActorHp[i], 8);
        EXPECT_LE(std::abs(ActorX[i] - ActorX[1]), 9 + 2);
    }
    EXPECT_TRUE(Sounds().count(SoundEnemyFire));
    // Every 8th frame one of the six fires.
    ClearShotsAndBullets();
    At(7);
    EXPECT_EQ(LiveBullets(), 0);
    At(8);
    EXPECT_EQ(LiveBullets(), 1);
    // A minion that drifted out of 16-240 is replaced on the next 32nd frame.
    ActorX[3] = 250;
    ActorVx[3] = 0;
    At(30);
    EXPECT_EQ(ActorX[3], 248);   // moved, clamped, not yet replaced
    At(32);
    EXPECT_LE(std::abs(ActorX[3] - ActorX[1]), 9 + 2);
    // A beaten one too; one that is well is only jittered.
    ActorHp[4] = 0;
    int x5 = ActorX[5], y5 = ActorY[5];
    At(64);
    EXPECT_EQ(ActorHp[4], 8);
    EXPECT_LE(std::abs(ActorX[5] - x5), 1 + 2);
    EXPECT_LE(std::abs(ActorY[5] - y5), 1 + 2);
    EXPECT_EQ(ActorKind[5], KindBrood);
}

// ---------------------------------------------------------------------------
// Level 8: the sorcerer, its orbs and the blackout.

TEST_F(Bosses, Level8JumpsLaunchesOrbsOneAtATimeAndTheBlackoutRunsItsCourse)
{
    Fight(7);
    ActorAnim[1] = 9;
    At(7);
    EXPECT_EQ(ActorAnim[1], 9);
    Draws d;
    int x = d.next() % 100 + 48;
    int y = d.next() % 100 + 48;
    At(8);
    EXPECT_EQ(ActorAnim[1], 10);
    EXPECT_EQ(ActorX[1], x);
    EXPECT_EQ(ActorY[1], y);
    EXPECT_TRUE(Sounds().count(SoundBeam));
    ActorAnim[1] = 63;
    At(16);
    EXPECT_EQ(ActorAnim[1], 0);

    // Orbs: one launch per 32nd frame, from the boss; the later orbs skip
    // that frame's count.
    Fight(7);
    At(1);
    for (int i = 2; i <= 5; i++)
        EXPECT_EQ(ActorAnim[i], 1000);
    At(32);
    EXPECT_EQ(ActorHp[2], 32);
    EXPECT_EQ(ActorAnim[2], 0);
    EXPECT_EQ(ActorX[2], ActorX[1]);
    EXPECT_EQ(ActorHp[3], 255);
    EXPECT_EQ(ActorAnim[3], 1000);   // skipped
    EXPECT_TRUE(Sounds().count(SoundOrb));
    EXPECT_EQ(BulletsFrom(ActorX[1], ActorY[1]), 1);   // the boss fires on 32nd frames
    At(33);
    EXPECT_EQ(ActorAnim[3], 1001);
    At(64);
    EXPECT_EQ(ActorHp[3], 32);
    EXPECT_EQ(ActorHp[4], 255);
    // A launched orb homes on every 32nd frame while young and moves on
    // every 2nd.
    ActorVx[2] = ActorVy[2] = 0;
    int y2 = ActorY[2];
    At(65);
    At(94);
    EXPECT_EQ(ActorVy[2], 0);
    EXPECT_EQ(ActorY[2], y2);
    At(96);
    EXPECT_EQ(ActorVy[2], 1);   // down toward the hero
    EXPECT_EQ(ActorY[2], y2 + 1);

    // The blackout: dark while the count is 20 or more, flickering from 19
    // to 2, shown at 1; a bullet from around the hero every 4th frame.
    Fight(7);
    ClearShotsAndBullets();
    ActorAnim[8] = 100;
    SetDisplayFlags(DisplayBlank);
    int bullets = 0;
    for (int n = 0; n < 100; n++) {
        int count = ActorAnim[8];
        int f = 100 + n;
        int before = LiveBullets();
        At(f);
        bullets += LiveBullets() - before;
        int expected = count >= 20 ? DisplayBlank : count == 1 || f % 4 < 2 ? DisplayUnblanked : DisplayBlank;
        ASSERT_EQ(DisplayFlags, expected) << "count " << count;
        if (LiveBullets() == 16)
            ClearShotsAndBullets();
    }
    EXPECT_EQ(ActorAnim[8], 0);
    EXPECT_EQ(bullets, 25 + 3);   // and the boss's own on the 32nd frames
    At(200);
    EXPECT_EQ(DisplayFlags, DisplayUnblanked);
}

TEST_F(Bosses, Level8ShotsByWeaponLevelOnTheBossAndItsOrbs)
{
    // A quarter of 1, 2, 4, 8: levels 1 and 2 do nothing.
    const int damage[5] = { 0, 0, 0, 1, 2 };
    for (int level = 1; level <= 4; level++) {
        Fight(7);
        WeaponLevel = level;
        ActorHp[3] = 32;
        ActorX[3] = 60, ActorY[3] = 60;
        PutShot(0, 1, ActorX[1] + 8 + 15, ActorY[1] + 8);
        PutShot(1, 1, 68, 68);
        HitEnemyWithShots(1);
        HitEnemyWithShots(3);
        EXPECT_EQ(ActorHp[1], 200 - damage[level]) << level;
        EXPECT_EQ(ActorHp[3], 32 - damage[level]) << level;
        EXPECT_EQ(LiveShots(), 0);
    }
}

// ---------------------------------------------------------------------------
// The end of a fight.

TEST_F(Bosses, DefeatOpensTheRoomAndLeavesTheReward)
{
    for (int level = 0; level < 7; level++) {
        Fight(level);
        ProgressFlags[FlagGates] = 0;
        for (int t = 0; t < TrackCount; t++)
            TrackVolume[t] = 0;
        int presented = PresentCounter;
        ActorHp[1] = 0;
        At(3);   // any frame: the test runs on every one
        EXPECT_EQ(BossFight, 0) << level;
        EXPECT_EQ(PresentCounter - presented, 40);   // the flash
        EXPECT_GT(TrackVolume[TrackBossBeaten], 0);   // the victory, fading under...
        EXPECT_EQ(CurrentTrack, TrackLevel);          // ...the level's track
        EXPECT_TRUE(TestLevelRoomFlag(2, 3));
        EXPECT_TRUE(TestFlag(FlagGates, level + 1));
        EXPECT_FALSE(TestFlag(FlagItems, ItemFinalStage));
        EXPECT_EQ(ActorKind[1], KindGateItem + 1 + level);
        EXPECT_EQ(ActorX[1], 112);
        EXPECT_EQ(ActorY[1], 112);
        EXPECT_EQ(ActorHp[1], 240);
        for (int s = 2; s < ActorSlots; s++)
            EXPECT_EQ(ActorKind[s], KindEmpty) << s;
        for (int c = 7; c <= 8; c++)
            for (int r = 7; r <= 8; r++) {
                EXPECT_EQ(Code(c, r), 0);
                EXPECT_EQ(Cell(c, r), 158);
            }
        EXPECT_EQ(Code(0, 5), 0);   // the border is open again
        EXPECT_EQ(DisplayFlags, DisplayUnblanked);
        // The reward is picked up like any item: gate item of the next level.
        if (level < 7) {
            ActorX[0] = 112, ActorY[0] = 112, ActorHurt[0] = 0;
            int maxHp = PlayerMaxHp;
            TouchPlayer(1);
            EXPECT_EQ(ActorKind[1], KindEmpty);
            EXPECT_EQ(PlayerMaxHp, maxHp + 2);
        }
    }
    // The boss that completes byte 23 sets the final stage.
    Fight(3);
    ProgressFlags[FlagGates] = 0x7F & ~(1 << 4);
    ActorHp[1] = -5;
    At(0);
    EXPECT_EQ(ProgressFlags[FlagGates], 0x7F);
    EXPECT_FALSE(TestFlag(FlagItems, ItemFinalStage));
    Fight(6);
    ProgressFlags[FlagGates] = 0x7F;
    ActorHp[1] = 0;
    At(0);
    EXPECT_EQ(ProgressFlags[FlagGates], 255);
    EXPECT_TRUE(TestFlag(FlagItems, ItemFinalStage));
}

TEST_F(Bosses, TheLastBossRunsTheEndingBeforeItsReward)
{
    Fight(7);
    ProgressFlags[FlagGates] = 255;
    TotalExp = 1234;
    ActorHp[1] = 0;
    // Something held gets past the ending's wait; the prompt then waits for
    // a fresh press until the window closes.
    SetTestPadState(ButtonDown);
    WaitFrames(0);
    Platform.frameLimit = FramesRun() + 40 + 420 + 30;
    At(9);
    SetTestPadState(0);
    EXPECT_EQ(ClearedOnce, 1);        // the ending ran to its reset...
    EXPECT_EQ(PlayerMaxHp, 24);
    EXPECT_EQ(TotalExp, 0);
    EXPECT_EQ(ProgressFlags[FlagSpells], 255);
    EXPECT_EQ(ProgressFlags[FlagGates], 0);   // ...before the defeat set its flags
    EXPECT_TRUE(TestLevelRoomFlag(2, 3));
    EXPECT_EQ(BossFight, 0);
    EXPECT_EQ(ActorKind[1], SpellItemKind(8));
    EXPECT_EQ(ActorX[1], 112);
    HeadlessKit();
}

TEST_F(Bosses, TimeStopFreezesTheBossAndDefersItsDefeat)
{
    Fight(0);
    ActorX[0] = ActorY[0] = 230;
    SpellEffect = 2;
    AtFrame(150);   // a hand would fire now
    int x[ActorSlots], y[ActorSlots], anim[ActorSlots];
    for (int s = 1; s < ActorSlots; s++)
        x[s] = ActorX[s], y[s] = ActorY[s], anim[s] = ActorAnim[s];
    for (int n = 0; n < 64; n++)
        Frame();
    for (int s = 1; s < ActorSlots; s++) {
        EXPECT_EQ(ActorX[s], x[s]) << s;
        EXPECT_EQ(ActorY[s], y[s]) << s;
        EXPECT_EQ(ActorAnim[s], anim[s]) << s;
    }
    EXPECT_EQ(LiveBullets(), 0);
    // Shot to death during the freeze: still standing, still a fight.
    WeaponLevel = 4;
    ActorHp[1] = 8;
    PutShot(0, 1, ActorX[1] + 8, ActorY[1] + 8);
    Frame();
    EXPECT_EQ(ActorHp[1], 0);
    Frame();
    EXPECT_EQ(BossFight, 1);
    EXPECT_EQ(ActorKind[1], KindSwayBody);
    // The first frame after the effect ends.
    SpellEffect = 0;
    Frame();
    EXPECT_EQ(BossFight, 0);
    EXPECT_EQ(ActorKind[1], KindGateItem + 1);
}

// ---------------------------------------------------------------------------
// The art: every boss kind, drawn by the game, stands out from the floor of
// its level (the measure of the contrast sheet).

TEST_F(Bosses, EveryBossPartReadsOnItsLevelsFloor)
{
    contrast::Picture sheet;
    ASSERT_TRUE(contrast::LoadSheet(QW_DATA_DIR "/qd_col.png", sheet));
    const int levelOfKind[18] = { 0, 0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 5, 5, 6, 6, 7, 7 };
    for (int kind = KindFirstBoss; kind <= KindLastBoss; kind++) {
        int level = levelOfKind[kind - KindFirstBoss];
        Fight(level);
        ClearRoomActors();
        HideAllSprites();
        ScrollX = ScrollY = 0;
        // Slot 1 stands apart from the part drawn in slot 2, for the chains.
        ActorX[1] = 40, ActorY[1] = 30, ActorAnim[1] = 0;
        int slot = kind == KindGuard || kind == KindLeftHand || kind == KindRightHand ? 2 : 1;
        ActorKind[slot] = kind;
        ActorX[slot] = 100, ActorY[slot] = 60, ActorHp[slot] = 50;
        ActorAnim[slot] = kind == KindBeamer ? 8 : 0;   // the beam; level 8's boss not fading
        for (int k = 0; k < BulletSlots; k++)
            BulletX[k] = 60 + 4 * k, BulletY[k] = 90;   // kind 118's trail
        DrawActorSprites(slot);
        contrast::Picture figure(256, 200);
        for (int n = 0; n < SpriteCount; n++)
            if (Sprites[n][SpriteWord] != CellBlank)
                contrast::DrawWord(figure, sheet, Sprites[n][SpriteX] + 8, Sprites[n][SpriteY] + 8,
                                   Sprites[n][SpriteWord]);
        double floor = contrast::MeanLuminance(contrast::TilePicture(sheet, CellFloor + 1 + level));
        EXPECT_GE(contrast::OutlineSeen(figure, floor), contrast::MinSeen) << "kind " << kind;
        EXPECT_GT(contrast::MeanLuminance(figure), 0.0) << "kind " << kind << " draws nothing";
    }
}

// The beam hurts a hero within 8 pixels of the ship's x, so it is drawn
// under the ship's own columns.
TEST_F(Bosses, TheBeamFallsFromUnderTheShip)
{
    Fight(5);
    ClearRoomActors();
    HideAllSprites();
    ScrollX = ScrollY = 0;
    ActorKind[2] = KindBeamer;
    ActorX[2] = 100, ActorY[2] = 40, ActorHp[2] = 20, ActorAnim[2] = 8;
    ActorX[0] = 100, ActorY[0] = 120, ActorZ[0] = 0, ActorHurt[0] = 0;
    int hp = PlayerHp;
    DrawActorSprites(2);
    HitPlayerWithBeam(2);
    EXPECT_LT(PlayerHp, hp);
    for (int k = 0; k < 2; k++)
        EXPECT_EQ(Sprites[BeamSprite + 16 * k][SpriteX], Sprites[SlotBodySprite(2) + k][SpriteX]) << k;

    // Beaten, it flies 2 right and 2 up a frame; the beam it fires falls
    // from where it stood before the frame's flight.
    ActorHp[2] = 0;
    FlyOffBeatenPart(2);
    DrawActorSprites(2);
    EXPECT_EQ(ActorX[2], 102);
    EXPECT_EQ(Sprites[SlotBodySprite(2)][SpriteX], 110);
    EXPECT_EQ(Sprites[BeamSprite][SpriteX], 108);
    EXPECT_EQ(Sprites[BeamSprite][SpriteY], 40 + 12);

    // Shot down while its beam shows, it flies off before count 10 would
    // hide the beam: the beam goes with it.
    ActorX[2] = 236;
    ActorHp[2] = 0;
    ActorAnim[2] = 9;
    int left = EnemiesLeft;
    for (int i = 0; i < 3; i++) {
        FlyOffBeatenPart(2);
        DrawActorSprites(2);
    }
    ASSERT_EQ(ActorKind[2], KindEmpty);
    EXPECT_EQ(EnemiesLeft, left - 1);
    for (int n = BeamSprite; n <= BeamLastSprite; n++)
        EXPECT_EQ(Sprites[n][SpriteWord], CellBlank) << n;
}

// A touched orb is put away at (0, 0), which the camera shows at the top
// left of the room: it is not drawn until it is launched again.
TEST_F(Bosses, ATouchedOrbIsPutAwayOutOfSight)
{
    Fight(7);
    ScrollX = ScrollY = 4;
    ActorHp[2] = 32;
    ActorX[2] = ActorX[0], ActorY[2] = ActorY[0];
    ActorHurt[0] = 0;
    DrawActorSprites(2);
    EXPECT_EQ(Sprites[SlotBodySprite(2)][SpriteWord], 415);
    TouchPlayer(2);
    ASSERT_EQ(ActorX[2], 0);
    DrawActorSprites(2);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(Sprites[SlotBodySprite(2) + k][SpriteWord], CellBlank) << k;
}

// ---------------------------------------------------------------------------
// Counters a state file may hold: no table index leaves its range.

TEST_F(Bosses, CountersFromAStateFileStayInsideTheTables)
{
    // Level 3's spit slot comes from ActorAnim[2]: a negative count still
    // spits into slots 2-5, never into the hero's.
    Fight(2);
    ActorAnim[2] = -3;
    At(244);
    EXPECT_EQ(ActorKind[0], KindHero);
    EXPECT_EQ(ActorKind[4], KindFireball);
    // Far apart on both axes, the squares do not overflow.
    ActorX[0] = 30000, ActorY[0] = 30000;
    ActorX[1] = -30000, ActorY[1] = -30000;
    At(248);
    EXPECT_EQ(ActorKind[5], KindEmpty);   // spat outside the arena: gone at once
    EXPECT_LE(ActorVx[5] * ActorVx[5] + ActorVy[5] * ActorVy[5], 12);
    EXPECT_GT(ActorVx[5], 0);

    // Level 4's circling point reads the spark table at ActorAnim[1].
    Fight(3);
    ActorAnim[1] = -6;
    int x = ActorX[1];
    At(2);
    EXPECT_EQ(ActorAnim[1], 27);
    EXPECT_EQ(ActorX[3], x + 4 * S[27]);
    ActorAnim[1] = 40000;
    At(4);
    EXPECT_EQ(ActorAnim[1], 40001 & 31);

    // A fight outside the levels (a state file's LevelIndex) moves nothing.
    Fight(0);
    LevelIndex = -1;
    int x2 = ActorX[2];
    At(150);
    EXPECT_EQ(ActorX[2], x2);
    EXPECT_EQ(BossFight, 1);
}

} // namespace
