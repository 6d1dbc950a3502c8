// SPDX-License-Identifier: MIT
// test_world_replays.cpp -- the real program over the real rooms: replays
// take the hero from the title across room edges, round the world map,
// over a chasm and across a closed entrance. The way into every level and
// back is test_level_entry.cpp's.
//
// Polls: the title's first poll ends its pause, the next one picks the
// entry under the cursor (START without a save, CONTINUE with one). From
// then on every replay word is one field frame, except that the frame
// which sinks into a hole polls twice: once after the 30 frames of the
// announcement and once after its own frame.
//
// The routes were read off the room pictures in assets/rooms; if a room
// changes under a route, the test that walks it says where it ended.
#include "display/display.h"
#include "field/field.h"
#include "save/save.h"
#include "sound/sound.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace {

const std::string Title = "1 NONE\n1 Z\n";

// The start, (112, 200) in world room (3, 3): the body covers blocks 7-8
// of row 13.
const std::string EastOut =
    "76 UP      # y 124: row 8, clear of the posts of row 9\n"
    "111 RIGHT  # through the east gap (rows 8-9) into (4, 3)\n";
const std::string WestOut =
    "32 UP      # y 168: row 11\n"
    "111 LEFT   # through the west gap (rows 10-11) into (2, 3)\n";
const std::string NorthOut =
    "32 UP      # row 11, above the pillars of row 12\n"
    "28 RIGHT   # x 140: blocks 9-10, under the north gap\n"
    "169 UP     # over the sleeping hole and out into (3, 2)\n";

// Up the column from (3, 3) to the top row of the map and beyond it.
const std::string NorthRound =
    NorthOut +
    "58 UP      # (3, 2): y 168, row 10 below the wall of row 9\n"
    "28 LEFT    # x 112: blocks 7-8, under the gap in row 9\n"
    "92 UP      # y 76: row 5, below the stones of rows 3-4\n"
    "30 LEFT    # x 82: blocks 5-6\n"
    "48 UP      # y 28: row 2\n"
    "14 RIGHT   # x 96: blocks 6-7, under the north gap\n"
    "30 UP      # into (3, 1)\n"
    "100 UP     # (3, 1): y 125, row 8, below the middle stone\n"
    "16 LEFT    # past it on blocks 5-6\n"
    "64 UP      # y 61: row 4\n"
    "16 RIGHT   # blocks 6-7 again, clear of the wall of row 2\n"
    "63 UP      # into (3, 0)\n"
    "70 UP      # (3, 0): y 155, row 10, below the ravine\n"
    "20 LEFT    # x 82: blocks 5-6, west of it\n"
    "158 UP     # up the west bank and off the top of the map into (3, 7)\n";

// From the start to the middle of level 1's entrance in world room (4, 2):
// north into (3, 2), east along its row 12, then up the hole's blocks 7-8.
const std::string ToEntrance =
    NorthOut +
    "42 UP      # y 184: row 12\n"
    "191 RIGHT  # into (4, 2) at x 4 and on to x 112\n";
const std::string OntoHole = "66 UP      # the upper body reaches the hole's row 7\n";

struct WorldRun {
    JsonValue s;
    int status = -1000;
};

WorldRun Play(const std::string &name, const std::string &replay, const std::string &save = "")
{
    WorldRun r;
    std::string dir = MakeWorkDir("world_" + name);
    if (!save.empty())
        WriteFileText(dir + "/qdww.sav", save);
    r.s = RunReplay(dir, Title + replay, "", &r.status);
    return r;
}

long long HeroX(const WorldRun &r) { return r.s["ActorX"][0].num(); }
long long HeroY(const WorldRun &r) { return r.s["ActorY"][0].num(); }

} // namespace

TEST(WorldReplay, StartAndTheFourEdges)
{
    // -1: not checked (the camera eases that axis on its own).
    struct Case {
        const char *name;
        std::string replay;
        int roomX, roomY, x, y, scrollX, scrollY, hp;
    } cases[] = {
        {"start", "", 3, 3, 112, 200, 16, 108, 32},
        {"east", EastOut, 4, 3, 4, 124, 4, -1, 28},   // the walker by the east gap touches him
        {"west", WestOut, 2, 3, 220, 168, 28, -1, 32},
        {"north", NorthOut, 3, 2, 140, 226, -1, 108, 32},
        {"south", NorthOut + "5 DOWN     # straight back\n", 3, 3, 140, 6, -1, 4, 32},
        {"east_and_back", EastOut + "3 LEFT\n", 3, 3, 220, 124, 28, -1, 28},
    };
    for (const Case &c : cases) {
        WorldRun r = Play(c.name, c.replay);
        ASSERT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.s["CurrentMap"].num(), MapWorld) << c.name;
        EXPECT_EQ(r.s["RoomX"].num(), c.roomX) << c.name;
        EXPECT_EQ(r.s["RoomY"].num(), c.roomY) << c.name;
        EXPECT_EQ(HeroX(r), c.x) << c.name;
        EXPECT_EQ(HeroY(r), c.y) << c.name;
        if (c.scrollX >= 0) {
            EXPECT_EQ(r.s["ScrollX"].num(), c.scrollX) << c.name;
        }
        if (c.scrollY >= 0) {
            EXPECT_EQ(r.s["ScrollY"].num(), c.scrollY) << c.name;
        }
        EXPECT_EQ(r.s["ActorZ"][0].num(), 0) << c.name;
        EXPECT_EQ(r.s["PlayerHp"].num(), c.hp) << c.name;
    }
    WorldRun start = Play("start_track", "");
    EXPECT_EQ(start.s["CurrentTrack"].num(), TrackWorld);
    EXPECT_EQ(start.s["LevelIndex"].num(), -1);
    EXPECT_EQ(start.s["RoomCode"].num(), RoomEntrance + 8);
}

TEST(WorldReplay, NorthRoundTheMapWrapsToTheBottomRow)
{
    WorldRun r = Play("north_round", NorthRound);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.s["CurrentMap"].num(), 0);
    EXPECT_EQ(r.s["RoomX"].num(), 3);
    EXPECT_EQ(r.s["RoomY"].num(), 7);
    // In (3, 0) a bullet of the hovering shooter hits him (5) and pushes
    // him 4 right and 2 down, so he leaves the top 2 frames late.
    EXPECT_EQ(HeroX(r), 86);
    EXPECT_EQ(HeroY(r), 226);
    EXPECT_EQ(r.s["ScrollY"].num(), 108);
    EXPECT_EQ(r.s["PlayerHp"].num(), 27);   // and no chasm on the way
}

TEST(WorldReplay, JumpCarriesTheHeroOverAChasm)
{
    // In (2, 3) the hero walks west along row 11 into the brook, block 7.
    const std::string west = WestOut + "95 LEFT    # x 125, just short of the chasm\n";
    WorldRun walk = Play("chasm_walk", west + "40 LEFT\n");
    WorldRun mid = Play("chasm_mid", west + "1 LEFT+X\n10 LEFT\n");
    WorldRun over = Play("chasm_over", west + "1 LEFT+X\n45 LEFT\n");

    // On foot the chasm's edge pushes him back: he trembles at x 117-118,
    // the body at most a pixel into the block that ends at x 127.
    EXPECT_EQ(walk.s["RoomX"].num(), 2);
    EXPECT_GE(HeroX(walk), 117);
    EXPECT_LE(HeroX(walk), 118);
    EXPECT_EQ(walk.s["ActorZ"][0].num(), 0);

    // Five gravity steps into the jump; walking goes on in the air.
    EXPECT_EQ(mid.s["ActorZ"][0].num(), -26);
    EXPECT_LT(HeroX(mid), 117);

    // Landed beyond the chasm (its block starts at x 112, the body at x + 10).
    EXPECT_EQ(over.s["RoomX"].num(), 2);
    EXPECT_EQ(over.s["RoomY"].num(), 3);
    EXPECT_EQ(over.s["ActorZ"][0].num(), 0);
    EXPECT_LT(HeroX(over) + 20, 112);
    EXPECT_EQ(HeroY(over), 168);
    EXPECT_EQ(over.s["PlayerHp"].num(), 32);   // no fall
}

TEST(WorldReplay, ClosedEntranceIsWalkedOver)
{
    WorldRun r = Play("closed_entrance", ToEntrance + OntoHole + "84 UP      # on over the hole to row 2\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.s["CurrentMap"].num(), 0);
    EXPECT_EQ(r.s["RoomX"].num(), 4);
    EXPECT_EQ(r.s["RoomY"].num(), 2);
    EXPECT_EQ(r.s["RoomCode"].num(), RoomEntrance + 1);
    EXPECT_EQ(r.s["ProgressFlags"][FlagWorldRooms + 2].num() & (1 << 4), 0);   // room (4, 2) closed
    EXPECT_EQ(r.s["RoomMap"][7 * 16 + 9].num(), 28);   // the hole is there, closed
    EXPECT_EQ(HeroX(r), 112);
    EXPECT_EQ(HeroY(r), 34);
    EXPECT_EQ(r.s["CurrentTrack"].num(), TrackWorld);
}
