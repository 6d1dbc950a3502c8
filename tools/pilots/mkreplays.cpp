// SPDX-License-Identifier: MIT
// mkreplays.cpp -- writes the long replays of tests/replays by playing the
// game. The game runs as it always does (a new game from a state file,
// the field loop, the frame step);
// at every poll a small pilot looks at the hero and the rooms and picks the
// buttons, and the game records them with its check points. So after a
// deliberate change of the game or of its rooms the replays are made anew
// with one command (tools/rerecord-replays), whatever the rooms now hold.
//
//   mkreplays world OUT   from a new game, across every opening of the
//                         world map that can be walked to: OUT/world.txt
//                         and OUT/world.json
//   mkreplays level OUT   from a state with level 1's entrance open: walk
//                         to it, sink in, cross every opening of the level
//                         that can be walked to, and leave by a hole:
//                         OUT/level.txt and OUT/level.json
//
// Run in a folder that holds the data folder qddat and no save file.
//
// The pilot's model of the hero is deliberately plain: he goes from block
// centre to block centre on floor, never onto conveyors, chasms or holes,
// jumps over a single chasm or hole block onto floor beyond, and crosses
// a room edge where the edge block and the one inside it are floor on
// both sides. The rooms are those the game builds (LoadRoom), and the
// current room is read live, so events that change it are followed.
#include "actors/actors.h"
#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "platform/platform.h"
#include "save/save.h"
#include "tools/pilots/pilot.h"
#include "tools/pilots/pilotroute.h"
#include "screens/screens.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

int Side(int dir) { return dir == Up ? 0 : dir == Right ? 1 : dir == Down ? 2 : 3; }

// An opening: a room's side, and the side it meets.
struct Opening {
    int room, side;
    bool operator<(const Opening &o) const { return room != o.room ? room < o.room : side < o.side; }
};

// --- the pilot ------------------------------------------------------------

enum Goal { GoalTour, GoalEnter, GoalLeave, GoalDone };

struct Pilot {
    const char *name = "";
    bool levelRun = false;
    Goal goal = GoalTour;
    int tourMap = 0;
    std::set<Opening> done, given_up;
    Walk walk;
    long long polls = 0, moveStart = 0;
    int lastWord = 0;
    int endWait = 0;
    int crossings = 0;
    std::set<int> visited;
    const char *error = nullptr;
} P;

int HeroMap() { return CurrentMap; }

void Plan()
{
    P.walk.path.clear();
    P.moveStart = P.polls;
    int map = HeroMap();
    Node from = HeroNode();
    if (P.goal == GoalTour) {
        if (map != P.tourMap)
            return;
        P.walk.path = PathTo(map, from, false, [&](const Node &n, const Move &m) {
            return m.kind == MoveCross && !P.done.count({n.room, Side(m.dir)}) &&
                   !P.given_up.count({n.room, Side(m.dir)});
        });
        if (P.walk.path.empty())
            P.goal = P.levelRun ? GoalLeave : GoalDone;
    }
    if (P.goal == GoalEnter || P.goal == GoalLeave) {
        P.walk.path = PathTo(map, from, true, [&](const Node &n, const Move &m) {
            int code = RoomDescriptors[map * 64 + n.room].code;
            return m.kind == MoveSink && (map == MapLevel || code == RoomEntrance + 1);
        });
        if (P.walk.path.empty())
            P.error = P.goal == GoalEnter ? "no way to level 1's entrance" : "no way out of the level";
    }
}

// The word for the next frame.
int Steer()
{
    return Follow(P.walk, P.lastWord, Plan, [](const Move &m, MoveDone done) {
        P.moveStart = P.polls;
        if (done == MoveAcross) {
            int side = Side(m.dir);
            P.done.insert({m.from.room, side});
            P.done.insert({m.to.room, (side + 2) % 4});
            P.crossings++;
        }
    });
}

int Poll()
{
    P.polls++;
    if (P.polls > 200000)
        P.error = "still going after 200000 polls";
    if (CurrentLoop == LoopGameOver || CurrentLoop == LoopPrompt)
        P.error = "the hero died; the pilot cannot fight";
    if (P.error)
        return -1;
    int word = 0;
    if (CurrentLoop != LoopField) {
        word = 0;   // an announcement: nothing held after it
    } else {
        P.visited.insert(HeroMap() * 64 + HeroRoom());
        if (P.goal == GoalEnter && HeroMap() == 1) {
            P.goal = GoalTour;
            P.tourMap = 1;
            P.walk.path.clear();
        }
        if (P.goal == GoalLeave && HeroMap() == 0) {
            P.goal = GoalDone;
            P.walk.path.clear();
        }
        if (P.goal == GoalDone) {
            // a moment standing still, then the end
            if (++P.endWait > 30)
                return -1;
            word = 0;
        } else {
            if (P.polls - P.moveStart > 400 && !P.walk.path.empty()) {
                // stuck: give this goal up and plan another
                Move &m = P.walk.path.back();
                if (m.kind == MoveCross) {
                    P.given_up.insert({m.from.room, Side(m.dir)});
                    std::fprintf(stderr, "mkreplays: %s: gave up crossing side %d of room %d, %d\n",
                                 P.name, Side(m.dir), m.from.room % 8, m.from.room / 8);
                } else {
                    P.error = "stuck on the way to a hole";
                }
                P.walk.path.clear();
            }
            word = Steer();
        }
    }
    P.lastWord = word;
    return word;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "world") && std::strcmp(argv[1], "level"))) {
        std::fprintf(stderr, "usage: mkreplays world|level OUTDIR\n");
        return 2;
    }
    if (!NoSaveHere("mkreplays"))
        return 2;
    std::string name = argv[1], out = argv[2];
    P.name = argv[1];
    P.levelRun = name == "level";

    // Both start from a small state file: a new game in which the hero
    // cannot be hurt for the whole walk (ActorHurt[0] at its top, 437 s),
    // so that the rooms' enemies cannot end it; the pilot only walks.
    unsigned char flags[25] = {};
    flags[FlagSpells] = 255;
    std::string json = "{\"ActorHurt\": [32767, 0, 0, 0, 0, 0, 0, 0, 0]";
    std::string header;
    if (P.levelRun) {
        // Level 1's entrance open, as if its gate had been opened.
        int entrance = -1;
        for (int room = 0; room < 64; room++)
            if (RoomDescriptors[room].code == RoomEntrance + 1)
                entrance = room;
        if (entrance < 0) {
            std::fprintf(stderr, "mkreplays: the world map has no entrance of level 1\n");
            return 1;
        }
        flags[FlagWorldRooms + entrance / 8] |= 1 << (entrance % 8);
        json += ", \"ProgressFlags\": [";
        for (int b = 0; b < FlagBytes; b++)
            json += (b ? ", " : "") + std::to_string(flags[b]);
        json += "]";
        P.goal = GoalEnter;
        header = "# level: from level.json (level 1's entrance open), walks to the entrance, sinks\n"
                 "# in, crosses every opening of the level it can walk to, and leaves by a hole.\n";
    } else {
        header = "# world: from world.json (a new game) across every opening of the world map\n"
                 "# that can be walked to.\n";
    }
    std::string stateFile = out + "/" + name + ".json";
    if (!WriteAll(stateFile, json + "}\n") || CheckStateFile(stateFile.c_str()) != 0)
        return 1;
    BuildRooms(flags);

    std::string recorded = out + "/" + name + ".recording";
    RecordRun(recorded, Poll);
    if (P.error) {
        std::fprintf(stderr, "mkreplays: %s: %s (poll %lld, room %d, %d of map %d, at %d, %d)\n",
                     name.c_str(), P.error, P.polls, RoomX, RoomY, CurrentMap, ActorX[0], ActorY[0]);
        return 1;
    }
    std::string text = ReadAll(recorded);
    std::remove(recorded.c_str());
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "# %lld polls, %d rooms entered, %d edges crossed. Made by tools/pilots/mkreplays;\n"
                  "# tools/rerecord-replays makes it anew.\n",
                  P.polls, (int)P.visited.size(), P.crossings);
    if (text.empty() || !WriteAll(out + "/" + name + ".txt", header + summary + text)) {
        std::fprintf(stderr, "mkreplays: cannot write %s/%s.txt\n", out.c_str(), name.c_str());
        return 1;
    }
    std::printf("%s: %lld polls, %d rooms, %d crossings\n", name.c_str(), P.polls,
                (int)P.visited.size(), P.crossings);
    return 0;
}
