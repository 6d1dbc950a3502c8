// SPDX-License-Identifier: MIT
// test_contrast.cpp -- every sprite stands out from every floor it meets in
// the real rooms (the measure is in tools/pictures/contrast.h), and no two enemy
// kinds look alike.
#include "tools/pictures/contrast.h"

#include <gtest/gtest.h>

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
