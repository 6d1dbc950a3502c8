// SPDX-License-Identifier: MIT
// test_roomdata.cpp -- checks over the room tables: their format, how the
// rooms fit together, the levels, the places where the game puts the hero,
// the blocks that the room events change, and that every room can be
// reached.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "field/field.h"
#include "screens/screens.h"

namespace {

const int World = 0;
const int Level = 1;

// Block type -> RoomMap code, and the codes a big hole spreads up and left
// of its type-7 block (entry k * 4 + l: k rows up, l columns left).
constexpr unsigned char TypeCode[16] = {0, 32, 33, 34, 35, 38, 37, 16, 8, 9, 10, 11, 12, 254, 15, 255};
constexpr unsigned char HoleCode[16] = {28, 29, 25, 24, 30, 31, 27, 26, 22, 23, 19, 18, 20, 21, 17, 16};

// Where each level starts: level-map room and hero position.
struct Start { int roomX, roomY, x, y; };
constexpr Start LevelStart[8] = {
    {1, 7, 128, 200}, {4, 0, 200, 20}, {7, 6, 200, 20}, {2, 5, 200, 200},
    {5, 5, 28, 200},  {5, 6, 112, 200}, {0, 7, 112, 200}, {7, 2, 112, 48},
};

int Type(int map, int rx, int ry, int c, int r)
{
    int n = map * 16384 + ry * 2048 + rx * 256 + r * 16 + c;
    return RoomBlockData[n / 8] >> (4 * (7 - c % 8)) & 15;
}

const RoomDescriptor &Descriptor(int map, int rx, int ry) { return RoomDescriptors[map * 64 + ry * 8 + rx]; }
int Code(int map, int rx, int ry) { return Descriptor(map, rx, ry).code; }

using Grid = std::array<std::array<unsigned char, 16>, 16>; // [row][column]

// The RoomMap codes that building the room gives (big holes always open).
Grid Codes(int map, int rx, int ry)
{
    Grid g{};
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            int t = Type(map, rx, ry, c, r);
            g[r][c] = TypeCode[t];
            if (t == 7)
                for (int k = 0; k < 4; k++)
                    for (int l = 0; l < 4; l++)
                        if (r >= k && c >= l)
                            g[r - k][c - l] = HoleCode[k * 4 + l];
        }
    return g;
}

bool IsHole(int code) { return code == 12 || (code >= 16 && code <= 31); }
bool IsSolid(int code) { return code == 255 || (code >= 32 && code <= 47); }
bool IsBelt(int code) { return code >= 8 && code <= 11; }
bool IsFloor(int code) { return !IsHole(code) && !IsSolid(code) && !IsBelt(code) && code != 15; }

// The blocks that the room's events or shots can open: gates as if every
// flag were set, conveyors of '$' and '(' gone with their neighbours, and
// every breakable block broken.
Grid OpenedCodes(int map, int rx, int ry)
{
    Grid g = Codes(map, rx, ry);
    const RoomDescriptor &d = Descriptor(map, rx, ry);
    auto clear = [&](int x, int y) {
        if (x >= 0 && x < 16 && y >= 0 && y < 16)
            g[y][x] = 0;
    };
    auto square = [&](int x, int y) {
        clear(x, y), clear(x + 1, y), clear(x, y + 1), clear(x + 1, y + 1);
    };
    switch (d.code) {
    case ' ': case '!':
        for (int y = 10; y <= 13; y++)
            clear(7, y), clear(8, y);
        break;
    case '$': case '(': {
        square(d.eventX, d.eventY);
        Grid before = g;
        for (int i = 0; i < 256; i++)
            if (IsBelt(before[i / 16][i % 16]))
                square(i % 16, i / 16);
        break;
    }
    case '%':
        for (int y = d.eventY; y <= d.eventY + 3; y++)
            clear(d.eventX, y), clear(d.eventX + 1, y);
        break;
    case ')': square(5, 13), square(9, 13), square(7, 8); break;
    case '*': square(4, 7), square(7, 7), square(10, 7); break;
    case '+': square(1, 1); break;
    case '-': square(8, 13); break;
    }
    for (auto &row : g)
        for (auto &code : row)
            if (code >= 32 && code <= 39)
                code = 0;
    return g;
}

// The hero's collision box at (x, y) covers these blocks.
std::vector<std::pair<int, int>> BoxBlocks(int x, int y)
{
    std::vector<std::pair<int, int>> out;
    for (int px : {x + 10, x + 20})
        for (int py : {y + 8, y + 16})
            out.push_back({px / 16, py / 16});
    return out;
}

bool StandsOnFloor(const Grid &g, int x, int y)
{
    for (auto [c, r] : BoxBlocks(x, y))
        if (!IsFloor(g[r][c]))
            return false;
    return true;
}

bool Open(const Grid &g, int c, int r) { return g[r][c] != 255; }

// Openings along one edge of a room: 'N' row 0, 'S' row 15, 'W' column 0,
// 'E' column 15; bit i = position i.
unsigned EdgeOpenings(const Grid &g, char side)
{
    unsigned bits = 0;
    for (int i = 0; i < 16; i++) {
        int c = side == 'W' ? 0 : side == 'E' ? 15 : i;
        int r = side == 'N' ? 0 : side == 'S' ? 15 : i;
        if (Open(g, c, r))
            bits |= 1u << i;
    }
    return bits;
}

bool IsSecretRoom(int map, int rx, int ry) { return map == World && rx == 1 && ry == 7; }

// Level of each level-map room (0-7), -1 for none, from the pause menu's
// records.
std::array<std::array<int, 8>, 8> LevelOfRoom()
{
    std::array<std::array<int, 8>, 8> level;
    for (auto &row : level)
        row.fill(-1);
    for (int l = 0; l < 8; l++)
        for (int cy = 0; cy < 8; cy++)
            for (int cx = 0; cx < 8; cx++)
                if (LevelMapRecords[l][cy] >> (7 - cx) & 1) {
                    int rx = ((cx - LevelMapRecords[l][8]) % 8 + 8) % 8;
                    int ry = ((cy - LevelMapRecords[l][9]) % 8 + 8) % 8;
                    EXPECT_EQ(level[ry][rx], -1) << "level-map room (" << rx << ", " << ry << ") in two levels";
                    level[ry][rx] = l;
                }
    return level;
}

// Movement model of the connectivity check, deliberately simpler and more
// cautious than the hero:
// - he walks between blocks that share a side; floor-like codes (0, 254,
//   and the unused ones) can be walked on;
// - a conveyor carries him only along its direction and cannot be entered
//   against it;
// - from floor he can jump in a straight line over one block of chasm or
//   hole onto floor (two blocks with the second jump, which the levels
//   from level 3 on may ask for; the world never does);
// - a hole is never walked on (it would take him out of the map);
// - a room edge is crossed from the outermost block into the neighbouring
//   room when both blocks of the box there (edge block and the one inside)
//   are floor; the secret room's right, upper and lower exits lead back
//   into itself.
struct Node { int map, rx, ry, c, r; };

class Walker {
public:
    // jump: how many blocks of chasm or hole one jump carries him over (2
    // with the second jump).
    Walker(int map, bool opened, int jump = 1) : map_(map), jump_(jump)
    {
        for (int ry = 0; ry < 8; ry++)
            for (int rx = 0; rx < 8; rx++)
                grids_[ry][rx] = opened ? OpenedCodes(map, rx, ry) : Codes(map, rx, ry);
    }

    const Grid &RoomGrid(int rx, int ry) const { return grids_[ry][rx]; }

    // Every block reached from (rx, ry, c, r); seen[ry][rx][r][c].
    void Explore(int rx, int ry, int c, int r)
    {
        std::vector<Node> todo{{map_, rx, ry, c, r}};
        Mark(rx, ry, c, r);
        while (!todo.empty()) {
            Node n = todo.back();
            todo.pop_back();
            const Grid &g = grids_[n.ry][n.rx];
            int code = g[n.r][n.c];
            static const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
            for (int d = 0; d < 4; d++) {
                if (IsBelt(code) && d != BeltDir(code))
                    continue;
                int c2 = n.c + dx[d], r2 = n.r + dy[d];
                if (c2 < 0 || c2 > 15 || r2 < 0 || r2 > 15) {
                    if (!IsBelt(code))
                        Cross(n, d, todo);
                    continue;
                }
                int code2 = g[r2][c2];
                if (Enterable(code2, d)) {
                    Push(n.rx, n.ry, c2, r2, todo);
                } else if (!IsBelt(code)) {
                    for (int k = 1; k <= jump_; k++) {
                        int ck = n.c + k * dx[d], rk = n.r + k * dy[d];
                        if (ck < 0 || ck > 15 || rk < 0 || rk > 15 || !(g[rk][ck] == 15 || IsHole(g[rk][ck])))
                            break;
                        int c3 = ck + dx[d], r3 = rk + dy[d];
                        if (c3 >= 0 && c3 <= 15 && r3 >= 0 && r3 <= 15 && IsFloor(g[r3][c3])) {
                            Push(n.rx, n.ry, c3, r3, todo);
                            break;
                        }
                    }
                }
            }
        }
    }

    bool Seen(int rx, int ry, int c, int r) const { return seen_[ry][rx][r][c]; }
    bool RoomSeen(int rx, int ry) const
    {
        for (auto &row : seen_[ry][rx])
            for (bool b : row)
                if (b)
                    return true;
        return false;
    }

private:
    static int BeltDir(int code) { return code - 8; } // 0 up, 1 right, 2 down, 3 left
    static bool Enterable(int code, int d) { return IsFloor(code) || (IsBelt(code) && (BeltDir(code) + 2) % 4 != d); }

    void Mark(int rx, int ry, int c, int r) { seen_[ry][rx][r][c] = true; }
    void Push(int rx, int ry, int c, int r, std::vector<Node> &todo)
    {
        if (!seen_[ry][rx][r][c]) {
            Mark(rx, ry, c, r);
            todo.push_back({map_, rx, ry, c, r});
        }
    }

    void Cross(const Node &n, int d, std::vector<Node> &todo)
    {
        int rx = n.rx, ry = n.ry;
        bool secret = IsSecretRoom(map_, rx, ry) && d != 3;
        if (!secret) {
            rx = (rx + (d == 1) - (d == 3) + 8) % 8;
            ry = (ry + (d == 2) - (d == 0) + 8) % 8;
        }
        // the block inside the edge in the departing room, then the two in
        // the arriving room
        const Grid &from = grids_[n.ry][n.rx];
        const Grid &to = grids_[ry][rx];
        int c = n.c, r = n.r;
        int inC = d == 1 ? 14 : d == 3 ? 1 : c, inR = d == 2 ? 14 : d == 0 ? 1 : r;
        int c1 = d == 1 ? 0 : d == 3 ? 15 : c, r1 = d == 2 ? 0 : d == 0 ? 15 : r;
        int c2 = d == 1 ? 1 : d == 3 ? 14 : c, r2 = d == 2 ? 1 : d == 0 ? 14 : r;
        if (IsFloor(from[inR][inC]) && IsFloor(to[r1][c1]) && IsFloor(to[r2][c2])) {
            Push(rx, ry, c1, r1, todo);
        }
    }

    int map_;
    int jump_;
    Grid grids_[8][8];
    bool seen_[8][8][16][16] = {};
};

bool NextToSeen(const Walker &w, int rx, int ry, int c, int r)
{
    static const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    for (int d = 0; d < 4; d++) {
        int c2 = c + dx[d], r2 = r + dy[d];
        if (c2 >= 0 && c2 <= 15 && r2 >= 0 && r2 <= 15 && w.Seen(rx, ry, c2, r2))
            return true;
    }
    return false;
}

std::string Where(int map, int rx, int ry)
{
    return std::string(map ? "level" : "world") + " room (" + std::to_string(rx) + ", " + std::to_string(ry) + ")";
}

TEST(RoomData, FormatMatchesTheGivenExamples)
{
    // world room (3, 3): the first two words and their bytes
    const uint32_t *room33 = &RoomBlockData[(3 * 2048 + 3 * 256) / 8];
    EXPECT_EQ(room33[0], 0xF0F00FFFu);
    EXPECT_EQ(room33[1], 0xF00FFFFFu);
    const unsigned char bytes[8] = {0xFF, 0x0F, 0xF0, 0xF0, 0xFF, 0xFF, 0x0F, 0xF0};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(room33[i / 4] >> (8 * (i % 4)) & 0xFF, bytes[i]) << "byte " << i;
    const int row0[16] = {15, 0, 15, 0, 0, 15, 15, 15, 15, 0, 0, 15, 15, 15, 15, 15};
    for (int c = 0; c < 16; c++)
        EXPECT_EQ(Type(World, 3, 3, c, 0), row0[c]) << "column " << c;

    const unsigned char d33[21] = {232, 0, 0, 1, 24, 136, 1, 176, 120};
    const unsigned char d17[21] = {34, 120, 128, 7, 56, 56, 7, 184, 184, 6, 56, 184, 6, 184, 56};
    unsigned char b33[21], b17[21];   // the table's bytes as the room format gives them
    std::memcpy(b33, &Descriptor(World, 3, 3), sizeof b33);
    std::memcpy(b17, &Descriptor(World, 1, 7), sizeof b17);
    for (int i = 0; i < 21; i++) {
        EXPECT_EQ(b33[i], d33[i]) << "room (3, 3) byte " << i;
        EXPECT_EQ(b17[i], d17[i]) << "room (1, 7) byte " << i;
    }

    const int worldCodes[8][8] = {
        {0, '7', '8', 0, '$', 0, 0, 0},     {0, 'K', 0, 0, 'I', 0, 0, 0},
        {':', 0, 0, 0, 225, '?', 0, 0},     {0, 227, 0, 232, 0, 0, 226, 0},
        {0, 0, 0, 0, '!', 192, 231, 0},     {0, 0, 0, 230, 0, 229, 'J', 0},
        {0, 0, 0, 0, 0, 0, 0, 0},           {0, '"', 0, 0, 228, 'H', 0, 0},
    };
    const int levelCodes[8][8] = {
        {'@', '.', 0, 0, ' ', ';', 0, '$'},       {247, 0, 0, 0, 242, 0, 243, 0},
        {'%', 0, 248, '-', 0, 0, 0, '<'},         {'$', '#', 0, 244, ',', '+', ')', 0},
        {'$', '$', '>', '(', '/', '#', '*', '#'}, {'$', '$', 0, 0, 0, '6', 0, '#'},
        {'$', 241, 0, 0, 0, 246, 0, 0},           {'$', 0, 0, 0, 0, 245, 0, '='},
    };
    for (int ry = 0; ry < 8; ry++)
        for (int rx = 0; rx < 8; rx++) {
            EXPECT_EQ(Code(World, rx, ry), worldCodes[ry][rx]) << Where(World, rx, ry);
            EXPECT_EQ(Code(Level, rx, ry), levelCodes[ry][rx]) << Where(Level, rx, ry);
        }
}

// A malformed room source stops the generator with the file and line.
TEST(RoomData, GeneratorNamesFileAndLineOfBadInput)
{
    std::string room = "room world 0 0 code 0 event 0 0\n";
    std::string rows;
    for (int r = 0; r < 16; r++)
        rows += "################\n";
    struct Case { const char *what; std::string text; const char *line; };
    const Case cases[] = {
        {"unknown block character", room + "#####?##########\n" + rows, ":2:"},
        {"short picture row", room + "#######\n" + rows, ":2:"},
        {"seventh actor", room + "actor 1 1 1\nactor 1 1 1\nactor 1 1 1\n"
                                                    "actor 1 1 1\nactor 1 1 1\nactor 1 1 1\nactor 1 1 1\n" + rows, ":8:"},
        {"bad header", "room world 9 0 code 0 event 0 0\n" + rows, ":1:"},
        {"room given twice", room + rows + room + rows, ":18:"},
        {"incomplete hole", room + "#####@@@@#######\n" + rows.substr(17), ":1:"},
    };
    std::string dir = "testwork/roomdata-test";   // this process's own, as MakeWorkDir's
    std::filesystem::create_directories(dir);
    for (const Case &c : cases) {
        std::string src = dir + "/bad.txt", err = dir + "/err.txt";
        std::ofstream(src) << c.text;
        std::string cmd = std::string(QW_BUILD_DIR) + "/mkrooms " + dir + "/out.cpp " + src + " 2>" + err;
        EXPECT_NE(std::system(cmd.c_str()), 0) << c.what;
        std::ifstream in(err);
        std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(message.find(src + c.line), std::string::npos) << c.what << ": " << message;
        EXPECT_FALSE(std::ifstream(dir + "/out.cpp").good()) << c.what;
    }
}

TEST(RoomData, EdgeOpeningsMeetTheirNeighbours)
{
    for (int map = 0; map < 2; map++)
        for (int ry = 0; ry < 8; ry++)
            for (int rx = 0; rx < 8; rx++) {
                Grid g = Codes(map, rx, ry);
                Grid right = Codes(map, (rx + 1) % 8, ry), below = Codes(map, rx, (ry + 1) % 8);
                if (IsSecretRoom(map, rx, ry)) {
                    // its right and lower exits come back in on the other side
                    EXPECT_EQ(EdgeOpenings(g, 'E'), EdgeOpenings(g, 'W'));
                    EXPECT_EQ(EdgeOpenings(g, 'S'), EdgeOpenings(g, 'N'));
                    continue;
                }
                EXPECT_EQ(EdgeOpenings(g, 'E'), EdgeOpenings(right, 'W')) << Where(map, rx, ry) << " east";
                if (IsSecretRoom(map, rx, (ry + 1) % 8))
                    EXPECT_EQ(EdgeOpenings(g, 'S'), 0u) << "nothing leads down into the secret room";
                else
                    EXPECT_EQ(EdgeOpenings(g, 'S'), EdgeOpenings(below, 'N')) << Where(map, rx, ry) << " south";
                // the corners stay wall, so an edge opening never runs along the border
                EXPECT_EQ(g[0][0] & g[0][15] & g[15][0] & g[15][15], 255) << Where(map, rx, ry);
            }
    // the secret room is entered only from the left; the rooms beside its
    // other exits do not open towards it
    EXPECT_EQ(EdgeOpenings(Codes(World, 2, 7), 'W'), 0u);
    EXPECT_EQ(EdgeOpenings(Codes(World, 1, 0), 'N'), 0u);
    EXPECT_NE(EdgeOpenings(Codes(World, 1, 7), 'W'), 0u);
}

TEST(RoomData, LevelsKeepToTheirOwnRooms)
{
    auto level = LevelOfRoom();
    for (int l = 0; l < 8; l++) {
        EXPECT_EQ(level[LevelStart[l].roomY][LevelStart[l].roomX], l) << "start room of level " << l + 1;
        int summoning = -1;
        for (int i = 0; i < 64; i++)
            if (Code(Level, i % 8, i / 8) == 241 + l)
                summoning = i;
        ASSERT_NE(summoning, -1) << "level " << l + 1;
        EXPECT_EQ(level[summoning / 8][summoning % 8], l) << "summoning room of level " << l + 1;
        int markX = ((LevelMapRecords[l][10] - LevelMapRecords[l][8]) % 8 + 8) % 8;
        int markY = ((LevelMapRecords[l][11] - LevelMapRecords[l][9]) % 8 + 8) % 8;
        EXPECT_EQ(markY * 8 + markX, summoning) << "summoning mark of level " << l + 1;
    }
    for (int ry = 0; ry < 8; ry++)
        for (int rx = 0; rx < 8; rx++) {
            Grid g = Codes(Level, rx, ry);
            int here = level[ry][rx];
            if (level[ry][(rx + 1) % 8] != here || here < 0) {
                EXPECT_EQ(EdgeOpenings(g, 'E'), 0u) << Where(Level, rx, ry) << " opens east into another level";
            }
            if (level[(ry + 1) % 8][rx] != here || here < 0) {
                EXPECT_EQ(EdgeOpenings(g, 'S'), 0u) << Where(Level, rx, ry) << " opens south into another level";
            }
            if (here < 0) {
                EXPECT_EQ(EdgeOpenings(g, 'W') | EdgeOpenings(g, 'N'), 0u) << Where(Level, rx, ry);
            }
        }
}

TEST(RoomData, HeroStartsAndReturnsOnFloor)
{
    EXPECT_TRUE(StandsOnFloor(Codes(World, 3, 3), 112, 200)) << "start of a game";
    int entrances = 0;
    for (int i = 0; i < 64; i++) {
        int code = Code(World, i % 8, i / 8);
        if (code < 225 || code > 232) {
            // a world hole enters the level of its room's code
            for (auto &row : Codes(World, i % 8, i / 8))
                for (int c : row)
                    EXPECT_FALSE(IsHole(c)) << "hole in " << Where(World, i % 8, i / 8);
            continue;
        }
        entrances++;
        Grid g = Codes(World, i % 8, i / 8);
        EXPECT_TRUE(StandsOnFloor(g, 112, 180)) << "return point of " << Where(World, i % 8, i / 8);
        bool hole = false;
        for (auto &row : g)
            for (int c : row)
                hole |= c >= 16 && c <= 31;
        EXPECT_TRUE(hole) << "big hole of " << Where(World, i % 8, i / 8);
    }
    EXPECT_EQ(entrances, 8);
    for (int l = 0; l < 8; l++) {
        const Start &s = LevelStart[l];
        EXPECT_TRUE(StandsOnFloor(Codes(Level, s.roomX, s.roomY), s.x, s.y)) << "start of level " << l + 1;
    }
}

TEST(RoomData, GateBlocksLieWhereTheEventsAct)
{
    for (int map = 0; map < 2; map++)
        for (int i = 0; i < 64; i++) {
            int rx = i % 8, ry = i / 8;
            const RoomDescriptor &d = Descriptor(map, rx, ry);
            Grid g = Codes(map, rx, ry);
            std::string where = Where(map, rx, ry);
            auto solid = [&](int x, int y) { return x >= 1 && x <= 14 && y >= 1 && y <= 14 && IsSolid(g[y][x]); };
            auto squareSolid = [&](int x, int y) {
                return solid(x, y) && solid(x + 1, y) && solid(x, y + 1) && solid(x + 1, y + 1);
            };
            switch (d.code) {
            case ' ': case '!':
                for (int y = 10; y <= 13; y++)
                    EXPECT_TRUE(solid(7, y) && solid(8, y)) << where << " row " << y;
                break;
            case '$': case '(': {
                EXPECT_TRUE(squareSolid(d.eventX, d.eventY)) << where;
                int belts = 0;
                for (int b = 0; b < 256; b++)
                    if (IsBelt(g[b / 16][b % 16])) {
                        belts++;
                        // the belt goes with its right and lower neighbours:
                        // none of them may be the room's border
                        EXPECT_TRUE(b % 16 >= 1 && b % 16 <= 13 && b / 16 >= 1 && b / 16 <= 13) << where << " belt " << b;
                    }
                EXPECT_GT(belts, 0) << where;
                break;
            }
            case '%':
                EXPECT_LE(d.eventY, 12) << where;
                for (int y = d.eventY; y <= d.eventY + 3; y++)
                    EXPECT_TRUE(solid(d.eventX, y) && solid(d.eventX + 1, y)) << where << " row " << y;
                break;
            case ')':
                EXPECT_TRUE(squareSolid(5, 13) && squareSolid(9, 13) && squareSolid(7, 8)) << where;
                break;
            case '*':
                EXPECT_TRUE(squareSolid(4, 7) && squareSolid(7, 7) && squareSolid(10, 7)) << where;
                break;
            case '+': EXPECT_TRUE(squareSolid(1, 1)) << where; break;
            case '-': EXPECT_TRUE(squareSolid(8, 13)) << where; break;
            case ',':
                for (int x = 4; x <= 11; x++)
                    EXPECT_EQ(g[12][x], 0) << where << " column " << x;
                break;
            case '/':
                ASSERT_LE(d.eventX, 15);
                ASSERT_LE(d.eventY, 15);
                EXPECT_EQ(g[d.eventY][d.eventX], 0) << where;
                break;
            }
            if ((d.code >= '0' && d.code <= '@') || d.code == 192) {
                // the item appears on a floor block
                int c = (d.eventX + 15) / 16, r = (d.eventY + 12) / 16;
                EXPECT_TRUE(c <= 15 && r <= 15 && IsFloor(g[r % 16][c % 16])) << where;
            }
            // (room '@' gives its item for its blocks, and a kill there would give it too)
            bool gateOrItem = d.code == ' ' || d.code == '!' || d.code == '$' || d.code == '%' || (d.code >= '0' && d.code <= '?');
            if (gateOrItem) {
                bool counted = false;
                for (int s = 0; s < 6; s++) {
                    int kind = d.actors[s].kind;
                    counted |= kind >= 1 && kind <= 15 && kind != 5;
                }
                EXPECT_TRUE(counted) << where << " has no enemy whose death clears it";
            }
            if (d.code == '(') {
                EXPECT_EQ(d.actors[0].kind, 5) << where;
                EXPECT_EQ(d.actors[1].kind, 5) << where;
            }
        }
}

TEST(RoomData, GuardiansStandInTheMiddleOfTheirRooms)
{
    struct Guard { int rx, ry, code, kind; };
    const Guard guards[] = {{5, 7, 'H', 10}, {4, 1, 'I', 11}, {6, 5, 'J', 12}, {1, 1, 'K', 13}};
    for (const Guard &g : guards) {
        const RoomDescriptor &d = Descriptor(World, g.rx, g.ry);
        EXPECT_EQ(d.code, g.code);
        EXPECT_EQ(d.actors[0].kind, g.kind);
        EXPECT_EQ(d.actors[0].x, 120);
        EXPECT_EQ(d.actors[0].y, 120);
    }
    const RoomDescriptor &j = Descriptor(World, 6, 5);
    for (int s = 2; s <= 6; s++)
        EXPECT_EQ(j.actors[s - 1].kind, 15) << "decoy in slot " << s;
}

// An item room offers its reward only when it is cleared, and a hero who
// leaves without it never sees it again. The room '6' reward is the only
// CALLBOSS5 scroll of a first game, so the room also holds it from the
// start, where the reward appears.
TEST(RoomData, TheOnlyCallOfTheFifthBossCannotBeLost)
{
    int rooms = 0;
    for (int i = 0; i < 64; i++) {
        const RoomDescriptor &d = Descriptor(Level, i % 8, i / 8);
        if (d.code != '6')
            continue;
        rooms++;
        EXPECT_EQ(d.actors[5].kind, KindBossCallItem + 4) << Where(Level, i % 8, i / 8);
        EXPECT_EQ(d.actors[5].x, d.eventX);
        EXPECT_EQ(d.actors[5].y, d.eventY);
    }
    EXPECT_EQ(rooms, 1);
}

// Every actor stands inside the room, clear of walls and holes.
TEST(RoomData, ActorsStandOnOpenGround)
{
    for (int map = 0; map < 2; map++)
        for (int i = 0; i < 64; i++) {
            const RoomDescriptor &d = Descriptor(map, i % 8, i / 8);
            Grid g = Codes(map, i % 8, i / 8);
            for (int s = 0; s < 6; s++) {
                int kind = d.actors[s].kind, x = d.actors[s].x, y = d.actors[s].y;
                if (kind == 0)
                    continue;
                bool inside = x >= 8 && x <= 232 && y >= 8 && y <= 232;
                EXPECT_TRUE(inside) << Where(map, i % 8, i / 8) << " slot " << s + 1;
                if (!inside)
                    continue;
                int code = g[(y + 12) / 16][(x + 15) / 16];
                EXPECT_FALSE(IsSolid(code) || IsHole(code)) << Where(map, i % 8, i / 8) << " slot " << s + 1;
            }
        }
}

// A room is built anew, its enemies at their places, each time the hero
// comes in: none may stand where he arrives through an opening (or starts
// a level), or every entry would hurt him before he can move. A hopper
// placed in a doorway hurt him on every visit.
TEST(RoomData, NoEnemyStandsWhereTheHeroComesIn)
{
    for (int map = 0; map < 2; map++)
        for (int i = 0; i < 64; i++) {
            int rx = i % 8, ry = i / 8;
            Grid g = Codes(map, rx, ry);
            // Where he stands on arrival: x 4 or 220, y 6 or 226, with his
            // feet in an opening's two outermost blocks.
            std::vector<std::pair<int, int>> arrivals;
            for (int k = 0; k < 16; k++)
                for (int d = 0; d < 6; d++) {
                    int along = 16 * k - 10 + d;
                    if (Open(g, k, 0) && Open(g, k, 1))
                        arrivals.push_back({along, 6});
                    if (Open(g, k, 15) && Open(g, k, 14))
                        arrivals.push_back({along, 226});
                    if (Open(g, 0, k) && Open(g, 1, k))
                        arrivals.push_back({4, along + 2});
                    if (Open(g, 15, k) && Open(g, 14, k))
                        arrivals.push_back({220, along + 2});
                }
            if (map == Level)
                for (const Start &s : LevelStart)
                    if (s.roomX == rx && s.roomY == ry)
                        arrivals.push_back({s.x, s.y});
            const RoomDescriptor &desc = Descriptor(map, rx, ry);
            for (int s = 0; s < 6; s++) {
                int kind = desc.actors[s].kind, x = desc.actors[s].x, y = desc.actors[s].y;
                if (kind < 1 || kind > 15)
                    continue;
                for (auto [hx, hy] : arrivals)
                    if (std::abs(hx - x) < 14 && std::abs(hy - y) < 8) {
                        ADD_FAILURE() << Where(map, rx, ry) << " slot " << s + 1 << ": kind " << kind << " at ("
                                      << x << ", " << y << ") touches the hero arriving at (" << hx << ", "
                                      << hy << ")";
                        break;
                    }
            }
        }
}

// The paint room is complete only when every floor block has been under
// the hero's reference point, which lies up and left of his body: the
// block below and right of each floor block must be free to stand on (a
// floor, a false wall, or a conveyor that carries him along), and none may
// lie where standing would cross the room's edge.
TEST(RoomData, PaintRoomCanBeCompleted)
{
    int rx = 5, ry = 4;
    ASSERT_EQ(Code(World, rx, ry), 192);
    Grid g = Codes(World, rx, ry);
    Walker w(World, false);
    w.Explore(3, 3, 7, 13);
    int floors = 0;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            if (g[r][c] != 0 && g[r][c] != 12)
                continue;
            floors++;
            ASSERT_TRUE(c <= 13 && r <= 13) << "floor block (" << c << ", " << r << ") cannot be stepped on";
            int below = g[r + 1][c + 1];
            EXPECT_TRUE(below == 0 || below == 254 || IsBelt(below)) << "block (" << c << ", " << r << ")";
            EXPECT_TRUE(w.Seen(rx, ry, c + 1, r + 1)) << "block (" << c << ", " << r << ")";
        }
    EXPECT_GT(floors, 50);
}

// The connectivity check: the whole world from the start of a game, and
// every room of each level from that level's start, with an exit hole.
TEST(RoomData, EveryRoomCanBeReached)
{
    // The world on foot as it is at the start: no gate open, no block broken.
    Walker world(World, false);
    world.Explore(3, 3, 7, 13);
    for (int i = 0; i < 64; i++)
        EXPECT_TRUE(world.RoomSeen(i % 8, i / 8)) << Where(World, i % 8, i / 8) << " cannot be reached";
    for (int i = 0; i < 64; i++) {
        int code = Code(World, i % 8, i / 8);
        if (code < 225 || code > 232)
            continue;
        bool hole = false;
        Grid g = world.RoomGrid(i % 8, i / 8);
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++)
                hole |= IsHole(g[r][c]) && NextToSeen(world, i % 8, i / 8, c, r);
        EXPECT_TRUE(hole) << "the hole of " << Where(World, i % 8, i / 8) << " cannot be reached";
    }

    // The levels with their gates open and the second jump.
    auto level = LevelOfRoom();
    for (int l = 0; l < 8; l++) {
        Walker w(Level, true, 2);
        const Start &s = LevelStart[l];
        auto box = BoxBlocks(s.x, s.y);
        w.Explore(s.roomX, s.roomY, box[0].first, box[0].second);
        bool exitHole = false;
        for (int i = 0; i < 64; i++) {
            int rx = i % 8, ry = i / 8;
            if (level[ry][rx] == l)
                EXPECT_TRUE(w.RoomSeen(rx, ry)) << Where(Level, rx, ry) << " of level " << l + 1 << " cannot be reached";
            else
                EXPECT_FALSE(w.RoomSeen(rx, ry)) << "level " << l + 1 << " leads into " << Where(Level, rx, ry);
            const Grid &g = w.RoomGrid(rx, ry);
            for (int r = 0; r < 16; r++)
                for (int c = 0; c < 16; c++)
                    exitHole |= IsHole(g[r][c]) && NextToSeen(w, rx, ry, c, r);
        }
        EXPECT_TRUE(exitHole) << "level " << l + 1 << " has no reachable way out";
    }

    // Level 1 needs nothing opened: it can be walked through as it is.
    Walker first(Level, false);
    first.Explore(1, 7, 8, 13);
    for (int i = 0; i < 64; i++)
        if (level[i / 8][i % 8] == 0) {
            EXPECT_TRUE(first.RoomSeen(i % 8, i / 8)) << Where(Level, i % 8, i / 8);
        }
}

// Every block type is used where the hero can reach it.
TEST(RoomData, EveryBlockTypeIsWithinReach)
{
    bool used[16] = {};
    for (int map = 0; map < 2; map++) {
        Walker w(map, map == Level, map == Level ? 2 : 1);
        if (map == World) {
            w.Explore(3, 3, 7, 13);
        } else {
            for (const Start &s : LevelStart) {
                auto box = BoxBlocks(s.x, s.y);
                w.Explore(s.roomX, s.roomY, box[0].first, box[0].second);
            }
        }
        for (int i = 0; i < 64; i++)
            for (int r = 0; r < 16; r++)
                for (int c = 0; c < 16; c++) {
                    int t = Type(map, i % 8, i / 8, c, r);
                    if (w.Seen(i % 8, i / 8, c, r) || NextToSeen(w, i % 8, i / 8, c, r))
                        used[t] = true;
                }
    }
    for (int t = 0; t < 16; t++)
        EXPECT_TRUE(used[t]) << "block type " << t;
}

} // namespace
