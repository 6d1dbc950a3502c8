// SPDX-License-Identifier: MIT
// One frame of each boss fight at its busiest: the fight in its own
// summoning room of the real level map, some hundred frames in, with the
// sixteen bullets and five shots in flight (level 3's bullet table holds
// the snake's trail instead). The whole frame: the hero's step, the boss
// step, the contacts, the status bar and the render. The argument is the
// level.
//
// As in the busy field frame, every iteration starts from the same scene.
#include "actors/actors.h"
#include "bench/benchkit.h"
#include "bench/benchscene.h"
#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"
#include "screens/screens.h"
#include "sound/sound.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

bool Ready = false;

// Level n's fight, frames frames in, with everything in flight.
bool SetUpFight(int n, int frames)
{
    if (!Ready) {
        if (!StartBenchKit())
            return false;
        LoadSounds();
        Ready = true;
    }
    int room = -1;
    for (int r = 0; r < 64; r++)
        if (RoomDescriptors[64 + r].code == RoomSummoning + n)
            room = r;
    if (room < 0)
        return false;
    std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    CurrentMap = MapLevel;
    LevelIndex = n - 1;
    RoomX = room % 8;
    RoomY = room / 8;
    SpellEffect = 0;
    WeaponElement = 3;   // WIND: four shots at once
    WeaponLevel = 1;     // so that nothing falls while the scene is made
    PlayerMaxHp = PlayerHp = 128;
    ActorKind[0] = KindHero;
    ActorX[0] = 112;
    ActorY[0] = 176;
    ActorZ[0] = 0;
    ActorDir[0] = 0;
    ScrollX = 16;
    ScrollY = 100;
    FrameCounter = 0;
    AdvanceFrameCounter();
    BossFight = 1;
    ClearLayers(ScrollX, ScrollY);   // as a game's start leaves layer 3: blank
    LoadRoom();
    BossSetup();
    for (int f = 0; f < frames; f++) {
        ActorHurt[0] = 2;   // blinking, so that nothing hurts him
        ActorX[0] = 112;
        ActorY[0] = 176;
        PlayerHp = 128;
        FieldLogic();
    }
    ActorHurt[0] = 0;
    SetDisplayFlags(DisplayUnblanked);   // not in level 8's blackout
    ActorAnim[8] = LevelIndex == 7 ? 0 : ActorAnim[8];
    for (int s = 0; s < ShotSlots; s++) {
        ShotKind[s] = 3;
        ShotX[s] = 40 + 36 * s;
        ShotY[s] = 200;
        ShotZ[s] = 0;
        ShotDx[s] = 0;
        ShotDy[s] = -3;
        ShotBounces[s] = 0;
    }
    if (n != 3)
        for (int b = 0; b < BulletSlots; b++) {
            BulletKind[b] = 3;
            BulletX[b] = 4 * (40 + 10 * b);
            BulletY[b] = 4 * (60 + (b % 4) * 8);
            BulletDx[b] = b % 2 ? 4 : -4;
            BulletDy[b] = b % 5 - 2;
        }
    return BossFight == 1;
}

int CountSprites()
{
    int n = 0;
    for (int i = 0; i < SpriteCount; i++)
        n += Sprites[i][SpriteWord] != CellBlank && Sprites[i][SpriteX] > -8;
    return n;
}

void BM_FieldFrameBoss(benchmark::State &state)
{
    int n = (int)state.range(0);
    // Long enough for level 8's four orbs to be out, level 6's first
    // waves and level 7's minions.
    if (!SetUpFight(n, 700)) {
        state.SkipWithError("no tile sheet or no summoning room; build the qddat target first");
        return;
    }
    Scene scene;
    TakeScene(scene);
    FieldLogic();
    if (BossFight != 1) {
        state.SkipWithError("the fight ended in the measured frame");
        return;
    }
    // A label, not a counter: the CSV report takes only counters that the
    // first benchmark has.
    state.SetLabel(std::to_string(CountSprites()) + " sprites");
    for (auto _ : state) {
        PutSceneBack(scene);
        FieldLogic();
        RenderDisplay();
        benchmark::DoNotOptimize(Sprites[6][SpriteX]);
        benchmark::DoNotOptimize(BackBufferPixels()[777]);
    }
    BossFight = 0;
}

} // namespace

BENCHMARK(BM_FieldFrameBoss)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
