// SPDX-License-Identifier: MIT
// One busy field frame: six enemies of different kinds on the move, five
// shots and sixteen bullets in flight, in a walled room with blocks. The
// whole frame (the hero's step, the actor step, the contact tests, the
// status bar and the render) and the game logic alone.
//
// The picture is the one a player sees: layer 2 the floor, layer 0 the
// walls and blocks, layer 1 the status bar over a blank layer 3 (no
// window open), and 64 sprites: the hero, the six enemies, the shots and
// the bullets (the label counts them).
//
// Each iteration starts from the same scene, so every frame measured is
// the same busy one; putting the scene back is a few small copies.
#include "actors/actors.h"
#include "bench/benchkit.h"
#include "bench/benchscene.h"
#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "field/testhooks.h"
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

uint32_t BenchBlocks[4096];
RoomDescriptor BenchRooms[128];

// Room (0, 0) of the world map: walls round it, a few blocks and a chasm.
const char BenchRoom[16][17] = {
    "################", "#..............#", "#..II......FF..#", "#..............#",
    "#.....~~~......#", "#.....~~~......#", "#..............#", "#..........SS..#",
    "#..............#", "#..#...........#", "#..#.....hh....#", "#..............#",
    "#..............#", "#.......c......#", "#..............#", "################",
};

int BlockType(char ch)
{
    switch (ch) {
    case '#': return 15;
    case '~': return 14;
    case 'F': return 1;
    case 'I': return 2;
    case 'S': return 4;
    case 'h': return 6;
    case 'c': return 5;
    }
    return 0;
}

bool Ready = false;

bool SetUpScene()
{
    if (!Ready) {
        if (!StartBenchKit())
            return false;
        LoadSounds();
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++) {
                int shift = 4 * (7 - c % 8);
                int n = r * 16 + c;
                BenchBlocks[n / 8] |= (uint32_t)BlockType(BenchRoom[r][c]) << shift;
            }
        Ready = true;
    }
    RoomBlockSource = BenchBlocks;
    RoomDescriptorSource = BenchRooms;
    std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    CurrentMap = 0;
    LevelIndex = -1;
    RoomX = RoomY = 0;
    BossFight = 0;
    SpellEffect = 0;
    WeaponElement = 1;   // FIRE at level 3: the shots home
    WeaponLevel = 3;
    PlayerMaxHp = PlayerHp = 32;
    ActorKind[0] = KindHero;
    ActorX[0] = 112;
    ActorY[0] = 120;
    ActorZ[0] = 0;
    ActorDir[0] = 2;
    ActorHurt[0] = 0;
    ScrollX = 16;
    ScrollY = 60;
    ClearLayers(ScrollX, ScrollY);   // as a game's start leaves layer 3: blank
    LoadRoom();
    DrawStatusBar();

    // Six kinds that move every frame or nearly so, far enough from the
    // shots that nothing dies.
    const int kinds[7][3] = { {}, { 1, 40, 40 }, { 3, 180, 40 }, { 6, 40, 180 },
                              { 7, 180, 180 }, { 8, 60, 100 }, { 14, 200, 100 } };
    for (int s = 1; s <= 6; s++) {
        ActorKind[s] = kinds[s][0];
        ActorX[s] = kinds[s][1];
        ActorY[s] = kinds[s][2];
        ActorHp[s] = EnemyKindTable[kinds[s][0]][KindHealth];
        ActorAnim[s] = 10 * s + 1;
        ActorDir[s] = s & 3;
        ActorVx[s] = s % 3 - 1;
        ActorVy[s] = 1 - s % 3;
    }
    for (int s = 0; s < ShotSlots; s++) {
        ShotKind[s] = 1 + s % 4;
        ShotX[s] = 100 + 8 * s;
        ShotY[s] = 150;
        ShotZ[s] = 0;
        ShotDx[s] = s - 2;
        ShotDy[s] = 1;
        ShotFall[s] = 0;
        ShotBounces[s] = 0;
        ShotTarget[s] = 5;
    }
    for (int b = 0; b < BulletSlots; b++) {
        BulletKind[b] = 1 + b % 3;
        BulletX[b] = 4 * (40 + 10 * b);
        BulletY[b] = 4 * (70 + (b % 4) * 8);
        BulletDx[b] = b % 2 ? 4 : -4;
        BulletDy[b] = b % 5 - 2;
    }
    FrameCounter = 40;
    AdvanceFrameCounter();
    return true;
}

int CountFlying()
{
    int n = 0;
    for (int s = 1; s <= 6; s++)
        n += ActorHp[s] > 0 && ActorHp[s] < 240;
    for (int s = 0; s < ShotSlots; s++)
        n += ShotKind[s] > 0;
    for (int b = 0; b < BulletSlots; b++)
        n += BulletKind[b] > 0;
    return n;
}

void BusyFrame(benchmark::State &state, bool render)
{
    if (!SetUpScene()) {
        state.SkipWithError("no tile sheet; build the qddat target first");
        return;
    }
    Scene scene;
    TakeScene(scene);
    // Everything is still there after the frame: nothing died or left.
    FieldLogic();
    if (CountFlying() != 6 + ShotSlots + BulletSlots) {
        state.SkipWithError("the scene lost an actor, shot or bullet in its frame");
        return;
    }
    int sprites = 0;
    for (int i = 0; i < SpriteCount; i++)
        sprites += Sprites[i][SpriteWord] != CellBlank && Sprites[i][SpriteX] > -8;
    state.SetLabel(std::to_string(sprites) + " sprites");
    for (auto _ : state) {
        PutSceneBack(scene);
        FieldLogic();
        if (render)
            RenderDisplay();
        benchmark::DoNotOptimize(Sprites[6][SpriteX]);
        benchmark::DoNotOptimize(BackBufferPixels()[777]);
    }
    RoomBlockSource = RoomBlockData;
    RoomDescriptorSource = RoomDescriptors;
}

void BM_FieldFrameBusy(benchmark::State &state) { BusyFrame(state, true); }
void BM_FieldLogicBusy(benchmark::State &state) { BusyFrame(state, false); }

} // namespace

BENCHMARK(BM_FieldFrameBusy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FieldLogicBusy)->Unit(benchmark::kMicrosecond);
