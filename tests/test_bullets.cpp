// SPDX-License-Identifier: MIT
// Enemy bullets: aiming in quarter pixels with truncating divisions, the
// look by kind, the sixteen slots, flight over low blocks, and the hits
// on the hero, SHIELD and ICE shots that cancel them.
#include "combatfixture.h"

namespace {

class Bullets : public CombatTest {};

TEST_F(Bullets, AimedAtTheHeroOnePixelAFrameAlongTheLongerAxis)
{
    struct Case {
        int offX, offY;   // the enemy's position less the hero's
        int dx, dy;
    } cases[] = {
        { 0, -50, 0, 4 },      // straight above: straight down
        { -40, -12, 4, 1 },    // the other axis a quarter pixel
        { 20, 20, -4, -4 },    // equal: both whole
        { 5, -100, 0, 4 },     // -20 / 100 truncates to 0
        { 30, -7, -4, 0 },
        { 30, 29, -4, -3 },    // -116 / 30 truncates toward zero, not -4
        { -3, 1, 4, -1 },
        { 64, 0, -4, 0 },
    };
    for (const Case &c : cases) {
        ClearShotsAndBullets();
        Put(1, 5, ActorX[0] + c.offX, ActorY[0] + c.offY);
        SpawnBullet(1);
        EXPECT_EQ(BulletKind[0], 2);
        EXPECT_EQ(BulletDx[0], c.dx) << c.offX << "," << c.offY;
        EXPECT_EQ(BulletDy[0], c.dy) << c.offX << "," << c.offY;
        EXPECT_EQ(BulletX[0], 4 * ActorX[1] + 48);
        EXPECT_EQ(BulletY[0], 4 * ActorY[1] + 32);
    }
}

TEST_F(Bullets, LookByKindAndBossFight)
{
    struct Case {
        int slot, kind, look;
        bool boss;
    } cases[] = {
        { 1, 5, 2, false }, { 1, 6, 3, false }, { 1, 7, 1, false }, { 1, 1, 0, false },
        { 2, 9, 0, false }, { 2, 10, 3, false }, { 3, 15, 3, false },
        { 8, KindEmpty, 3, false },   // the free-standing origin
        { 1, 1, 3, true },            // everything in a boss fight
        { 4, 113, 3, true },
    };
    for (const Case &c : cases) {
        ClearShotsAndBullets();
        ClearRoomActors();
        BossFight = c.boss;
        ActorKind[c.slot] = c.kind;
        ActorX[c.slot] = 40;
        ActorY[c.slot] = 40;
        SpawnBullet(c.slot);
        EXPECT_EQ(BulletKind[0], c.look) << "kind " << c.kind;
        EXPECT_EQ(LiveBullets(), c.look ? 1 : 0);
    }
}

TEST_F(Bullets, SeventeenthIsDroppedAndTheTurretStillSounds)
{
    Put(1, 5, 40, 40);
    for (int i = 0; i < 16; i++)
        SpawnBullet(1);
    EXPECT_EQ(LiveBullets(), 16);
    int x = BulletX[15];
    ActorX[1] = 60;
    ActorAnim[1] = 7;   // fires on the update that takes it to 8
    ForgetSounds();
    UpdateEnemy(1);
    EXPECT_EQ(LiveBullets(), 16);
    EXPECT_EQ(BulletX[15], x);
    EXPECT_TRUE(Sounds().count(SoundEnemyFire));
    // A freed slot is the next one taken, the lowest first.
    ClearBullet(9);
    ClearBullet(4);
    SpawnBullet(1);
    EXPECT_EQ(BulletX[4], 4 * 60 + 48);
    EXPECT_EQ(BulletKind[9], 0);
}

TEST_F(Bullets, NoneFromAnActorStandingOnTheHero)
{
    Put(1, 6, ActorX[0], ActorY[0]);
    SpawnBullet(1);
    EXPECT_EQ(LiveBullets(), 0);
    ActorX[8] = ActorX[0];
    ActorY[8] = ActorY[0];
    SpawnBullet(8);
    EXPECT_EQ(LiveBullets(), 0);
}

TEST_F(Bullets, FlyOverLowBlocksAndStopAtSolidOnesAndTheEdge)
{
    // Row 3 from the left: floor, conveyor, chasm, hole, then a false wall
    // in column 9 (x 144-159).
    RoomMap[3 * 16 + 4] = BlockConveyorRight;
    RoomMap[3 * 16 + 6] = BlockChasm;
    RoomMap[3 * 16 + 7] = BlockHiddenHole;
    RoomMap[3 * 16 + 9] = BlockFalseWall;
    PutBullet(0, 3, 40, 44, 4, 0);
    int frames = 0;
    while (BulletKind[0] && frames < 300) {
        UpdateBullet(0);
        frames++;
    }
    // Gone on the frame its point px + 4 reaches x 144.
    EXPECT_EQ(frames, 140 - 40);
    EXPECT_EQ(Sprites[BulletSprite][SpriteWord], CellBlank);

    PutBullet(1, 1, 100, 100, 1, 0);
    for (int f = 0; f < 4; f++)
        UpdateBullet(1);
    EXPECT_EQ(Sprites[BulletSprite + 1][SpriteWord], CellBullet + 1);
    EXPECT_EQ(Sprites[BulletSprite + 1][SpriteX], 101 - ScrollX);
    EXPECT_EQ(Sprites[BulletSprite + 1][SpriteY], 100 - ScrollY);

    struct Case {
        int px, py, dx, dy, frames;
    } edges[] = {
        { 250, 100, 4, 0, 5 },    // 255 is off the room
        { -4, 100, -4, 0, 4 },    // so is -8
        { 100, -6, 0, -1, 5 },    // floors: -25 quarters is pixel -7, -29 is -8
        { 100, 252, 0, 4, 3 },
    };
    for (const Case &c : edges) {
        PutBullet(2, 2, c.px, c.py, c.dx, c.dy);
        int n = 0;
        while (BulletKind[2] && n < 50) {
            UpdateBullet(2);
            n++;
        }
        EXPECT_EQ(n, c.frames) << c.px << "," << c.py;
    }
}

TEST_F(Bullets, HitTheHeroOnTheGroundOrLowInAJump)
{
    struct Case {
        int z, hurt, shield, armour;
        int hp, exp, hurtAfter;
        bool gone;
    } cases[] = {
        { 0, 0, 0, 0, 27, 0, 50, true },
        { 0, 0, 0, 1, 29, 0, 50, true },    // armour
        { -7, 0, 0, 0, 27, 0, 50, true },
        { -8, 0, 0, 0, 32, 0, 0, false },   // more than 7 up: missed
        { 0, 3, 0, 0, 32, 0, 3, false },    // still blinking
        { 0, 0, 1, 0, 32, 1, 0, true },     // SHIELD takes it
    };
    for (const Case &c : cases) {
        ClearShotsAndBullets();
        PlayerHp = 32;
        PlayerExp = 0;
        ProgressFlags[FlagItems] = c.armour ? 1 << ItemArmour : 0;
        SpellEffect = c.shield;
        ActorX[0] = 100;
        ActorY[0] = 100;
        ActorZ[0] = c.z;
        ActorHurt[0] = c.hurt;
        ReturnX = ReturnY = 0;
        PutBullet(3, 3, 108 + 7, 108 - 7, 4, -1);
        ForgetSounds();
        HitPlayerWithBullet(3);
        EXPECT_EQ(PlayerHp, c.hp) << "z " << c.z;
        EXPECT_EQ(PlayerExp, c.exp);
        EXPECT_EQ(BulletKind[3] == 0, c.gone);
        EXPECT_EQ(ActorHurt[0], c.hurtAfter);
        if (c.gone && !c.shield) {
            EXPECT_TRUE(Sounds().count(SoundHurt));
            EXPECT_EQ(ActorX[0], 104);   // pushed by the bullet's speed in whole pixels
            EXPECT_EQ(ActorY[0], 99);
            EXPECT_EQ(ReturnX, c.z >= 0 ? 100 : 0);
        }
        if (c.shield) {
            EXPECT_TRUE(Sounds().count(SoundDeflect));
            EXPECT_EQ(ActorX[0], 100);
        }
    }
    SpellEffect = 0;
    // Eight pixels away on either axis is a miss.
    ActorX[0] = ActorY[0] = 100;
    ActorZ[0] = 0;
    ActorHurt[0] = 0;
    PutBullet(0, 1, 116, 108);
    PutBullet(1, 1, 108, 100);
    HitPlayerWithBullet(0);
    HitPlayerWithBullet(1);
    EXPECT_EQ(LiveBullets(), 2);
    // A bullet's pixel is the floor of its quarters: -1 quarter is pixel
    // -1, 7 from the hero's point -8 (a truncated 0 would be 8, a miss).
    ActorX[0] = -16;
    BulletX[2] = -1;
    BulletY[2] = 4 * 108;
    BulletKind[2] = 1;
    HitPlayerWithBullet(2);
    EXPECT_EQ(BulletKind[2], 0);
}

TEST_F(Bullets, IceShotsCancelThemAndLevelOneUsesTheShotUp)
{
    struct Case {
        int weapon, level, frame;
        bool cancelled, firstUsed;
    } cases[] = {
        { 2, 1, 2, true, true },
        { 2, 2, 2, true, false },
        { 2, 4, 2, true, false },
        { 2, 1, 3, false, false },   // only on even frames
        { 1, 1, 2, false, false },   // only while the weapon is ICE
    };
    for (const Case &c : cases) {
        ClearShotsAndBullets();
        WeaponElement = c.weapon;
        WeaponLevel = c.level;
        AtFrame(c.frame);
        ActorX[0] = 20;   // the hero far away
        PutShot(0, 1, 90, 100);   // any shot in flight, whatever its element
        PutShot(1, 2, 110, 100);
        PutBullet(5, 3, 100, 100);
        ForgetSounds();
        HitPlayerWithBullet(5);
        EXPECT_EQ(BulletKind[5] == 0, c.cancelled) << c.weapon << " " << c.level << " " << c.frame;
        EXPECT_EQ(ShotKind[0] == 0, c.firstUsed);
        EXPECT_EQ(ShotKind[1], 2);   // the second shot is never used up
        EXPECT_EQ(Sounds().count(SoundDeflect), c.cancelled ? 1u : 0u);
    }
    // A shot high in the air or 12 pixels off misses the bullet.
    WeaponElement = 2;
    AtFrame(2);
    ClearShotsAndBullets();
    PutShot(0, 2, 100, 100, 0, 0, -8);
    PutShot(1, 2, 112, 100);
    PutBullet(5, 3, 100, 100);
    HitPlayerWithBullet(5);
    EXPECT_EQ(BulletKind[5], 3);
}

TEST_F(Bullets, StandStillInTimeStopButStillHit)
{
    Put(1, 5, 40, 40);
    ActorAnim[1] = 7;
    PutBullet(0, 2, 60, 60, 4, 4);
    SpellEffect = 2;
    for (int f = 0; f < 20; f++)
        UpdateActors();
    EXPECT_EQ(BulletX[0], 4 * 60);
    EXPECT_EQ(ActorAnim[1], 7);
    EXPECT_EQ(LiveBullets(), 1);
    ActorX[0] = 52;
    ActorY[0] = 52;
    Contacts();
    EXPECT_EQ(LiveBullets(), 0);
    EXPECT_EQ(PlayerHp, 27);
    SpellEffect = 0;
}

} // namespace
