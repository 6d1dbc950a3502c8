// SPDX-License-Identifier: MIT
// contrast.h -- what every sprite meets in the real rooms, and whether it
// stands out there. Shared by tools/pictures/contrastsheet (the contact sheet) and
// the contrast test.
//
// The rooms are built by the game's own LoadRoom and the figures drawn by
// its own DrawActorSprites, so the catalogue follows the room data and the
// drawing table; only the pixels come from the tile sheet file.
//
// The measure: a figure's outline is its opaque pixels that touch a
// transparent one (or the figure's edge). An outline pixel stands out when
// it, or an opaque pixel touching it (diagonals too), has a contrast ratio of at least
// MinRatio against the mean luminance of the floor (relative luminance and
// ratio as in WCAG 2: (L1 + 0.05) / (L2 + 0.05)). A figure reads on a floor
// when at least MinSeen of its outline stands out.
#pragma once

#include "actors/actors.h"
#include "display/display.h"
#include "field/field.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "save/save.h"
#include "screens/screens.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace contrast {

const double MinRatio = 3.0;
const double MinSeen = 0.9;

// 0xAARRGGBB; alpha 0 is transparent.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Picture() = default;
    Picture(int width, int height, uint32_t fill = 0) : w(width), h(height), px((size_t)width * height, fill) {}
    uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
    void set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[(size_t)y * w + x] = c;
    }
    bool operator<(const Picture &o) const { return w != o.w ? w < o.w : h != o.h ? h < o.h : px < o.px; }
};

inline bool Opaque(uint32_t c) { return (c >> 24) != 0; }

// The tile sheet file: 464 tiles of 8 x 8, pure blue transparent.
inline bool LoadSheet(const char *file, Picture &sheet)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file))
        return false;
    img.format = PNG_FORMAT_BGRA;
    Picture p((int)img.width, (int)img.height);
    if (!png_image_finish_read(&img, nullptr, p.px.data(), 0, nullptr) || p.w < 128 || p.h < 232)
        return false;
    for (uint32_t &c : p.px)
        c = (c & 0xFFFFFF) == 0x0000FF ? 0 : (c | 0xFF000000u);
    sheet = p;
    return true;
}

inline bool SavePicture(const char *file, const Picture &p, int scale = 1)
{
    Picture s(p.w * scale, p.h * scale);
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++)
            s.px[(size_t)y * s.w + x] = p.at(x / scale, y / scale) | 0xFF000000u;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = (png_uint_32)s.w;
    img.height = (png_uint_32)s.h;
    img.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&img, file, 0, s.px.data(), 0, nullptr) != 0;
}

// One cell word at (x, y), with its mirror bits and tint, as the renderer
// draws it.
inline void DrawWord(Picture &dst, const Picture &sheet, int x, int y, int word)
{
    int n = word & CellTileMask;
    if (n >= 464)
        return;
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++) {
            int sx = word & CellMirrorX ? 7 - c : c;
            int sy = word & CellMirrorY ? 7 - r : r;
            uint32_t p = sheet.at(8 * (n % 16) + sx, 8 * (n / 16) + sy);
            if (!Opaque(p))
                continue;
            if (word & CellTint)
                p = (p & 0xFFFF0000u) | ((((p >> 8) & 255) * 127 / 255) << 8) | ((p & 255) * 127 / 255);
            dst.set(x + c, y + r, p);
        }
}

inline void Blit(Picture &dst, const Picture &src, int x, int y)
{
    for (int r = 0; r < src.h; r++)
        for (int c = 0; c < src.w; c++)
            if (Opaque(src.at(c, r)))
                dst.set(x + c, y + r, src.at(c, r));
}

inline double Linear(int v)
{
    double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

inline double Luminance(uint32_t c)
{
    return 0.2126 * Linear((c >> 16) & 255) + 0.7152 * Linear((c >> 8) & 255) + 0.0722 * Linear(c & 255);
}

inline double Ratio(double a, double b) { return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05); }

inline double MeanLuminance(const Picture &p)
{
    double sum = 0;
    int n = 0;
    for (uint32_t c : p.px)
        if (Opaque(c)) {
            sum += Luminance(c);
            n++;
        }
    return n ? sum / n : 0;
}

// The fraction of the figure's outline that stands out against a floor of
// mean luminance `floor`; 1 for a figure without pixels.
inline double OutlineSeen(const Picture &fig, double floor)
{
    auto solid = [&](int x, int y) { return x >= 0 && y >= 0 && x < fig.w && y < fig.h && Opaque(fig.at(x, y)); };
    auto stands = [&](int x, int y) { return solid(x, y) && Ratio(Luminance(fig.at(x, y)), floor) >= MinRatio; };
    int outline = 0, seen = 0;
    for (int y = 0; y < fig.h; y++)
        for (int x = 0; x < fig.w; x++) {
            if (!solid(x, y) || (solid(x - 1, y) && solid(x + 1, y) && solid(x, y - 1) && solid(x, y + 1)))
                continue;
            outline++;
            bool ok = false;
            for (int j = -1; j <= 1 && !ok; j++)
                for (int i = -1; i <= 1 && !ok; i++)
                    ok = stands(x + i, y + j);
            seen += ok;
        }
    return outline ? (double)seen / outline : 1.0;
}

// ---------------------------------------------------------------------------
// The catalogue: every figure, every floor, and which meet where.

struct Figure {
    std::string name;
    Picture pic;
    bool flies = false;     // also seen over chasms and holes
};

struct Surface {
    std::string name;
    Picture pic;            // 16 x 16, opaque
    bool air = false;       // only flying figures are over it
    double mean = 0;
    int floor = 0;          // the room's floor cell beneath it
};

// A level's meetings: world = index 0, levels 1-8 = 1-8.
struct Level {
    std::string name;
    std::vector<int> figures;                  // in catalogue order
    std::vector<int> surfaces;
    std::map<std::pair<int, int>, std::string> meets;   // (figure, surface) -> a room where
};

struct Catalogue {
    Picture sheet;
    std::vector<Figure> figures;
    std::vector<Surface> surfaces;
    Level levels[9];
};

inline const char *const LevelNames[9] = {
    "WORLD", "LEVEL 1 CRYPT", "LEVEL 2 ICE CAVES", "LEVEL 3 SKY BRIDGES", "LEVEL 4 MAZE",
    "LEVEL 5 FURNACE", "LEVEL 6 THRONE", "LEVEL 7 FACTORY", "LEVEL 8 CITADEL",
};

inline const char *const KindNames[16] = {
    "HERO", "SLIME", "BEETLE", "CRAB", "FROG", "TURRET", "GHOST", "IMP", "BAT",
    "TORTOISE", "FIRE GUARD", "ICE GUARD", "WIND GUARD", "STONE GUARD", "MINION", "DECOY",
};

// The level of a level-map room, from the pause menu's level maps; -1 when
// no level holds it.
inline int LevelOfRoom(int rx, int ry)
{
    for (int l = 0; l < 8; l++) {
        const int *r = LevelMapRecords[l];
        int mx = ((rx + r[8]) % 8 + 8) % 8, my = ((ry + r[9]) % 8 + 8) % 8;
        if (r[my] & (0x80 >> mx))
            return l;
    }
    return -1;
}

inline int AddFigure(Catalogue &cat, const std::string &name, const Picture &pic, bool flies)
{
    for (size_t i = 0; i < cat.figures.size(); i++)
        if (cat.figures[i].name == name)
            return (int)i;
    cat.figures.push_back({ name, pic, flies });
    return (int)cat.figures.size() - 1;
}

// The body of slot 1 as DrawActorSprites draws it, 16 x 16.
inline Picture DrawnBody(const Picture &sheet, int kind, int dir, int anim, int hp)
{
    int sx = ScrollX, sy = ScrollY;
    ScrollX = ScrollY = 0;
    ActorKind[1] = kind;
    ActorX[1] = 0;
    ActorY[1] = 0;
    ActorZ[1] = 0;
    ActorDir[1] = dir;
    ActorAnim[1] = anim;
    ActorHp[1] = hp;
    ActorHurt[1] = 0;
    for (int k = 0; k < 4; k++)
        HideSprite(SlotBodySprite(1) + k);
    DrawActorSprites(1);
    Picture p(16, 16);
    for (int k = 0; k < 4; k++)
        DrawWord(p, sheet, Sprites[SlotBodySprite(1) + k][SpriteX] - 8, Sprites[SlotBodySprite(1) + k][SpriteY],
                 Sprites[SlotBodySprite(1) + k][SpriteWord]);
    ScrollX = sx;
    ScrollY = sy;
    ActorKind[1] = KindEmpty;
    return p;
}

inline Picture TilePicture(const Picture &sheet, int word)
{
    Picture p(8, 8);
    DrawWord(p, sheet, 0, 0, word);
    return p;
}

// Every distinct look of an enemy kind: its facings and frames.
inline std::vector<int> EnemyFigures(Catalogue &cat, int kind)
{
    static const int dirs[] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    static const int anims[] = { 0, 8, 32, 40 };
    bool flies = kind == 6 || kind == 8 || kind >= 10;
    std::vector<int> out;
    std::set<Picture> seen;
    for (int d : dirs)
        for (int a : anims) {
            Picture p = DrawnBody(cat.sheet, kind, d, a, 1);
            if (!seen.insert(p).second)
                continue;
            std::string name = KindNames[kind];
            if (seen.size() > 1)
                name += " " + std::to_string(seen.size());
            out.push_back(AddFigure(cat, name, p, flies));
        }
    return out;
}

inline int ItemFigure(Catalogue &cat, int kind)
{
    return AddFigure(cat, "ITEM " + std::to_string(kind), DrawnBody(cat.sheet, kind, 0, 0, 240), false);
}

inline int AddSurface(Catalogue &cat, const std::string &name, const Picture &pic, bool air, int floor)
{
    // The measure reads only the mean, so blocks of one sort over one floor
    // whose means differ by less than 0.01 count as one.
    double mean = MeanLuminance(pic);
    for (size_t i = 0; i < cat.surfaces.size(); i++)
        if (cat.surfaces[i].name == name && cat.surfaces[i].floor == floor &&
            std::fabs(cat.surfaces[i].mean - mean) < 0.01)
            return (int)i;
    cat.surfaces.push_back({ name, pic, air, mean, floor });
    return (int)cat.surfaces.size() - 1;
}

inline Picture BlockPicture(const Picture &sheet, int c, int r)
{
    Picture p(16, 16, 0xFF000000u);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++) {
            DrawWord(p, sheet, 8 * x, 8 * y, Layers[2][2 * r + y][2 * c + x]);
            DrawWord(p, sheet, 8 * x, 8 * y, Layers[0][2 * r + y][2 * c + x]);
        }
    return p;
}

// The floors of the room just built: every distinct block that a figure
// can stand or fly over.
inline void RoomSurfaces(Catalogue &cat, std::set<int> &out)
{
    for (int i = 0; i < 256; i++) {
        int code = RoomMap[i];
        const char *name = nullptr;
        bool air = false;
        if (code == BlockFloor || code == BlockHiddenHole)
            name = Layers[0][2 * (i / 16)][2 * (i % 16)] == 4390 ? "SUMMONING" : "FLOOR";
        else if (code >= BlockConveyorUp && code <= BlockConveyorLeft)
            name = "CONVEYOR";
        else if (code == BlockChasm || (code >= BlockHoleFirst && code <= BlockHoleLast))
            name = code == BlockChasm ? "CHASM" : "HOLE", air = true;
        if (name)
            out.insert(AddSurface(cat, name, BlockPicture(cat.sheet, i % 16, i / 16), air,
                                  Layers[2][2 * (i / 16)][2 * (i % 16)]));
    }
}

inline void SetRoomFlag(bool on)
{
    int b = CurrentMap * 8 + RoomY;
    if (on)
        ProgressFlags[b] |= (unsigned char)(1 << RoomX);
    else
        ProgressFlags[b] &= (unsigned char)~(1 << RoomX);
}

// The item that an item room gives once cleared, or 0.
inline int RoomReward()
{
    ActorKind[6] = KindEmpty;
    SetRoomFlag(true);
    RunBlockEvents();
    SetRoomFlag(false);
    int k = ActorKind[6];
    ActorKind[6] = KindEmpty;
    return k >= 32 && k <= 111 ? k : 0;
}

// Builds the whole catalogue from the room tables. The caller has started
// the kit (headless) so that the field code can run.
inline bool BuildCatalogue(Catalogue &cat, const char *sheetFile)
{
    if (!LoadSheet(sheetFile, cat.sheet))
        return false;
    for (int i = 0; i < 9; i++)
        cat.levels[i].name = LevelNames[i];

    std::vector<int> hero;
    for (int dir = 0; dir < 8; dir += 2)
        for (int f = 0; f < 2; f++) {
            static const char *const facing[4] = { "UP", "RIGHT", "DOWN", "LEFT" };
            ActorKind[0] = KindHero;
            ActorDir[0] = dir;
            ActorAnim[0] = 8 * f;
            ActorHurt[0] = 0;
            ActorX[0] = ActorY[0] = ActorZ[0] = 0;
            SpellEffect = 0;
            int sx = ScrollX, sy = ScrollY;
            ScrollX = ScrollY = 0;
            DrawActorSprites(0);
            ScrollX = sx;
            ScrollY = sy;
            Picture p(16, 16);
            for (int k = 0; k < 4; k++)
                DrawWord(p, cat.sheet, Sprites[28 + k][SpriteX] - 8, Sprites[28 + k][SpriteY], Sprites[28 + k][SpriteWord]);
            hero.push_back(AddFigure(cat, std::string("HERO ") + facing[dir / 2] + " " + std::to_string(f), p, true));
        }
    static const char *const shotNames[4] = { "FIRE SHOT", "ICE SHOT", "WIND SHOT", "STONE SHOT" };
    std::vector<int> shots;
    for (int e = 1; e <= 4; e++)
        shots.push_back(AddFigure(cat, shotNames[e - 1], TilePicture(cat.sheet, 51 + e), true));
    int bullets[4] = { -1 };
    for (int look = 1; look <= 3; look++)
        bullets[look] = AddFigure(cat, "BULLET " + std::to_string(look), TilePicture(cat.sheet, 287 + look), true);
    int puff = AddFigure(cat, "PUFF", TilePicture(cat.sheet, 79), true);

    unsigned char flags[25];
    std::memcpy(flags, ProgressFlags, sizeof flags);
    for (int map = 0; map < 2; map++)
        for (int ry = 0; ry < 8; ry++)
            for (int rx = 0; rx < 8; rx++) {
                int level = map == 0 ? -1 : LevelOfRoom(rx, ry);
                if (map == 1 && level < 0)
                    continue;
                Level &lv = cat.levels[level + 1];
                std::string where = (map ? "LEVEL " : "WORLD ") + std::to_string(rx) + " " + std::to_string(ry);
                const RoomDescriptor &d = RoomDescriptorAt(map * 64 + ry * 8 + rx);

                std::set<int> figs(hero.begin(), hero.end());
                figs.insert(shots.begin(), shots.end());
                std::set<int> items;
                bool enemies = false;
                int code = d.code;
                for (const RoomActor &a : d.actors) {
                    int kind = a.kind;
                    if (kind >= 1 && kind <= 15) {
                        enemies = true;
                        for (int f : EnemyFigures(cat, kind))
                            figs.insert(f);
                        if (kind == 11)
                            for (int f : EnemyFigures(cat, 14))
                                figs.insert(f);
                        if (kind == 12)
                            for (int f : EnemyFigures(cat, 15))
                                figs.insert(f);
                        int look = kind >= 10 ? 3 : EnemyKindTable[kind][KindBulletLook];
                        if (look)
                            figs.insert(bullets[look]);
                        if (kind >= 10 && kind <= 13)
                            figs.insert(puff);   // the sparks
                    } else if (kind >= 32 && kind <= 111)
                        items.insert(kind);
                }
                if (enemies) {
                    figs.insert(puff);
                    if (code >= 'H' && code <= 'K')
                        items.insert(code + 28);
                    else
                        for (int k = 36; k <= 39; k++)
                            items.insert(k);
                }
                if (map == 1)
                    for (int k : { 48, 56, 64 })
                        items.insert(k + level);   // the level's own items, wherever they lie

                // Build the room as it first shows, then cleared, then (for a
                // summoning room) in its boss fight.
                std::set<int> surfs;
                std::memset(ProgressFlags, 0, sizeof ProgressFlags);
                CurrentMap = map;
                LevelIndex = level;
                RoomX = rx;
                RoomY = ry;
                BossFight = 0;
                LoadRoom();
                RoomSurfaces(cat, surfs);
                if (BreakableLeft > 0) {
                    for (int i = 0; i < 256; i++)
                        if (RoomMap[i] >= BlockFire && RoomMap[i] <= BlockCracked) {
                            ClearBlock(i % 16, i / 16);
                            break;
                        }
                    RoomSurfaces(cat, surfs);
                }
                if ((code >= 48 && code <= 64) || code == RoomPaint) {
                    for (int once = 0; once < 2; once++) {
                        ClearedOnce = (unsigned char)once;
                        if (int k = RoomReward())
                            items.insert(k);
                    }
                    ClearedOnce = 0;
                }
                if (code == RoomSecret)
                    items.insert(111);
                ProgressFlags[16] |= 0x80;
                SetRoomFlag(true);
                LoadRoom();
                RoomSurfaces(cat, surfs);
                if (code > RoomSummoning && code <= RoomSummoning + 8) {
                    BossFight = 1;
                    LoadRoom();
                    RoomSurfaces(cat, surfs);
                    BossFight = 0;
                    figs.insert(bullets[3]);
                    items.insert(level + 89);
                }
                for (int k : items)
                    figs.insert(ItemFigure(cat, k));

                for (int f : figs)
                    for (int s : surfs)
                        if (!cat.surfaces[s].air || cat.figures[f].flies)
                            lv.meets.emplace(std::make_pair(f, s), where);
            }
    std::memcpy(ProgressFlags, flags, sizeof flags);
    BossFight = 0;

    for (Level &lv : cat.levels) {
        std::set<int> f, s;
        for (auto &m : lv.meets) {
            f.insert(m.first.first);
            s.insert(m.first.second);
        }
        lv.figures.assign(f.begin(), f.end());
        lv.surfaces.assign(s.begin(), s.end());
    }
    return true;
}

inline bool Reads(const Catalogue &cat, int figure, int surface)
{
    return OutlineSeen(cat.figures[figure].pic, cat.surfaces[surface].mean) >= MinSeen;
}

}   // namespace contrast
