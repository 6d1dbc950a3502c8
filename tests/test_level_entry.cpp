// SPDX-License-Identifier: MIT
// test_level_entry.cpp -- every row of the level-entry table through the
// real program. For each level a save opens its entrance; a replay walks
// the hero from the start of a game into that entrance, and a second one
// on through the level to a hole that leads back to the world.
//
// The routes are found here, over the rooms as LoadRoom builds them under
// the save's flags, so they follow the room sources when those change.
// The hero walks from block to block with his feet on one block: at
// (16c - 8, 16r - 8) they cover block (c, r) alone (pixels x + 10 .. x + 20,
// y + 8 .. y + 16). Floor and false walls carry him; a chasm block, or a
// hole he is not meant to take, he jumps over; everything else (conveyors
// included) he keeps off.
#include "actors/actors.h"
#include "display/display.h"
#include "driver/frame.h"
#include "field/field.h"
#include "field/testhooks.h"
#include "platform/platform.h"
#include "save/save.h"
#include "savefile.h"
#include "screens/screens.h"
#include "sound/sound.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

// Where each level's entrance puts the hero, row by row as the entry
// table has it, with the world room of each entrance.
// The scroll is the one after the first frame, whose camera step may
// already have moved it by a pixel toward the hero.
struct Entry {
    int level;
    int worldX, worldY;   // the entrance room, RoomCode 224 + level
    int roomX, roomY;     // the level's first room
    int heroX, heroY, facing;
    int scrollX, scrollY;
};
const Entry Entries[] = {
    {1, 4, 2, 1, 7, 128, 200, 0, 16, 108},
    {2, 6, 3, 4, 0, 200, 20, 2, 28, 4},
    {3, 1, 3, 7, 6, 200, 20, 2, 28, 19},   // 20 in the table; the camera eases up at once
    {4, 4, 7, 2, 5, 200, 200, 0, 28, 108},
    {5, 5, 5, 5, 5, 28, 200, 0, 4, 108},
    {6, 3, 5, 5, 6, 112, 200, 2, 16, 108},
    {7, 6, 4, 0, 7, 112, 200, 0, 16, 108},
    {8, 3, 3, 7, 2, 112, 48, 2, 4, 4},
};
// Row 0: back in the entrance room.
const int BackX = 112, BackY = 180, BackFacing = 2, BackScrollX = 16, BackScrollY = 108;


// A saved game of the fresh state with these flags set.
std::string SaveWith(const std::vector<std::pair<int, int>> &flags)
{
    SaveBytes b = SavedNewGame();
    for (auto [byte, bit] : flags)
        b.Set(SavedProgressFlags, b.Get(SavedProgressFlags, byte) | 1 << bit, byte);
    return b.bytes;
}

// --- routes ------------------------------------------------------------

enum { Up, Right, Down, Left };
const int Dc[4] = {0, 1, 0, -1};
const int Dr[4] = {-1, 0, 1, 0};
const char *const DirWord[4] = {"UP", "RIGHT", "DOWN", "LEFT"};
// Frames held for one block, for leaving a room onto the next one's first
// block (up, right, down, left), and from a block until he sinks into the
// hole beside it: the blocks are looked at before the frame's step, so
// one frame after a foot has come over the hole.
const int BlockFrames = 16;
const int ExitFrames[4] = {19, 11, 17, 11};
const int SinkFrames[4] = {2, 5, 9, 4};
// A jump over the block ahead: 32 frames of walking, the first with JUMP,
// carry him two blocks on; he is in the air for 31 to 33 frames, so he
// stands still until he has landed for sure.
const int JumpFrames = 32;
const int LandFrames = 4;

struct Rooms {
    unsigned char code[64];
    unsigned char blocks[64][256];
    bool nearActor[64][256];   // steered clear of while another way exists
};

Rooms BuildRooms(int map, const std::string &save)
{
    Rooms w{};
    RoomBlockSource = RoomBlockData;
    RoomDescriptorSource = RoomDescriptors;
    SaveBytes record;
    record.bytes = save;
    for (int b = 0; b < FlagBytes; b++)
        ProgressFlags[b] = (unsigned char)record.Get(SavedProgressFlags, b);
    BossFight = 0;
    LevelIndex = map == MapWorld ? -1 : 0;
    for (int i = 0; i < 64; i++) {
        CurrentMap = map;
        RoomX = i % 8;
        RoomY = i / 8;
        LoadRoom();
        w.code[i] = RoomCode;
        std::memcpy(w.blocks[i], RoomMap, 256);
        for (int s = 1; s <= 6; s++) {
            if (ActorKind[s] == KindEmpty)
                continue;
            int c = (ActorX[s] + 15) / 16, r = (ActorY[s] + 12) / 16;
            for (int dr = -1; dr <= 1; dr++)
                for (int dc = -1; dc <= 1; dc++)
                    if (c + dc >= 0 && c + dc < 16 && r + dr >= 0 && r + dr < 16)
                        w.nearActor[i][(r + dr) * 16 + c + dc] = true;
        }
    }
    return w;
}

bool Free(int code) { return code == 0 || code == 254; }
bool Hole(int code) { return code == 12 || (code >= 16 && code <= 31); }

struct Route {
    std::vector<std::pair<int, std::string>> words;   // (frames, buttons)
    void Hold(int frames, const std::string &buttons)
    {
        if (frames <= 0)
            return;
        if (!words.empty() && words.back().second == buttons)
            words.back().first += frames;
        else
            words.push_back({frames, buttons});
    }
    void Hold(int frames, int dir) { Hold(frames, DirWord[dir]); }
    std::string Replay() const
    {
        std::string s;
        for (auto &[n, b] : words)
            s += std::to_string(n) + " " + b + "\n";
        return s;
    }
};

// From a standing point of room `room` to the nearest hole of room
// `sinkRoom` (-1: of any room). Empty words when there is no way.
Route FindRoute(const Rooms &w, int room, int x, int y, int sinkRoom, bool avoidActors)
{
    auto sinks = [&](int rm) { return sinkRoom < 0 || rm == sinkRoom; };
    Route route;
    int c0 = (x + 10) / 16, r0 = (y + 8) / 16;
    if (c0 < 1 || c0 > 14 || r0 < 1 || r0 > 14)
        return route;
    auto id = [](int room, int c, int r) { return (room * 16 + r) * 16 + c; };
    auto passable = [&](int room, int c, int r) {
        int b = r * 16 + c;
        return Free(w.blocks[room][b]) && !(avoidActors && w.nearActor[room][b]);
    };
    std::vector<int> from(64 * 256, -1), how(64 * 256, -1), jumped(64 * 256, 0);
    std::deque<int> queue{id(room, c0, r0)};
    from[queue.front()] = queue.front();
    int goal = -1, goalDir = -1;
    while (!queue.empty() && goal < 0) {
        int n = queue.front();
        queue.pop_front();
        int rm = n / 256, r = n / 16 % 16, c = n % 16;
        for (int d = 0; d < 4 && goal < 0; d++) {
            int c2 = c + Dc[d], r2 = r + Dr[d], rm2 = rm;
            if (Hole(w.blocks[rm][r2 * 16 + c2]) && sinks(rm)) {
                goal = n;
                goalDir = d;
                break;
            }
            bool jump = false;
            if (c2 >= 1 && c2 <= 14 && r2 >= 1 && r2 <= 14) {
                if (!passable(rm, c2, r2)) {
                    // A jump over a chasm, or a hole that leads nowhere; in
                    // room '/' every take-off walls a block up.
                    int over = w.blocks[rm][r2 * 16 + c2];
                    int c3 = c2 + Dc[d], r3 = r2 + Dr[d];
                    if (!(over == 15 || (Hole(over) && !sinks(rm))) || w.code[rm] == '/' ||
                        c3 < 1 || c3 > 14 || r3 < 1 || r3 > 14 || !passable(rm, c3, r3))
                        continue;
                    c2 = c3;
                    r2 = r3;
                    jump = true;
                }
            } else {
                // The edge block of this room, then the next room's two.
                if (!passable(rm, c2, r2))
                    continue;
                int rx = (rm % 8 + Dc[d] + 8) % 8, ry = (rm / 8 + Dr[d] + 8) % 8;
                rm2 = ry * 8 + rx;
                if (w.code[rm2] == RoomSecret)   // its exits lead back into it
                    continue;
                c2 = (c2 + Dc[d] + 16) % 16;
                r2 = (r2 + Dr[d] + 16) % 16;
                int c3 = c2 + Dc[d], r3 = r2 + Dr[d];
                if (!passable(rm2, c2, r2) || !passable(rm2, c3, r3))
                    continue;
                c2 = c3;
                r2 = r3;
            }
            int m = id(rm2, c2, r2);
            if (from[m] >= 0)
                continue;
            from[m] = n;
            how[m] = d;
            jumped[m] = jump;
            queue.push_back(m);
        }
    }
    if (goal < 0)
        return route;
    struct Step {
        int dir;
        bool exit, jump;
    };
    std::vector<Step> steps;
    for (int n = goal; from[n] != n; n = from[n])
        steps.push_back({how[n], n / 256 != from[n] / 256, jumped[n] != 0});
    // First onto the block alone, then block by block.
    int dx = 16 * c0 - 8 - x, dy = 16 * r0 - 8 - y;
    route.Hold(dx > 0 ? dx : -dx, dx > 0 ? Right : Left);
    route.Hold(dy > 0 ? dy : -dy, dy > 0 ? Down : Up);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->jump) {
            route.Hold(1, std::string(DirWord[it->dir]) + "+X");
            route.Hold(JumpFrames - 1, it->dir);
            route.Hold(LandFrames, "NONE");
        } else {
            route.Hold(it->exit ? ExitFrames[it->dir] : BlockFrames, it->dir);
        }
    }
    route.Hold(SinkFrames[goalDir], goalDir);
    return route;
}

Route FindRoute(const Rooms &w, int room, int x, int y, int sinkRoom)
{
    Route r = FindRoute(w, room, x, y, sinkRoom, true);
    return r.words.empty() ? FindRoute(w, room, x, y, sinkRoom, false) : r;
}

struct EntryRun {
    JsonValue s;
    int status = -1000;
};

// A new game with the save's flags. The routes are found over rooms whose
// enemies stand where the room puts them, but they move, touch and shoot:
// the hero starts blinking long enough for the whole walk, so that nothing
// hurts or pushes him off his way (the enemies' own fights are the combat
// tests' business). The first word of a loaded run is its first poll.
EntryRun Play(const std::string &name, const std::string &save, const std::string &replay)
{
    EntryRun r;
    std::string dir = MakeWorkDir("entry_" + name);
    nlohmann::json flags = nlohmann::json::array();
    SaveBytes record;
    record.bytes = save;
    for (int b = 0; b < FlagBytes; b++)
        flags.push_back(record.Get(SavedProgressFlags, b));
    std::vector<int> hurt(ActorSlots, 0);
    hurt[0] = 32767;
    WriteFileText(dir + "/start.json", nlohmann::json{{"ProgressFlags", flags}, {"ActorHurt", hurt}}.dump());
    r.s = RunReplay(dir, "1 NONE\n" + replay, "--load-state start.json", &r.status);
    return r;
}

} // namespace

TEST(LevelEntry, EveryEntranceLeadsToItsLevelAndBack)
{
    HeadlessKit();
    for (const Entry &e : Entries) {
        SCOPED_TRACE("level " + std::to_string(e.level));
        std::vector<std::pair<int, int>> flags = {{FlagWorldRooms + e.worldY, e.worldX}};
        if (e.level == 8)   // the hole of room (3, 3) is there only in the final stage
            flags.push_back({FlagItems, ItemFinalStage});
        std::string save = SaveWith(flags);

        int entrance = e.worldY * 8 + e.worldX;
        Rooms world = BuildRooms(MapWorld, save);
        ASSERT_EQ(world.code[entrance], RoomEntrance + e.level);
        Route in = FindRoute(world, 3 * 8 + 3, 112, 200, entrance);
        ASSERT_FALSE(in.words.empty()) << "no way from the start to the entrance";
        Rooms levels = BuildRooms(MapLevel, save);
        Route out = FindRoute(levels, e.roomY * 8 + e.roomX, e.heroX, e.heroY, -1);
        ASSERT_FALSE(out.words.empty()) << "no way from the level's start to a hole";

        // The frame that sinks polls twice: after the announcement's 30
        // frames (the replay's next word is read there) and after its own.
        EntryRun a = Play("in" + std::to_string(e.level), save, in.Replay());
        EntryRun b = Play("out" + std::to_string(e.level), save, in.Replay() + "1 NONE\n" + out.Replay());

        ASSERT_EQ(a.status, 0);
        EXPECT_EQ(a.s["CurrentMap"].num(), MapLevel);
        EXPECT_EQ(a.s["LevelIndex"].num(), e.level - 1);
        EXPECT_EQ(a.s["RoomX"].num(), e.roomX);
        EXPECT_EQ(a.s["RoomY"].num(), e.roomY);
        EXPECT_EQ(a.s["WorldRoomX"].num(), e.worldX);
        EXPECT_EQ(a.s["WorldRoomY"].num(), e.worldY);
        EXPECT_EQ(a.s["ActorX"][0].num(), e.heroX);
        EXPECT_EQ(a.s["ActorY"][0].num(), e.heroY);
        EXPECT_EQ(a.s["ActorDir"][0].num(), e.facing);
        EXPECT_EQ(a.s["ScrollX"].num(), e.scrollX);
        EXPECT_EQ(a.s["ScrollY"].num(), e.scrollY);
        EXPECT_EQ(a.s["CurrentTrack"].num(), TrackLevel);
        EXPECT_EQ(a.s["Layers"][2][0][0].num(), CellFloor + e.level);   // the level's own floor
        EXPECT_EQ(a.s["DisplayFlags"].num(), DisplayUnblanked);

        ASSERT_EQ(b.status, 0);
        EXPECT_EQ(b.s["CurrentMap"].num(), MapWorld);
        EXPECT_EQ(b.s["LevelIndex"].num(), -1);
        EXPECT_EQ(b.s["RoomX"].num(), e.worldX);
        EXPECT_EQ(b.s["RoomY"].num(), e.worldY);
        EXPECT_EQ(b.s["RoomCode"].num(), RoomEntrance + e.level);
        EXPECT_EQ(b.s["ActorX"][0].num(), BackX);
        EXPECT_EQ(b.s["ActorY"][0].num(), BackY);
        EXPECT_EQ(b.s["ActorDir"][0].num(), BackFacing);
        EXPECT_EQ(b.s["ScrollX"].num(), BackScrollX);
        EXPECT_EQ(b.s["ScrollY"].num(), BackScrollY);
        EXPECT_EQ(b.s["CurrentTrack"].num(), TrackWorld);
        EXPECT_EQ(b.s["Layers"][2][0][0].num(), CellFloor);
    }
}

// The last picture before the room is built: "LEVEL" and the level's digit,
// or "WORLD", on black, after 30 frames.
TEST(LevelEntry, AnnouncementShowsLevelOrWorldOnBlack)
{
    HeadlessKit();
    KeepLastPicture = true;   // frames without a window are not composed unless asked for
    ASSERT_EQ(LoadDividedImage("qddat/qd_col.png", 464, 16, 29, 8, 8, TileSheet), 0);
    RoomBlockSource = RoomBlockData;
    RoomDescriptorSource = RoomDescriptors;
    std::set<std::vector<uint32_t>> digits;
    for (int row = 0; row <= 8; row++) {
        SCOPED_TRACE("row " + std::to_string(row));
        if (row > 0) {
            CurrentMap = MapWorld;
            RoomCode = RoomEntrance + row;
        } else {
            CurrentMap = MapLevel;
            WorldRoomX = 4;
            WorldRoomY = 2;
        }
        int before = PresentCounter;
        EnterOrLeaveLevel();
        EXPECT_EQ(PresentCounter - before, 30);
        EXPECT_EQ(CurrentMap, row > 0 ? MapLevel : MapWorld);

        // "WORLD" fills columns 11-15 of row 7; "LEVEL" and the digit 10-16.
        int left = row > 0 ? 80 : 88, right = row > 0 ? 136 : 128;
        ComposeLastPicture();
        const uint32_t *p = BackBufferPixels();
        int lit = 0, litElsewhere = 0;
        std::vector<uint32_t> digit;
        for (int y = 0; y < BackHeight; y++)
            for (int x = 0; x < BackWidth; x++) {
                uint32_t c = p[y * BackWidth + x] & 0xFFFFFF;
                bool text = y >= 56 && y < 64 && x >= left && x < right;
                (text ? lit : litElsewhere) += c != 0;
                if (text && x >= 128)
                    digit.push_back(c);
            }
        EXPECT_GT(lit, 40);
        EXPECT_EQ(litElsewhere, 0);
        if (row > 0)
            digits.insert(digit);
    }
    EXPECT_EQ(digits.size(), 8u);   // each level shows its own digit
    KeepLastPicture = false;
}

// A hole in a world room that is no level's entrance: nothing happens,
// and no row outside the table is read.
TEST(LevelEntry, HoleOfARoomThatIsNoEntranceLeadsNowhere)
{
    HeadlessKit();
    for (int code : {0, RoomEntrance, RoomEntrance + 9, 255}) {
        CurrentMap = MapWorld;
        LevelIndex = -1;
        RoomCode = code;
        RoomX = RoomY = 4;
        ActorX[0] = 50;
        int before = PresentCounter;
        EnterOrLeaveLevel();
        EXPECT_EQ(PresentCounter, before) << code;
        EXPECT_EQ(CurrentMap, MapWorld) << code;
        EXPECT_EQ(LevelIndex, -1) << code;
        EXPECT_EQ(RoomX, 4) << code;
        EXPECT_EQ(ActorX[0], 50) << code;
    }
}
