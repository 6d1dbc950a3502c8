// SPDX-License-Identifier: MIT
// contactsheet -- every room of both maps drawn by the game's own renderer
// and tile sheet, each at its place on its map: world.png and level.png,
// 8 x 8 rooms of 256 x 256 pixels with a thin gap between them.
//
//   contactsheet OUTDIR [--final]
//
// Run it in the build folder (it reads qddat/ like the game). The rooms
// are built as a new game first finds them; --final sets the flags of the
// last stage (every gate spell known), which shows the guardians and the
// hole of world room (3, 3). Each room carries a label: its column and
// row, and its class (GATE, ITEM, BOSS, ENTRY, LEVEL n ...).
#include "actors/actors.h"
#include "display/display.h"
#include "driver/driver.h"
#include "field/field.h"
#include "platform/platform.h"
#include "save/save.h"
#include "screens/screens.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int RoomPixels = 256;
const int Gap = 8;
const int SheetPixels = 8 * RoomPixels + 9 * Gap;

int LevelOfRoom(int rx, int ry)
{
    for (int l = 0; l < 8; l++)
        for (int cy = 0; cy < 8; cy++)
            for (int cx = 0; cx < 8; cx++)
                if (LevelMapRecords[l][cy] >> (7 - cx) & 1 &&
                    ((cx - LevelMapRecords[l][8]) % 8 + 8) % 8 == rx &&
                    ((cy - LevelMapRecords[l][9]) % 8 + 8) % 8 == ry)
                    return l;
    return -1;
}

// The label's words, in the letters and digits of the game's font.
std::string ClassName(int code)
{
    if (code == 0)
        return "";
    if (code == ' ' || code == '!' || code == '$' || code == '%' || code == '(')
        return "GATE";
    if (code >= ')' && code <= '-' && code != ',')
        return "LOCK";
    if (code == ',')
        return "WALL";
    if (code == RoomSecret)
        return "SECRET";
    if (code == '#' || code == '.')
        return "KEY";
    if (code == '/')
        return "JUMPS";
    if ((code >= '0' && code <= '@'))
        return "ITEM";
    if (code == RoomPaint)
        return "PAINT";
    if (code >= 'H' && code <= 'K')
        return "GUARD";
    if (code > RoomEntrance && code <= RoomEntrance + 8)
        return "ENTRY " + std::to_string(code - RoomEntrance);
    if (code > RoomSummoning && code <= RoomSummoning + 8)
        return "BOSS";
    return "CODE " + std::to_string(code);
}

void PutLabel(int map, int rx, int ry)
{
    FillCells(1, 0, 0, 32, 32, CellBlank);
    FillCells(3, 0, 0, 32, 32, CellBlank);
    std::string text = std::to_string(rx) + " " + std::to_string(ry);
    std::string cls = ClassName(RoomCode);
    if (!cls.empty())
        text += " " + cls;
    int level = map ? LevelOfRoom(rx, ry) : -1;
    if (level >= 0)
        text += " L" + std::to_string(level + 1);
    FillCells(3, 0, 0, (int)text.size() + 2, 3, CellWindow);
    PutText(1, 1, text.c_str());
}

void RenderRoom(int map, int rx, int ry, std::vector<uint32_t> &sheet)
{
    CurrentMap = map;
    RoomX = rx;
    RoomY = ry;
    LevelIndex = map ? LevelOfRoom(rx, ry) : -1;
    BossFight = 0;
    ScrollX = ScrollY = 0;
    ActorKind[0] = KindEmpty;
    LoadRoom();
    PutLabel(map, rx, ry);
    int ox = Gap + rx * (RoomPixels + Gap), oy = Gap + ry * (RoomPixels + Gap);
    // Four views of the 224 x 144 screen cover the 256 x 256 room.
    for (int sy : {RoomPixels - BackHeight, 0})
        for (int sx : {RoomPixels - BackWidth, 0}) {
            ScrollX = sx;
            ScrollY = sy;
            SetScroll(0, sx, sy);
            HideAllSprites();
            for (int s = 1; s <= 6; s++)
                DrawActorSprites(s);
            SetDisplayFlags(sx == 0 && sy == 0 ? 7 : 5);   // the label only in the top-left view
            RenderDisplay();
            const uint32_t *px = BackBufferPixels();
            for (int y = 0; y < BackHeight; y++)
                for (int x = 0; x < BackWidth; x++)
                    sheet[(size_t)(oy + sy + y) * SheetPixels + ox + sx + x] = px[y * BackWidth + x];
        }
}

bool WritePng(const std::string &file, const std::vector<uint32_t> &sheet)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = SheetPixels;
    png.height = SheetPixels;
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(sheet.size() * 3);
    for (size_t i = 0; i < sheet.size(); i++) {
        rgb[i * 3] = sheet[i] >> 16 & 255;
        rgb[i * 3 + 1] = sheet[i] >> 8 & 255;
        rgb[i * 3 + 2] = sheet[i] & 255;
    }
    return png_image_write_to_file(&png, file.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "--final")) || argc > 3) {
        std::fprintf(stderr, "usage: contactsheet OUTDIR [--final]\n");
        return 2;
    }
    std::string dir = argv[1];
    bool final = argc == 3;
    Platform.headless = true;
    if (StartUp() == -1)
        return 1;
    std::memset(ProgressFlags, 0, sizeof ProgressFlags);
    ProgressFlags[20] = 255;
    if (final) {
        ProgressFlags[23] = 255;
        SetFlag(FlagItems, ItemFinalStage);
    }
    const char *names[2] = {"world.png", "level.png"};
    for (int map = 0; map < 2; map++) {
        std::vector<uint32_t> sheet((size_t)SheetPixels * SheetPixels, PackColor(40, 40, 48));
        for (int ry = 0; ry < 8; ry++)
            for (int rx = 0; rx < 8; rx++)
                RenderRoom(map, rx, ry, sheet);
        std::string file = dir + "/" + names[map];
        if (!WritePng(file, sheet)) {
            std::fprintf(stderr, "contactsheet: cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s\n", file.c_str());
    }
    EndKit();
    return 0;
}
