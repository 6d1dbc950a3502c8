// SPDX-License-Identifier: MIT
// test_title.cpp -- the title menu and the key-configuration screen,
// played end to end: replays drive the real program headless in a
// scratch folder with its own save file, and the state dump is checked.
//
// Polls: the title's first poll ends its 60-frame pause; after that each
// replay line of count 1 is one menu frame.
#include "display/display.h"
#include "save/save.h"
#include "savefile.h"
#include "screens/screens.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A record as LoadSave would create it, with a saved maximum health.
SaveBytes WithMaxHp(int maxHp)
{
    SaveBytes b;
    b.Set(&SavedMaxHp, maxHp);
    return b;
}

std::vector<unsigned char> Bytes(const SaveBytes &s) { return {s.bytes.begin(), s.bytes.end()}; }

struct MenuRun {
    JsonValue state;
    int status = -1000;
    std::string dir;
};

MenuRun Play(const std::string &name, const std::string &replay,
         const std::vector<unsigned char> *save = nullptr)
{
    MenuRun r;
    r.dir = MakeWorkDir("title_" + name);
    if (save)
        WriteFileText(r.dir + "/qdww.sav", std::string(save->begin(), save->end()));
    r.state = RunReplay(r.dir, replay, "", &r.status);
    return r;
}

std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

JsonValue Layer1(const MenuRun &r, int x, int y) { return r.state["Layers"][1][y][x]; }
long long CursorY(const MenuRun &r) { return r.state["Sprites"][CursorSprite][SpriteY].num(); }
bool OnTitle(const MenuRun &r) { return Layer1(r, 6, 9).num() == CellLetterA + 'S' - 'A'; }
bool InGame(const MenuRun &r) { return Layer1(r, 1, 16).num() == 4512; }

// Ends a replay with released buttons; the replay's end then closes the
// window, so a run that stays in a menu ends with the program's -1.
const char *const Idle = "2 NONE\n";

// From a fresh title (no save) onto the key-configuration screen; its
// next poll is the first one the screen acts on.
const std::string ToKeyConfig = "1 NONE\n1 DOWN\n1 NONE\n1 DOWN\n1 NONE\n1 Z\n1 NONE\n";

} // namespace

TEST(Title, FirstRunCreatesTheDefaultSaveAndStartsOnStart)
{
    MenuRun r = Play("first", "3 NONE\n");
    EXPECT_EQ(r.status, 255);
    std::string file = ReadFileText(r.dir + "/qdww.sav");
    std::vector<unsigned char> expected = Bytes(WithMaxHp(0));
    EXPECT_EQ(file, std::string(expected.begin(), expected.end()));
    EXPECT_TRUE(OnTitle(r));
    EXPECT_EQ(r.state["Sprites"][CursorSprite][SpriteWord].num(), CellTitleCursor);
    EXPECT_EQ(r.state["Sprites"][CursorSprite][SpriteX].num(), 40);
    EXPECT_EQ(CursorY(r), 72);
    for (int x = 14; x <= 23; x++)
        EXPECT_EQ(Layer1(r, x, 11).num(), CellBlank) << x;
    EXPECT_EQ(r.state["DisplayFlags"].num(), DisplayAll);
    EXPECT_EQ(r.state["HpGaugeLength"].num(), 0);
}

TEST(Title, CursorMovesWithoutWrappingAndContinueNeedsASave)
{
    struct Case {
        const char *name;
        std::string replay;
        long long cursorY;
    } cases[] = {
        {"up_at_start", "1 NONE\n1 UP\n" + std::string(Idle), 72},
        {"down_at_exit", "1 NONE\n" + Repeat("1 DOWN\n1 NONE\n", 5), 120},
        {"held_down_moves_once", "1 NONE\n6 DOWN\n" + std::string(Idle), 88},
        {"shot_on_continue", "1 NONE\n1 DOWN\n1 NONE\n1 Z\n" + std::string(Idle), 88},
    };
    for (const Case &c : cases) {
        MenuRun r = Play(c.name, c.replay);
        EXPECT_TRUE(OnTitle(r)) << c.name;
        EXPECT_FALSE(InGame(r)) << c.name;
        EXPECT_EQ(CursorY(r), c.cursorY) << c.name;
        EXPECT_EQ(r.state["QuitRequest"].num(), 0) << c.name;
    }
}

TEST(Title, ExitEndsAtOnceWithStatusZero)
{
    // The Z is the 8th poll: 60 frames of pause and 7 menu frames, no more.
    MenuRun r = Play("exit", "1 NONE\n" + Repeat("1 DOWN\n1 NONE\n", 3) + "1 Z\n" + Idle);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.state["QuitRequest"].num(), 1);
    EXPECT_EQ(r.state["PresentCounter"].num(), 67);
}

TEST(Title, SavedGameStartsOnContinueWithItsMarks)
{
    SaveBytes record = WithMaxHp(40);
    record.Set(&SavedTotalExp, 1234);
    record.Set(&SavedPlayHours, 2).Set(&SavedPlayMinutes, 3).Set(&SavedPlaySeconds, 4).Set(&SavedPlayFrames, 5);
    for (int i = 0; i < 4; i++)
        record.Set(SavedMagicPointsMax, 3 + i, i);
    record.Set(SavedProgressFlags, 0x21, FlagWorldRooms + 5);
    record.Set(SavedProgressFlags, 0xFF, FlagSpells);
    record.Set(SavedProgressFlags, 0xC5, FlagGates);   // bits 0, 2, 6 shown; bit 7 has no mark
    std::vector<unsigned char> save = Bytes(record);

    MenuRun shown = Play("marks", "3 NONE\n", &save);
    EXPECT_EQ(CursorY(shown), 88);
    const int marks[7] = {CellMarkSet, CellMarkClear, CellMarkSet, CellMarkClear,   // bit i at column 22 - i
                          CellMarkClear, CellMarkClear, CellMarkSet};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(Layer1(shown, 22 - i, 11).num(), marks[i]) << i;
    EXPECT_EQ(Layer1(shown, 15, 11).num(), CellBlank);

    MenuRun cont = Play("continue", "1 NONE\n1 Z\n" + std::string(Idle), &save);
    ASSERT_TRUE(InGame(cont));
    EXPECT_EQ(cont.status, 0);
    const JsonValue &s = cont.state;
    EXPECT_EQ(s["TotalExp"].num(), 1234);
    EXPECT_EQ(s["PlayerMaxHp"].num(), 40);
    EXPECT_EQ(s["PlayHours"].num(), 2);
    EXPECT_EQ(s["PlayMinutes"].num(), 3);
    EXPECT_EQ(s["PlaySeconds"].num(), 4);
    EXPECT_GT(s["PlayFrames"].num(), 5);    // the field has counted on from the saved frames
    EXPECT_LT(s["PlayFrames"].num(), 12);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s["MagicPointsMax"][i].num(), 3 + i);
    for (int i = 0; i < FlagBytes; i++)
        EXPECT_EQ(s["ProgressFlags"][i].num(), record.Get(SavedProgressFlags, i)) << i;

    // START keeps the fresh game even with a save.
    MenuRun start = Play("start_with_save", "1 NONE\n1 UP\n1 NONE\n1 Z\n" + std::string(Idle), &save);
    ASSERT_TRUE(InGame(start));
    EXPECT_EQ(start.state["PlayerMaxHp"].num(), 32);
    EXPECT_EQ(start.state["ProgressFlags"][FlagSpells].num(), 255);
    EXPECT_EQ(start.state["ProgressFlags"][FlagGates].num(), 0);
    EXPECT_EQ(start.state["TotalExp"].num(), 0);
}

TEST(Title, HeldButtonCountsOnlyAfterAllWereReleased)
{
    // KEYCONFIG, down to EXIT, leave it with Z and keep Z held into the
    // fresh title that follows.
    std::string back = ToKeyConfig + Repeat("1 DOWN\n1 NONE\n", 5);
    MenuRun held = Play("held", back + "8 Z\n");
    EXPECT_TRUE(OnTitle(held));
    EXPECT_FALSE(InGame(held));
    EXPECT_EQ(CursorY(held), 72);

    MenuRun released = Play("released", back + "8 Z\n1 NONE\n1 Z\n" + Idle);
    EXPECT_TRUE(InGame(released));
}

TEST(KeyConfig, AssignsRestoresAndLeaves)
{
    struct Case {
        const char *name;
        std::string keys;
        int shot, jump, magic, menu;
        long long cursorY;   // -1: back on the title
    } cases[] = {
        {"one_per_action",
         "1 S\n1 NONE\n1 DOWN\n1 NONE\n1 D\n1 NONE\n1 DOWN\n1 NONE\n1 Q\n1 NONE\n"
         "1 DOWN\n1 NONE\n1 SPACE\n",
         256, 512, 1024, 8192, 80},
        {"two_at_once", "1 Z+X\n", 16, 32, 64, 128, 32},
        {"direction_then_button", "1 DOWN+S\n", 16, 256, 64, 128, 48},
        {"same_button_twice", "1 W\n1 NONE\n1 DOWN+W\n", 2048, 2048, 64, 128, 48},
        {"default_by_any_button",
         "1 S\n1 NONE\n" + Repeat("1 DOWN\n1 NONE\n", 4) + "1 D\n", 16, 32, 64, 128, 96},
        {"exit_by_any_button", Repeat("1 DOWN\n1 NONE\n", 5) + "1 Q\n", 16, 32, 64, 128, -1},
        {"exit_keeps_assignment", "1 S\n1 NONE\n" + Repeat("1 DOWN\n1 NONE\n", 5) + "1 X+Z\n",
         256, 32, 64, 128, -1},
    };
    for (const Case &c : cases) {
        MenuRun r = Play(std::string("keys_") + c.name, ToKeyConfig + c.keys + Idle);
        EXPECT_EQ(r.state["KeyShot"].num(), c.shot) << c.name;
        EXPECT_EQ(r.state["KeyJump"].num(), c.jump) << c.name;
        EXPECT_EQ(r.state["KeyMagic"].num(), c.magic) << c.name;
        EXPECT_EQ(r.state["KeyMenu"].num(), c.menu) << c.name;
        if (c.cursorY < 0) {
            EXPECT_TRUE(OnTitle(r)) << c.name;
            continue;
        }
        EXPECT_EQ(CursorY(r), c.cursorY) << c.name;
        EXPECT_EQ(r.state["Sprites"][CursorSprite][SpriteX].num(), 72) << c.name;
        // The numbers beside the rows: bit 4 shows "0", bit 13 shows "9".
        int masks[4] = {c.shot, c.jump, c.magic, c.menu};
        for (int k = 0; k < 4; k++) {
            int n = 0;
            while ((1 << n) != masks[k])
                n++;
            EXPECT_EQ(Layer1(r, 16, 4 + 2 * k).num(), CellDigit0 + n - 4) << c.name << " row " << k;
        }
        EXPECT_EQ(Layer1(r, 10, 12).num(), CellLetterA + 'D' - 'A') << c.name;   // "DEFALUT"
    }
}

TEST(KeyConfig, ReassignedShotWorksOnTheTitle)
{
    std::string toTitle = ToKeyConfig + "1 S\n1 NONE\n" + Repeat("1 DOWN\n1 NONE\n", 5) + "1 D\n";
    MenuRun z = Play("shot_z", toTitle + "1 NONE\n1 Z\n" + Idle);
    EXPECT_TRUE(OnTitle(z));
    MenuRun s = Play("shot_s", toTitle + "1 NONE\n1 S\n" + Idle);
    EXPECT_TRUE(InGame(s));
    EXPECT_EQ(s.state["KeyShot"].num(), 256);
}

TEST(Title, DamagedSaveStillLeavesAWorkingGame)
{
    std::vector<unsigned char> shortFile = Bytes(WithMaxHp(0));
    shortFile.resize(50);
    SaveBytes broken = WithMaxHp(0);
    broken.Set(&KeyShot, -1).Set(&KeyJump, 0);
    broken.Set(&KeyMagic, 48);         // two buttons
    broken.Set(&KeyMenu, 4);           // a direction
    std::vector<unsigned char> brokenMasks = Bytes(broken);
    struct Case {
        const char *name;
        std::vector<unsigned char> *file;
    } cases[] = {{"short", &shortFile}, {"broken_masks", &brokenMasks}};
    for (const Case &c : cases) {
        MenuRun r = Play(c.name, "1 NONE\n1 Z\n" + std::string(Idle), c.file);
        EXPECT_TRUE(InGame(r)) << c.name;
        EXPECT_EQ(r.state["KeyShot"].num(), 16) << c.name;
        EXPECT_EQ(r.state["KeyJump"].num(), 32) << c.name;
        EXPECT_EQ(r.state["KeyMagic"].num(), 64) << c.name;
        EXPECT_EQ(r.state["KeyMenu"].num(), 128) << c.name;
        // Reading a damaged file does not rewrite it.
        EXPECT_EQ(ReadFileText(r.dir + "/qdww.sav").size(), c.file->size()) << c.name;
    }
}
