// SPDX-License-Identifier: MIT
// fieldfixture.h -- a room fixture for the field and actor tests: rooms
// drawn as text pictures into a private copy of the room tables.
#pragma once

#include "actors/actors.h"
#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "field/testhooks.h"
#include "input/input.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"
#include "testutil.h"

#include <cstring>
#include <gtest/gtest.h>

inline uint32_t FixtureBlocks[4096];
inline RoomDescriptor FixtureRooms[128];

// '.' floor, F I W S element blocks, c cracked, h hard, o big-hole corner,
// ^ > v < conveyors, x hidden hole, f false wall, ~ chasm, # wall.
inline int FixtureType(char ch)
{
    const char *types = ".FIWSchO^>v<xf~#";
    if (ch == 'o')
        return 7;
    const char *p = std::strchr(types, ch);
    return p && ch ? (int)(p - types) : 0;
}

inline void SetFixtureType(int map, int rx, int ry, int c, int r, int t)
{
    int n = map * 16384 + ry * 2048 + rx * 256 + r * 16 + c;
    int shift = 4 * (7 - c % 8);
    FixtureBlocks[n / 8] = (FixtureBlocks[n / 8] & ~(15u << shift)) | (uint32_t)t << shift;
}

// Sixteen rows of sixteen characters; missing rows and columns are floor.
inline void DrawFixtureRoom(int map, int rx, int ry, std::initializer_list<const char *> rows)
{
    int r = 0;
    for (const char *row : rows) {
        for (int c = 0; c < 16 && row[c]; c++)
            SetFixtureType(map, rx, ry, c, r, FixtureType(row[c]));
        r++;
    }
}

inline RoomDescriptor &FixtureDescriptor(int map, int rx, int ry) { return FixtureRooms[map * 64 + ry * 8 + rx]; }

inline void SetFixtureRoom(int map, int rx, int ry, int code, int ex = 0, int ey = 0)
{
    RoomDescriptor &d = FixtureDescriptor(map, rx, ry);
    d.code = code;
    d.eventX = ex;
    d.eventY = ey;
}

// Slot 1-6.
inline void SetFixtureActor(int map, int rx, int ry, int slot, int kind, int x, int y)
{
    FixtureDescriptor(map, rx, ry).actors[slot - 1] = {(unsigned char)kind, (unsigned char)x, (unsigned char)y};
}

class FieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HeadlessKit();
        std::memset(FixtureBlocks, 0, sizeof FixtureBlocks);
        std::memset(FixtureRooms, 0, sizeof FixtureRooms);
        RoomBlockSource = FixtureBlocks;
        RoomDescriptorSource = FixtureRooms;
        // What the tests here rely on beyond the program's start: a new
        // game's flags and masks, the hero standing mid-room, full health.
        ProgressFlags[FlagSpells] = 255;
        KeyShot = DefaultActionMasks[0];
        KeyJump = DefaultActionMasks[1];
        KeyMagic = DefaultActionMasks[2];
        KeyMenu = DefaultActionMasks[3];
        WorldRoomX = WorldRoomY = 3;
        ScrollX = 16;
        ScrollY = 108;
        AdvanceFrameCounter();   // FrameCounter 1: gravity acts on the next frame
        ActorX[0] = 112;
        ActorY[0] = 120;
        ActorDir[0] = 2;
        PlayerHp = PlayerMaxHp;
    }
    void TearDown() override
    {
        RoomBlockSource = RoomBlockData;
        RoomDescriptorSource = RoomDescriptors;
    }

    // Builds room (rx, ry) of the map as the current room.
    void Enter(int map, int rx, int ry)
    {
        CurrentMap = map;
        RoomX = rx;
        RoomY = ry;
        LoadRoom();
    }

    // One field frame of the hero, as the field loop runs it.
    void Step(int buttons, int frames = 1)
    {
        for (int i = 0; i < frames; i++) {
            UpdatePlayer(buttons);
            AdvanceFrameCounter();
        }
    }

    static int Cell(int c, int r, int x = 0, int y = 0) { return Layers[0][2 * r + y][2 * c + x]; }
    static int Code(int c, int r) { return RoomMap[r * 16 + c]; }
};
