// SPDX-License-Identifier: MIT
// pilot.h -- what the replay pilots (mkreplays, mkbossreplays,
// mkplaythrough) share: their files, the recorded run of the real program
// with a pilot at the buttons, the buttons, spells, and the walk over a
// 2-pixel grid of the places the hero fits.
#pragma once

#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"

#include <cstdio>
#include <string>
#include <vector>
#include <sys/stat.h>

inline bool Exists(const std::string &file)
{
    struct stat st;
    return stat(file.c_str(), &st) == 0;
}

inline std::string ReadAll(const std::string &file)
{
    std::string text;
    FILE *f = std::fopen(file.c_str(), "rb");
    if (!f)
        return text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

inline bool WriteAll(const std::string &file, const std::string &text)
{
    FILE *f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// A pilot's run would be another game beside a save file.
inline bool NoSaveHere(const char *tool)
{
    if (!Exists("qdww.sav"))
        return true;
    std::fprintf(stderr, "%s: a save file qdww.sav lies here; run in a folder without one\n", tool);
    return false;
}

// The whole program, headless, `poll` choosing every poll's buttons; the
// game records them, with its check points, in `recorded`.
inline void RecordRun(const std::string &recorded, int (*poll)())
{
    Platform.headless = true;
    Platform.recordFile = recorded;
    Platform.pollSource = poll;
    // It says so in its header: a pilot plays where no save is (NoSaveHere).
    const unsigned char none[1] = {0};
    SetRecordStart(none, 0, StateFileWaiting() ? "--load-state" : "");
    RunGame();
    EndKit();
}

// The buttons. The replays start without a save, so the actions have
// their default masks.
inline const int Down = ButtonDown, Left = ButtonLeft, Right = ButtonRight, Up = ButtonUp;
inline const int Shot = DefaultActionMasks[0], Jump = DefaultActionMasks[1], Magic = DefaultActionMasks[2];

// The eight directions of aim, clockwise from up, and their buttons.
inline const int DirX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline const int DirY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

inline int DirWord(int d)
{
    return (DirX[d] > 0 ? ButtonRight : 0) | (DirX[d] < 0 ? ButtonLeft : 0) | (DirY[d] > 0 ? ButtonDown : 0) |
           (DirY[d] < 0 ? ButtonUp : 0);
}

// The current room's code under room pixel (px, py); wall outside.
inline int CodeAt(int px, int py)
{
    if (px < 0 || py < 0 || px > 255 || py > 255)
        return 255;
    return RoomMap[(py / 16) * 16 + px / 16];
}

// --- the hero --------------------------------------------------------------

inline int HeroRoom() { return RoomY * 8 + RoomX; }
inline int CentreX(int c) { return 16 * c - 7; }   // ActorX with the body's centre on column c
inline int CentreY(int r) { return 16 * r - 4; }

// Buttons that bring the hero toward reference point (x, y).
inline int Toward(int x, int y)
{
    int word = 0;
    if (x > ActorX[0]) word |= Right;
    if (x < ActorX[0]) word |= Left;
    if (y > ActorY[0]) word |= Down;
    if (y < ActorY[0]) word |= Up;
    return word;
}

// --- spells ----------------------------------------------------------------

// MAGIC held, each direction of the spell pressed afresh, then SHOT.
inline void QueueSpell(std::vector<int> &queue, int spell)
{
    const int button[5] = {0, Up, Right, Down, Left};
    queue.push_back(0);
    for (uint32_t v = SpellTable[spell].sequence; v; v <<= 4) {
        queue.push_back(Magic);
        queue.push_back(Magic | button[v >> 28 & 7]);
    }
    queue.push_back(Magic);
    queue.push_back(0);
    queue.push_back(Shot);
    queue.push_back(0);
}

inline bool CanPay(int spell)
{
    for (int k = 0; k < 4; k++)
        if (SpellTable[spell].cost[k] > MagicPoints[k])
            return false;
    return true;
}

// --- the pixel grid of the current room ------------------------------------

// Reference x, y = 2 gx, 2 gy. GridFlood fills the distances from the hero
// over the places `fits` takes, within grid columns and rows lo .. below
// hiX, hiY; StepToward is then the first step of a shortest way.
inline const int G = 128;
inline int GridDistance[G * G];
inline int GridPrev[G * G];

inline int HeroCell() { return ((ActorY[0] & ~1) / 2) * G + (ActorX[0] & ~1) / 2; }

inline void GridFlood(bool (*fits)(int x, int y), int lo, int hiX, int hiY)
{
    static int queue[G * G];
    for (int i = 0; i < G * G; i++)
        GridDistance[i] = -1;
    int start = HeroCell();
    if (ActorX[0] < 0 || ActorY[0] < 0 || start >= G * G)
        return;
    int head = 0, tail = 0;
    GridDistance[start] = 0;
    GridPrev[start] = -1;
    queue[tail++] = start;
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    while (head < tail) {
        int n = queue[head++];
        for (int d = 0; d < 4; d++) {
            int nx = n % G + dx[d], ny = n / G + dy[d];
            if (nx < lo || ny < lo || nx >= hiX || ny >= hiY)
                continue;
            int m = ny * G + nx;
            if (GridDistance[m] >= 0 || !fits(2 * nx, 2 * ny))
                continue;
            GridDistance[m] = GridDistance[n] + 1;
            GridPrev[m] = n;
            queue[tail++] = m;
        }
    }
}

// Steps from the hero to reference point (x, y), -1 where he cannot go.
inline int GridDist(int x, int y)
{
    return x < 0 || y < 0 || x >= 2 * G || y >= 2 * G ? -1 : GridDistance[(y / 2) * G + x / 2];
}

inline int StepToward(int x, int y)
{
    if (GridDist(x, y) < 0)
        return 0;
    int n = (y / 2) * G + x / 2, start = HeroCell();
    while (GridPrev[n] >= 0 && GridPrev[n] != start)
        n = GridPrev[n];
    return Toward(2 * (n % G), 2 * (n / G));
}
