// SPDX-License-Identifier: MIT
// test_status.cpp -- the status bar's cells, the easing gauges, the row
// of entered directions, and the spell table as the game lists it.
#include "screens/screens.h"

#include "actors/actors.h"
#include "display/display.h"
#include "driver/frame.h"
#include "magic/magic.h"
#include "platform/platform.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int Cell(int x, int y) { return Layers[1][y][x]; }

std::string RowText(int x, int y, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        int w = Cell(x + i, y);
        if (w >= 434 && w < 460)
            s += (char)('A' + w - 434);
        else if (w >= 424 && w < 434)
            s += (char)('0' + w - 424);
        else
            s += w == CellWindow ? ' ' : '?';   // the box's solid ground
    }
    return s;
}

class StatusBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        HeadlessKit();
        ClearLayers(0, 0);
        HideAllSprites();
    }
};

} // namespace

TEST_F(StatusBar, DrawPlacesPointsIconsBoxesAndMark)
{
    int points[4] = {1, 9, 0, 7};
    std::memcpy(MagicPoints, points, sizeof points);
    PlayerMaxHp = 40;
    WeaponElement = 1;
    WeaponLevel = 1;
    DrawStatusBar();

    EXPECT_EQ(Cell(4, 1), 425);
    EXPECT_EQ(Cell(5, 2), 4154);
    EXPECT_EQ(Cell(6, 2), 433);
    EXPECT_EQ(Cell(3, 3), 59);
    EXPECT_EQ(Cell(4, 3), 424);
    EXPECT_EQ(Cell(1, 2), 60);
    EXPECT_EQ(Cell(2, 2), 431);
    for (int x = 1; x <= 8; x++)
        EXPECT_EQ(Cell(x, 16), 4511 + x);
    EXPECT_EQ(Cell(0, 15), 66);    // gauge box corners
    EXPECT_EQ(Cell(9, 17), 73);
    EXPECT_EQ(Cell(17, 15), 66);   // weapon box corners
    EXPECT_EQ(Cell(27, 17), 73);
    EXPECT_EQ(RowText(18, 16, 9), "FIRE  LV1");
    EXPECT_EQ(Sprites[MaxHpSprite][SpriteWord], 8254);
    EXPECT_EQ(Sprites[MaxHpSprite][SpriteX], 28);
    EXPECT_EQ(Sprites[MaxHpSprite][SpriteY], 128);

    // From 128 on the mark stays where it was.
    PlayerMaxHp = 200;
    HideSprite(MaxHpSprite);
    DrawStatusBar();
    EXPECT_EQ(Sprites[MaxHpSprite][SpriteWord], CellBlank);
    PlayerMaxHp = 127;
    DrawStatusBar();
    EXPECT_EQ(Sprites[MaxHpSprite][SpriteX], 71);
}

TEST_F(StatusBar, WeaponNameFollowsElementAndLevel)
{
    struct { int element, level; const char *name; } cases[] = {
        {1, 1, "FIRE  LV1"}, {2, 1, "ICE   LV1"}, {3, 3, "WIND  LV3"}, {4, 4, "STONE LV4"},
        {2, 4, "ICE   LV4"},
    };
    for (auto c : cases) {
        PutText(18, 16, "XXXXXXXXX");
        WeaponElement = c.element;
        WeaponLevel = c.level;
        DrawStatusBar();
        EXPECT_EQ(RowText(18, 16, 9), c.name);
    }
    // A short name leaves the rest of the box solid ground, never a blank
    // cell that would let the room show through.
    PutText(18, 16, "XXXXXXXXX");
    WeaponElement = 2;
    WeaponLevel = 2;
    DrawStatusBar();
    EXPECT_EQ(RowText(18, 16, 9), "ICE   LV2");
    for (int x = 18; x < 27; x++)
        EXPECT_NE(Cell(x, 16), CellBlank) << x;
}

TEST_F(StatusBar, HealthGaugeEasesOnePointPerFrame)
{
    PlayerHp = 32;
    ShownHp = 32;
    PlayerHp = 28;   // a hit of 4
    int lengths[4];
    for (int i = 0; i < 4; i++) {
        UpdateStatusBar();
        lengths[i] = HpGaugeLength;
    }
    EXPECT_EQ(ShownHp, 28);
    EXPECT_EQ(lengths[0], 15);   // 31 / 2
    EXPECT_EQ(lengths[1], 15);
    EXPECT_EQ(lengths[2], 14);
    EXPECT_EQ(lengths[3], 14);
    UpdateStatusBar();
    EXPECT_EQ(ShownHp, 28);

    PlayerHp = 48;   // healing by 20
    for (int i = 0; i < 19; i++)
        UpdateStatusBar();
    EXPECT_EQ(ShownHp, 47);
    UpdateStatusBar();
    EXPECT_EQ(ShownHp, 48);
    EXPECT_EQ(HpGaugeLength, 24);

    // A hit below zero eases below zero; no bar shows.
    PlayerHp = -3;
    ShownHp = 1;
    for (int i = 0; i < 4; i++)
        UpdateStatusBar();
    EXPECT_EQ(ShownHp, -3);
    EXPECT_EQ(HpGaugeLength, -1);   // truncated toward zero
}

TEST_F(StatusBar, ExperienceGaugeRisesButEmptiesAtOnce)
{
    PlayerHp = ShownHp = 10;
    PlayerExp = 5;
    ShownExp = 0;
    for (int i = 0; i < 3; i++)
        UpdateStatusBar();
    EXPECT_EQ(ShownExp, 3);
    EXPECT_EQ(ExpGaugeLength, 1);

    PlayerExp = 127;
    ShownExp = 126;
    UpdateStatusBar();
    EXPECT_EQ(ExpGaugeLength, 63);
    PlayerExp = 0;   // reached 128 and returned to 0
    UpdateStatusBar();
    EXPECT_EQ(ShownExp, 0);
    EXPECT_EQ(ExpGaugeLength, 0);

    // Falling experience other than to 0 is not shown falling.
    PlayerExp = 3;
    ShownExp = 10;
    UpdateStatusBar();
    EXPECT_EQ(ShownExp, 10);
}

TEST_F(StatusBar, UpIconBlinksEveryFourFrames)
{
    int seen[8];
    for (int f = 0; f < 8; f++) {
        FrameCounter = (unsigned char)(252 + f);
        UpdateStatusBar();
        seen[f] = Cell(3, 1);
    }
    int expected[8] = {57, 57, 57, 57, 56, 56, 56, 56};
    for (int f = 0; f < 8; f++)
        EXPECT_EQ(seen[f], expected[f]) << f;
}

TEST_F(StatusBar, SpellEntryRowKeepsTheLastEightDirections)
{
    ClearSpellEntry();
    AddSpellEntry(1);
    AddSpellEntry(2);
    AddSpellEntry(3);
    EXPECT_EQ(SpellEntryCount, 3);
    EXPECT_EQ(Cell(9, 0), 57);
    EXPECT_EQ(Cell(10, 0), 58);
    EXPECT_EQ(Cell(11, 0), 59);
    for (int x = 12; x <= 16; x++)
        EXPECT_EQ(Cell(x, 0), CellBlank) << x;

    // Nine entries: the first one drops out.
    for (int d : {4, 4, 1, 1, 2, 3})
        AddSpellEntry(d);
    EXPECT_EQ(SpellEntryCount, 8);
    int row[8] = {58, 59, 60, 60, 57, 57, 58, 59};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(Cell(9 + i, 0), row[i]) << i;
    EXPECT_EQ(SpellEntry[0], 2);
    EXPECT_EQ(SpellEntry[7], 3);

    // Any cast ends the entry, and the whole row is blank again.
    PutCell(1, 17, 0, 999);
    CastSpell();
    EXPECT_EQ(SpellEntryCount, 0);
    for (int x = 9; x <= 16; x++)
        EXPECT_EQ(Cell(x, 0), CellBlank) << x;
    EXPECT_EQ(Cell(17, 0), 999);
    for (int e : SpellEntry)
        EXPECT_EQ(e, 0);
}

// Every row of the spell list as the game's manual gives it: the name and
// what the spell costs of each direction. A slip in a sequence's letters
// shows up as a wrong count; the costs must also be what the sequence
// itself holds, without gaps.
TEST(SpellTable, EveryRowHasItsNameAndCosts)
{
    const struct { const char *name; int up, right, down, left; } list[SpellCount] = {
        {"FIRE  LV1", 1, 0, 0, 0}, {"ICE   LV1", 0, 1, 0, 0}, {"WIND  LV1", 0, 0, 1, 0}, {"STONE LV1", 0, 0, 0, 1},
        {"FIRE  LV2", 2, 0, 0, 0}, {"ICE   LV2", 0, 2, 0, 0}, {"WIND  LV2", 0, 0, 2, 0}, {"STONE LV2", 0, 0, 0, 2},
        {"FIRE  LV3", 4, 0, 0, 0}, {"ICE   LV3", 0, 4, 0, 0}, {"WIND  LV3", 0, 0, 4, 0}, {"STONE LV3", 0, 0, 0, 4},
        {"FIRE  LV4", 6, 0, 0, 0}, {"ICE   LV4", 0, 6, 0, 0}, {"WIND  LV4", 0, 0, 6, 0}, {"STONE LV4", 0, 0, 0, 6},
        {"ROCKCRUSH", 1, 1, 1, 1}, {"TIME STOP", 0, 0, 2, 2}, {"HEALING", 0, 2, 2, 0},   {"FLUSH OUT", 2, 2, 0, 0},
        {"EARTHWIND", 2, 2, 0, 2}, {"SHIELD", 2, 2, 0, 2},    {"JOSHUAEYE", 2, 2, 2, 2}, {"ABUSOLUTE", 2, 2, 2, 2},
        {"OPENGATE1", 1, 1, 0, 0}, {"OPENGATE2", 2, 0, 2, 0}, {"OPENGATE3", 2, 1, 0, 0}, {"OPENGATE4", 1, 0, 1, 2},
        {"OPENGATE5", 1, 3, 0, 0}, {"OPENGATE6", 2, 2, 2, 2}, {"OPENGATE7", 1, 2, 0, 2}, {"OPENGATE8", 1, 2, 3, 2},
        {"CALLBOSS1", 1, 1, 1, 0}, {"CALLBOSS2", 0, 2, 0, 2}, {"CALLBOSS3", 1, 1, 1, 1}, {"CALLBOSS4", 1, 0, 4, 0},
        {"CALLBOSS5", 1, 1, 1, 1}, {"CALLBOSS6", 2, 2, 2, 2}, {"CALLBOSS7", 3, 1, 1, 1}, {"CALLBOSS8", 0, 3, 2, 3},
    };
    for (int i = 0; i < SpellCount; i++) {
        const Spell &s = SpellTable[i];
        SCOPED_TRACE(std::to_string(i) + " " + list[i].name);
        EXPECT_STREQ(s.name, list[i].name);
        const int given[4] = {list[i].up, list[i].right, list[i].down, list[i].left};
        int held[4] = {};
        bool ended = false;
        for (int place = 0; place < 8; place++) {
            int d = (s.sequence >> (28 - 4 * place)) & 15;
            if (d == 0) {
                ended = true;
                continue;
            }
            ASSERT_FALSE(ended) << "a gap before place " << place;
            ASSERT_LE(d, 4) << "place " << place;
            held[d - 1]++;
        }
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(s.cost[k], given[k]) << "direction " << k + 1;
            EXPECT_EQ(s.cost[k], held[k]) << "direction " << k + 1;
        }
        for (int j = 0; j < i; j++)
            EXPECT_NE(s.sequence, SpellTable[j].sequence) << "the same as " << j;
    }
    EXPECT_EQ(SpellTable[26].sequence, 0x11200000u);   // OPENGATE3: up, up, right
}
