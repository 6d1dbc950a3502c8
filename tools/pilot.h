// SPDX-License-Identifier: MIT
// pilot.h -- what the replay pilots (mkreplays, mkbossreplays,
// mkplaythrough) share: their files, and the recorded run of the real
// program with a pilot at the buttons.
#pragma once

#include "driver/driver.h"
#include "field/field.h"
#include "input/input.h"
#include "platform/platform.h"

#include <cstdio>
#include <string>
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
    RunGame();
    EndKit();
}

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
