// SPDX-License-Identifier: MIT
// test_pause.cpp -- the pause and status menu: its slide, cursor and spell
// browser, the page with its maps, WING on the ground and in a boss
// fight, ENDGAME, and the second playthrough after the ending.
//
// In-process tests feed the buttons frame by frame through the frame hook
// and keep a log of what every frame showed. In the menu each frame polls
// once, and a press is seen by the cursor loop one frame after its poll:
// the fifteen slide-in frames come first, so a word fed at frame p is the
// press of loop pass p - 14, whose own frame is p + 1.
#include "fieldfixture.h"
#include "savefile.h"
#include "testutil.h"

#include "screens/screens.h"
#include "sound/sound.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const int Shot = 16, Jump = 32, Menu = 128;
const int Close = -1;   // a fed word that closes the window
const int CellMaxHpMark = 8254;   // the status bar's mark, tile 62 in front
const int Up = ButtonUp, Down = ButtonDown, Left = ButtonLeft, Right = ButtonRight;

// What one frame showed.
struct Shown {
    int scrollY;
    int counter;
    int heroZ, heroDir;
    int sprite[3][3];         // sprites 125-127
    int name[9];              // layer 1 (18..26, 16)
    int sequence[2][16];      // layer 1 (1..16, 25..26)
    std::array<bool, EffectCount> started;
};

std::string Text(const int *cells, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        int w = cells[i];
        s += w >= 434 && w < 460 ? (char)('A' + w - 434) : w >= 424 && w < 434 ? (char)('0' + w - 424) : ' ';
    }
    return s;
}

// Consecutive repeats dropped.
std::vector<int> Changes(const std::vector<int> &v)
{
    std::vector<int> out;
    for (int x : v)
        if (out.empty() || out.back() != x)
            out.push_back(x);
    return out;
}

class PauseTest : public FieldTest {
protected:
    std::vector<std::pair<int, int>> runs;
    size_t run = 0;
    int used = 0;
    int idle = 0;
    std::vector<Shown> log;
    int guards[EffectCount] = {};

    void SetUp() override
    {
        FieldTest::SetUp();
        for (int i = 0; i < 4; i++)
            MagicPoints[i] = MagicPointsMax[i] = 1;
        WeaponLevel = 1;
        ClearLayers(ScrollX, ScrollY);
        HideAllSprites();
        Enter(0, 2, 5);
        for (int &g : EffectGuard)
            g = 0;
        CurrentTrack = -1;
        FrameHook = [this] { OnFrame(); };
        // The field loop opens the menu on a poll with MENU held.
        SetTestPadState(0);
        WaitFrames(0);
        SetTestPadState(Menu);
        WaitFrames(0);
    }
    void TearDown() override
    {
        FrameHook = nullptr;
        SetTestPadState(0);
        ReopenWindowForTest();
        FieldTest::TearDown();
    }

    // Runs of (frames, word). After the last nothing is held, and a menu
    // that never closes is ended by closing the window.
    void Feed(std::vector<std::pair<int, int>> r)
    {
        runs = std::move(r);
        run = 0;
        used = 0;
        idle = 0;
    }

    void OnFrame()
    {
        Shown s{};
        s.scrollY = ScrollPairs[1][1];
        s.counter = FrameCounter;
        s.heroZ = ActorZ[0];
        s.heroDir = ActorDir[0];
        for (int n = 0; n < 3; n++)
            for (int f = 0; f < 3; f++)
                s.sprite[n][f] = Sprites[CursorLeftSprite + n][f];
        for (int i = 0; i < 9; i++)
            s.name[i] = Layers[1][16][18 + i];
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 16; x++)
                s.sequence[y][x] = Layers[1][25 + y][1 + x];
        for (int e = 0; e < EffectCount; e++) {
            s.started[e] = EffectGuard[e] > guards[e];
            guards[e] = EffectGuard[e];
        }
        log.push_back(s);

        int word = 0;
        if (run < runs.size()) {
            word = runs[run].second;
            if (++used >= runs[run].first) {
                run++;
                used = 0;
            }
        } else if (++idle > 2000) {
            word = Close;
        }
        if (word == Close)
            CloseWindowForTest();
        else
            SetTestPadState(word);
    }

    std::vector<int> Column(int Shown::*field) const
    {
        std::vector<int> v;
        for (const Shown &s : log)
            v.push_back(s.*field);
        return v;
    }
    // The frames (1-based) on which effect e started.
    std::vector<int> Started(int e) const
    {
        std::vector<int> v;
        for (size_t i = 0; i < log.size(); i++)
            if (log[i].started[e])
                v.push_back((int)i + 1);
        return v;
    }
    // The browsed spell as the grid's pointer shows it, -1 while hidden.
    std::vector<int> Pointed() const
    {
        std::vector<int> v;
        for (const Shown &s : log)
            v.push_back(s.sprite[2][0] == CellSpellPointer ? (s.sprite[2][1] - 36) / 8 + (s.sprite[2][2] - 100) : -1);
        return Changes(v);
    }
    static int Page(int x, int y) { return Layers[1][y][x]; }
};

TEST_F(PauseTest, SlidesUpOverFifteenFramesAndDownOverFifteen)
{
    for (int close : {Jump, Menu}) {
        log.clear();
        FrameCounter = 250;
        int x = ActorX[0], y = ActorY[0];
        Feed({{20, 0}, {1, close}, {1, 0}});
        ASSERT_EQ(PauseMenu(), 0);

        // 15 in, the loop until the press of frame 21 is acted on in the
        // pass that runs frame 22, 15 out.
        std::vector<int> scroll;
        for (int s = 0; s <= 112; s += 8)
            scroll.push_back(s);
        scroll.insert(scroll.end(), 7, 112);
        for (int s = 112; s >= 0; s -= 8)
            scroll.push_back(s);
        EXPECT_EQ(Column(&Shown::scrollY), scroll) << close;
        // Two counts per frame, the first before the frame is shown.
        for (size_t i = 0; i < log.size(); i++)
            EXPECT_EQ(log[i].counter, (250 + 2 * (int)i + 1) & 255) << i;
        EXPECT_EQ(FrameCounter, (250 + 2 * 37) & 255);
        EXPECT_EQ(FramePhase32, FrameCounter & 31);
        EXPECT_EQ(Started(SoundMenu), std::vector<int>{23});

        // Closed: sprites hidden, the status bar's weapon and mark back,
        // nothing of the field moved.
        EXPECT_EQ(ScrollPairs[1][1], 0);
        EXPECT_EQ(Sprites[CursorLeftSprite][SpriteWord], 144);
        EXPECT_EQ(Sprites[BodySprite][SpriteWord], 144);
        EXPECT_EQ(Sprites[MaxHpSprite][SpriteWord], CellMaxHpMark);
        EXPECT_EQ(Text(&Layers[1][16][18], 9), "FIRE  LV1");
        EXPECT_EQ(ActorX[0], x);
        EXPECT_EQ(ActorY[0], y);
        EXPECT_EQ(CurrentMap, 0);
        SetTestPadState(Menu);
        WaitFrames(0);
    }
}

TEST_F(PauseTest, ClosedWindowEndsTheMenuAtOnce)
{
    // During the slide-in it is seen by the first pass; in the slide-out
    // at the frame it happens.
    Feed({{5, 0}, {1, Close}});
    EXPECT_EQ(PauseMenu(), -1);
    EXPECT_EQ(log.size(), 16u);
    EXPECT_EQ(ScrollPairs[1][1], 112);

    ReopenWindowForTest();
    log.clear();
    Feed({{16, 0}, {1, Jump}, {5, 0}, {1, Close}});
    EXPECT_EQ(PauseMenu(), -1);
    EXPECT_EQ(log.size(), 23u);   // slide-out frames 19-23
    EXPECT_EQ(ScrollPairs[1][1], 112 - 8 * 4);
}

TEST_F(PauseTest, CursorStopsAtTheEndsAndOneArrowShowsWithoutTheSpellItem)
{
    Feed({{15, 0}, {1, Up}, {1, 0}, {1, Up}, {1, 0}, {1, Down}, {1, 0}, {1, Down}, {1, 0}, {1, Down},
          {1, 0}, {1, Up}, {1, 0}, {1, Jump}, {1, 0}});
    ASSERT_EQ(PauseMenu(), 0);
    std::vector<int> y;
    for (const Shown &s : log) {
        // The three sprites stand on one another as one arrow.
        for (int n = 0; n < 3 && s.sprite[0][SpriteY] != -8; n++) {
            EXPECT_EQ(s.sprite[n][SpriteY], s.sprite[0][SpriteY]);
            EXPECT_EQ(s.sprite[n][SpriteX], s.sprite[0][SpriteX]);
        }
        y.push_back(s.sprite[0][SpriteY]);
    }
    // SPELL, WING (and again), SPELL, ENDGAME (and again), SPELL; hidden.
    EXPECT_EQ(Changes(y), (std::vector<int>{-8, 48, 40, 48, 56, 48, -8}));
    EXPECT_EQ(log[16].sprite[0][SpriteWord], CellCursor);
    EXPECT_EQ(log[16].sprite[0][SpriteX], 8);
    // SHOT and pressing about on SPELL browse nothing without the item.
    for (const Shown &s : log)
        EXPECT_EQ(Text(s.name, 9), "FIRE  LV1");
}

TEST_F(PauseTest, BrowserSkipsUnlearnedSpellsAndWraps)
{
    SetFlag(FlagItems, ItemSpellList);
    ProgressFlags[20] = 255;   // 0-7
    ProgressFlags[22] = 1;     // 16 ROCKCRUSH
    ProgressFlags[24] = 128;   // 39 CALLBOSS8
    WeaponElement = 2;
    DrawStatusBar();
    std::vector<std::pair<int, int>> feed = {{15, 0}, {1, Shot}, {1, 0}};
    for (int i = 0; i < 10; i++)
        feed.insert(feed.end(), {{1, Right}, {1, 0}});
    for (int i = 0; i < 4; i++)
        feed.insert(feed.end(), {{1, Left}, {1, 0}});
    feed.insert(feed.end(), {{1, Up}, {1, 0}, {1, Jump}, {1, 0}});
    Feed(feed);
    ASSERT_EQ(PauseMenu(), 0);

    EXPECT_EQ(Pointed(), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 16, 39, 0, 39, 16, 7, 6, -1}));
    // The arrows on SPELL point outward; on WING one arrow.
    EXPECT_EQ(log[16].sprite[0][SpriteWord], CellArrowLeft);
    EXPECT_EQ(log[16].sprite[1][SpriteWord], CellCursor);
    EXPECT_EQ(log[16].sprite[1][SpriteX], 56);
    EXPECT_EQ(log[16].sprite[1][SpriteY], 48);

    auto at = [&](int spell) -> const Shown & {
        for (const Shown &s : log)
            if (s.sprite[2][0] == CellSpellPointer && (s.sprite[2][1] - 36) / 8 + s.sprite[2][2] - 100 == spell &&
                Text(s.name, 9) == SpellTable[spell].name)
                return s;
        static Shown none{};
        ADD_FAILURE() << "spell " << spell << " never shown";
        return none;
    };
    // Before any press the box shows the weapon; SHOT shows spell 0.
    EXPECT_EQ(Text(log[16].name, 9), "ICE   LV1");
    EXPECT_EQ(Text(at(0).name, 9), "FIRE  LV1");
    EXPECT_EQ(at(0).sequence[0][0], 208);
    EXPECT_EQ(at(0).sequence[1][1], 211);
    EXPECT_EQ(at(0).sequence[0][2], 144);
    // The box stays solid between the words, as on the status bar: no
    // blank cell lets the room show through.
    for (int x = 0; x < 9; x++)
        EXPECT_NE(at(0).name[x], CellBlank) << "FIRE  LV1 column " << x;

    // ROCKCRUSH, up right down left: the first direction at columns 1-2.
    const Shown &rock = at(16);
    const int want[2][8] = {{208, 209, 212, 213, 216, 217, 220, 221}, {210, 211, 214, 215, 218, 219, 222, 223}};
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(rock.sequence[y][x], want[y][x]) << x << "," << y;
        for (int x = 8; x < 16; x++)
            EXPECT_EQ(rock.sequence[y][x], 144) << x << "," << y;
    }
    // CALLBOSS8 shows its own cells in all eight places.
    const Shown &boss = at(39);
    for (int k = 0; k < 8; k++)
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 2; x++)
                EXPECT_EQ(boss.sequence[y][2 * k + x], 240 + 2 * y + x) << k;
    EXPECT_EQ(log[log.size() - 16].sprite[2][SpriteX], 8);   // on WING: the one arrow
    EXPECT_EQ(Text(&Layers[1][16][18], 9), "ICE   LV1");   // the weapon again
}

TEST_F(PauseTest, BrowserWithNothingLearnedDoesNotHang)
{
    // Only a damaged save can say so; spell 0 is learned in every game.
    SetFlag(FlagItems, ItemSpellList);
    ProgressFlags[20] = 0;
    Feed({{15, 0}, {1, Right}, {1, 0}, {1, Shot}, {1, 0}, {1, Jump}, {1, 0}});
    EXPECT_EQ(PauseMenu(), 0);
}

TEST_F(PauseTest, PageShowsEntriesItemsPointsAndSpells)
{
    ProgressFlags[16] = 0x7F & ~2;   // all but SPELL
    ProgressFlags[20] = 0x0F;
    ProgressFlags[21] = 0x80;
    ProgressFlags[23] = 0x05;
    int points[4] = {0, 3, 9, 1}, maxima[4] = {1, 5, 9, 2};
    for (int d = 0; d < 4; d++) {
        MagicPoints[d] = points[d];
        MagicPointsMax[d] = maxima[d];
    }
    DrawPauseMenu();
    EXPECT_EQ(Text(&Layers[1][19][2], 7), "WING   ");
    EXPECT_EQ(Text(&Layers[1][20][2], 7), "       ");
    EXPECT_EQ(Text(&Layers[1][21][2], 7), "ENDGAME");
    for (int j = 0; j < 40; j++)
        EXPECT_EQ(Page(4 + j % 8, 27 + j / 8), j < 4 || j == 15 || j == 24 || j == 26 ? 78 : 77) << j;
    for (int j = 0; j < 7; j++)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(Page(13 + 2 * j + k % 2, 29 + k / 2), j == 1 ? 144 : 4340 + 4 * j + k) << j;
    for (int d = 0; d < 4; d++) {
        EXPECT_EQ(Page(0, 28 + d), 4153 + d);
        EXPECT_EQ(Page(1, 28 + d), 424 + points[d]);
        EXPECT_EQ(Page(2, 28 + d), 461);
        EXPECT_EQ(Page(3, 28 + d), 424 + maxima[d]);
    }
    // The world map item replaces the gate marks with the map.
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(Page(8 - i, 23), 144);
    ProgressFlags[16] &= ~4;
    DrawPauseMenu();
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(Page(8 - i, 23), i == 0 || i == 2 ? 290 : 291) << i;
    // Boxes, logo.
    EXPECT_EQ(Page(0, 18), 66);
    EXPECT_EQ(Page(27, 27), 73);
    EXPECT_EQ(Layers[3][30][26], 6303);
    EXPECT_EQ(Page(10, 18), 16 + 4096);
    EXPECT_EQ(Page(17, 19), 31 + 4096);
}

TEST_F(PauseTest, LevelMapShowsTheHerosRoomAndTheSummoningMark)
{
    struct Case {
        const char *name;
        int level, roomX, roomY;
        int f17, f18, f23;     // flag bytes 17, 18, 23
        int heroX, heroY;      // on the map; -1 not shown
        bool mark;
    } cases[] = {
        {"no map", 0, 1, 7, 0, 1, 0, -1, -1, false},
        {"map", 0, 1, 7, 1, 0, 0, 2, 4, false},
        {"map and marker", 0, 1, 7, 1, 1, 0, 2, 4, true},
        {"boss beaten", 0, 1, 7, 1, 1, 2, 2, 4, false},
        {"other level's map", 1, 4, 0, 1, 2, 0, -1, -1, false},
        {"wraps upward", 2, 6, 0, 4, 4, 0, 3, 4, true},
        {"last level keeps its mark", 7, 7, 2, 128, 128, 255, 7, 3, true},
    };
    for (const Case &c : cases) {
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
        ProgressFlags[20] = 255;
        ProgressFlags[17] = c.f17;
        ProgressFlags[18] = c.f18;
        ProgressFlags[23] = c.f23;
        CurrentMap = 1;
        LevelIndex = c.level;
        RoomX = c.roomX;
        RoomY = c.roomY;
        FillCells(1, 0, 0, 32, 32, 999);   // what an earlier opening left
        DrawPauseMenu();
        const int *rec = LevelMapRecords[c.level];
        bool map = (c.f17 >> c.level) & 1;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                int want = map && (rec[y] >> (7 - x) & 1) ? 292 : 144;
                if (x == c.heroX && y == c.heroY)
                    want = 8654;
                if (c.mark && x == rec[10] && y == rec[11])
                    want = 463;
                EXPECT_EQ(Page(19 + x, 19 + y), want) << c.name << " " << x << "," << y;
            }
        EXPECT_EQ(Page(11, 21), map ? 4368 : 144) << c.name;
        EXPECT_EQ(Page(13, 21), (c.f18 >> c.level) & 1 ? 4372 : 144) << c.name;
    }
}

TEST_F(PauseTest, WorldMapShowsTheKnownEntrances)
{
    // Entrances 1-8 along row 6 of the fixture's world, and a room coded
    // 224 (no level's) at (0, 0).
    for (int n = 1; n <= 8; n++)
        SetFixtureRoom(0, n - 1, 6, 224 + n);
    SetFixtureRoom(0, 0, 0, 224);
    ProgressFlags[16] = 4;
    ProgressFlags[23] = 0xFF & ~2;   // all gates but the second
    RoomX = 5;
    RoomY = 2;
    DrawPauseMenu();
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            int want = 144;
            if (y == 6 && x != 1 && x != 7)
                want = 425 + x;
            if (x == 5 && y == 2)
                want = 52;
            EXPECT_EQ(Page(19 + x, 19 + y), want) << x << "," << y;
        }
    // Without the item, the map stays empty.
    ProgressFlags[16] = 0;
    DrawPauseMenu();
    EXPECT_EQ(Page(19 + 5, 19 + 2), 144);
    EXPECT_EQ(Page(19, 19 + 6), 144);
}

TEST_F(PauseTest, WingFliesHomeOrCostsHealthInABossFight)
{
    struct Case {
        const char *name;
        bool item;
        int bossFight, z;
        bool home;
    } cases[] = {
        {"on the ground", true, 0, 0, true},
        {"in the air", true, 0, -20, true},
        {"in a boss fight", true, 1, 0, false},
        {"without the item", false, 0, 0, false},
    };
    for (const Case &c : cases) {
        log.clear();
        std::memset(ProgressFlags, 0, sizeof ProgressFlags);
        if (c.item)
            SetFlag(FlagItems, ItemWing);
        LevelIndex = 2;
        Enter(1, 7, 6);
        BossFight = c.bossFight;
        PlayMusic(TrackBoss);
        ActorX[0] = 60;
        ActorY[0] = 90;
        ActorZ[0] = c.z;
        ActorDir[0] = 6;
        ActorHurt[0] = 0;
        PlayerHp = 20;
        ReturnX = ReturnY = ReturnRoomX = ReturnRoomY = -1;
        Feed({{15, 0}, {1, Up}, {1, 0}, {1, Shot}, {1, 0}});
        SetTestPadState(Menu);
        WaitFrames(0);
        ASSERT_EQ(PauseMenu(), 0) << c.name;

        EXPECT_EQ(Started(SoundFlash), std::vector<int>{20}) << c.name;
        int flight = c.item ? (c.z + 80) / 4 : 0;
        int shake = c.item && c.bossFight ? 16 : 0;
        ASSERT_EQ(log.size(), 34u + flight + shake) << c.name;
        // The hero rises four pixels a frame, turning between up and down.
        for (int i = 0; i < flight; i++) {
            const Shown &s = log[34 + i];
            EXPECT_EQ(s.heroZ, c.z - 4 * i) << c.name << i;
            EXPECT_EQ(s.heroDir, (c.z - 4 * i) & 7) << c.name << i;
        }
        bool ground = c.item && c.z == 0;
        EXPECT_EQ(ReturnX, ground ? 60 : -1) << c.name;
        EXPECT_EQ(ReturnRoomX, ground ? 7 : -1) << c.name;
        EXPECT_EQ(ReturnRoomY, ground ? 6 : -1) << c.name;
        if (c.home) {
            EXPECT_EQ(CurrentMap, 0) << c.name;
            EXPECT_EQ(LevelIndex, -1) << c.name;
            EXPECT_EQ(RoomX, 3) << c.name;
            EXPECT_EQ(RoomY, 3) << c.name;
            EXPECT_EQ(ActorX[0], 112) << c.name;
            EXPECT_EQ(ActorY[0], 200) << c.name;
            EXPECT_EQ(ActorZ[0], 0) << c.name;
            EXPECT_EQ(ActorDir[0], 2) << c.name;
            EXPECT_EQ(CurrentTrack, 0) << c.name;
            EXPECT_EQ(PlayerHp, 20) << c.name;
        } else {
            EXPECT_EQ(CurrentMap, 1) << c.name;
            EXPECT_EQ(LevelIndex, 2) << c.name;
            EXPECT_EQ(RoomX, 7) << c.name;
            EXPECT_EQ(CurrentTrack, 2) << c.name;
            EXPECT_EQ(ActorX[0], 60) << c.name;
            EXPECT_EQ(ActorZ[0], c.item ? -80 : c.z) << c.name;
            EXPECT_EQ(PlayerHp, c.bossFight ? 18 : 20) << c.name;
            EXPECT_EQ(ActorHurt[0], c.bossFight ? 60 : 0) << c.name;
        }
    }
}

TEST_F(PauseTest, EndgameHoldsInThePromptUntilAChoiceThenEndsTheGame)
{
    std::string dir = MakeWorkDir("pause_endgame");
    std::string save = dir + "/qdww.sav";
    SaveFileName = save.c_str();
    TotalExp = 40;
    QuitRequest = 0;
    // ENDGAME, then in the prompt SHOT, JUMP and MENU alone choose nothing.
    std::vector<std::pair<int, int>> toPrompt = {{15, 0}, {1, Down}, {1, 0}, {1, Down}, {1, 0}, {1, Shot}};
    std::vector<std::pair<int, int>> feed = toPrompt;
    feed.insert(feed.end(), {{1, 0}, {1, Shot}, {1, 0}, {1, Jump}, {1, 0}, {1, Menu}, {30, 0}, {1, Close}});
    Feed(feed);
    EXPECT_EQ(PauseMenu(), -1);   // still asking when the window closed
    EXPECT_EQ(QuitRequest, 0);
    EXPECT_EQ(TotalExp, 40);
    EXPECT_EQ(Text(&Layers[1][10][11], 7), "SAVEEND");
    EXPECT_EQ(Sprites[CursorSprite][SpriteY], 88);

    // A choice always leaves: QUIT here.
    ReopenWindowForTest();
    feed = toPrompt;
    feed.insert(feed.end(), {{1, 0}, {1, Down}, {1, 0}, {1, Shot}, {1, 0}});
    Feed(feed);
    SetTestPadState(Menu);
    WaitFrames(0);
    EXPECT_EQ(PauseMenu(), 0);
    EXPECT_EQ(QuitRequest, 1);
    EXPECT_EQ(TotalExp, 140);
    EXPECT_FALSE(std::ifstream(save).good());
    SaveFileName = "qdww.sav";
}

// A save record as the game writes it.
std::string SaveRecord(int maxHp, int pointsMax, int flag16, int cleared)
{
    SaveBytes b;
    b.Set(&SavedMaxHp, maxHp).SetAll(SavedMagicPointsMax, pointsMax).Set(&SavedClearedOnce, cleared);
    b.Set(SavedProgressFlags, flag16, FlagItems);
    b.Set(SavedProgressFlags, 255, FlagSpells);
    b.Set(SavedProgressFlags, 0x7F, FlagGates);
    b.Set(&SavedFormatMark, 101);
    return b.bytes;
}

} // namespace

TEST(PauseReplay, EndgameQuitLeadsBackToTheTitle)
{
    std::string dir = MakeWorkDir("pause_replay_endgame");
    // Title: its pause, START. Field: MENU, 15 frames of slide, ENDGAME,
    // QUIT; then the title again.
    JsonValue s = RunReplay(dir, "1 NONE\n1 Z\n5 NONE\n1 A\n15 NONE\n1 DOWN\n1 NONE\n1 Z\n1 NONE\n"
                                 "1 DOWN\n1 NONE\n1 Z\n1 NONE\n");
    EXPECT_EQ(s["QuitRequest"].num(), 0);   // a fresh pass of the outer loop
    EXPECT_EQ(s["Layers"][1][9][6].num(), 434 + 'S' - 'A');   // "START"
    EXPECT_EQ(s["Layers"][0][0][0].num(), 295);
    EXPECT_EQ(s["TotalExp"].num(), 0);
    EXPECT_EQ(s["ScrollPairs"][1][1].num(), 0);
}

TEST(PauseReplay, MenuHeldWhileClosingReopensIt)
{
    std::string dir = MakeWorkDir("pause_replay_reopen");
    // MENU pressed in the menu closes it; held on, it opens the menu again
    // at the next field frame, whose slide-in the replay's end cuts short.
    JsonValue s = RunReplay(dir, "1 NONE\n1 Z\n5 NONE\n1 A\n15 NONE\n1 A\n25 A\n");
    EXPECT_EQ(s["ScrollPairs"][1][1].num(), 112);
    EXPECT_EQ(s["Sprites"][CursorLeftSprite][0].num(), 144);    // hidden when it closed
    EXPECT_EQ(s["Sprites"][MaxHpSprite][0].num(), CellMaxHpMark);   // the status bar's mark again
    EXPECT_NE(s["Sprites"][BodySprite][0].num(), 144);     // the field frame between drew the hero
}

TEST(PauseReplay, TheFrameGoesOnWithTheWordReadBeforeTheMenu)
{
    std::string dir = MakeWorkDir("pause_replay_same_word");
    // MENU with LEFT opens the menu; JUMP closes it, and the hero step of
    // that frame still walks left, although nothing is held by then.
    JsonValue s = RunReplay(dir, "1 NONE\n1 Z\n5 NONE\n1 A+LEFT\n15 NONE\n1 X\n20 NONE\n");
    EXPECT_EQ(s["Loop"].json(), "field");
    EXPECT_EQ(s["ScrollPairs"][1][1].num(), 0);   // closed
    EXPECT_EQ(s["ActorDir"][0].num(), 6);
    EXPECT_EQ(s["ActorX"][0].num(), 111);
}

TEST(PauseReplay, WingThroughTheRealProgram)
{
    // From level 3's room (7, 6) with WING: MENU, up to WING, SHOT.
    const std::string replay = "2 NONE\n1 A\n15 NONE\n1 UP\n1 NONE\n1 Z\n60 NONE\n";
    std::string flags = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,255,0,0,0,0]";
    for (int fight : {0, 1}) {
        std::string dir = MakeWorkDir("pause_replay_wing" + std::to_string(fight));
        WriteFileText(dir + "/start.json", "{\"CurrentMap\": 1, \"LevelIndex\": 2, \"RoomX\": 7, \"RoomY\": 6, "
                                           "\"BossFight\": " + std::to_string(fight) +
                                               ", \"CurrentTrack\": " + std::to_string(fight ? TrackBoss : TrackLevel) +
                                               ", \"ProgressFlags\": " + flags + "}");
        int status = -1000;
        JsonValue s = RunReplay(dir, replay, "--load-state start.json", &status);
        ASSERT_EQ(status, 0) << fight;
        EXPECT_EQ(s["Loop"].json(), "field");
        if (!fight) {
            EXPECT_EQ(s["CurrentMap"].num(), MapWorld);
            EXPECT_EQ(s["RoomX"].num(), 3);
            EXPECT_EQ(s["RoomY"].num(), 3);
            EXPECT_EQ(s["CurrentTrack"].num(), TrackWorld);
            EXPECT_EQ(s["RoomMap"].size(), 256u);
            EXPECT_EQ(s["Layers"][2][0][0].num(), CellFloor);   // the world's floor, built
            EXPECT_EQ(s["PlayerHp"].num(), 32);
        } else {
            EXPECT_EQ(s["CurrentMap"].num(), MapLevel);
            EXPECT_EQ(s["RoomX"].num(), 7);
            EXPECT_EQ(s["CurrentTrack"].num(), TrackBoss);
            EXPECT_EQ(s["PlayerHp"].num(), 30);
            EXPECT_LT(s["ActorZ"][0].num(), 0);   // falling back into the fight
        }
    }
}

// The ending's clock: two digits a field, up to 99 hours; from 100 hours
// on, "99 59 59" whatever the minutes and seconds.
TEST_F(PauseTest, EndingClockShowsTheTimeUpTo99HoursAndStopsAt100)
{
    const struct {
        int hours, minutes, seconds;
        const char *shown;   // the eight cells at (4, 3); '[' is a blank cell
    } cases[] = {
        {0, 0, 0, "00[00[00"},
        {99, 59, 58, "99[59[58"},
        {99, 0, 7, "99[00[07"},
        {100, 12, 34, "99[59[59"},
        {254, 0, 0, "99[59[59"},
    };
    for (const auto &c : cases) {
        PlayHours = c.hours;
        PlayMinutes = c.minutes;
        PlaySeconds = c.seconds;
        QuitRequest = 0;
        int frames = 0;
        std::string shown;
        auto feed = FrameHook;
        FrameHook = [&] {
            if (++frames == 300)   // all the texts are up
                for (int x = 4; x < 12; x++) {
                    int cell = Layers[1][3][x];
                    shown += cell == CellBlank ? '[' : cell >= CellDigit0 && cell <= CellDigit0 + 9
                                                          ? (char)('0' + cell - CellDigit0) : '?';
                }
            feed();
        };
        Feed({{419, 0}, {1, Jump}, {1, 0}, {1, Down}, {1, 0}, {1, Shot}, {1, 0}});   // then QUIT
        ASSERT_EQ(RunEnding(), 0) << c.hours;
        FrameHook = feed;
        EXPECT_EQ(shown, c.shown) << c.hours << ":" << c.minutes << ":" << c.seconds;
    }
}

// The ending, played in-process up to SAVEEND, then the real program
// CONTINUEs from the save it wrote.
TEST_F(PauseTest, EndingThenContinueGivesTheSecondPlaythrough)
{
    std::string dir = MakeWorkDir("pause_second_playthrough");
    std::string save = dir + "/qdww.sav";
    struct Case {
        const char *name;
        int choice;
    } cases[] = {{"saveend", Up}, {"quit", Down}};
    for (const Case &c : cases) {
        // Before the last boss: a first game's save.
        const std::string before = SaveRecord(40, 5, 0x7F, 0);
        WriteFileText(save, before);
        SaveFileName = save.c_str();
        LoadSave();
        ClearedOnce = SavedClearedOnce;
        PlayerMaxHp = 40;
        TotalExp = 12345;
        PlayHours = 1;
        std::memset(ProgressFlags, 0xFF, sizeof ProgressFlags);
        QuitRequest = 0;
        // 420 frames of texts, a held button, then the prompt's choice.
        Feed({{419, 0}, {1, Jump}, {1, 0}, {1, c.choice}, {1, 0}, {1, Shot}, {1, 0}});
        ASSERT_EQ(RunEnding(), 0) << c.name;
        EXPECT_EQ(QuitRequest, 1);
        EXPECT_EQ(ClearedOnce, 1);
        SaveFileName = "qdww.sav";
        if (c.choice == Down) {
            EXPECT_EQ(ReadFileText(save), before);
            continue;
        }

        // The title, in red; CONTINUE; the menu over the first room.
        JsonValue t = RunReplay(dir, "1 NONE\n2 NONE\n");
        for (int y = 0; y < 32; y += 7)
            for (int x = 0; x < 32; x += 5)
                EXPECT_EQ(t["Layers"][0][y][x].num(), 295 + 512);
        JsonValue s = RunReplay(dir, "1 NONE\n1 Z\n5 NONE\n1 A\n20 NONE\n");
        EXPECT_EQ(s["ClearedOnce"].num(), 1);
        EXPECT_EQ(s["PlayerMaxHp"].num(), 24);
        EXPECT_EQ(s["PlayerHp"].num(), 24);
        EXPECT_EQ(s["TotalExp"].num(), 100);
        EXPECT_EQ(s["PlayHours"].num(), 0);
        for (int d = 0; d < 4; d++) {
            EXPECT_EQ(s["MagicPointsMax"][d].num(), 8);
            EXPECT_EQ(s["MagicPoints"][d].num(), 8);
        }
        for (int b = 0; b < 25; b++)
            EXPECT_EQ(s["ProgressFlags"][b].num(), b == 20 ? 255 : 0) << b;
        // The page: 8 of 8 points each, spells 0-7, no items.
        EXPECT_EQ(s["ScrollPairs"][1][1].num(), 112);
        const JsonValue &page = s["Layers"][1];
        for (int d = 0; d < 4; d++) {
            EXPECT_EQ(page[28 + d][1].num(), 432);
            EXPECT_EQ(page[28 + d][3].num(), 432);
        }
        for (int j = 0; j < 40; j++)
            EXPECT_EQ(page[27 + j / 8][4 + j % 8].num(), j < 8 ? 78 : 77) << j;
        EXPECT_EQ(page[19][2].num(), 144);   // no WING
        EXPECT_EQ(page[29][13].num(), 144);  // no items
    }
}
