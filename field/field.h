// SPDX-License-Identifier: MIT
// field.h -- the rooms of the two maps, the current room, its block
// events and gates, and the hero's movement, jumps and room transitions.
#pragma once

#include "state/state.h"

#include <cstdint>

// A room's descriptor: the 21 bytes the room tables hold for every room,
// its class, the place its event uses, and up to six actors.
struct RoomActor {
    unsigned char kind;             // 0: none
    unsigned char x, y;             // room pixels
};
struct RoomDescriptor {
    unsigned char code;             // becomes RoomCode
    unsigned char eventX, eventY;   // become EventX, EventY: a block or a pixel, by the class
    RoomActor actors[6];            // for actor slots 1-6
};
static_assert(sizeof(RoomDescriptor) == 21, "the room tables' format");

// Constant room data (generated from the room sources). Descriptors are
// indexed map * 64 + room y * 8 + room x.
extern const uint32_t RoomBlockData[4096];
extern const RoomDescriptor RoomDescriptors[128];
extern const unsigned char BlockCodeTable[16];
extern const unsigned char HolePattern[16];

// The descriptor of room index d (taken mod 128) as LoadRoom reads it.
const RoomDescriptor &RoomDescriptorAt(int d);

// The two maps (CurrentMap).
const int MapWorld = 0;
const int MapLevel = 1;

// Room codes (RoomCode) that other subsystems name.
const int RoomSecret = '"';       // its exits lead back into it; the right order gives an item
const int RoomPaint = 192;        // stepping on every floor block clears it
const int RoomEntrance = 224;     // + level 1-8: the world rooms of the level entrances
const int RoomSummoning = 240;    // + level 1-8: where the level's boss is called

// The block codes of RoomMap, one for each 16 x 16 block of the room.
// Codes 1-7, 13, 14 and 48-253 come from no room and let the hero pass.
const int BlockFloor = 0;
const int BlockStillConveyor = 7;    // drawn and cleared as a conveyor, pushes nowhere; no room holds it
const int BlockConveyorUp = 8;       // 8-11 push the hero one pixel a probe up, right, down, left
const int BlockConveyorRight = 9;
const int BlockConveyorDown = 10;
const int BlockConveyorLeft = 11;
const int BlockHiddenHole = 12;      // drawn as floor; falls through like a big hole
const int BlockChasm = 15;           // a fall when landed on; STONE shots sink in it
const int BlockHoleFirst = 16;       // 16-31: the pieces of a big hole, from HolePattern
const int BlockHoleLast = 31;
const int BlockFire = 32;            // 32-35: the element blocks, BlockFire + element - 1
const int BlockIce = 33;
const int BlockWind = 34;
const int BlockStone = 35;
const int BlockHardUnheld = 36;      // a hard block too, which no room holds
const int BlockHard = 37;            // any shot breaks it from level 3
const int BlockCracked = 38;         // a shot makes it BlockCrackedHit
const int BlockCrackedHit = 39;      // the next shot breaks it
const int BlockSolidLast = 47;       // 32-47 stop the hero; 40-47 come from no room
const int BlockWallsFrom = 128;      // a wall's frame joins neighbours from this code up
const int BlockFalseWall = 254;      // drawn as wall, lets the hero pass
const int BlockWall = 255;

// The chasm's cells: its top row (+ 0 left, 1 right) under a block that
// is not chasm, and the rest.
const int CellChasmTop = 4250;
const int CellChasm = 4252;

// Current room.
extern int CurrentMap;
extern int LevelIndex;
extern int RoomX, RoomY;
extern int WorldRoomX, WorldRoomY;
extern unsigned char RoomCode;
extern unsigned char EventX, EventY;
extern unsigned char RoomMap[256];
extern int BreakableLeft;
extern int PaintMap[256];
extern int PaintLeft;
extern unsigned char BossFight;
extern int ScrollX, ScrollY;
extern const StateVar RoomState[];

int RoomBlockType(int map, int roomX, int roomY, int column, int row);
bool RoomFlagSet();
void SetRoomFlag();
int RoomMapCode(int column, int row);   // 0 (floor) outside the room

void LoadRoom();
void PlaceRoomActors(int d);
void ClearShotsAndBullets();

// Block events and gates.
void ClearBlock(int x, int y);
void SetWallBlock(int x, int y);
void OpenBlockSquare();
void RunBlockEvents();
void BreakBlock(int x, int y);
void OpenRoomGate();
void StartBossFight();

// The hero's step.
extern int PrevButtons;
extern unsigned char AirJumpReady;
extern int ReturnX, ReturnY;
extern int ReturnRoomX, ReturnRoomY;
extern int SecretSteps;
extern const StateVar PlayerState[];

void UpdatePlayer(int buttons);
void SaveReturnPoint();
void StartBurst();
void AdvanceSecretSteps();
void FallIntoChasm();
