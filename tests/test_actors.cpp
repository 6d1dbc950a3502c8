// SPDX-License-Identifier: MIT
// The actor table: the random generator, clearing, the camera, the shake,
// the burst, and the drawing of every kind with its shadow and blink.
#include "fieldfixture.h"

// The generator keeps 32 bits of state: each draw replaces it by state * 214013 + 2531011 and
// returns bits 16 to 30. From state 1 the new state is 2745024, and 2745024 >> 16 is 41, the first
// value expected here. Replays and the other tests lean on this exact sequence, so another
// generator would break them even if it were just as random.
TEST(Random, SequenceFromStateOne)
{
    RandomState = 1;
    EXPECT_EQ(RandomDraw(), 41);
    EXPECT_EQ(RandomDraw(), 18467);
    EXPECT_EQ(RandomDraw(), 6334);
    // Starts with every state bit set, so the product wraps at 32 bits and the top bit can be set;
    // a draw must still fit in 15 bits and never come out negative.
    RandomState = 0xFFFFFFFFu;
    for (int i = 0; i < 1000; i++) {
        int d = RandomDraw();
        ASSERT_TRUE(d >= 0 && d <= 32767);
    }
}

TEST_F(FieldTest, ClearRoomActorsKeepsTheHero)
{
    // Slot 0 is filled with the same junk as the rest, so that a clear starting one slot too early
    // shows up as a lost kind 3.
    for (int s = 0; s < ActorSlots; s++) {
        ActorKind[s] = 3;
        ActorZ[s] = ActorVx[s] = ActorAnim[s] = 7;
    }
    ClearRoomActors();
    EXPECT_EQ(ActorKind[0], 3);
    for (int s = 1; s < ActorSlots; s++) {
        EXPECT_EQ(ActorKind[s], KindEmpty);
        // A freed slot does not go to zeros throughout: x becomes 255 and the health a special
        // value, while height and animation count return to 0.
        EXPECT_EQ(ActorX[s], 255);
        EXPECT_EQ(ActorHp[s], HpUntouchable);
        EXPECT_EQ(ActorZ[s], 0);
        EXPECT_EQ(ActorAnim[s], 0);
    }
    // The loop above overwrote the hero's own kind in the shared table, so it is put back.
    ActorKind[0] = KindHero;
}

TEST_F(FieldTest, CameraFollowsWithinItsLimits)
{
    struct Case {
        int heroX, heroY, frames, scrollX, scrollY;
    };
    // Each case starts from scroll (16, 108). The camera moves a pixel per frame on each axis
    // until the hero is inside the box. For the hero at (150, 100) it goes right until 150 - 22 =
    // 128 and up until 100 - 36 = 64, which takes 72 frames, so 100 are enough. In the first case
    // y needs 104 steps to reach its limit of 4, hence 200 frames.
    const Case cases[] = {
        { 0, 0, 200, 4, 4 },          // left and top edges
        { 240, 240, 200, 28, 108 },   // right and bottom edges
        { 112, 150, 1, 16, 107 },     // one pixel per frame
        { 150, 100, 100, 22, 36 },    // inside the box the camera stops
    };
    for (const Case &c : cases) {
        ScrollX = 16;
        ScrollY = 108;
        ActorX[0] = c.heroX;
        ActorY[0] = c.heroY;
        for (int i = 0; i < c.frames; i++)
            FollowCamera();
        EXPECT_EQ(ScrollX, c.scrollX) << c.heroX;
        EXPECT_EQ(ScrollY, c.scrollY) << c.heroY;
        // The scroll pair is what layer 0 is shown with; outside the special fights it must equal
        // the camera's own position.
        EXPECT_EQ(ScrollPairs[0][0], ScrollX);
        EXPECT_EQ(ScrollPairs[0][1], ScrollY);
    }
    // Level 6's boss fight rolls layer 0's vertical scroll.
    LevelIndex = 5;
    BossFight = 1;
    // The last case left ScrollY at 36, so a pair value of 200 can come only from the frame
    // counter and not from the camera.
    FrameCounter = 55;
    FollowCamera();
    EXPECT_EQ(ScrollPairs[0][1], 200);
    BossFight = 0;
}

TEST_F(FieldTest, ShakeScreenRunsSixteenFramesAroundTheScroll)
{
    ScrollX = 16;
    ScrollY = 50;
    int before = PresentCounter;
    // Fixing the state makes the shake repeatable, so the same draws can be taken again below.
    RandomState = 1;
    ShakeScreen();
    EXPECT_EQ(PresentCounter - before, 16);
    // The last frame's offsets, from the 31st and 32nd draws.
    RandomState = 1;
    int dy = 0, dx = 0;
    for (int i = 0; i < 16; i++) {
        // The vertical offset is drawn before the horizontal one, and swapping them would change
        // both. Each lies between -3 and 3: from state 1 the first frame has 41 % 7 - 3 = 3 down
        // and 18467 % 7 - 3 = -2 across.
        dy = RandomDraw() % 7 - 3;
        dx = RandomDraw() % 7 - 3;
    }
    EXPECT_EQ(ScrollPairs[0][0], 16 + dx);
    EXPECT_EQ(ScrollPairs[0][1], 50 + dy);
    // The shake moves the shown pair and leaves the camera's position alone, so the next
    // FollowCamera wipes out the last offset without any undoing.
    EXPECT_EQ(ScrollX, 16);
    FollowCamera();
    ActorX[0] = 112;
    ActorY[0] = 110;
    FollowCamera();
    EXPECT_EQ(ScrollPairs[0][0], ScrollX);
}

TEST_F(FieldTest, BurstFliesApartAndVanishes)
{
    ScrollX = 10;
    ScrollY = 20;
    BurstStep = 1;
    BurstX = 100;
    BurstY = 100;
    FrameCounter = 255;
    int steps = 0;
    for (int i = 0; i < 30; i++) {
        AdvanceFrameCounter();
        // Remembers the step before the update, because the sprites are placed with that value and
        // the step is raised in the same call: when 3 becomes 4 the puffs stand 3 pixels out, the
        // first at 100 - 3 - 10 = 87 across.
        int was = BurstStep;
        UpdateBurst();
        if (BurstStep != was)
            steps++;
        if (was == 3 && BurstStep == 4) {
            EXPECT_EQ(Sprites[BurstSprite][SpriteX], 100 - 3 - 10);        // up-left
            EXPECT_EQ(Sprites[BurstSprite][SpriteY], 100 - 3 - 20);
            EXPECT_EQ(Sprites[BurstSprite + 3][SpriteX], 100 + 3 - 10);    // down-right
            EXPECT_EQ(Sprites[BurstSprite + 2][SpriteY], 100 + 3 - 20);    // down-left
            EXPECT_EQ(Sprites[BurstSprite + 1][SpriteWord], 52);
        }
    }
    // Going from step 1 to step 8 takes seven changes in thirty frames, so the burst does not
    // advance on every frame. At step 8 its four sprites are blank.
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(BurstStep, 8);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(Sprites[BurstSprite + k][SpriteWord], CellBlank);
}

TEST_F(FieldTest, ClearShotsAndBulletsFreesEverySlot)
{
    // Kinds, speeds and sprites all get live values first, so that anything the clearing leaves
    // behind is noticed.
    for (int s = 0; s < ShotSlots; s++) {
        ShotKind[s] = 2;
        ShotDx[s] = 3;
        SetSprite(ShotSprite + s, 53, 10, 10);
    }
    for (int b = 0; b < BulletSlots; b++) {
        BulletKind[b] = 1;
        BulletDy[b] = 4;
        SetSprite(BulletSprite + b, 288, 10, 10);
    }
    ClearShotsAndBullets();
    for (int s = 0; s < ShotSlots; s++) {
        EXPECT_EQ(ShotKind[s], 0);
        // A sprite tile is 8 pixels wide, so -8 is the nearest place wholly beyond the left or top
        // edge.
        EXPECT_EQ(ShotX[s], -8);
        EXPECT_EQ(ShotDx[s], 0);
        EXPECT_EQ(Sprites[ShotSprite + s][SpriteWord], CellBlank);
    }
    for (int b = 0; b < BulletSlots; b++) {
        EXPECT_EQ(BulletKind[b], 0);
        EXPECT_EQ(BulletY[b], -8);
        EXPECT_EQ(BulletDy[b], 0);
        EXPECT_EQ(Sprites[BulletSprite + b][SpriteX], -8);
    }
}

TEST_F(FieldTest, HeroFiguresBlinkAndShadow)
{
    ScrollX = 10;
    ScrollY = 20;
    ActorX[0] = 100;
    ActorY[0] = 80;
    ActorZ[0] = -12;
    ActorDir[0] = 5;
    ActorAnim[0] = 9;   // second walk frame
    ActorHurt[0] = 0;
    DrawActorSprites(0);
    // The four words are top left, top right, bottom left and bottom right: the right column adds
    // 1 and the lower row 8. In this pose the 16 belongs to the upper pair alone, while the walk
    // frame's 2 is in all four.
    EXPECT_EQ(Sprites[BodySprite][SpriteWord], 32 + 16 + 2);
    EXPECT_EQ(Sprites[BodySprite + 1][SpriteWord], 32 + 16 + 1 + 2);
    EXPECT_EQ(Sprites[BodySprite + 2][SpriteWord], 32 + 8 + 2);
    EXPECT_EQ(Sprites[BodySprite + 3][SpriteWord], 32 + 1 + 8 + 2);
    // Screen x is room x less the scroll plus 8, here 100 - 10 + 8 = 98. Screen y also takes in
    // the height: 80 - 20 - 12 = 48.
    EXPECT_EQ(Sprites[BodySprite][SpriteX], 98);
    EXPECT_EQ(Sprites[BodySprite + 1][SpriteX], 106);
    EXPECT_EQ(Sprites[BodySprite][SpriteY], 48);
    EXPECT_EQ(Sprites[BodySprite + 2][SpriteY], 56);
    // The shadow stays on the ground.
    EXPECT_EQ(Sprites[ShadowSprite][SpriteWord], 61);
    EXPECT_EQ(Sprites[ShadowSprite + 1][SpriteWord], 61 + CellMirrorX);
    // 80 - 20 + 11 = 71; the height of -12 plays no part, so a jumping hero leaves his shadow
    // below him.
    EXPECT_EQ(Sprites[ShadowSprite][SpriteY], 71);
    EXPECT_EQ(Sprites[ShadowSprite + 1][SpriteX], 106);
    // Shield tint.
    SpellEffect = 1;
    DrawActorSprites(0);
    EXPECT_EQ(Sprites[BodySprite + 2][SpriteWord], 32 + CellTint + 8 + 2);
    SpellEffect = 0;
    // Blink: shown while the count left modulo 8 is 0-3.
    ActorHurt[0] = 101;
    int shown = 0;
    for (int i = 0; i < 16; i++) {
        DrawActorSprites(0);
        bool visible = Sprites[BodySprite][SpriteWord] != CellBlank;
        // Drawing itself counts the hurt time down, and the test uses the count after that step.
        // The first draw takes 101 to 100, and 100 % 8 is 4, so it is hidden. Sixteen draws cover
        // two whole periods, giving eight visible ones and a count of 85. Drawing an actor twice
        // in a frame would therefore shorten its blink.
        EXPECT_EQ(visible, ActorHurt[0] % 8 < 4) << ActorHurt[0];
        shown += visible;
    }
    EXPECT_EQ(shown, 8);
    EXPECT_EQ(ActorHurt[0], 85);
}

TEST_F(FieldTest, EnemyAndItemFigures)
{
    struct Case {
        int kind, dir, anim, cell0;   // the top-left cell shown
        bool mirrored;
    };
    // Enemy and item cells lie four in a row per figure, unlike the hero's, whose lower tiles are
    // 8 cells on. The bouncer is kind 3, so 8 * 3 + 72 = 96, and 100 when facing up.
    const Case cases[] = {
        { KindWalker, 0, 40, 84, false },
        { KindPacer, 0, 3, 92, true },
        { KindPacer, 1, 9, 88, false },
        { KindBouncer, 0, 0, 100, false },   // 8 * kind + 72, + 4 facing up
        { KindBouncer, 1, 0, 100, true },
        { KindBouncer, 2, 0, 96, true },
        { KindTurret, 3, 0, 112, false },
        { KindChaser, 1, 0, 132, true },
        { KindFastChaser, 0, 0, 140, false },
        { KindHopper, 0, 0, 108, false },
        { KindHoverShooter, 0, 0, 124, false },
        { KindHoverShooter, 2, 0, 120, false },
        { KindSlowWalker, 0, 0, 104, false },
        { KindScatterGuardian, 0, 0, 216, false },
        { KindMinion, 0, 0, 280, false },
        { KindDecoy, 0, 0, 216, false },
        { KindMagicPointItem, 0, 0, 224, false },
        { KindMagicMaxItem - 6, 0, 0, 184, false },   // the table's first row, where no kind is
        { KindBossMarkerItem, 0, 0, 276, false },
        { KindGateItem + 2, 0, 0, 176, false },
        { SpellItemKind(12), 0, 0, 284, false },
    };
    ScrollX = 0;
    ScrollY = 0;
    const int body = SlotBodySprite(3), shadow = SlotShadowSprite(3);
    for (const Case &c : cases) {
        ActorKind[3] = c.kind;
        ActorDir[3] = c.dir;
        ActorAnim[3] = c.anim;
        // The health must be above zero here, since a walker at 0 is drawn as puffs instead of its
        // figure.
        ActorHp[3] = 10;
        ActorX[3] = 50;
        ActorY[3] = 60;
        ActorZ[3] = -4;
        DrawActorSprites(3);
        if (c.mirrored) {
            // Column 0's tiles appear on the right.
            EXPECT_EQ(Sprites[body][SpriteWord], c.cell0 + CellMirrorX) << c.kind;
            // Mirroring flips each tile and also swaps the columns: the left tile moves from 58 to
            // 66 and the right one from 66 to 58. Flipping the tiles without the swap would tear
            // the figure down the middle.
            EXPECT_EQ(Sprites[body][SpriteX], 66) << c.kind;
            EXPECT_EQ(Sprites[body + 3][SpriteWord], c.cell0 + 3 + CellMirrorX) << c.kind;
            EXPECT_EQ(Sprites[body + 3][SpriteX], 58) << c.kind;
        } else {
            EXPECT_EQ(Sprites[body][SpriteWord], c.cell0) << c.kind;
            EXPECT_EQ(Sprites[body][SpriteX], 58) << c.kind;
            EXPECT_EQ(Sprites[body + 3][SpriteWord], c.cell0 + 3) << c.kind;
        }
        EXPECT_EQ(Sprites[body][SpriteY], 56) << c.kind;
        EXPECT_EQ(Sprites[body + 2][SpriteY], 64) << c.kind;
        // Kinds from KindSpellItem up cast no shadow, so drawing one must also blank the shadow
        // that the previous kind left in the same slot.
        EXPECT_EQ(Sprites[shadow][SpriteWord], c.kind < KindSpellItem ? 61 : CellBlank) << c.kind;
    }
    // An empty slot shows neither body nor shadow.
    ActorKind[3] = KindEmpty;
    // The last case left its body tiles in these sprites, so drawing an empty slot has to blank
    // them and cannot simply return.
    DrawActorSprites(3);
    for (int n : { body, body + 1, body + 2, body + 3, shadow, shadow + 1 })
        EXPECT_EQ(Sprites[n][SpriteWord], CellBlank);
    // A dying enemy: two puffs flying apart.
    ActorKind[3] = KindWalker;
    ActorHp[3] = 0;
    ActorAnim[3] = 6;
    DrawActorSprites(3);
    EXPECT_EQ(Sprites[body][SpriteWord], 79);
    // The animation count is the distance flown: at 6 the left puff is at 58 - 6 = 52 and the
    // right one at 66 + 6 = 72.
    EXPECT_EQ(Sprites[body][SpriteX], 58 - 6);
    EXPECT_EQ(Sprites[body + 1][SpriteX], 66 + 6);
}

TEST_F(FieldTest, GuardianSparksCircle)
{
    ScrollX = 0;
    ScrollY = 0;
    ActorKind[1] = KindRainGuardian;
    ActorHp[1] = 80;
    ActorX[1] = 120;
    ActorY[1] = 120;
    FrameCounter = 4;
    AdvanceFrameCounter();   // 32-frame phase 5
    DrawActorSprites(1);
    EXPECT_EQ(Sprites[SlotBodySprite(1)][SpriteWord], 208);
    for (int t = 0; t < 4; t++) {
        EXPECT_EQ(Sprites[SparkSprite + t][SpriteWord], 79);
        // The table serves for both axes, y reading it 8 entries, a quarter turn, ahead of x. The
        // four sparks are also 8 entries apart. In phase 5 the last one reads x at 29 and y at 37
        // % 32 = 5, so the wrap is needed.
        EXPECT_EQ(Sprites[SparkSprite + t][SpriteX], 120 + SparkTable[(5 + 8 * t) % 32] + 12);
        EXPECT_EQ(Sprites[SparkSprite + t][SpriteY], 120 + SparkTable[(5 + 8 * t + 8) % 32] + 4);
    }
    // The sparks have sprites of their own, not the slot's, so the first guardian's must be hidden
    // before checking that this kind draws none.
    HideAllSprites();
    ActorKind[1] = KindScatterGuardian;
    DrawActorSprites(1);
    EXPECT_EQ(Sprites[SparkSprite][SpriteWord], CellBlank);
    // Every point of the spark table lies 11 to 13 pixels from the centre.
    for (int i = 0; i < 32; i++) {
        int x = SparkTable[i], y = SparkTable[(i + 8) % 32];
        EXPECT_NEAR(x * x + y * y, 144, 30) << i;
    }
}

TEST_F(FieldTest, DrawQuadStraightAndMirrored)
{
    const int body = SlotBodySprite(3);
    DrawQuad(SlotBodySprite(3), 322, 100, 50, 0);
    EXPECT_EQ(Sprites[body][SpriteWord], 322);
    EXPECT_EQ(Sprites[body + 1][SpriteWord], 323);
    EXPECT_EQ(Sprites[body + 2][SpriteWord], 324);
    EXPECT_EQ(Sprites[body + 3][SpriteWord], 325);
    // The given x is the seam between the columns, with tiles at 92 and 100, and the lower row
    // starts at the given y.
    EXPECT_EQ(Sprites[body][SpriteX], 92);
    EXPECT_EQ(Sprites[body + 3][SpriteX], 100);
    EXPECT_EQ(Sprites[body + 3][SpriteY], 50);
    DrawQuad(SlotBodySprite(3), 415, 100, 50, 1);
    // With the last argument set, a single cell makes all four corners by flipping, instead of
    // four consecutive cells.
    EXPECT_EQ(Sprites[body][SpriteWord], 415);
    EXPECT_EQ(Sprites[body + 1][SpriteWord], 415 + CellMirrorX);
    EXPECT_EQ(Sprites[body + 2][SpriteWord], 415 + CellMirrorY);
    EXPECT_EQ(Sprites[body + 3][SpriteWord], 415 + CellMirrorX + CellMirrorY);
    // Cell arithmetic is on 16 bits.
    ActorHp[3] = 10;
    DrawActorColumn(3, 1, 0, 0, 0, 0xFFFF, 0);
    // The right column adds 1 and 3 to the cell, so 0xFFFF wraps to 0 and 2.
    EXPECT_EQ(Sprites[body + 1][SpriteWord], 0);
    EXPECT_EQ(Sprites[body + 3][SpriteWord], 2);
}

TEST_F(FieldTest, BossFiguresStayInTheSpriteTable)
{
    // Every boss kind in every slot draws without leaving the tables, and
    // a beaten part flies off and is removed.
    BossFight = 1;
    for (int kind = KindFirstBoss; kind <= KindLastBoss; kind++)
        for (int slot = 1; slot <= 6; slot++) {
            ActorKind[slot] = kind;
            ActorHp[slot] = 50;
            ActorX[slot] = 100;
            ActorY[slot] = 100;
            // Kind 124 shows its beam at count 8 and hides it at 10, so both sides of that change
            // are drawn.
            for (int a : { 0, 8, 10 }) {
                ActorAnim[slot] = a;
                ActorAnim[1] = a;
                DrawActorSprites(slot);
            }
        }
    ActorKind[2] = 113;
    DrawActorSprites(2);
    ScrollX = ScrollY = 0;
    DrawActorSprites(2);
    EXPECT_EQ(Sprites[GiantSprite][SpriteWord], 304);
    // The giant's right half repeats the left half's cells mirrored. Its sprites are not tied to a
    // slot: the kind is drawn from slot 2 here.
    EXPECT_EQ(Sprites[GiantMirrorSprite][SpriteWord], 304 + CellMirrorX);
    EXPECT_EQ(Sprites[GiantSprite + 5][SpriteWord], 309);

    ActorKind[4] = 125;
    ActorHp[4] = 0;
    ActorX[4] = 230;
    ActorY[4] = 100;
    EnemiesLeft = 3;
    // A beaten part flies 2 right and 2 up a frame, so it passes the right edge before ten flights
    // are over. The remaining calls find an empty slot and must not lower EnemiesLeft again.
    for (int i = 0; i < 10; i++) {
        FlyOffBeatenPart(4);
        DrawActorSprites(4);
    }
    EXPECT_EQ(ActorKind[4], KindEmpty);
    EXPECT_EQ(ActorHp[4], HpUntouchable);
    EXPECT_EQ(EnemiesLeft, 2);

    // Kind 124's beam hurts a hero standing under it.
    ActorKind[3] = 124;
    ActorHp[3] = 50;
    ActorX[3] = 100;
    ActorY[3] = 40;
    ActorAnim[3] = 8;
    // The hero stands 4 pixels from the ship's x, inside the 8 that the beam reaches. The hit
    // costs 3 health, 20 to 17, and starts the hurt count at 100.
    ActorX[0] = 104;
    ActorZ[0] = 0;
    ActorHurt[0] = 0;
    PlayerHp = 20;
    DrawActorSprites(3);
    HitPlayerWithBeam(3);
    EXPECT_EQ(PlayerHp, 17);
    EXPECT_EQ(ActorHurt[0], 100);
    EXPECT_EQ(Sprites[BeamSprite][SpriteWord], 367);
    // The beam is two columns of 16 sprites, the second a mirror image of the first.
    EXPECT_EQ(Sprites[BeamSprite + 16][SpriteWord], 367 + CellMirrorX);
    BossFight = 0;
}
