// SPDX-License-Identifier: MIT
// test_contrast.cpp -- every sprite stands out from every floor it meets in
// the real rooms (the measure is in tools/pictures/contrast.h), and no two enemy
// kinds look alike.
#include "tools/pictures/contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace contrast;

namespace {

// A 6 x 6 square with a one-pixel outline of `rim` around `body`.
Picture Square(uint32_t rim, uint32_t body)
{
    Picture p(8, 8);
    for (int y = 1; y < 7; y++)
        for (int x = 1; x < 7; x++)
            p.set(x, y, (x == 1 || x == 6 || y == 1 || y == 6) ? rim : body);
    return p;
}

const uint32_t Black = 0xFF141420u, White = 0xFFF8F8F8u, Grass = 0xFF3C8436u;
const uint32_t Purple = 0xFF7C3CA4u, DeepPurple = 0xFF5A2C78u;

class Contrast : public ::testing::Test {
protected:
    static Catalogue *cat;
    static void SetUpTestSuite()
    {
        Platform.headless = true;
        InitKit();
        cat = new Catalogue;
        ASSERT_TRUE(BuildCatalogue(*cat, QW_DATA_DIR "/qd_col.png"));
    }
    static void TearDownTestSuite()
    {
        delete cat;
        cat = nullptr;
    }
    static int Find(const std::string &name)
    {
        for (size_t i = 0; i < cat->figures.size(); i++)
            if (cat->figures[i].name == name)
                return (int)i;
        return -1;
    }
};
Catalogue *Contrast::cat = nullptr;

} // namespace

TEST(ContrastMeasure, OutlineOrTheRingInsideItMustStandOut)
{
    double black = Luminance(Black), grass = Luminance(Grass), deep = Luminance(DeepPurple);
    // A dark outline reads on a mid floor; on black the bright body inside it does.
    EXPECT_EQ(OutlineSeen(Square(Black, White), grass), 1.0);
    EXPECT_EQ(OutlineSeen(Square(Black, White), black), 1.0);
    // A dark figure on black, and the old purple imp on the purple floor, do not.
    EXPECT_EQ(OutlineSeen(Square(Black, Black), black), 0.0);
    EXPECT_LT(OutlineSeen(Square(Black, Purple), deep), MinSeen);
    // A figure with no pixels has nothing to lose.
    EXPECT_EQ(OutlineSeen(Picture(8, 8), grass), 1.0);
}

TEST_F(Contrast, CatalogueHoldsWhatTheRoomsShow)
{
    // Every enemy kind is met somewhere, with the shots, the bullets and the
    // drops, so the next test cannot pass on an empty catalogue.
    static const char *const kinds[] = { "SLIME", "BEETLE", "CRAB", "FROG", "TURRET", "GHOST", "IMP",
                                         "BAT", "TORTOISE", "FIRE GUARD", "ICE GUARD", "WIND GUARD",
                                         "STONE GUARD", "MINION", "DECOY" };
    for (const char *k : kinds)
        EXPECT_GE(Find(k), 0) << k;
    for (const char *f : { "FIRE SHOT", "STONE SHOT", "BULLET 1", "BULLET 2", "BULLET 3", "PUFF", "HERO UP 0",
                           "HERO LEFT 1", "ITEM 36", "ITEM 39", "ITEM 43", "ITEM 108" })
        EXPECT_GE(Find(f), 0) << f;
    // The furnace's imps meet its floor.
    const Level &furnace = cat->levels[5];
    int imp = Find("IMP");
    bool met = false;
    for (auto &m : furnace.meets)
        met |= m.first.first == imp && cat->surfaces[m.first.second].name == "FLOOR";
    EXPECT_TRUE(met);
}

TEST_F(Contrast, EverySpriteReadsOnEveryFloorItMeets)
{
    int pairs = 0;
    for (const Level &lv : cat->levels)
        for (auto &m : lv.meets) {
            const Figure &f = cat->figures[m.first.first];
            const Surface &s = cat->surfaces[m.first.second];
            pairs++;
            EXPECT_GE(OutlineSeen(f.pic, s.mean), MinSeen)
                << f.name << " over " << s.name << " (mean luminance " << s.mean << ") in " << m.second
                << " (" << lv.name << "); make contrastsheet -v lists every such pairing";
        }
    EXPECT_GT(pairs, 500);
}

TEST_F(Contrast, NoTwoEnemyKindsLookAlike)
{
    // The decoys are meant to pass for the wind guardian; every other kind
    // must differ in every frame from every other kind.
    std::vector<std::vector<Picture>> looks(16);
    for (int kind = 1; kind <= 15; kind++)
        for (int f : EnemyFigures(*cat, kind))
            looks[kind].push_back(cat->figures[f].pic);
    for (int a = 1; a <= 14; a++)
        for (int b = a + 1; b <= 14; b++)
            for (const Picture &pa : looks[a])
                for (const Picture &pb : looks[b])
                    EXPECT_FALSE(pa.px == pb.px) << KindNames[a] << " and " << KindNames[b];
    EXPECT_TRUE(looks[15][0].px == looks[12][0].px);
}

// --- the pause page's map over the field ------------------------------------

namespace {

// The pause page's map box as the renderer composed it: the pixels of each
// mark, and what of the field shows through the half-transparent window
// ground in the cells without one. The font's ground is the window
// ground's colour, so that a text in a box is one strip: those pixels of a
// digit are the box, not the mark.
struct MapBox {
    std::vector<Picture> marks;
    std::vector<int> tiles;
    Picture through;
};

MapBox ReadMapBox(const Picture &sheet)
{
    MapBox box;
    box.through = Picture(64, 64);
    const uint32_t *px = BackBufferPixels();
    const uint32_t ground = TilePicture(sheet, CellWindow).at(0, 0);
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++) {
            int word = Layers[1][19 + r][19 + c];
            int sx = 152 + 8 * c, sy = 40 + 8 * r;   // layer 1 stands 112 pixels up
            bool marked = (word & CellTileMask) != CellBlank;
            Picture tile = TilePicture(sheet, word), mark(8, 8);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) {
                    uint32_t p = px[(sy + y) * BackWidth + sx + x] | 0xFF000000u;
                    if (!marked)
                        box.through.set(8 * c + x, 8 * r + y, p);
                    else if (Opaque(tile.at(x, y)) && tile.at(x, y) != ground)
                        mark.set(x, y, p);
                }
            if (marked) {
                box.marks.push_back(mark);
                box.tiles.push_back(word & CellTileMask);
            }
        }
    return box;
}

}  // namespace

// Through the map box's window ground the field must read as shadow, not
// as map content. Over every room of the world and of each level, at the
// camera's two far corners and its middle: the dimmest mark stands further
// out from what shows through (its mean luminance's contrast ratio to the
// shadow's mean) than the brightest hundredth of the shadow itself does,
// and every mark of a level's map by the ratio a sprite needs on a floor.
TEST_F(Contrast, ThePausePagesMarksStandOverTheShadowOfTheField)
{
    static int Slots[512];
    SetTransparentColor(0, 0, 255);
    ASSERT_EQ(LoadDividedImage("qddat/qd_col.png", 464, 16, 29, 8, 8, Slots), 0) << ImageLoadError();
    int saved[512];
    std::memcpy(saved, TileSheet, sizeof saved);
    std::memcpy(TileSheet, Slots, sizeof Slots);
    unsigned char flags[25];
    std::memcpy(flags, ProgressFlags, sizeof flags);

    int rooms = 0;
    for (int page = 0; page <= 8; page++) {
        double least = 99, margin = 99;
        std::string leastAt, marginAt;
        for (int ry = 0; ry < 8; ry++)
            for (int rx = 0; rx < 8; rx++) {
                int level = page == 0 ? -1 : LevelOfRoom(rx, ry);
                if (page > 0 && level != page - 1)
                    continue;
                rooms++;
                std::memset(ProgressFlags, 0, sizeof ProgressFlags);
                if (page == 0) {
                    ProgressFlags[16] = 4;   // the world map, every gate open: the entrances show
                    ProgressFlags[23] = 0xFF;
                } else {
                    ProgressFlags[17] = ProgressFlags[18] = (unsigned char)(1 << level);   // map and marker
                }
                CurrentMap = page == 0 ? 0 : 1;
                LevelIndex = level;
                RoomX = rx;
                RoomY = ry;
                BossFight = 0;
                for (auto scroll : { std::make_pair(4, 4), std::make_pair(16, 56), std::make_pair(28, 108) }) {
                    ClearLayers(scroll.first, scroll.second);
                    LoadRoom();
                    HideAllSprites();
                    SetScroll(0, scroll.first, scroll.second);
                    DrawPauseMenu();
                    SetScroll(1, 0, 112);
                    SetDisplayFlags(DisplayAll);
                    RenderDisplay();
                    MapBox box = ReadMapBox(cat->sheet);
                    ASSERT_FALSE(box.marks.empty()) << LevelNames[page];
                    double shadow = MeanLuminance(box.through);
                    std::vector<double> through;
                    for (uint32_t p : box.through.px)
                        if (Opaque(p))
                            through.push_back(Ratio(Luminance(p), shadow));
                    std::sort(through.begin(), through.end());
                    double brightest = through.empty() ? 1 : through[through.size() * 99 / 100];
                    std::string where = std::string(LevelNames[page]) + " room " + std::to_string(rx) + "," +
                                        std::to_string(ry) + ", scroll " + std::to_string(scroll.first) + "," +
                                        std::to_string(scroll.second);
                    for (size_t k = 0; k < box.marks.size(); k++) {
                        double seen = Ratio(MeanLuminance(box.marks[k]), shadow);
                        std::string what = where + ", tile " + std::to_string(box.tiles[k]);
                        if (seen < least) {
                            least = seen;
                            leastAt = what;
                        }
                        if (seen - brightest < margin) {
                            margin = seen - brightest;
                            marginAt = what;
                        }
                        if (page > 0) {
                            EXPECT_GE(seen, MinRatio) << what;
                        }
                        EXPECT_GT(seen, brightest) << what << ": the field shows through as brightly as a mark";
                    }
                }
            }
        std::printf("%s: dimmest mark %.2f (%s); least margin over the shadow %.2f (%s)\n", LevelNames[page],
                    least, leastAt.c_str(), margin, marginAt.c_str());
    }
    EXPECT_GT(rooms, 64 + 40);
    std::memcpy(ProgressFlags, flags, sizeof flags);
    std::memcpy(TileSheet, saved, sizeof saved);
    CurrentMap = 0;
    LevelIndex = -1;
}
