// SPDX-License-Identifier: MIT
// entry.cpp -- sinking into an entrance hole takes the hero into a level
// of the level map, its exit hole back to the world room he came from,
// each with a short announcement on a black screen.
#include "screens/screens.h"

#include "actors/actors.h"
#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "sound/sound.h"

// Row 0 is the way back to the world (its room is not read: the world
// room remembered on entry is); row n is the start of level n.
const int LevelEntryTable[9][7] = {
    // hero x, y, facing, scroll x, y, room x, y
    { 112, 180, 2, 16, 108, 3, 3 },   // world
    { 128, 200, 0, 16, 108, 1, 7 },   // level 1
    { 200,  20, 2, 28,   4, 4, 0 },   // level 2
    { 200,  20, 2, 28,  20, 7, 6 },   // level 3
    { 200, 200, 0, 28, 108, 2, 5 },   // level 4
    {  28, 200, 0,  4, 108, 5, 5 },   // level 5
    { 112, 200, 2, 16, 108, 5, 6 },   // level 6
    { 112, 200, 0, 16, 108, 0, 7 },   // level 7
    { 112,  48, 2,  4,   4, 7, 2 },   // level 8
};
static_assert(sizeof LevelEntryTable / sizeof LevelEntryTable[0] == 9);

enum { EntryX, EntryY, EntryFacing, EntryScrollX, EntryScrollY, EntryRoomX, EntryRoomY };

void EnterOrLeaveLevel()
{
    int row = 0;
    if (CurrentMap == MapWorld) {
        row = RoomCode - RoomEntrance;
        // A hole in a world room that is no entrance leads nowhere.
        if (row < 1 || row > 8)
            return;
        CurrentMap = MapLevel;
    } else {
        CurrentMap = MapWorld;
    }
    LevelIndex = row - 1;

    const int *e = LevelEntryTable[row];
    ActorX[0] = e[EntryX];
    ActorY[0] = e[EntryY];
    ActorDir[0] = e[EntryFacing];
    ScrollX = e[EntryScrollX];
    ScrollY = e[EntryScrollY];
    if (row > 0) {
        WorldRoomX = RoomX;
        WorldRoomY = RoomY;
        RoomX = e[EntryRoomX];
        RoomY = e[EntryRoomY];
    } else {
        RoomX = WorldRoomX & 7;
        RoomY = WorldRoomY & 7;
    }

    EnterLoop(LoopLevelEntry);
    ClearLayers(ScrollX, ScrollY);
    SetDisplayFlags(DisplayOverlayOnly);
    SetGauges(0, 0);
    if (row == 0) {
        PutText(11, 7, "WORLD");
    } else {
        PutText(10, 7, "LEVEL");
        PutCell(1, 16, 7, CellDigit0 + 1 + LevelIndex);
    }
    WaitFrames(30);
    PlayMusic(CurrentMap == MapWorld ? TrackWorld : TrackLevel);
    LoadRoom();
}
