// SPDX-License-Identifier: MIT
// test_progression.cpp -- the game can be played through. A search from a
// new game over what the hero holds (progress flags, magic and health
// maxima, learned spells and the weapons they give) and, inside the rooms,
// over the blocks he can reach on foot and by jumping, through the blocks
// his weapons break and the gates that kills, flags and spells open. It
// proves that every boss can be called and beaten and the ending reached,
// that every item can be taken, and that no room traps the hero, and it
// prints the route it found:
//
//     build/quarrowind-tests --gtest_filter='Progression.*'
//
// Everything the hero gains only ever grows (flags are never cleared,
// maxima only rise), so the search needs no back-tracking: each round
// explores both maps with what he holds, takes everything then within
// reach, and beats at most one boss. The rules that keep the gains
// monotone (one flag-setting item per room, none where a room flag means
// something else) are checked here too.
//
// The model is deliberately more cautious than the hero: he stands on one
// block at a time, walks between blocks that share a side, jumps only
// straight, and is never assumed to use a hidden passage or the secret
// room on the way to the ending. A second search allows both and must
// take every item.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "field/field.h"
#include "magic/magic.h"
#include "save/save.h"
#include "screens/screens.h"
#include "progression.h"
#include "tools/pilots/route.h"

namespace {

// --- The rules of movement the block model is built on -------------------

// How many blocks of chasm or hole a straight jump carries the hero over,
// worked out from his step: 1 pixel a frame on each axis, gravity every
// second frame from take-off speed -7, the body's probes 10 pixels apart
// across and 8 along, and a fall only when all four probes lie on the
// chasm at the start of the landing frame. He takes off at the edge (one
// probe a pixel over it, where the chasm pushes him back), holds the
// direction, and, with the second jump, presses JUMP again at the first
// frame it is allowed (fall speed 2), the shortest of the second jumps.
int JumpReachBlocks(bool secondJump)
{
    int best = 0;
    for (int blocks = 1; blocks <= 6; blocks++) {
        bool always = true;
        for (int axis = 0; axis < 2 && always; axis++)
            for (int phase = 0; phase < 2 && always; phase++) {
                // One row of blocks: floor 0-3, chasm 4 .. 3 + blocks, floor after.
                int lead = axis == 0 ? 20 : 16, trail = axis == 0 ? 10 : 8;
                auto chasm = [&](int px) { return px >= 64 && px < 64 + 16 * blocks; };
                int pos = 63 - lead;          // the leading probe on the last floor pixel
                int z = -1, vz = -7, frame = phase;
                bool air = true, secondUsed = false;
                // the take-off frame itself already moved the hero and set z
                if (frame % 2 == 0) {
                    z += vz;
                    vz++;
                }
                while (air) {
                    frame++;
                    bool allOnChasm = chasm(pos + trail) && chasm(pos + lead);
                    pos += 1;
                    if (secondJump && !secondUsed && vz > 1) {
                        vz = -vz;
                        secondUsed = true;
                    }
                    if (frame % 2 == 0) {
                        z += vz;
                        vz++;
                    }
                    if (z >= 0) {
                        air = false;
                        if (allOnChasm)
                            always = false;
                    }
                }
            }
        if (!always)
            break;
        best = blocks;
    }
    return best;
}

// --- The room tables as the game builds them ------------------------------

struct Tables {
    const uint32_t *blocks;
    const RoomDescriptor *rooms;
};

constexpr unsigned char TypeCode[16] = {0, 32, 33, 34, 35, 38, 37, 16, 8, 9, 10, 11, 12, 254, 15, 255};
constexpr unsigned char HoleCode[16] = {28, 29, 25, 24, 30, 31, 27, 26, 22, 23, 19, 18, 20, 21, 17, 16};

using Grid = std::array<std::array<unsigned char, 16>, 16>;   // [row][column]

struct Flags {
    unsigned char b[25] = {};
    bool Test(int byte, int bit) const { return bit >= 0 && bit <= 7 && (b[byte] >> bit & 1); }
    void Set(int byte, int bit)
    {
        if (bit >= 0 && bit <= 7)
            b[byte] |= (unsigned char)(1 << bit);
    }
};

int RoomIndex(int map, int rx, int ry) { return map * 64 + ry * 8 + rx; }
const RoomDescriptor &Descriptor(const Tables &t, int room) { return t.rooms[room]; }
int CodeOf(const Tables &t, int room) { return t.rooms[room].code; }
bool RoomFlag(const Flags &f, int room) { return f.Test(room / 8, room % 8); }
void SetRoomFlag(Flags &f, int room) { f.Set(room / 8, room % 8); }

std::string RoomName(int room)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s (%d, %d)", room / 64 ? "level" : "world", room % 8, room / 8 % 8);
    return buf;
}

bool IsItemRoomCode(int code) { return (code >= '0' && code <= '@') || code == RoomPaint; }
bool IsGuardianCode(int code) { return code >= 'H' && code <= 'K'; }
bool IsEntranceCode(int code) { return code > RoomEntrance && code <= RoomEntrance + 8; }
bool IsSummoningCode(int code) { return code > RoomSummoning && code <= RoomSummoning + 8; }

// RoomMap as LoadRoom builds it under these flags, with the events that
// it runs (gates of the room classes 32-47) already applied.
Grid BuiltRoom(const Tables &t, int room, const Flags &f)
{
    int map = room / 64, rx = room % 8, ry = room / 8 % 8;
    Grid g{};
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            int n = map * 16384 + ry * 2048 + rx * 256 + r * 16 + c;
            int type = t.blocks[n / 8] >> (4 * (7 - c % 8)) & 15;
            g[r][c] = TypeCode[type];
            if (type == 7) {
                if (rx == 3 && ry == 3 && !f.Test(FlagItems, ItemFinalStage))
                    g[r][c] = 0;
                else
                    for (int k = 0; k < 4; k++)
                        for (int l = 0; l < 4; l++)
                            if (r >= k && c >= l)
                                g[r - k][c - l] = HoleCode[k * 4 + l];
            }
        }
    const RoomDescriptor &d = Descriptor(t, room);
    int code = d.code;
    if (!((code >= 32 && code <= 47) || IsGuardianCode(code)))
        return g;
    auto clear = [&](int x, int y) {
        if (x >= 0 && x < 16 && y >= 0 && y < 16)
            g[y][x] = 0;
    };
    auto square = [&](int x, int y) { clear(x, y), clear(x + 1, y), clear(x, y + 1), clear(x + 1, y + 1); };
    bool own = RoomFlag(f, room);
    if (own && (code == ' ' || code == '!'))
        for (int y = 10; y <= 13; y++)
            clear(7, y), clear(8, y);
    if (own && (code == '$' || code == '(')) {
        square(d.eventX, d.eventY);
        for (int i = 0; i < 256; i++)
            if (g[i / 16][i % 16] >= 7 && g[i / 16][i % 16] <= 11)
                square(i % 16, i / 16);
    }
    if (own && code == '%')
        for (int y = d.eventY; y <= d.eventY + 3; y++)
            clear(d.eventX, y), clear(d.eventX + 1, y);
    // the level rooms whose flags the gates of other rooms follow
    auto cleared = [&](int x, int y) { return RoomFlag(f, RoomIndex(MapLevel, x, y)); };
    if (code == ')') {
        if (cleared(7, 4)) square(5, 13);
        if (cleared(7, 5)) square(9, 13);
        if (cleared(5, 4)) square(7, 8);
    }
    if (code == '*') {
        if (cleared(5, 3)) square(4, 7);
        if (cleared(7, 4)) square(7, 7);
        if (cleared(7, 5)) square(10, 7);
    }
    if (code == '+' && cleared(5, 4))
        square(1, 1);
    if (code == ',' && !cleared(1, 0))
        for (int x = 4; x <= 11; x++)
            g[12][x] = 255;
    if (code == '-' && cleared(1, 3))
        square(8, 13);
    return g;
}

// Which level each level-map room belongs to (the pause menu's records).
std::array<int, 64> LevelOfRooms()
{
    std::array<int, 64> level;
    level.fill(-1);
    for (int l = 0; l < 8; l++)
        for (int cy = 0; cy < 8; cy++)
            for (int cx = 0; cx < 8; cx++)
                if (LevelMapRecords[l][cy] >> (7 - cx) & 1) {
                    int rx = ((cx - LevelMapRecords[l][8]) % 8 + 8) % 8;
                    int ry = ((cy - LevelMapRecords[l][9]) % 8 + 8) % 8;
                    level[ry * 8 + rx] = l;
                }
    return level;
}

// --- What the hero holds ---------------------------------------------------

// A new game: the first two levels of every element learned.
struct Hero {
    Flags flags;
    int maxMagic[4] = {1, 1, 1, 1};
    int maxHp = 32;
    bool ended = false;
    Hero() { flags.b[FlagSpells] = 255; }
};

bool Learned(const Hero &h, int spell) { return h.flags.Test(FlagSpells + spell / 8, spell % 8); }

// Spells the rooms give by number (the spell table's order).
const int SpellRockCrush = 16, SpellEarthWind = 20, SpellJoshuaEye = 22, SpellAbsolute = 23;
const int SpellOpenGate = 24, SpellCallBoss = 32;   // + level - 1

struct Powers {
    bool castable[40] = {};
    bool breaks[4] = {};      // element blocks of FIRE, ICE, WIND, STONE
    bool hard = false;        // hard blocks: weapon level 3 or 4
    bool rockcrush = false;
    bool doubleJump = false;
    bool falseWalls = false;  // walks through walls that are not there
    int jump = 1;             // blocks of chasm a jump carries him over
};

Powers PowersOf(const Hero &h, bool secrets)
{
    Powers p;
    for (int i = 0; i < SpellCount; i++) {
        bool learned = h.flags.Test(FlagSpells + i / 8, i % 8) || h.flags.Test(FlagItems, ItemAllSpells);
        bool affordable = true;
        for (int d = 0; d < 4; d++)
            affordable &= SpellTable[i].cost[d] <= h.maxMagic[d];
        p.castable[i] = learned && affordable;
    }
    // The weapon spells: element e at level n is spell 4 (n - 1) + e.
    for (int e = 0; e < 4; e++)
        p.breaks[e] = p.castable[4 + e] || p.castable[8 + e] || p.castable[12 + e];
    for (int i = 8; i < 16; i++)
        p.hard |= p.castable[i];
    p.rockcrush = p.castable[SpellRockCrush];
    p.doubleJump = h.flags.Test(FlagItems, ItemSecondJump);
    p.falseWalls = secrets;
    p.jump = JumpReachBlocks(p.doubleJump);
    return p;
}

// --- Blocks as the model sees them -----------------------------------------

enum Cls : unsigned char { Wall, Floor, BeltUp, BeltRight, BeltDown, BeltLeft, Chasm, Hole };

bool IsBelt(Cls c) { return c >= BeltUp && c <= BeltLeft; }
bool IsRawHole(int code) { return code == 12 || (code >= 16 && code <= 31); }
bool IsBreakable(int code) { return code >= 32 && code <= 38; }

struct Room {
    int code = 0, eventX = 0, eventY = 0;
    Grid raw{};            // RoomMap on entry
    Cls cls[16][16] = {};
    bool slash = false;    // room '/': every jump walls up the event block
};

Cls ClassOf(int code, bool closedHole, const Powers &p)
{
    if (code == 0)
        return Floor;
    if (code >= 8 && code <= 11)
        return Cls(BeltUp + code - 8);
    if (IsRawHole(code))
        return closedHole ? Floor : Hole;
    if (code == 15)
        return Chasm;
    if (code >= 32 && code <= 35)
        return p.breaks[code - 32] || p.rockcrush ? Floor : Wall;
    if (code == 36 || code == 37)
        return p.hard ? Floor : Wall;
    if (code == 38 || code == 39)
        return Floor;   // any two shots
    if (code >= 40 && code <= 47)
        return Wall;
    if (code == 254)
        return p.falseWalls ? Floor : Wall;
    if (code == 255)
        return Wall;
    return Floor;       // codes the data never produces are free
}

// --- The search over the blocks of both maps --------------------------------

// A node: one room, the block holding the hero's body, and in room '/'
// whether a jump has walled up its event block since he came in.
int Node(int room, int c, int r, int sealed) { return ((room * 256) + r * 16 + c) * 2 + sealed; }
int NodeRoom(int n) { return n / 512; }
int NodeColumn(int n) { return n / 2 % 16; }
int NodeRow(int n) { return n / 32 % 16; }
const int NodeCount = 128 * 512;

// The block his body covers when he stands at (x, y): the upper-left one
// of those it touches.
int StartNode(int room, int x, int y) { return Node(room, (x + 10) / 16, (y + 8) / 16, 0); }

struct World {
    const Tables *t;
    Room rooms[128];
    std::array<int, 64> levelOf;
    int entrance[9] = {};   // world room of the entrance of level 1-8
    int startNode = 0;
    int levelStart[9] = {};
    int returnNode[9] = {};

    void Build(const Tables &tables, const Hero &h, const Powers &p)
    {
        t = &tables;
        levelOf = LevelOfRooms();
        for (int i = 0; i < 128; i++) {
            Room &rm = rooms[i];
            const RoomDescriptor &d = Descriptor(tables, i);
            rm.code = d.code;
            rm.eventX = d.eventX;
            rm.eventY = d.eventY;
            rm.raw = BuiltRoom(tables, i, h.flags);
            rm.slash = rm.code == '/';
            bool closed = i < 64 && !RoomFlag(h.flags, i);
            for (int r = 0; r < 16; r++)
                for (int c = 0; c < 16; c++)
                    rm.cls[r][c] = ClassOf(rm.raw[r][c], closed, p);
            if (i < 64 && IsEntranceCode(rm.code))
                entrance[rm.code - RoomEntrance] = i;
        }
        startNode = StartNode(RoomIndex(0, 3, 3), 112, 200);
        for (int l = 1; l <= 8; l++) {
            const int *e = LevelEntryTable[l];
            levelStart[l] = StartNode(RoomIndex(1, e[5], e[6]), e[0], e[1]);
            returnNode[l] = StartNode(entrance[l], LevelEntryTable[0][0], LevelEntryTable[0][1]);
        }
    }

    Cls At(int room, int c, int r, int sealed) const
    {
        const Room &rm = rooms[room];
        if (rm.slash && sealed && c == rm.eventX && r == rm.eventY)
            return Wall;
        return rm.cls[r][c];
    }
};

struct Edge { int from, to; };

struct Reach {
    std::vector<bool> seen = std::vector<bool>(NodeCount);
    std::vector<Edge> edges;
    bool roomSeen[128] = {};
    bool Seen(int room, int c, int r) const { return seen[Node(room, c, r, 0)] || seen[Node(room, c, r, 1)]; }
};

const int Dx[4] = {0, 1, 0, -1}, Dy[4] = {-1, 0, 1, 0};   // up, right, down, left

// Where a hole at this node takes him, or -1.
int HoleTarget(const World &w, int room)
{
    if (room < 64) {
        int code = w.rooms[room].code;
        return IsEntranceCode(code) ? w.levelStart[code - RoomEntrance] : -1;
    }
    int l = w.levelOf[room - 64];
    return l >= 0 ? w.returnNode[l + 1] : -1;
}

// Crossing the room's edge from block (c, r) in direction d: the node he
// arrives at, or -1. He crosses with his body over the two outermost
// blocks, and arrives over the two outermost blocks of the other side.
int Crossing(const World &w, int room, int c, int r, int sealed, int d)
{
    int map = room / 64, rx = room % 8, ry = room / 8 % 8;
    int ec = c + Dx[d], er = r + Dy[d];
    if (w.At(room, ec, er, sealed) != Floor)
        return -1;
    bool secret = room == RoomIndex(0, 1, 7) && d != 3;
    int nrx = secret ? rx : (rx + Dx[d] + 8) % 8, nry = secret ? ry : (ry + Dy[d] + 8) % 8;
    int to = RoomIndex(map, nrx, nry);
    int c1 = d == 1 ? 0 : d == 3 ? 15 : c, r1 = d == 2 ? 0 : d == 0 ? 15 : r;
    int c2 = d == 1 ? 1 : d == 3 ? 14 : c, r2 = d == 2 ? 1 : d == 0 ? 14 : r;
    if (w.At(to, c1, r1, 0) != Floor || w.At(to, c2, r2, 0) != Floor)
        return -1;
    return Node(to, c2, r2, 0);
}

void Moves(const World &w, const Powers &p, int n, std::vector<int> &out)
{
    out.clear();
    int room = NodeRoom(n), c = NodeColumn(n), r = NodeRow(n), s = n & 1;
    Cls here = w.At(room, c, r, s);
    auto inside = [](int x, int y) { return x >= 1 && x <= 14 && y >= 1 && y <= 14; };
    auto step = [&](int d) {
        int c2 = c + Dx[d], r2 = r + Dy[d];
        if (!inside(c2, r2)) {
            if (c2 >= 0 && c2 <= 15 && r2 >= 0 && r2 <= 15) {
                int to = Crossing(w, room, c, r, s, d);
                if (to >= 0)
                    out.push_back(to);
            }
            return false;
        }
        Cls there = w.At(room, c2, r2, s);
        if (there == Floor || (IsBelt(there) && (there - BeltUp + 2) % 4 != d)) {
            out.push_back(Node(room, c2, r2, s));
            return true;
        }
        if (there == Hole) {
            int to = HoleTarget(w, room);
            if (to >= 0)
                out.push_back(to);
        }
        return false;
    };
    if (IsBelt(here)) {
        // Carried along at 2 pixels a frame; walking sideways at 1 he gets
        // off about a block further on, or at once when pinned at its end.
        int d = here - BeltUp;
        int c2 = c + Dx[d], r2 = r + Dy[d];
        size_t before = out.size();
        bool moved = step(d);
        bool pinned = out.size() == before && !(inside(c2, r2) && w.At(room, c2, r2, s) == Hole);
        for (int side : {(d + 1) % 4, (d + 3) % 4}) {
            if (pinned) {
                step(side);
                continue;
            }
            int cs = c + Dx[side], rs = r + Dy[side], ct = c2 + Dx[side], rt = r2 + Dy[side];
            if (moved && inside(cs, rs) && inside(ct, rt) && w.At(room, cs, rs, s) != Wall &&
                w.At(room, cs, rs, s) != Hole && w.At(room, ct, rt, s) == Floor)
                out.push_back(Node(room, ct, rt, s));
        }
        return;
    }
    for (int d = 0; d < 4; d++) {
        step(d);
        // Straight jumps over chasm and holes onto ground.
        for (int k = 1; k <= p.jump; k++) {
            int cj = c + Dx[d] * k, rj = r + Dy[d] * k;
            if (!inside(cj, rj))
                break;
            Cls over = w.At(room, cj, rj, s);
            if (over != Chasm && over != Hole)
                break;
            int cl = cj + Dx[d], rl = rj + Dy[d];
            if (!inside(cl, rl))
                break;
            int landSealed = w.rooms[room].slash ? 1 : s;
            Cls land = w.At(room, cl, rl, landSealed);
            if (land == Floor) {
                out.push_back(Node(room, cl, rl, landSealed));
                break;
            }
            if (land == Hole && HoleTarget(w, room) >= 0) {
                out.push_back(HoleTarget(w, room));
                break;
            }
        }
    }
}

Reach Explore(const World &w, const Powers &p)
{
    Reach reach;
    std::vector<int> todo{w.startNode}, next;
    reach.seen[w.startNode] = true;
    while (!todo.empty()) {
        int n = todo.back();
        todo.pop_back();
        reach.roomSeen[NodeRoom(n)] = true;
        Moves(w, p, n, next);
        for (int m : next) {
            reach.edges.push_back({n, m});
            if (!reach.seen[m]) {
                reach.seen[m] = true;
                todo.push_back(m);
            }
        }
    }
    return reach;
}

// Nodes from which the start of the world cannot be reached again.
std::vector<int> Traps(const World &w, const Reach &reach)
{
    std::vector<std::vector<int>> back(NodeCount);
    for (const Edge &e : reach.edges)
        back[e.to].push_back(e.from);
    std::vector<bool> home(NodeCount);
    std::vector<int> todo{w.startNode};
    home[w.startNode] = true;
    while (!todo.empty()) {
        int n = todo.back();
        todo.pop_back();
        for (int m : back[n])
            if (!home[m]) {
                home[m] = true;
                todo.push_back(m);
            }
    }
    std::vector<int> out;
    for (int n = 0; n < NodeCount; n++)
        if (reach.seen[n] && !home[n])
            out.push_back(n);
    return out;
}

// Blocks of a room a shot can reach from where the hero stands: along the
// four directions until the first block that stops shots (breakable ones
// count as broken, since he breaks them in line).
std::vector<bool> Hittable(const World &w, const Reach &reach, int room)
{
    std::vector<bool> hit(256);
    const Room &rm = w.rooms[room];
    for (int r = 1; r <= 14; r++)
        for (int c = 1; c <= 14; c++) {
            if (!reach.Seen(room, c, r))
                continue;
            hit[r * 16 + c] = true;
            for (int d = 0; d < 4; d++)
                for (int k = 1;; k++) {
                    int x = c + Dx[d] * k, y = r + Dy[d] * k;
                    if (x < 0 || x > 15 || y < 0 || y > 15)
                        break;
                    hit[y * 16 + x] = true;
                    int code = rm.raw[y][x];
                    bool passes = code < 32 || (IsBreakable(code) && rm.cls[y][x] == Floor);
                    if (!passes)
                        break;
                }
        }
    return hit;
}

// Can the hero touch an actor standing at (x, y)? Standing on block
// (c, r) puts his reference point at x 16c-10 .. 16c-5, y 16r-8 .. 16r-1;
// a touch needs less than 14 across and 8 along.
bool CanTouch(const Reach &reach, int room, int x, int y)
{
    for (int r = 1; r <= 14; r++)
        for (int c = 1; c <= 14; c++) {
            if (!reach.Seen(room, c, r))
                continue;
            bool across = 16 * c - 10 <= x + 13 && 16 * c - 5 >= x - 13;
            bool along = 16 * r - 8 <= y + 7 && 16 * r - 1 >= y - 7;
            if (across && along)
                return true;
        }
    return false;
}

int ActorBlock(int x, int y) { return (y + 12) / 16 % 16 * 16 + (x + 15) / 16 % 16; }

// --- Items, kills and the other ways of making progress ---------------------

// Is the descriptor's actor placed under these flags (PlaceRoomActors)?
bool Placed(const Flags &f, int room, int code, int kind)
{
    if (kind == 0)
        return false;
    if (kind >= KindMagicMaxItem && kind <= KindMaxHpItem && RoomFlag(f, room))
        return false;
    if (kind >= KindAbilityItem && kind < KindLevelMapItem && f.Test(FlagItems, kind - KindAbilityItem))
        return false;
    if (kind >= KindLevelMapItem && kind <= KindLastLevelItem && f.Test(FlagLevelMaps + (kind - KindLevelMapItem) / 8, kind % 8))
        return false;
    if (kind >= KindBossCallItem && kind < KindSpellItem && f.Test(FlagBossCalls - (kind - KindBossCallItem) / 8, kind % 8))
        return false;
    if (kind >= KindSpellItem && kind <= KindLastItem && f.Test(FlagSpells + 1 + (kind - KindSpellItem) / 8, kind % 8))
        return false;
    if (kind >= KindFirstGuardian && kind <= KindLastEnemy &&
        (f.Test(FlagGuardianItems, code - 'H' + 4) || !f.Test(FlagItems, ItemFinalStage)))
        return false;
    return true;
}

bool SetsRoomFlag(int kind)
{
    return (kind >= KindMagicMaxItem && kind < KindMagicPointItem) || kind == KindMaxHpItem ||
           (kind >= KindSpellItem && kind <= KindLastItem);
}
bool IsNamedItem(int kind)
{
    return (kind >= KindMagicMaxItem && kind < KindMagicPointItem) || (kind >= KindMaxHpItem && kind <= KindLastLevelItem) ||
           (kind >= KindBossCallItem && kind <= KindLastItem);
}

const char *const ElementName[4] = {"FIRE", "ICE", "WIND", "STONE"};

std::string ItemName(int kind)
{
    static const char *const abilities[7] = {"WING", "SPELL list", "world map", "second jump",
                                             "double experience", "armour", "every spell"};
    static const char *const levelItems[3] = {"map", "boss marker", "refill"};
    char buf[48];
    if (kind >= KindMagicMaxItem && kind < KindMagicPointItem)
        std::snprintf(buf, sizeof buf, "%s maximum", ElementName[kind - KindMagicMaxItem]);
    else if (kind == KindMaxHpItem)
        std::snprintf(buf, sizeof buf, "health maximum");
    else if (kind >= KindAbilityItem && kind < KindLevelMapItem)
        std::snprintf(buf, sizeof buf, "%s", abilities[kind - KindAbilityItem]);
    else if (kind >= KindLevelMapItem && kind <= KindLastLevelItem)
        std::snprintf(buf, sizeof buf, "level %d %s", kind % 8 + 1, levelItems[(kind - KindLevelMapItem) / 8]);
    else if (kind >= KindBossCallItem && kind < KindSpellItem)   // CALLBOSS1-8, then OPENGATE1-8
        std::snprintf(buf, sizeof buf, "%s scroll", SpellTable[SpellOpenGate + (kind + 8 - KindBossCallItem) % 16].name);
    else if (kind >= KindSpellItem && kind <= KindLastItem)
        std::snprintf(buf, sizeof buf, "%s scroll", SpellTable[kind - KindSpellItem + 8].name);
    else
        std::snprintf(buf, sizeof buf, "item %d", kind);
    std::string s = buf;
    for (size_t i = s.find("  "); i != std::string::npos; i = s.find("  "))
        s.erase(i, 1);
    return s;
}

// The pick-up, as the hero's touch does it.
void TakeItem(Hero &h, int room, int kind)
{
    if (kind >= KindMagicMaxItem && kind < KindMagicPointItem) {
        int e = kind - KindMagicMaxItem;
        h.maxMagic[e] = std::min(9, h.maxMagic[e] + 1);
        SetRoomFlag(h.flags, room);
    } else if (kind == KindMaxHpItem) {
        if (h.maxHp < 128)
            h.maxHp += 6;
        SetRoomFlag(h.flags, room);
    } else if (kind >= KindAbilityItem && kind < KindLevelMapItem) {
        h.flags.Set(FlagItems, kind - KindAbilityItem);
    } else if (kind >= KindLevelMapItem && kind <= KindLastLevelItem) {
        h.flags.Set(FlagLevelMaps + (kind - KindLevelMapItem) / 8, kind % 8);
    } else if (kind >= KindBossCallItem && kind < KindSpellItem) {
        h.maxHp += 2;
        h.flags.Set(FlagBossCalls - (kind - KindBossCallItem) / 8, kind % 8);
    } else if (kind >= KindSpellItem && kind <= KindLastItem) {
        SetRoomFlag(h.flags, room);
        h.flags.Set(FlagSpells + 1 + (kind - KindSpellItem) / 8, kind % 8);
    }
}

// The item an item room puts when it is cleared, or 0.
int RoomItem(const Hero &h, int code)
{
    if ((code >= '0' && code <= '5') || code == '8' || code == '9')
        return code - 11;
    if (code == ':')
        return 33;   // a first game
    if (code == '6')
        return 84;
    if (code == '7')
        return Learned(h, SpellJoshuaEye) ? 0 : KindSpellItem + SpellJoshuaEye - 8;
    if (code >= ';' && code <= '>')
        return code - 27;
    if (code == '?')
        return 40;
    if (code == '@')
        return Learned(h, SpellEarthWind) ? 0 : KindSpellItem + SpellEarthWind - 8;
    if (code == RoomPaint)
        return KindAbilityItem + ItemWorldMap;
    return 0;
}

bool Killable(const Powers &p, int kind)
{
    if (kind == KindSlowWalker || kind == KindSummonGuardian)
        return false;   // pushed out, or rammed
    for (int e = 0; e < 4; e++)
        if (EnemyKindTable[kind][1 + e] > 0 && p.castable[e])
            return true;
    return false;
}

struct Step {
    int round;
    std::string what;
};

struct Search {
    const Tables t;
    bool secrets;          // hidden passages and the secret room allowed
    Hero hero;
    std::vector<Step> route;
    std::vector<std::string> faults;
    std::vector<std::string> spellNotes;
    int round = 0;
    bool took[128][6] = {};
    bool roomItemTaken[128] = {};
    bool bossBeaten[9] = {};

    Search(const Tables &tables, bool withSecrets) : t(tables), secrets(withSecrets) {}

    std::string Maxima() const
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "maxima %d/%d/%d/%d, health %d", hero.maxMagic[0], hero.maxMagic[1],
                      hero.maxMagic[2], hero.maxMagic[3], hero.maxHp);
        return buf;
    }

    void Note(const std::string &what) { route.push_back({round, what}); }

    void NoteSpell(int spell, const char *where)
    {
        char buf[160];
        const int *c = SpellTable[spell].cost;
        std::snprintf(buf, sizeof buf, "%-9s costs %d/%d/%d/%d, %s: %s", SpellTable[spell].name, c[0], c[1], c[2],
                      c[3], where, Maxima().c_str());
        spellNotes.push_back(buf);
    }

    // An item that appears when a room is cleared must be within reach at
    // that moment; it does not come back.
    bool OfferRoomItem(const Reach &reach, const World &w, int room, int kind, int x, int y)
    {
        if (kind == 0)
            return true;
        if (!CanTouch(reach, room, x, y)) {
            bool again = w.rooms[room].code == '7';   // a cracked block brings it back
            if (!again)
                faults.push_back(RoomName(room) + ": clearing it now puts its " + ItemName(kind) +
                                 " where the hero cannot reach it, and it never comes back");
            return false;
        }
        TakeItem(hero, room, kind);
        roomItemTaken[room] = true;
        Note(RoomName(room) + ": " + ItemName(kind));
        return true;
    }

    bool Clearable(const Powers &p, int room, const std::vector<bool> &hit)
    {
        const RoomDescriptor &d = Descriptor(t, room);
        bool counted = false, allKilled = true, turretKilled = false;
        for (int s = 0; s < 6; s++) {
            int kind = d.actors[s].kind, x = d.actors[s].x, y = d.actors[s].y;
            if (kind == 0 || kind > KindLastEnemy || !Placed(hero.flags, room, d.code, kind))
                continue;
            int b = ActorBlock(x, y);
            bool inReach = hit[b];
            bool ok = inReach && Killable(p, kind);
            if (kind == KindTurret) {
                turretKilled |= ok;
                continue;
            }
            counted = true;
            allKilled &= ok;
        }
        return counted ? allKilled : turretKilled;
    }

    // Room '.': the slow walker is shot along its row out of the east edge.
    bool WalkerLeaves(const World &w, const Reach &reach, int room)
    {
        const RoomDescriptor &d = Descriptor(t, room);
        for (int s = 0; s < 6; s++) {
            if (d.actors[s].kind != 9)
                continue;
            int x = d.actors[s].x, y = d.actors[s].y;
            int r1 = (y + 7) / 16, r2 = (y + 17) / 16, c0 = (x + 10) / 16;
            bool open = true;
            for (int c = c0; c <= 15; c++)
                for (int r : {r1, r2})
                    open &= w.rooms[room].raw[r][c] <= 14;
            bool behind = false;
            for (int c = 1; c < c0; c++)
                for (int r : {r1, r2})
                    behind |= reach.Seen(room, c, r);
            if (open && behind)
                return true;
        }
        return false;
    }

    // Room '(': the two turrets are shot up their columns to row 2.
    bool TurretsPushed(const World &w, const Reach &reach, int room)
    {
        const RoomDescriptor &d = Descriptor(t, room);
        if (d.actors[0].kind != 5 || d.actors[1].kind != 5)
            return false;
        for (int s = 0; s < 2; s++) {
            int x = d.actors[s].x, y = d.actors[s].y;
            int c1 = (x + 10) / 16, c2 = (x + 20) / 16;
            for (int r = 2; r <= (y + 17) / 16; r++)
                for (int c : {c1, c2})
                    if (w.rooms[room].raw[r][c] > 14)
                        return false;
            bool below = false;
            int col = (x + 16) / 16;   // the column his shot flies up
            for (int r = (y + 12) / 16 + 1; r <= 14; r++) {
                if (w.rooms[room].raw[r][col] >= 32 && !IsBreakable(w.rooms[room].raw[r][col]))
                    break;
                below |= reach.Seen(room, col, r);
            }
            if (!below)
                return false;
        }
        return true;
    }

    // Room '@': every breakable block broken by shots.
    bool AllBroken(const World &w, const Powers &p, const std::vector<bool> &hit, int room)
    {
        const Room &rm = w.rooms[room];
        int count = 0;
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++) {
                int code = rm.raw[r][c];
                if (!IsBreakable(code))
                    continue;
                count++;
                bool kind = code >= 36 ? (code == 38 || p.hard) : p.breaks[code - 32];
                if (!kind || !hit[r * 16 + c])
                    return false;
            }
        return count > 0;
    }

    // The paint room: every floor block under the reference point once.
    bool Painted(const Reach &reach, const World &w, int room)
    {
        const Room &rm = w.rooms[room];
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++) {
                int code = rm.raw[r][c];
                if (code != 0 && code != 12)
                    continue;
                if (c > 13 || r > 13 || !reach.Seen(room, c + 1, r + 1))
                    return false;
            }
        return true;
    }

    // The secret room: out right, right, down, down, down, up, up, up. Any
    // other exit starts the count again, so each leg keeps to the room.
    bool SecretSequence(const World &w, const Powers &p, int room, int &lastNode)
    {
        static const int order[8] = {1, 1, 2, 2, 2, 0, 0, 0};
        std::vector<int> front;
        for (int r = 1; r <= 14; r++)   // in from the left neighbour
            if (w.At(room, 0, r, 0) == Floor && w.At(room, 1, r, 0) == Floor)
                front.push_back(Node(room, 1, r, 0));
        std::vector<int> next;
        for (int leg = 0; leg < 8; leg++) {
            std::vector<bool> seen(NodeCount);
            std::vector<int> todo = front, arrived;
            for (int n : todo)
                seen[n] = true;
            while (!todo.empty()) {
                int n = todo.back();
                todo.pop_back();
                int c = NodeColumn(n), r = NodeRow(n), d = order[leg];
                int ec = c + Dx[d], er = r + Dy[d];
                if (ec == 0 || ec == 15 || er == 0 || er == 15) {
                    int to = Crossing(w, room, c, r, 0, d);
                    if (to >= 0)
                        arrived.push_back(to);
                }
                Moves(w, p, n, next);
                for (int m : next) {
                    bool crossing = std::abs(NodeColumn(m) - c) > 4 || std::abs(NodeRow(m) - r) > 4;
                    if (NodeRoom(m) == room && !crossing && !seen[m]) {
                        seen[m] = true;
                        todo.push_back(m);
                    }
                }
            }
            if (arrived.empty())
                return false;
            front = arrived;
        }
        lastNode = front[0];
        return true;
    }

    bool Boss(const World &w, const Powers &p, const Reach &reach, int level)
    {
        for (int i = 64; i < 128; i++) {
            if (w.rooms[i].code != RoomSummoning + level || RoomFlag(hero.flags, i) || !reach.roomSeen[i])
                continue;
            if (!p.castable[SpellCallBoss + level - 1])
                return false;
            if (level == 8 && !p.hard)
                return false;   // level 8's boss takes only weapon levels 3 and 4
            NoteSpell(SpellCallBoss + level - 1, ("in " + RoomName(i)).c_str());
            SetRoomFlag(hero.flags, i);
            hero.flags.Set(FlagGates, level);
            if (hero.flags.b[FlagGates] == 255)
                hero.flags.Set(FlagItems, ItemFinalStage);
            bossBeaten[level] = true;
            std::string what = "beats the boss of level " + std::to_string(level) + " in " + RoomName(i);
            if (level < 8) {
                hero.maxHp += 2;
                what += ", learns " + std::string(SpellTable[SpellOpenGate + level].name);
            } else {
                hero.ended = true;
                what += ": the ending";
            }
            if (hero.flags.Test(FlagItems, ItemFinalStage) && level < 8)
                what += "; the final stage begins";
            Note(what);
            return true;
        }
        return false;
    }

    // One round: explore, take everything within reach. Returns false when
    // nothing more can be done.
    bool Round(std::vector<std::string> *traps)
    {
        round++;
        Powers p = PowersOf(hero, secrets);
        World w;
        w.Build(t, hero, p);
        Reach reach = Explore(w, p);
        if (traps) {
            std::vector<int> trapped = Traps(w, reach);
            for (size_t i = 0; i < trapped.size() && traps->size() < 12; i++) {
                int n = trapped[i];
                char buf[160];
                std::snprintf(buf, sizeof buf, "%s block (%d, %d)%s: no way back out (round %d, %s)",
                              RoomName(NodeRoom(n)).c_str(), NodeColumn(n), NodeRow(n),
                              n & 1 ? " after a jump" : "", round, Maxima().c_str());
                traps->push_back(buf);
            }
        }
        bool progress = false;
        for (int room = 0; room < 128; room++) {
            if (!reach.roomSeen[room])
                continue;
            const RoomDescriptor &d = Descriptor(t, room);
            int code = d.code;
            std::vector<bool> hit = Hittable(w, reach, room);
            // items lying in the room
            for (int s = 0; s < 6; s++) {
                int kind = d.actors[s].kind, x = d.actors[s].x, y = d.actors[s].y;
                if (!IsNamedItem(kind) || took[room][s] || !Placed(hero.flags, room, code, kind))
                    continue;
                if (!CanTouch(reach, room, x, y))
                    continue;
                took[room][s] = true;
                TakeItem(hero, room, kind);
                Note(RoomName(room) + ": " + ItemName(kind));
                progress = true;
            }
            bool own = RoomFlag(hero.flags, room);
            // rooms cleared by kills and their rewards
            bool byKills = code >= 32 && code <= 79 && code != RoomSecret && code != '(';
            if (byKills && !own && !IsGuardianCode(code) && Clearable(p, room, hit)) {
                SetRoomFlag(hero.flags, room);
                progress = true;
                if (IsItemRoomCode(code))
                    OfferRoomItem(reach, w, room, RoomItem(hero, code), w.rooms[room].eventX, w.rooms[room].eventY);
                else
                    Note(RoomName(room) + ": cleared");
            }
            if (IsGuardianCode(code) && Placed(hero.flags, room, code, d.actors[0].kind) &&
                (d.actors[0].kind == 11 ? CanTouch(reach, room, d.actors[0].x, d.actors[0].y) : hit[ActorBlock(d.actors[0].x, d.actors[0].y)] && Killable(p, d.actors[0].kind)) &&
                CanTouch(reach, room, 120, 120)) {
                TakeItem(hero, room, code + 28);
                Note(RoomName(room) + ": the guardian's " + ItemName(code + 28));
                progress = true;
            }
            if (code == '7' && own && !Learned(hero, SpellJoshuaEye) &&
                CanTouch(reach, room, w.rooms[room].eventX, w.rooms[room].eventY)) {
                bool cracked = false;
                for (int b = 0; b < 256; b++)
                    cracked |= w.rooms[room].raw[b / 16][b % 16] == 38 && hit[b];
                if (cracked) {
                    int kind = RoomItem(hero, code);
                    TakeItem(hero, room, kind);
                    Note(RoomName(room) + ": " + ItemName(kind) + " (a cracked block brings it back)");
                    progress = true;
                }
            }
            if (code == '.' && !own && WalkerLeaves(w, reach, room)) {
                SetRoomFlag(hero.flags, room);
                Note(RoomName(room) + ": the slow walker shot out of the door");
                progress = true;
            }
            if (code == '(' && !own && TurretsPushed(w, reach, room)) {
                SetRoomFlag(hero.flags, room);
                Note(RoomName(room) + ": both turrets shot up to row 2");
                progress = true;
            }
            if (code == '@' && !own && AllBroken(w, p, hit, room)) {
                SetRoomFlag(hero.flags, room);
                OfferRoomItem(reach, w, room, RoomItem(hero, code), w.rooms[room].eventX, w.rooms[room].eventY);
                progress = true;
            }
            if (code == RoomPaint && !own && Painted(reach, w, room)) {
                SetRoomFlag(hero.flags, room);
                Note(RoomName(room) + ": every floor block stepped on");
                OfferRoomItem(reach, w, room, RoomItem(hero, code), w.rooms[room].eventX, w.rooms[room].eventY);
                progress = true;
            }
            int last = 0;
            if (code == RoomSecret && secrets && !own && SecretSequence(w, p, room, last)) {
                Reach after;
                after.seen[last] = true;
                std::vector<int> todo{last}, next;
                while (!todo.empty()) {
                    int n = todo.back();
                    todo.pop_back();
                    Moves(w, p, n, next);
                    for (int m : next)
                        if (NodeRoom(m) == room && !after.seen[m])
                            after.seen[m] = true, todo.push_back(m);
                }
                SetRoomFlag(hero.flags, room);
                Note(RoomName(room) + ": out right, right, down, down, down, up, up, up");
                OfferRoomItem(after, w, room, KindSpellItem + SpellAbsolute - 8, w.rooms[room].eventX, w.rooms[room].eventY);
                progress = true;
            }
            int gate = SpellOpenGate + code - RoomEntrance - 1;
            if (room < 64 && IsEntranceCode(code) && !own && p.castable[gate]) {
                NoteSpell(gate, ("in " + RoomName(room)).c_str());
                SetRoomFlag(hero.flags, room);
                Note(RoomName(room) + ": " + SpellTable[gate].name + " opens the entrance of level " +
                     std::to_string(code - RoomEntrance));
                progress = true;
            }
        }
        if (progress)
            return true;
        for (int level = 1; level <= 8; level++)
            if (!bossBeaten[level] && Boss(w, p, reach, level))
                return true;
        return false;
    }

    void Run(std::vector<std::string> *traps)
    {
        while (!hero.ended && round < 200 && Round(traps)) {
        }
    }

    std::string RouteText() const
    {
        std::string out;
        int shown = 0;
        for (const Step &s : route) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%3d. ", s.round);
            out += (s.round != shown ? std::string(buf) : std::string(5, ' ')) + s.what + "\n";
            shown = s.round;
        }
        return out;
    }
};

// Why the ending was not reached: the first boss not beaten, and what it
// lacked.
std::string WhyNotEnded(const Search &s)
{
    for (int l = 1; l <= 8; l++) {
        if (s.bossBeaten[l])
            continue;
        std::string why = "the boss of level " + std::to_string(l) + " is never beaten";
        int entrance = -1, summoning = -1;
        for (int i = 0; i < 64; i++)
            if (CodeOf(s.t, i) == RoomEntrance + l)
                entrance = i;
        for (int i = 64; i < 128; i++)
            if (CodeOf(s.t, i) == RoomSummoning + l)
                summoning = i;
        const Hero &h = s.hero;
        if (entrance >= 0 && !RoomFlag(h.flags, entrance)) {
            why += ": its entrance " + RoomName(entrance) + " is never opened";
            if (!h.flags.Test(FlagGates, l - 1))
                why += std::string(" (") + SpellTable[SpellOpenGate + l - 1].name + " never learned)";
            else
                why += std::string(" (") + SpellTable[SpellOpenGate + l - 1].name + " unaffordable or the room out of reach)";
        } else if (summoning >= 0) {
            why += ": in " + RoomName(summoning);
            if (!h.flags.Test(FlagBossCalls, l - 1))
                why += std::string(", ") + SpellTable[SpellCallBoss + l - 1].name + " never learned";
            else
                why += std::string(", ") + SpellTable[SpellCallBoss + l - 1].name + " unaffordable or the room out of reach";
        }
        return why + " (" + s.Maxima() + ")";
    }
    return "";
}

// --- The playthrough's route over the model ----------------------------------

// The route of tools/pilots/route.h, which the playthrough replay plays
// through the real program, walked step by step over the model: each step
// must be possible with what the hero holds by then, and each level's end
// leaves what the model says he must hold.
struct RouteWalk {
    Search s;
    World w;
    Powers p;
    Reach reach;
    const RouteStep *route;
    int steps;
    int room = RoomIndex(MapWorld, 3, 3);   // where the last step that names a room took him
    int points[4] = {1, 1, 1, 1};           // a new game's: the maxima
    int weapon = 0;                         // FIRE LV1
    std::vector<std::string> faults;
    std::vector<LevelHeld> held;

    RouteWalk(const Tables &t, const RouteStep *r, int n) : s(t, false), route(r), steps(n) { Look(); }

    // Blocks break to the weapon in hand only, not to every one he could
    // cast: the route says when it changes.
    void Look()
    {
        p = PowersOf(s.hero, false);
        for (int e = 0; e < 4; e++)
            p.breaks[e] = weapon % 4 == e && weapon >= 4;
        p.hard = weapon >= 8;
        w.Build(s.t, s.hero, p);
        reach = Explore(w, p);
    }

    void Fault(int i, const std::string &what) { faults.push_back("route step " + std::to_string(i) + ": " + what); }

    bool Reached(int i, const RouteStep &st)
    {
        room = RoomIndex(st.map, st.rx, st.ry);
        if (reach.roomSeen[room])
            return true;
        Fault(i, RoomName(room) + " is out of reach");
        return false;
    }

    void Take(int i, const RouteStep &st)
    {
        const RoomDescriptor &d = Descriptor(s.t, room);
        for (int slot = 0; slot < 6; slot++) {
            int kind = d.actors[slot].kind;
            if (kind != st.arg || s.took[room][slot] || !Placed(s.hero.flags, room, d.code, kind))
                continue;
            if (!CanTouch(reach, room, d.actors[slot].x, d.actors[slot].y)) {
                Fault(i, "the " + ItemName(kind) + " in " + RoomName(room) + " is out of reach");
                return;
            }
            s.took[room][slot] = true;
            TakeItem(s.hero, room, kind);
            return;
        }
        // What clearing the room gave (taken then), or a boss's reward.
        bool given = s.roomItemTaken[room] && RoomItem(Hero{}, d.code) == st.arg;
        int level = st.arg - KindGateItem;
        if (level >= 1 && level <= 7 && s.bossBeaten[level] && IsSummoningCode(d.code))
            given = true;
        if (!given)
            Fault(i, "no " + ItemName(st.arg) + " to take in " + RoomName(room));
    }

    // The points as they stand pay for the spell; true when they did.
    bool Pay(int i, int spell, bool spend)
    {
        const int *c = SpellTable[spell].cost;
        for (int e = 0; e < 4; e++)
            if (c[e] > points[e]) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "the points %d/%d/%d/%d do not pay for %s (%d/%d/%d/%d)", points[0],
                              points[1], points[2], points[3], SpellTable[spell].name, c[0], c[1], c[2], c[3]);
                Fault(i, buf);
                return false;
            }
        for (int e = 0; e < 4 && spend; e++)
            points[e] -= c[e];
        return true;
    }

    void Cast(int i, int spell)
    {
        if (!p.castable[spell]) {
            Fault(i, std::string(SpellTable[spell].name) + " is not learned, or the maxima cannot pay for it");
            return;
        }
        if (!Pay(i, spell, true))
            return;
        if (spell < SpellRockCrush)
            weapon = spell;
        if (spell >= SpellOpenGate && spell < SpellCallBoss) {
            if (CodeOf(s.t, room) != RoomEntrance + spell - SpellOpenGate + 1 || RoomFlag(s.hero.flags, room))
                Fault(i, std::string(SpellTable[spell].name) + " cast where it opens nothing, " + RoomName(room));
            SetRoomFlag(s.hero.flags, room);
        }
    }

    // The element blocks break to their own element from level 2, hard
    // ones from level 3, cracked ones to anything.
    bool WeaponBreaks(int code) const
    {
        int element = weapon % 4, level = weapon / 4 + 1;
        if (code >= 32 && code <= 35)
            return code - 32 == element && level > 1;
        if (code == 36 || code == 37)
            return level > 2;
        return code == 38 || code == 39;
    }

    // The weapon in hand hurts whatever must die for the room to count as
    // cleared (its turrets only where nothing else stands).
    void WeaponHurts(int i, int at)
    {
        const RoomDescriptor &d = Descriptor(s.t, at);
        bool others = false;
        for (int slot = 0; slot < 6; slot++) {
            int kind = d.actors[slot].kind;
            others |= kind >= KindFirstEnemy && kind <= KindLastEnemy && kind != KindTurret;
        }
        for (int slot = 0; slot < 6; slot++) {
            int kind = d.actors[slot].kind;
            if (kind < KindFirstEnemy || kind > KindLastEnemy || (kind == KindTurret && others) ||
                !Placed(s.hero.flags, at, d.code, kind))
                continue;
            if (EnemyKindTable[kind][1 + weapon % 4] <= 0)
                Fault(i, std::string("the weapon ") + SpellTable[weapon].name + " does not hurt the enemy of kind " +
                             std::to_string(kind) + " in " + RoomName(at));
        }
    }

    void Boss(int i, const RouteStep &st)
    {
        int level = st.spell - SpellCallBoss + 1;
        if (CodeOf(s.t, room) != RoomSummoning + level) {
            Fault(i, std::string(SpellTable[st.spell].name) + " cast outside its summoning room");
            return;
        }
        if (!Pay(i, st.spell, !s.hero.flags.Test(FlagBossRefills, level - 1)))
            return;
        // the weapon cast as the fight starts is the one that must hurt the boss
        Powers fight = p;
        fight.hard = st.weapon >= 8;
        if (!s.Boss(w, fight, reach, level)) {
            Fault(i, "the boss of level " + std::to_string(level) + " cannot be called or beaten");
            return;
        }
        if (s.hero.flags.Test(FlagBossRefills, level - 1))
            std::memcpy(points, s.hero.maxMagic, sizeof points);   // the refill, as the fight starts
        if (!p.castable[st.weapon])
            Fault(i, std::string(SpellTable[st.weapon].name) +
                         " for the fight is not learned, or the maxima cannot pay for it");
        else if (Pay(i, st.weapon, true))
            weapon = st.weapon;
    }

    void Walk()
    {
        for (int i = 0; i < steps; i++) {
            const RouteStep &st = route[i];
            int maxima[4];
            std::memcpy(maxima, s.hero.maxMagic, sizeof maxima);
            switch (st.kind) {
            case StepGo:
            case StepKill:
                Reached(i, st);
                break;
            case StepTake:
                if (Reached(i, st))
                    Take(i, st);
                break;
            case StepClear:
                if (!Reached(i, st))
                    break;
                WeaponHurts(i, room);
                if (!RoomFlag(s.hero.flags, room) && s.Clearable(p, room, Hittable(w, reach, room))) {
                    SetRoomFlag(s.hero.flags, room);
                    s.OfferRoomItem(reach, w, room, RoomItem(s.hero, CodeOf(s.t, room)), w.rooms[room].eventX,
                                    w.rooms[room].eventY);
                } else {
                    Fault(i, RoomName(room) + " cannot be cleared");
                }
                break;
            case StepPush:
                if (!Reached(i, st))
                    break;
                if (!RoomFlag(s.hero.flags, room) && CodeOf(s.t, room) == '.' && s.WalkerLeaves(w, reach, room))
                    SetRoomFlag(s.hero.flags, room);
                else if (!RoomFlag(s.hero.flags, room) && CodeOf(s.t, room) == '(' && s.TurretsPushed(w, reach, room))
                    SetRoomFlag(s.hero.flags, room);
                else
                    Fault(i, "nothing in " + RoomName(room) + " can be shot where it must go");
                break;
            case StepBreak:
                if (Reached(i, st) && !WeaponBreaks(w.rooms[room].raw[st.by][st.bx]))
                    Fault(i, std::string("the weapon ") + SpellTable[weapon].name + " does not break block (" +
                                 std::to_string(st.bx) + ", " + std::to_string(st.by) + ") of " + RoomName(room));
                break;
            case StepCast:
                Cast(i, st.spell);
                break;
            case StepPoints:
                // the drops of the rooms about, up to the maxima
                if (!p.castable[st.spell])
                    Fault(i, std::string("the maxima cannot pay for ") + SpellTable[st.spell].name);
                for (int e = 0; e < 4; e++)
                    points[e] = std::max(points[e], std::min(SpellTable[st.spell].cost[e], s.hero.maxMagic[e]));
                break;
            case StepBoss:
                Boss(i, st);
                break;
            case StepLevelEnd: {
                LevelHeld h;
                h.level = st.arg;
                std::memcpy(h.flags, s.hero.flags.b, sizeof h.flags);
                std::memcpy(h.maxMagic, s.hero.maxMagic, sizeof h.maxMagic);
                h.maxHp = s.hero.maxHp;
                if (!s.bossBeaten[st.arg])
                    Fault(i, "level " + std::to_string(st.arg) + " ends with its boss not beaten");
                held.push_back(h);
                break;
            }
            default:
                break;
            }
            // a maximum taken fills its element's points
            for (int e = 0; e < 4; e++)
                if (s.hero.maxMagic[e] > maxima[e])
                    points[e] = s.hero.maxMagic[e];
            Look();
        }
    }
};

} // namespace

std::vector<std::string> WalkRoute(const RouteStep *route, int steps, std::vector<LevelHeld> *held)
{
    RouteWalk walk(Tables{RoomBlockData, RoomDescriptors}, route, steps);
    walk.Walk();
    if (!walk.s.hero.ended)
        walk.faults.push_back("the route does not reach the ending");
    if (held)
        *held = walk.held;
    return walk.faults;
}

namespace {

Tables RealTables() { return Tables{RoomBlockData, RoomDescriptors}; }

// A copy of the room tables to break on purpose.
struct TableCopy {
    uint32_t blocks[4096];
    RoomDescriptor rooms[128];
    TableCopy()
    {
        std::memcpy(blocks, RoomBlockData, sizeof blocks);
        std::memcpy(rooms, RoomDescriptors, sizeof rooms);
    }
    Tables Get() const { return Tables{blocks, rooms}; }
    void SetType(int room, int c, int r, int type)
    {
        int map = room / 64, rx = room % 8, ry = room / 8 % 8;
        int n = map * 16384 + ry * 2048 + rx * 256 + r * 16 + c;
        int shift = 4 * (7 - c % 8);
        blocks[n / 8] = (blocks[n / 8] & ~(15u << shift)) | (uint32_t)type << shift;
    }
};

TEST(Progression, JumpReachFollowsFromTheHerosStep)
{
    // One block of chasm with a plain jump, two with the second jump even
    // when it is pressed as early as it is allowed.
    EXPECT_EQ(JumpReachBlocks(false), 1);
    EXPECT_EQ(JumpReachBlocks(true), 2);
}

TEST(Progression, NewGameReachesTheEnding)
{
    Search s(RealTables(), false);
    std::vector<std::string> traps;
    s.Run(&traps);
    std::printf("Route from a new game (maxima FIRE/ICE/WIND/STONE):\n%s", s.RouteText().c_str());
    std::printf("Spells the route casts:\n");
    for (const std::string &n : s.spellNotes)
        std::printf("  %s\n", n.c_str());
    EXPECT_TRUE(s.hero.ended) << WhyNotEnded(s);
    for (const std::string &f : s.faults)
        ADD_FAILURE() << f;
    for (const std::string &trap : traps)
        ADD_FAILURE() << trap;
}

TEST(Progression, EveryItemCanBeTaken)
{
    Search s(RealTables(), true);
    std::vector<std::string> traps;
    s.Run(&traps);
    for (const std::string &f : s.faults)
        ADD_FAILURE() << f;
    for (const std::string &trap : traps)
        ADD_FAILURE() << trap;
    EXPECT_TRUE(s.hero.ended) << WhyNotEnded(s);
    for (int room = 0; room < 128; room++) {
        const RoomDescriptor &d = Descriptor(s.t, room);
        for (int slot = 0; slot < 6; slot++)
            if (IsNamedItem(d.actors[slot].kind)) {
                EXPECT_TRUE(s.took[room][slot]) << ItemName(d.actors[slot].kind) << " in " << RoomName(room)
                                                << " slot " << slot + 1 << " is never taken";
            }
        int code = d.code;
        if (IsItemRoomCode(code) || code == RoomSecret) {
            EXPECT_TRUE(s.roomItemTaken[room] || (code == '7' && Learned(s.hero, SpellJoshuaEye)))
                << "the item of " << RoomName(room) << " is never taken";
        }
    }
    for (int bit = 4; bit <= 7; bit++)
        EXPECT_TRUE(s.hero.flags.Test(FlagGuardianItems, bit)) << "the guardian of room '" << char('H' + bit - 4)
                                                 << "' never leaves its spell";
    // every item the game names, somewhere
    std::vector<bool> placed(112);
    for (int room = 0; room < 128; room++) {
        const RoomDescriptor &d = Descriptor(s.t, room);
        for (int slot = 0; slot < 6; slot++)
            if (d.actors[slot].kind < 112)
                placed[d.actors[slot].kind] = true;
        if (IsItemRoomCode(d.code) && RoomItem(Hero{}, d.code))
            placed[RoomItem(Hero{}, d.code)] = true;
    }
    placed[KindSpellItem + SpellAbsolute - 8] = CodeOf(s.t, RoomIndex(MapWorld, 1, 7)) == RoomSecret;
    for (int k : {41, 42, 43, 44, 45, 46, KindGateItem, KindSpellItem + SpellAbsolute - 8})
        EXPECT_TRUE(placed[k]) << ItemName(k) << " lies nowhere";
    for (int k = 48; k <= 71; k++)
        EXPECT_TRUE(placed[k]) << ItemName(k) << " lies nowhere";
    for (int k = 80; k <= 87; k++)
        EXPECT_TRUE(placed[k]) << ItemName(k) << " lies nowhere";
    for (int k = 96; k <= 111; k++)
        if (k < 100 || k > 103) {   // the guardians leave 100-103
            EXPECT_TRUE(placed[k]) << ItemName(k) << " lies nowhere";
        }
}

// The playthrough's route is one the model can walk: every room it goes
// to within reach, every item there, every spell learned and paid for by
// the maxima, every boss called and beaten, the ending reached.
TEST(Progression, ThePlaythroughsRouteIsPossible)
{
    std::vector<LevelHeld> held;
    for (const std::string &f : WalkRoute(Route, RouteSteps, &held))
        ADD_FAILURE() << f;
    ASSERT_FALSE(held.empty());
    for (const LevelHeld &h : held)
        std::printf("level %d: maxima %d/%d/%d/%d, health %d\n", h.level, h.maxMagic[0], h.maxMagic[1], h.maxMagic[2],
                    h.maxMagic[3], h.maxHp);

    // Routes broken on purpose: the step each one cannot take.
    auto without = [](std::vector<RouteStep> r, auto gone) {
        for (size_t i = 0; i < r.size(); i++)
            if (gone(r[i])) {
                r.erase(r.begin() + i);
                break;
            }
        return r;
    };
    // The weapon cast as the last fight starts is what must hurt its boss.
    auto lastBossWith = [](int weapon) {
        std::vector<RouteStep> r(Route, Route + RouteSteps);
        for (RouteStep &st : r)
            if (st.kind == StepBoss && st.spell == SpellFirstBossCall + 7)
                st.weapon = weapon;
        return r;
    };
    struct Case {
        const char *what;
        std::vector<RouteStep> route;
        const char *fault;
    } cases[] = {
        {"no ICE LV2 before the ring of ice",
         without(std::vector<RouteStep>(Route, Route + RouteSteps),
                 [](const RouteStep &st) { return st.kind == StepCast && st.spell == SpellIceLevel2; }),
         "does not break block"},
        {"no ICE maximum to fill the points for CALLBOSS2",
         without(std::vector<RouteStep>(Route, Route + RouteSteps),
                 [](const RouteStep &st) { return st.kind == StepTake && st.arg == KindMagicMaxItem + 1 && st.ry == 0; }),
         "do not pay for CALLBOSS2"},
        {"OPENGATE2 cast before the walk to its entrance",
         without(std::vector<RouteStep>(Route, Route + RouteSteps),
                 [](const RouteStep &st) { return st.kind == StepGo && st.map == MapWorld && st.rx == 6 && st.ry == 3; }),
         "OPENGATE2 cast where it opens nothing"},
        {"FIRE kept for the factory's chasers",
         without(std::vector<RouteStep>(Route, Route + RouteSteps),
                 [](const RouteStep &st) { return st.kind == StepCast && st.spell == SpellWindLevel1; }),
         "does not hurt the enemy of kind 7"},
        {"the slow walker left in its hall",
         without(std::vector<RouteStep>(Route, Route + RouteSteps),
                 [](const RouteStep &st) { return st.kind == StepPush && st.map == MapLevel && st.rx == 1; }),
         "CALLBOSS8 scroll in level (4, 3) is out of reach"},
        {"a second-level weapon for the last boss", lastBossWith(SpellWindLevel2),
         "the boss of level 8 cannot be called or beaten"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> faults = WalkRoute(c.route.data(), (int)c.route.size(), nullptr);
        bool found = false;
        for (const std::string &f : faults)
            found |= f.find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << (faults.empty() ? "no fault" : faults[0]);
    }
}

// Every gate and boss spell can be paid from the magic maxima that the
// levels before it hold (and, for a boss spell, its own level), without a
// single one of the world's: a player who skips the world's pockets still
// never stands in front of a gate he cannot open. Level 8's boss wants a
// third-level weapon, four points of one element. The table it prints is
// the one in docs/DEVELOPING.md.
TEST(Progression, GateAndBossSpellsArePaidFromTheLevelsAlone)
{
    const Tables t = RealTables();
    auto levelOf = LevelOfRooms();
    int gain[8][4] = {};
    for (int i = 0; i < 64; i++) {
        int l = levelOf[i];
        if (l < 0)
            continue;
        const RoomDescriptor &d = Descriptor(t, 64 + i);
        int roomItem = d.code >= ';' && d.code <= '>' ? RoomItem(Hero{}, d.code) : 0;
        if (roomItem)
            gain[l][roomItem - KindMagicMaxItem]++;
        for (int s = 0; s < 6; s++)
            if (d.actors[s].kind >= KindMagicMaxItem && d.actors[s].kind < KindMagicPointItem)
                gain[l][d.actors[s].kind - KindMagicMaxItem]++;
    }
    int have[4] = {1, 1, 1, 1};
    std::printf("| spell | costs FIRE/ICE/WIND/STONE | needed | maxima from the levels alone |\n"
                "|---|---|---|---|\n");
    auto check = [&](int spell, const std::string &when) {
        const int *c = SpellTable[spell].cost;
        std::printf("| %s | %d/%d/%d/%d | %s | %d/%d/%d/%d |\n", SpellTable[spell].name, c[0], c[1], c[2], c[3],
                    when.c_str(), have[0], have[1], have[2], have[3]);
        for (int e = 0; e < 4; e++)
            EXPECT_LE(c[e], have[e]) << SpellTable[spell].name << " " << when << ": " << ElementName[e] << " maximum "
                                      << have[e];
    };
    for (int l = 1; l <= 8; l++) {
        check(SpellOpenGate + l - 1, l == 1 ? "at the start" : "after level " + std::to_string(l - 1));
        for (int e = 0; e < 4; e++)
            have[e] += gain[l - 1][e];
        check(SpellCallBoss + l - 1, "in level " + std::to_string(l));
    }
    EXPECT_GE(*std::max_element(have, have + 4), 4) << "no third-level weapon for level 8's boss";
}

// The rules that keep every gain for good, so that the search above never
// needs to undo a step.
TEST(Progression, ItemsThatSetTheRoomFlagLieWhereItMeansNothingElse)
{
    const Tables t = RealTables();
    for (int room = 0; room < 128; room++) {
        const RoomDescriptor &d = Descriptor(t, room);
        int code = d.code;
        int flagItems = 0;
        for (int s = 0; s < 6; s++) {
            int kind = d.actors[s].kind;
            if (!SetsRoomFlag(kind))
                continue;
            flagItems++;
            EXPECT_EQ(code, 0) << RoomName(room) << ": taking its " << ItemName(kind)
                               << " would set the flag of a room of class " << code;
        }
        EXPECT_LE(flagItems, 1) << RoomName(room) << ": a second item of these would vanish with the first";
        for (int s = 0; s < 6; s++) {
            int kind = d.actors[s].kind;
            if (IsGuardianCode(code)) {
                EXPECT_TRUE(kind == 0 || (kind >= KindFirstGuardian && kind <= KindLastEnemy))
                    << RoomName(room) << " slot " << s + 1 << ": whatever dies here leaves the guardian's spell";
            }
            if (code == '@') {
                EXPECT_FALSE(kind >= KindFirstEnemy && kind <= KindLastEnemy)
                    << RoomName(room) << ": a kill would give its item without the blocks broken";
            }
        }
    }
}

// A boss fight closes the room's outer ring and happens in the room as it
// is: the middle must be open ground, where the reward lands, and no hole
// may take the hero out of the level during it. In level 6's fight every
// block is drawn alike, so its hole must lie past a jump or a block to
// break.
TEST(Progression, SummoningHallsLeaveRoomToFight)
{
    const Tables t = RealTables();
    Hero fresh;
    for (int room = 64; room < 128; room++) {
        int code = CodeOf(t, room);
        if (!IsSummoningCode(code))
            continue;
        Grid g = BuiltRoom(t, room, fresh.flags);
        for (int r = 5; r <= 10; r++)
            for (int c = 5; c <= 10; c++)
                EXPECT_EQ(g[r][c], 0) << RoomName(room) << " block (" << c << ", " << r << ")";
        for (int r = 0; r < 16 && room != RoomIndex(1, 5, 6); r++)
            for (int c = 0; c < 16; c++)
                EXPECT_FALSE(IsRawHole(g[r][c])) << RoomName(room) << ": a hole in the fight";
    }
    // Level 6 is its hall alone, so its way out lies there, but never
    // where a walk can take the hero into it: on foot from the start no
    // block beside the hole is reached.
    int throne = RoomIndex(1, 5, 6);
    ASSERT_EQ(CodeOf(t, throne), 246);
    Grid g = BuiltRoom(t, throne, fresh.flags);
    std::vector<bool> seen(256);
    std::vector<int> todo{StartNode(throne, LevelEntryTable[6][0], LevelEntryTable[6][1]) / 2 % 256};
    seen[todo[0]] = true;
    bool open = false;
    while (!todo.empty()) {
        int b = todo.back();
        todo.pop_back();
        for (int d = 0; d < 4; d++) {
            int c = b % 16 + Dx[d], r = b / 16 + Dy[d];
            if (c < 0 || c > 15 || r < 0 || r > 15)
                continue;
            open |= IsRawHole(g[r][c]);
            if ((g[r][c] == 0 || g[r][c] == 254) && !seen[r * 16 + c]) {
                seen[r * 16 + c] = true;
                todo.push_back(r * 16 + c);
            }
        }
    }
    EXPECT_FALSE(open) << "level 6's hole can be walked into during its fight, when nothing shows it";
}

// The validator itself: rooms broken on purpose fail it with the reason.
TEST(Progression, BrokenRoomsAreReported)
{
    int opengate1Room = -1;
    {
        TableCopy copy;
        for (int room = 0; room < 128; room++)
            for (int s = 0; s < 6; s++)
                if (copy.rooms[room].actors[s].kind == 88) {
                    copy.rooms[room].actors[s].kind = 0;
                    opengate1Room = room;
                }
        ASSERT_NE(opengate1Room, -1) << "no OPENGATE1 scroll";
        Search s(copy.Get(), true);
        s.Run(nullptr);
        EXPECT_FALSE(s.hero.ended);
        EXPECT_NE(WhyNotEnded(s).find("OPENGATE1 never learned"), std::string::npos) << WhyNotEnded(s);
    }
    {
        // level 1's summoning room walled up
        TableCopy copy;
        int summoning = -1;
        for (int room = 64; room < 128; room++)
            if (copy.rooms[room].code == RoomSummoning + 1)
                summoning = room;
        ASSERT_NE(summoning, -1);
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++)
                copy.SetType(summoning, c, r, 15);
        Search s(copy.Get(), true);
        s.Run(nullptr);
        EXPECT_FALSE(s.bossBeaten[1]);
        EXPECT_NE(WhyNotEnded(s).find("level 1"), std::string::npos) << WhyNotEnded(s);
    }
    {
        // a belt beside the start that carries the hero into a closed pocket
        TableCopy copy;
        int start = RoomIndex(0, 3, 3);
        copy.SetType(start, 9, 13, 9);    // belt right
        copy.SetType(start, 10, 13, 0);
        copy.SetType(start, 11, 13, 15);
        copy.SetType(start, 10, 12, 15);
        copy.SetType(start, 10, 14, 15);
        Search s(copy.Get(), false);
        std::vector<std::string> traps;
        s.Round(&traps);
        ASSERT_FALSE(traps.empty());
        bool pocket = false;
        for (const std::string &trap : traps)
            pocket |= trap.find("world (3, 3) block (10, 13): no way back out") != std::string::npos;
        EXPECT_TRUE(pocket) << traps[0];
    }
}

} // namespace
