// SPDX-License-Identifier: MIT
// contrastsheet -- the contact sheet of every sprite over every floor it
// meets, level by level, from the real rooms and the real tile sheet.
//
//   contrastsheet [-v] [--scale N] [--rooms DIR] SHEET.png
//
// Run it in the build folder (it reads qddat/qd_col.png). Each level gets a
// band: its floors along the top, then one row per figure with the figure
// over each floor it meets; a red frame marks a pairing that does not
// read, and a dark cell one that never happens. --rooms DIR also writes
// every room as the renderer draws it (the whole room, without the status
// bar), DIR/world-X-Y.png and DIR/level-X-Y.png, and one screen of each
// with the hero and the status bar, DIR/screen-world-X-Y.png and so on. -v lists every pairing
// that does not read.
#include "tools/pictures/contrast.h"

#include "driver/driver.h"
#include "screens/screens.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

using namespace contrast;

static const uint32_t Ground = 0xFF101018u;
static const uint32_t Never = 0xFF000000u;
static const uint32_t Fail = 0xFFFF2020u;
static const int CellSize = 24;
static const int LabelWidth = 12 * 8;
static bool Verbose;

static void Text(Picture &dst, const Picture &sheet, int x, int y, const std::string &s)
{
    for (char c : s) {
        int word = c >= '0' && c <= '9' ? CellDigit0 + (c - '0')
                 : c >= 'A' && c <= 'Z' ? CellLetterA + (c - 'A')
                 : c == '.' ? 460 : c == '/' ? 461 : CellBlank;
        DrawWord(dst, sheet, x, y, word);
        x += 8;
    }
}

static void Frame(Picture &p, int x, int y, int w, int h, uint32_t c)
{
    for (int i = 0; i < w; i++) {
        p.set(x + i, y, c);
        p.set(x + i, y + h - 1, c);
    }
    for (int i = 0; i < h; i++) {
        p.set(x, y + i, c);
        p.set(x + w - 1, y + i, c);
    }
}

static Picture LevelBand(const Catalogue &cat, const Level &lv, int &failures)
{
    int cols = (int)lv.surfaces.size(), rows = (int)lv.figures.size();
    Picture p(LabelWidth + CellSize * cols + 8, 8 + 16 + CellSize * (rows + 1) + 8, Ground);
    Text(p, cat.sheet, 4, 4, lv.name);
    for (int j = 0; j < cols; j++) {
        const Surface &s = cat.surfaces[lv.surfaces[j]];
        Blit(p, s.pic, LabelWidth + CellSize * j + 4, 28);
    }
    for (int i = 0; i < rows; i++) {
        const Figure &f = cat.figures[lv.figures[i]];
        int y = 24 + CellSize * (i + 1);
        Text(p, cat.sheet, 4, y + 8, f.name.substr(0, 11));
        for (int j = 0; j < cols; j++) {
            int x = LabelWidth + CellSize * j;
            const Surface &s = cat.surfaces[lv.surfaces[j]];
            if (!lv.meets.count({ lv.figures[i], lv.surfaces[j] })) {
                for (int yy = 1; yy < CellSize - 1; yy++)
                    for (int xx = 1; xx < CellSize - 1; xx++)
                        p.set(x + xx, y + yy, Never);
                continue;
            }
            for (int yy = 0; yy < CellSize; yy++)
                for (int xx = 0; xx < CellSize; xx++)
                    p.set(x + xx, y + yy, s.pic.at((xx + 4) % 16, (yy + 4) % 16));
            Blit(p, f.pic, x + (CellSize - f.pic.w) / 2, y + (CellSize - f.pic.h) / 2);
            if (!Reads(cat, lv.figures[i], lv.surfaces[j])) {
                Frame(p, x, y, CellSize, CellSize, Fail);
                failures++;
                if (Verbose)
                    std::printf("%s: %s over %s %d (%.3f): %.2f\n", lv.name.c_str(), f.name.c_str(),
                                s.name.c_str(), j, s.mean, OutlineSeen(f.pic, s.mean));
            }
        }
    }
    return p;
}

// The whole room (pixels 4-251) from four renders of the real renderer.
static void WriteRooms(const char *dir)
{
    ProgressFlags[16] |= 0x80;   // the guardians are about
    for (int map = 0; map < 2; map++)
        for (int ry = 0; ry < 8; ry++)
            for (int rx = 0; rx < 8; rx++) {
                CurrentMap = map;
                LevelIndex = map == 0 ? -1 : LevelOfRoom(rx, ry);
                RoomX = rx;
                RoomY = ry;
                BossFight = 0;
                ActorKind[0] = KindEmpty;
                LoadRoom();
                HideSprite(MaxHpSprite);   // the status bar's mark
                Picture room(248, 248);
                static const int scrolls[4][2] = { { 4, 4 }, { 28, 4 }, { 4, 108 }, { 28, 108 } };
                for (auto &s : scrolls) {
                    ScrollX = s[0];
                    ScrollY = s[1];
                    for (int slot = 0; slot <= 6; slot++)
                        DrawActorSprites(slot);
                    SetScroll(0, ScrollX, ScrollY);
                    SetDisplayFlags(ShowPlayfield | ShowSprites);
                    RenderDisplay();
                    const uint32_t *px = BackBufferPixels();
                    for (int y = 0; y < BackHeight; y++)
                        for (int x = 0; x < BackWidth; x++)
                            room.set(s[0] - 4 + x, s[1] - 4 + y, px[y * BackWidth + x]);
                }
                char name[512];
                std::snprintf(name, sizeof name, "%s/%s-%d-%d.png", dir, map ? "level" : "world", rx, ry);
                if (!SavePicture(name, room))
                    std::fprintf(stderr, "contrastsheet: cannot write %s\n", name);

                // And one screen as the player sees it: the hero on the
                // floor block nearest the middle, the camera on him, the
                // status bar over it all.
                int best = -1, bestd = 1 << 30;
                for (int i = 0; i < 256; i++) {
                    int d = (i % 16 - 7) * (i % 16 - 7) + (i / 16 - 8) * (i / 16 - 8);
                    if (RoomMap[i] == BlockFloor && d < bestd)
                        best = i, bestd = d;
                }
                ActorKind[0] = KindHero;
                ActorX[0] = 16 * (best % 16) - 8;
                ActorY[0] = 16 * (best / 16) - 4;
                ActorZ[0] = 0;
                ActorDir[0] = 4;
                ActorHurt[0] = 0;
                ScrollX = std::clamp(ActorX[0] - 104, 4, 28);
                ScrollY = std::clamp(ActorY[0] - 64, 4, 108);
                for (int slot = 0; slot <= 6; slot++)
                    DrawActorSprites(slot);
                DrawStatusBar();
                UpdateStatusBar();
                SetScroll(0, ScrollX, ScrollY);
                SetDisplayFlags(DisplayAll);
                RenderDisplay();
                std::snprintf(name, sizeof name, "%s/screen-%s-%d-%d.png", dir, map ? "level" : "world", rx, ry);
                if (WriteBackBufferPng(name) != 0)
                    std::fprintf(stderr, "contrastsheet: cannot write %s\n", name);
            }
}

int main(int argc, char **argv)
{
    int scale = 1;
    const char *rooms = nullptr, *out = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--scale") && i + 1 < argc)
            scale = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-v"))
            Verbose = true;
        else if (!std::strcmp(argv[i], "--rooms") && i + 1 < argc)
            rooms = argv[++i];
        else
            out = argv[i];
    }
    if (!out || scale < 1 || scale > 8) {
        std::fprintf(stderr, "usage: contrastsheet [-v] [--scale N] [--rooms DIR] SHEET.png\n");
        return 2;
    }
    Platform.headless = true;
    if (InitKit() == -1 || LoadDividedImage("qddat/qd_col.png", 464, 16, 29, 8, 8, TileSheet) == -1) {
        std::fprintf(stderr, "contrastsheet: cannot read qddat/qd_col.png (run it in the build folder)\n");
        return 1;
    }
    ResetDisplay(ScrollX, ScrollY);
    PlayerMaxHp = PlayerHp = ShownHp = 32;
    for (int e = 0; e < 4; e++)
        MagicPoints[e] = MagicPointsMax[e] = 3;
    WeaponElement = WeaponLevel = 1;
    Catalogue cat;
    if (!BuildCatalogue(cat, "qddat/qd_col.png")) {
        std::fprintf(stderr, "contrastsheet: cannot read qddat/qd_col.png\n");
        return 1;
    }
    std::vector<Picture> bands;
    int failures = 0, width = 0, height = 0;
    for (const Level &lv : cat.levels) {
        bands.push_back(LevelBand(cat, lv, failures));
        width = std::max(width, bands.back().w);
        height += bands.back().h;
    }
    Picture sheet(width, height, Never);
    int y = 0;
    for (size_t i = 0; i < bands.size(); i++) {
        if (Verbose)
            std::printf("%s: rows %d-%d of the sheet\n", cat.levels[i].name.c_str(), y, y + bands[i].h - 1);
        Blit(sheet, bands[i], 0, y);
        y += bands[i].h;
    }
    if (!SavePicture(out, sheet, scale)) {
        std::fprintf(stderr, "contrastsheet: cannot write %s\n", out);
        return 1;
    }
    if (rooms)
        WriteRooms(rooms);
    size_t pairings = 0;
    for (const Level &lv : cat.levels)
        pairings += lv.meets.size();
    std::printf("%s: %zu figures, %zu floors, %zu pairings, %d of them do not read\n", out,
                cat.figures.size(), cat.surfaces.size(), pairings, failures);
    EndKit();
    return 0;
}
